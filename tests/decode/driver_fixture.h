#pragma once
// Shared pieces of the decode driver tests: panes that record what they are
// sent, a status sink that records the panes' texts, and generated frames.
#include "base/decodedparam.h"
#include "decode/decodestatussink.h"
#include "signal_cases.h"
#include "kora/koraapp.h"
#include "base/messages.h"

#include <QObject>
#include <QStringList>
#include <vector>

namespace driverfixture
{

using namespace decodecases;

struct Sent {
    int column;
    unsigned msg;
    int code;         // DecodedParam code, or -1 for a stick-slip time
    bool withSamples; // lParam carried the block
    int pulseError;   // the application's mark when the pane got the value
};

// A pane of the top row; the decoded-data pane (consumesMark) takes and clears
// the pulse-error mark with each value.
class RecordingPane : public QObject, public KoraMessageTarget
{
  public:
    RecordingPane(int column, std::vector<Sent>& log, CKoraApp& app, bool consumesMark = false)
        : m_column(column), m_log(log), m_app(app), m_bConsumesMark(consumesMark)
    {
    }
    std::vector<DecodedParam> m_values; // values with a code
    std::vector<float> m_stickSlip;

    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override
    {
        int error = m_app.m_bPulseError;
        if (msg == WM_DECODED_VALUE) {
            const DecodedParam& v = *KoraWParam<WM_DECODED_VALUE>(wParam);
            if (v.ParamId != 0) {
                m_values.push_back(v);
                if (m_bConsumesMark)
                    m_app.m_bPulseError = 0;
            }
            m_log.push_back({m_column, msg, v.ParamId, lParam != 0, error});
        } else {
            m_stickSlip.push_back(*KoraWParam<WM_STICK_SLIP_TIME>(wParam));
            m_log.push_back({m_column, msg, -1, lParam != 0, error});
        }
        return 0;
    }

  private:
    int m_column;
    std::vector<Sent>& m_log;
    CKoraApp& m_app;
    bool m_bConsumesMark;
};

class RecordingStatus : public IDecodeStatusSink
{
  public:
    QStringList m_sync, m_count, m_decode, m_sequence;
    void SetSyncText(const QString& t) override { m_sync << t; }
    void SetPulseCount(int n) override { m_count << QString::number(n); }
    void SetPulseDecodeText(const QString& t) override { m_decode << t; }
    void SetSequenceText(const QString& t) override { m_sequence << t; }
};

// Raw link sample that the sampling path scales to the pressure.
inline float RawOfKpa(float kPa)
{
    return static_cast<float>(static_cast<double>(kPa) / 40000.0 * 5.0 / 10.0 * 16777216.0);
}

} // namespace driverfixture
