// Wave replay from the main frame on a fake clock: the lines to the waveform
// view, the slider, pause, stop, a seek, the end restoring the job's settings,
// and files without data.
#include "base/filechooser.h"
#include "base/recordingmessenger.h"
#include "decode/ui/diagram.h"
#include "kora/koraapp.h"
#include "kora/startup.h"
#include "mainframe/commandids.h"
#include "mainframe/ui/mainfrm.h"
#include "mainframe/ui/sliderbutton.h"
#include "sim/wavewriter.h"
#include "testsupport.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Counts the replay blocks the view is sent, with their line numbers.
class ReplayFrame : public ::testing::Test {
protected:
    // Order matters here: the data root's folders must exist first, the messenger and file chooser
    // must be set before any command runs, and the frame is built last because it takes the
    // application as it now stands.
    void SetUp() override
    {
        // Points all data at the temporary directory, so each test starts from empty folders that
        // are removed afterwards.
        m_app.m_dataRoot = DataRoot(m_dir.path());
        ASSERT_TRUE(m_app.m_dataRoot.EnsureFolders());
        m_app.m_nLanguage = 1;
        // Messages go to the recording messenger, so the tests can read back what the user would
        // have been told.
        m_app.SetMessenger(&m_messages);
        m_app.InitSequenceTables();
        m_app.InitDecodeSettings();
        const QString job = m_dir.filePath(QStringLiteral("job.dat"));
        const auto bytes = NewJobFileBytes();
        // The job file gives the settings that the end of a replay must restore; later checks
        // expect an upper scale of 400 and a threshold of 181.
        ASSERT_TRUE(testsupport::writeAll(job, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<qsizetype>(bytes.size()))));
        m_app.SetDataFilePath(job);
        // Commands that ask for a file take their answers from m_chooser, which each test
        // reassigns with its own list of paths.
        m_app.SetFileChooser(&m_chooser);
        m_frame = std::make_unique<CMainFrame>(m_app);
        // Timers run on the fake clock, so Advance(250) fires exactly one replay tick and
        // ActiveCount() shows whether any timer is still armed.
        m_frame->SetTimerSource(m_clock);
        m_frame->resize(1200, 700);
        m_frame->show();
    }
    // Destroys the frame while the application and the clock it points at still exist.
    void TearDown() override { m_frame.reset(); }

    QString WriteWave(long lines, const WaveScale& scale)
    {
        const QString path = m_dir.filePath(QStringLiteral("w%1.mft").arg(lines));
        WaveWriter w;
        EXPECT_TRUE(w.Open(path, m_app.m_decodeSettings, m_app.m_seqTables, scale));
        std::vector<float> kPa(static_cast<std::size_t>(lines * 10), 800.0f);
        EXPECT_TRUE(w.Append(kPa));
        EXPECT_TRUE(w.Close());
        return path;
    }
    // Null whenever no replay slider exists; the cast also gives null if the frame's slider is of
    // another type.
    CBCGPSliderButton* Slider() const { return qobject_cast<CBCGPSliderButton*>(m_frame->m_pReplaySlider.data()); }

    // Declared first, so the directory outlives every member that uses files inside it.
    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    // Starts with no answers; every test that runs a file command first assigns a scripted list.
    ScriptedFileChooser m_chooser{QStringList{}};
    CKoraApp m_app;
    FakeTimerClock m_clock;
    std::unique_ptr<CMainFrame> m_frame;
};

