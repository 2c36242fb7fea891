#pragma once
// What the decoded-data pane does with each decoded value besides listing it:
// the dial mirrors of the application, the corrected value, its forwarding to
// the driller's display with resends until acknowledged, and the gamma road
// (record in memory and table Gamma, announced to the gamma panes). The row
// the pane lists comes back as text; the pane owns the list.
//
// Forwarding: one value at a time, in order. A value goes out once the
// display's value line (shared with the link's pump pressure) is free, then
// waits for its answer on timer 0 (300 ms: the line goes back to the running
// stream's state) and timer 1 (1 s, or as long as the display has shown it
// may take to answer: the value is sent again with its own counter, twice at
// most), both counted from when the frame went out (a pending one: when the
// transmit step wrote it). Values that come meanwhile queue behind it, a newer
// value of a parameter taking the place of its queued older one; the line
// refused (another frame on it, or the pump pressure's turn), the queue tries
// again on timer 3 when the line may be had, or at the next answer. While the depth
// panel's request is on the line, values wait their turn on timer 2 (1 s each)
// instead of holding the thread.
// UI thread only.
#include "base/clock.h"
#include "base/decodedparam.h"
#include "base/records.h"
#include "base/windowtimers.h"
#include "link/displayvalueanswers.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

class CKoraApp;

// One row of the pane's lists: name, value and error texts; red after a pulse error.
struct DecodedRow {
    QString name;
    QString value;
    QString error;
    int red = 0;

    friend bool operator==(const DecodedRow&, const DecodedRow&) = default;
};

inline constexpr int kDecodedRowHeight = 22; // px, as the list draws its rows
inline constexpr int kDecodedRowLimitStart = 4;

// The row limit after the list's client area became `listHeight` pixels high:
// one row less than fits, and never lower than it was.
int RaisedRowLimit(int limit, int listHeight);

// The value column of a decoded value: codes 2 to 9 "%.1f", inclination and
// near-bit inclination "%.2f", gamma "%.1f" (of the API value), others "%.4f".
QString DecodedValueText(int code, float value);
// The error column: half the resolution, "±%.2f".
QString DecodedErrorText(float resolution);
// The name column: the Chinese name, or the English one; gamma is "伽马API" / "Gamma API".
QString DecodedNameText(int code, int language);
// The row of a stick-slip time.
DecodedRow StickSlipRow(float seconds, int language);
// The current-values tab: the rows of m_surveyTable (its count, or all 18 when
// the whole table shows), names as stored; none when entry 0 has no name.
std::vector<DecodedRow> SurveyTableRows(const CKoraApp& app);

// Where the pane's values leave it: the link and the gamma panes.
class IDecodedPaneHost {
public:
    virtual ~IDecodedPaneHost() = default;
    virtual void WriteFrame(std::span<const std::uint8_t> frame) = 0;
    // The display's value line for a frame about to go (DisplayValueAnswers::TryClaim).
    virtual DisplayValueAnswers::Claim ClaimDisplayLine(const DisplayValueFrameId& frame,
                                                        DisplayValueAnswers::Send send) = 0;
    // A claimed frame that did not go after all.
    virtual void ReleaseDisplayLine(const DisplayValueFrameId& frame) = 0;
    // How long the display has shown it may take to answer (DisplayValueAnswers::AnswerWait).
    virtual DisplayValueAnswers::Clock::duration DisplayAnswerWait() = 0;
    // A stored gamma record, to the gamma list and then the gamma curve.
    virtual void AnnounceGammaRecord(const GammaData& record) = 0;
};

class DecodedPaneLogic {
public:
    static constexpr int kRestoreTimer = 0;
    static constexpr int kResendTimer = 1;
    static constexpr int kDepthWaitTimer = 2;
    static constexpr int kLineTimer = 3;
    static constexpr int kRestoreMs = 300;
    static constexpr int kResendMs = 1000;
    static constexpr int kDepthWaitMs = 1000;
    static constexpr int kMaxResends = 2;
    static constexpr double kGammaDepthLagSeconds = 25.0;

    // ackWindow receives the display's acknowledgement (the pane).
    DecodedPaneLogic(CKoraApp& app, IDecodedPaneHost& host, const IClock& clock, QObject* ackWindow);
    ~DecodedPaneLogic() = default;
    DecodedPaneLogic(const DecodedPaneLogic&) = delete;
    DecodedPaneLogic& operator=(const DecodedPaneLogic&) = delete;
    // The timers come from the frame's source; until then from Qt's.
    void SetTimerSource(IWindowTimerSource& source);

    // Mirrors, correction, forwarding, the pulse-error colour and the gamma road;
    // the row to list.
    DecodedRow OnDecodedValue(const DecodedParam& param);
    void OnTimer(int id);
    // The display answered `answered`; the wait ends only when that is the
    // frame waited for. Any answer frees the line for the next value.
    void OnDisplayValueAck(const DisplayValueFrameId& answered);
    // The transmit step has written this pane's pending frame.
    void OnPendingFrameWritten();
    // The frame whose answer is waited for (its counter byte and index).
    DisplayValueFrameId AwaitedFrame() const;
    bool IsAwaitingAnswer() const { return m_bAwaitingAnswer; }

    int m_nRowLimit = kDecodedRowLimitStart;
    int m_nResendCount = 0;
    int m_bResendWaited = 0; // timer 1 already waited a second for the depth request
    struct Forward {
        int index = 0;
        float value = 0.0f;
    };
    std::deque<Forward> m_waiting; // values not yet sent, oldest first; one a parameter

private:
    void UpdateMirrors(const QString& name, float value, const SystemSettings& s);
    static float Corrected(const QString& name, float value, const SystemSettings& s);
    void ForwardValue(int index, float value);
    // A value's first send under the next counter; false when the line refused it.
    bool Send(const Forward& value);
    // Step by the transmit state; true when the frame was written or left pending.
    bool WriteByState();
    // The value frame of m_nResendParamId, m_fResendValue and m_nResendCounter, onto the line.
    void WriteFrame();
    // Timers 0 and 1 from now.
    void StartWaits();
    // Timer 1: a second, or longer for a display known to answer later.
    int ResendMs();
    // This pane's frame waits for the transmit step, not yet written.
    bool OwnFramePending() const;
    void EndWait(bool restoreState);
    // The oldest waiting value, when nothing holds it back; `depthWaited`: timer 2 has run for it.
    void SendNextWaiting(bool depthWaited = false);
    float GammaRoad(float count);
    void ReportInsertFailure();

    bool m_bAwaitingAnswer = false; // a frame was written or left pending, its answer not yet in
    DisplayValueFrameId m_awaited;   // that frame
    CKoraApp& m_app;
    IDecodedPaneHost& m_host;
    const IClock& m_clock;
    QPointer<QObject> m_ackWindow;
    QtWindowTimerSource m_qtTimers;
    std::unique_ptr<IWindowTimers> m_timers;
};
