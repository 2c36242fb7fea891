#pragma once
// The depth panel (dialog 225): the rig readings and depths of the depth
// engine, the poll of the depth unit every 1.5 s (timer 1), the drawworks
// reversal with its 10 s time-out (timer 3), the entries that set the engine's
// values, the drilling override, and the depth dialogs. Modeless; the window
// deletes itself when it closes, while the engine, which the main frame keeps
// for the whole run, holds the counters for the next opening.
//
// Scripts find it as "CDepthcontrol" and each control by its resource id.
#include "base/messages.h"
#include "base/windowtimers.h"
#include "depth/depthpoll.h"
#include "depth/depthview.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <memory>
#include <optional>

class CDepthInit;
class CZJTableDlg;
class CKoraApp;
class CPictureEx;
class DepthEngine;
class QAbstractButton;
class QImage;

class CDepthcontrol : public QDialog, public IDepthView, public KoraMessageTarget {
    Q_OBJECT
public:
    static constexpr int kReverseTimer = 3;
    static constexpr int kReverseMs = 10000;
    static constexpr int kGauge = 1215;
    static constexpr int kPicture = 1212;
    static constexpr int kReadButton = 1070;

    // Opens the panel on the engine (OnInitDialog's steps); timers come from `timers`.
    CDepthcontrol(CKoraApp& app, DepthEngine& engine, IWindowTimerSource& timers, QWidget* parent = nullptr);
    ~CDepthcontrol() override;

    // The gauge for total hook load, apparent hook load and weight on bit, drawn
    // over the whole image.
    static void DrawHookLoadGauge(QImage& image, const std::array<double, 3>& values, int language);

    // --- IDepthView ---
    void SetControlText(int id, const QString& text) override;
    QString ControlText(int id) const override;
    void EnableDrillingLocked(bool enable) override;
    void Repaint() override;
    bool ReadingRuns() const override { return m_bReading == 1; }

    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    // --- Buttons and timers ---
    void OnReadDepth();          // 1070
    void OnReverseDrawworks();   // 1071
    void OnDrawworksReversed();  // WM_DRAWWORKS_REVERSED
    void OnReset();              // 1069
    void OnDrillingCheck();      // 1059
    void OnNotDrillingCheck();   // 1060
    void OnDepthInit();          // 1063
    void OnHookLoadCalibration(); // 1064, modal
    void OnWinchCalibration();   // 1065, modal
    void OnBitToHole();          // 1076
    void OnAutoSave();           // 1066 (hidden)
    void OnManualSave();         // 1067 (hidden)
    void OnAddBlockHeight();     // 1074 (hidden)
    // The depth dialogs (depthcontrol_dialogs.cpp).
    void OnRecordInterval();     // 1068
    void OnDrillTable();         // 1079
    void OnSurveyStation();      // 1234
    void OnCompensation();       // 1231 (hidden)
    void OnTimer(int id);
    // Button 2 and the close box: the question, then the snapshot and the window goes.
    // While a dialog of the panel runs modally (and the chooser above it), those
    // dialogs are closed first and the window goes once the outermost returns.
    void OnClose();

    int m_bReading = 0;
    int m_bDripShown = 0;
    QPointer<CDepthInit> m_depthInit;
    QPointer<CZJTableDlg> m_zjTableDlg;
    CPictureEx* m_picDrip = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override { OnClose(); }
    void accept() override {} // Enter never closes the panel

private:
    void BuildControls();
    // Check box `id` of the pair (1059 drilling, 1060 not) with `other` the second one.
    void OnOverrideCheck(int id, int other, int override);
    void ShowPicture(const char* file);
    void EnableButtons(std::initializer_list<int> ids, bool enable);
    QAbstractButton* Button(int id) const;
    QWidget* Control(int id) const;
    // The number typed in an edit; nothing, with the refusal naming the field, when
    // the text is none, or for a depth or length (`depth`) one beyond any well (the
    // edit keeps it to be mended).
    std::optional<float> TypedEntry(int editId, const BilingualText& field, bool depth);
    // The number handed to the engine's entry; the edit emptied when the entry takes it.
    void TakeNumber(int editId, const BilingualText& field, bool depth, bool (DepthEngine::*enter)(float));
    // Runs a dialog of the panel modally. The dialog lives on the opener's stack and
    // the opener's frame outlives its exec: a close meanwhile lets the window go
    // only when the outermost of them has returned, never from under them.
    int RunModal(QDialog& dialog);
    bool IsOwnedWindow(const QWidget* widget) const;

    CKoraApp& m_app;
    DepthEngine& m_engine;
    DepthPoll m_poll;
    std::unique_ptr<IWindowTimers> m_timers;
    QWidget* m_gauge = nullptr;
    bool m_closing = false;
    int m_nModal = 0;            // dialogs of the panel running modally, nested
    bool m_closePending = false; // closed while one ran: the window goes when the last returns
};