// A 3-line file whose scale, 600 over 300, differs from the job's 400 over 181, so both the switch
// to the file's scale and its later restoration can be seen.
TEST_F(ReplayFrame, ThreeLinesThenTheEndRestoresTheJobsScale)
{
    const QString path = WriteWave(3, WaveScale{600.0f, 0.0f, 300.0f});
    m_chooser = ScriptedFileChooser({path});
    ASSERT_TRUE(m_frame->RunCommand(ID_REPLAY_WAVE));
    EXPECT_EQ(m_frame->m_bReplaying, 1);
    EXPECT_EQ(m_app.m_waveScale.Upper, 600.0f);
    EXPECT_EQ(m_frame->Diagram()->m_decoder.m_fUpper, 600.0f);
    ASSERT_NE(Slider(), nullptr);
    const QList<QAction*> bar = m_frame->m_wndToolBar->actions();
    // The slider is inserted into the toolbar directly before the About command.
    EXPECT_EQ(bar.indexOf(Slider()) + 1, bar.indexOf(m_frame->Command(ID_APP_ABOUT))); // just before About
    EXPECT_FALSE(m_frame->Command(ID_REPLAY_WAVE)->isEnabled());
    EXPECT_EQ(m_frame->Command(ID_PAUSE_WAVE)->text(), QStringLiteral("Pause Play"));

    std::vector<int> sliderValues;
    for (int tick = 0; tick < 3; ++tick) {
        m_clock.Advance(250);
        sliderValues.push_back(Slider()->m_nValue);
        EXPECT_EQ(m_frame->m_nReplayLine, tick + 1);
    }
    EXPECT_EQ(sliderValues, (std::vector<int>{0, 33, 66}));
    // With 3 lines, the tick after the last line ends the replay, stops its timer and removes the
    // slider.
    m_clock.Advance(250); // the fourth tick ends it
    EXPECT_EQ(m_frame->m_bReplaying, 0);
    EXPECT_EQ(m_frame->m_nReplayLine, 0);
    EXPECT_EQ(m_frame->m_pReplaySlider, nullptr) ;
    EXPECT_EQ(m_app.m_waveScale.Upper, 400.0f);
    EXPECT_EQ(m_frame->Diagram()->m_decoder.m_fUpper, 400.0f);
    EXPECT_EQ(m_frame->Diagram()->m_decoder.m_fThreshold, 181.0f);
    EXPECT_EQ(m_clock.ActiveCount(), 0u);
    EXPECT_TRUE(m_frame->Command(ID_REPLAY_WAVE)->isEnabled());
}

TEST_F(ReplayFrame, PauseStopAndASeekThatResumes)
{
    const QString path = WriteWave(200, WaveScale{400.0f, -20.0f, 181.0f});
    m_chooser = ScriptedFileChooser({path});
    ASSERT_TRUE(m_frame->RunCommand(ID_REPLAY_WAVE));
    m_clock.Advance(250 * 5);
    ASSERT_TRUE(m_frame->RunCommand(ID_PAUSE_WAVE));
    EXPECT_EQ(m_frame->Command(ID_PAUSE_WAVE)->text(), QStringLiteral("Start Play"));
    EXPECT_TRUE(m_frame->Command(ID_PAUSE_WAVE)->isChecked());
    m_clock.Advance(5000);
    EXPECT_EQ(m_frame->m_nReplayLine, 5);

    // The slider moved to 50 and released: on from line 100, the pause over.
    Slider()->SetValue(50, true);
    // A released slider move sets the line and also ends the pause, which the command's text
    // changing back to "Pause Play" shows.
    EXPECT_EQ(m_frame->m_nReplayLine, 100);
    EXPECT_EQ(m_frame->m_bReplayPaused, 0);
    EXPECT_EQ(m_frame->Command(ID_PAUSE_WAVE)->text(), QStringLiteral("Pause Play"));
    m_clock.Advance(250);
    EXPECT_EQ(m_frame->m_nReplayLine, 101);

    ASSERT_TRUE(m_frame->RunCommand(ID_STOP_WAVE));
    // A sum of zero checks the frame's two flags and the application's replay flag in one
    // expectation.
    EXPECT_EQ(m_frame->m_bReplaying + m_frame->m_bReplayStarted + m_app.m_bWaveReplaying, 0);
    EXPECT_EQ(m_frame->m_nReplayLine, 0);
    EXPECT_EQ(m_frame->m_pReplaySlider, nullptr);
    EXPECT_EQ(m_clock.ActiveCount(), 0u);
}

// A file with only a header and a path that does not exist must both give the same single message
// and leave every setting and timer as it was.
TEST_F(ReplayFrame, AFileWithoutDataChangesNoSetting)
{
    const QString headerOnly = WriteWave(0, WaveScale{600.0f, 0.0f, 300.0f});
    for (const QString& path : {headerOnly, m_dir.filePath(QStringLiteral("missing.mft"))}) {
        SCOPED_TRACE(path.toStdString());
        // Cleared on each pass, so each path must produce exactly one message of its own.
        m_messages.Clear();
        m_chooser = ScriptedFileChooser({path});
        ASSERT_TRUE(m_frame->RunCommand(ID_REPLAY_WAVE));
        EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("No data in this file!")});
        EXPECT_EQ(m_frame->m_bReplaying, 0);
        EXPECT_EQ(m_app.m_bWaveReplaying, 0);
        EXPECT_EQ(m_app.m_waveScale.Upper, 400.0f);
        EXPECT_EQ(m_frame->m_pReplaySlider, nullptr);
        EXPECT_EQ(m_clock.ActiveCount(), 0u);
    }
}

