#pragma once
// The probe mode dialog's two exchanges with the probe, one step per answer
// of the link: write (three sequence echoes, work parameters, probe mode) and
// read (sequences, work parameters).
#include "base/bilingualtext.h"
#include "link/instrumentlink.h"

class QObject;

// The requests of the chains; the answers come back to the dialog's window.
class ProbeModeLink {
public:
    virtual ~ProbeModeLink() = default;
    // Refused, with nothing sent, when a table has more items than a frame holds.
    virtual RequestResult WriteSequences() = 0;
    virtual void WriteWorkParameters() = 0;
    virtual void WriteProbeMode() = 0;
    virtual void ReadSequences() = 0;
    virtual void ReadWorkParameters() = 0;
    // WM_PROBE_SETTINGS_WRITTEN to the main frame.
    virtual void NotifySettingsWritten() = 0;
};

// The instrument link with the dialog's window as the reply target.
class InstrumentProbeModeLink : public ProbeModeLink {
public:
    InstrumentProbeModeLink(CInstrumentLink& link, QObject* replyWindow, QObject* frame)
        : m_link(link), m_window(replyWindow), m_frame(frame)
    {
    }
    RequestResult WriteSequences() override { return m_link.WriteSequences(m_window); }
    void WriteWorkParameters() override { m_link.WriteWorkParameters(m_window); }
    void WriteProbeMode() override { m_link.WriteProbeMode(m_window); }
    void ReadSequences() override { m_link.ReadSequences(m_window); }
    void ReadWorkParameters() override { m_link.ReadWorkParameters(m_window); }
    void NotifySettingsWritten() override;

private:
    CInstrumentLink& m_link;
    QObject* m_window;
    QObject* m_frame;
};

class ProbeWriteChain {
public:
    enum class Step { Idle, Sequences, WorkParameters, ProbeMode };
    enum class Outcome {
        Pending, // nothing to show
        Written, // "写入探管，并一致化成功!"; the frame was told, the probe buttons go off
        Failed,  // "写入探管，并一致化失败!"
    };
    static constexpr int kSequenceFrames = 3;

    // Every write counts the echoes from 0; a refusal is shown and nothing is sent.
    RequestResult Start(ProbeModeLink& link);
    // WM_PROBE_SEQUENCE_WRITTEN (wParam sequence 4..6, lParam 1 equal): a wrong
    // echo stops the chain silently.
    void OnSequenceWritten(ProbeModeLink& link, bool equal);
    // WM_PROBE_WORKPARAMS_WRITTEN: a wrong echo stops the chain silently.
    void OnWorkParametersWritten(ProbeModeLink& link, bool equal);
    // WM_PROBE_MODE_WRITTEN.
    Outcome OnProbeModeWritten(ProbeModeLink& link, bool ok);

    Step step() const { return m_step; }
    int acknowledged() const { return m_acknowledged; }

    static BilingualText Message(Outcome outcome);

private:
    Step m_step = Step::Idle;
    int m_acknowledged = 0;
};

class ProbeReadChain {
public:
    enum class Step { Idle, Sequences, WorkParameters };

    void Start(ProbeModeLink& link);
    // WM_PROBE_SEQUENCE_READ.
    void OnSequencesRead(ProbeModeLink& link, quintptr wParam);
    // WM_PROBE_WORKPARAMS_READ and WM_PROBE_MODE_READ: true when the read is
    // done ("读取探管成功!", the dialog shows what the link stored).
    bool OnWorkParametersRead(quintptr wParam);

    Step step() const { return m_step; }
    static BilingualText DoneMessage();

private:
    Step m_step = Step::Idle;
};