// Sampling from the frame on the fake clock: the start request, the pump time
// each second, and the stop resetting pane 134 and the transmit state.
TEST_F(ReplayFrame, SamplingCountsPumpTimeAndItsStopResets)
{
    // The probe flag, followed by the command update, is what the test sets up before it runs the
    // sampling command.
    m_app.m_bProbePresent = 1;
    m_frame->UpdateCommandUI();
    ASSERT_TRUE(m_frame->RunCommand(ID_SAMPLING));
    // Send state 13 and the start request are what this test expects after the first press of the
    // sampling command.
    EXPECT_EQ(m_app.m_nSendState, 13);
    EXPECT_EQ(m_app.m_link.m_bReqStartSampling, 1);
    EXPECT_TRUE(m_frame->Command(ID_SAMPLING)->isChecked());
    // Replay stays disabled for as long as sampling runs.
    EXPECT_FALSE(m_frame->Command(ID_REPLAY_WAVE)->isEnabled());
    // Three seconds on the fake clock must appear as 00:00:03 at the end of status pane 134.
    m_clock.Advance(3000);
    EXPECT_TRUE(m_frame->StatusPane(134)->text().endsWith(QStringLiteral("pump：00:00:03")))
        << m_frame->StatusPane(134)->text().toStdString();
    // The second press stops sampling: send state 42, a stop request, the pane reset to dashes,
    // the pump-off counter at zero and no timer left armed.
    ASSERT_TRUE(m_frame->RunCommand(ID_SAMPLING));
    EXPECT_EQ(m_app.m_nSendState, 42);
    EXPECT_EQ(m_app.m_link.m_bReqStopSampling, 1);
    EXPECT_EQ(m_frame->StatusPane(134)->text(), QStringLiteral("Status： --:--:--"));
    EXPECT_EQ(m_app.m_nPumpOffSeconds, 0);
    EXPECT_EQ(m_clock.ActiveCount(), 0u);
}

// Recording while sampling: the header at once, the command's label, and a
// file that cannot be made leaving recording off.
TEST_F(ReplayFrame, RecordingWritesTheHeaderAndStopsOnTheSecondPress)
{
    m_app.m_bProbePresent = 1;
    m_frame->UpdateCommandUI();
    // Recording is enabled only while sampling runs, so this is checked before sampling starts.
    EXPECT_FALSE(m_frame->Command(ID_RECORD_WAVE)->isEnabled()); // only while sampling
    ASSERT_TRUE(m_frame->RunCommand(ID_SAMPLING));
    const QString path = m_dir.filePath(QStringLiteral("rec.mft"));
    // Two scripted answers: a path the test can write, then one inside a folder that does not
    // exist, for the press that must fail.
    m_chooser = ScriptedFileChooser({path, m_dir.filePath(QStringLiteral("no/such/folder/x.mft"))});
    ASSERT_TRUE(m_frame->RunCommand(ID_RECORD_WAVE));
    EXPECT_EQ(m_app.m_bWaveRecording, 1);
    // The header is written as soon as recording starts, before any sample, so the file already
    // holds 0x1C00 + 2 bytes.
    EXPECT_EQ(QFileInfo(path).size(), 0x1C00 + 2);
    EXPECT_TRUE(m_frame->Command(ID_RECORD_WAVE)->isChecked());
    EXPECT_EQ(m_frame->Command(ID_RECORD_WAVE)->text(), QStringLiteral("Stop record"));
    ASSERT_TRUE(m_frame->RunCommand(ID_RECORD_WAVE));
    EXPECT_EQ(m_app.m_bWaveRecording, 0);
    EXPECT_EQ(m_frame->Command(ID_RECORD_WAVE)->text(), QStringLiteral("Record wave"));

    // This third press gets the path in the missing folder; recording must stay off in both the
    // application and the frame, and the last message must report the failure.
    ASSERT_TRUE(m_frame->RunCommand(ID_RECORD_WAVE)); // a file that cannot be made
    EXPECT_EQ(m_app.m_bWaveRecording, 0);
    EXPECT_EQ(m_frame->m_bRecordingWave, 0);
    ASSERT_FALSE(m_messages.Texts().isEmpty());
    EXPECT_TRUE(m_messages.Texts().last().startsWith(QStringLiteral("Can not create the wave file")));
}

} // namespace
