// Closing the main frame and the language switch, with the link, the
// application's stores and the clock replaced by fakes that log each step;
// and the frame's remaining commands that need no other window.
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "link/ui/readcompensatefiledlg.h"
#include "mainframe/commandids.h"
#include "mainframe/ui/mainfrm.h"
#include "mainframe/ui/toolbarcustomize.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Tests for CMainFrame's closing sequence and its language switch. The link, the application's
// store and the clock are fakes, and each fake appends a tag to one shared ClosingLog, so a test
// checks the close by comparing the whole ordered list of tags. The fakes reach the frame through
// a reference to the fixture's raw pointer, and Open sets that pointer before any close can call
// them. FakeApp's restart closes the frame itself when it reports success. The last tests drive
// the remaining frame commands through RunCommand: stick-slip, the status bar, exit, a stalled
// history read and toolbar customization.
class ClosingLog {
public:
    // One tag per fake call, in call order; tests compare the full list, so both the order and the
    // count of steps matter.
    std::vector<QString> steps;
    void Add(const QString& step) { steps.push_back(step); }
};

class FakeLink final : public IClosingLink {
public:
    // Holds references rather than copies: the frame pointer is set by Open after the fake is
    // built, and the log is shared with FakeApp.
    FakeLink(ClosingLog& log, CMainFrame*& frame) : m_log(log), m_frame(frame) {}
    void FlushStops() override { m_log.Add(QStringLiteral("flush")); }
    // Captures the sampling flag and the pump-time pane at the moment of the call, so a test can
    // prove the frame reset them before closing the link and not after.
    void Close() override
    {
        m_log.Add(QStringLiteral("link"));
        // What the frame shows when the link goes.
        samplingAtClose = m_frame->m_bSamplingOn;
        pumpPaneAtClose = m_frame->StatusPane(ID_INDICATOR_PUMP_TIME)->text();
    }
    // Stays -1 if Close never runs, which tells that case apart from a real flag value.
    int samplingAtClose = -1;
    QString pumpPaneAtClose;

private:
    ClosingLog& m_log;
    CMainFrame*& m_frame;
};

class FakeApp final : public IClosingApp {
public:
    FakeApp(ClosingLog& log, CMainFrame*& frame) : m_log(log), m_frame(frame) {}
    // Keeps a copy of the snapshot so a test can compare each field with the app state it was
    // built from.
    void SaveDepthTempData(const DepthSnapshot& s) override
    {
        m_log.Add(QStringLiteral("snapshot"));
        snapshot = s;
    }
    // Only lastWork goes into the tag, so the expected tag carries the fixed clock's date. The two
    // paths are kept for a separate comparison.
    void SaveRegistrySettings(const QString& dataFile, const QString& iniFile, const QString& lastWork) override
    {
        m_log.Add(QStringLiteral("registry ") + lastWork);
        registry = {dataFile, iniFile};
    }
    void SaveLastLang(const QString& lang) override { m_log.Add(QStringLiteral("lang ") + lang); }
    void CloseMessageDatabase() override { m_log.Add(QStringLiteral("message db")); }
    void CloseGammaDatabase() override { m_log.Add(QStringLiteral("gamma db")); }
    // closeMain is logged as a number, so a tag of "restart 1" asks for the main window to close.
    // With restartStarts false nothing closes, and the frame has to recover on its own.
    bool RestartProgram(int closeMain) override
    {
        m_log.Add(QStringLiteral("restart %1").arg(closeMain));
        // As the program's: the new process started, the main window closes.
        if (restartStarts && closeMain)
            closedAfterRestart = m_frame->close();
        return restartStarts;
    }
    void OpenDatabases() override { m_log.Add(QStringLiteral("open db")); }
    bool restartStarts = true;
    DepthSnapshot snapshot;
    QStringList registry;
    // The result of the close started from inside the restart, that is, from within the frame's
    // own language command.
    bool closedAfterRestart = false;

private:
    ClosingLog& m_log;
    CMainFrame*& m_frame;
};

class FrameClosing : public ::testing::Test {
protected:
    void SetUp() override { Open(0); }

    // Destroys any earlier frame first so a test can reopen in another language. The log is not
    // cleared here, so tests that reopen clear or check it themselves.
    void Open(int language)
    {
        m_frame.reset();
        ASSERT_TRUE(m_dir.isValid());
        m_app.m_dataRoot = DataRoot(m_dir.path());
        ASSERT_TRUE(m_app.m_dataRoot.EnsureFolders());
        m_app.m_nLanguage = language;
        m_app.SetMessenger(&m_messages);
        m_app.SetDataFilePath(m_dir.filePath(QStringLiteral("Data/job.dat")));
        // A fixed ini path that the registry check compares verbatim.
        m_app.m_strIniFilePath = QStringLiteral("C:\\mwd.ini");
        m_frame = std::make_unique<CMainFrame>(m_app);
        m_raw = m_frame.get();
        // The fakes are handed in before the frame is shown, so every later close path reaches
        // them.
        m_frame->SetClosingServices(&m_link, &m_store, &m_clock);
        m_frame->show();
    }

    QStringList Steps() const { return QStringList(m_log.steps.begin(), m_log.steps.end()); }

    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    CKoraApp m_app;
    ClosingLog m_log;
    // Declared before m_link and m_store so the references they bind point at a live member.
    // m_frame is declared last, so it is destroyed first, before the fakes and the log it calls.
    CMainFrame* m_raw = nullptr;
    FakeLink m_link{m_log, m_raw};
    FakeApp m_store{m_log, m_raw};
    // The fixed date is what appears as "2010/03/07" in the registry tag.
    FixedClock m_clock{QDateTime(QDate(2010, 3, 7), QTime(23, 59))};
    std::unique_ptr<CMainFrame> m_frame;
};

// The steps that follow the link in a full close at language 0, with the language step reading
// "lang 0".
const QStringList kClosingAfterTheLink{QStringLiteral("registry 2010/03/07"), QStringLiteral("lang 0"),
                                       QStringLiteral("message db"), QStringLiteral("gamma db")};

} // namespace

TEST_F(FrameClosing, ClosesTheLinkThenWritesTheSettingsThenClosesTheDatabases)
{
    EXPECT_TRUE(m_frame->close());
    EXPECT_EQ(Steps(), QStringList{QStringLiteral("link")} + kClosingAfterTheLink);
    EXPECT_EQ(m_store.registry, (QStringList{m_app.m_strDataFilePath, QStringLiteral("C:\\mwd.ini")}));
    EXPECT_TRUE(m_messages.Entries().empty());
    EXPECT_TRUE(m_frame->ClosingDone());
    // A second close lets the window go without repeating a step.
    m_frame->show();
    EXPECT_TRUE(m_frame->close());
    // Five is the link plus the four steps above, so the second close added nothing.
    EXPECT_EQ(Steps().size(), 5);
}

TEST_F(FrameClosing, TheDepthPanelQuestionAnsweredNoKeepsTheProgramRunning)
{
    const struct {
        int language;
        QString text;
        QString caption;
    } cases[] = {
        {0, QStringLiteral("井深系统尚未关闭，是否决定退出井深控制系统?"), QStringLiteral("退出提示")},
        {1, QStringLiteral("Depth of the system has not yet closed, whether to exit depth control system?"),
         QStringLiteral("Exit Tips")},
    };
    for (const auto& c : cases) {
        Open(c.language);
        m_messages.Clear();
        // With the depth panel open, close asks a question first. A "no" answer must stop it
        // before the first logged step.
        m_app.m_bDepthCtrlOpen = 1;
        m_messages.AddAnswer(false);
        EXPECT_FALSE(m_frame->close()) << c.language;
        EXPECT_TRUE(m_frame->isVisible());
        EXPECT_FALSE(m_frame->ClosingDone());
        // The joined steps are printed only on failure, to show which step ran.
        EXPECT_TRUE(m_log.steps.empty()) << Steps().join(QLatin1Char(',')).toStdString();
        ASSERT_EQ(m_messages.Entries().size(), 1u);
        const auto& asked = m_messages.Entries()[0];
        EXPECT_EQ(asked.kind, MessageKind::YesNoDefaultNo);
        EXPECT_EQ(asked.language, c.language);
        EXPECT_EQ(asked.text, c.text);
        EXPECT_EQ(asked.caption, c.caption);
        // Nor does a restart happen.
        EXPECT_EQ(m_frame->ShutdownForRestart(1), 0);
        EXPECT_TRUE(m_log.steps.empty());
    }
}

TEST_F(FrameClosing, TheDepthPanelQuestionAnsweredYesWritesTheSnapshotFirst)
{
    m_app.m_bDepthCtrlOpen = 1;
    // Distinct values for each field so every snapshot member can be traced back to its source.
    m_app.m_depthState.BitDepth = 1234.5f;
    m_app.m_depthState.JointValue2 = 9.5f;
    m_app.m_nDepthTravel = 8765;
    m_app.m_fHoleDepthMark = 1230.0f;
    DepthData point;
    point.Depth = 1200.0f;
    point.State = 1;
    m_app.m_vecDepthData = {point, point};
    m_messages.AddAnswer(true);
    EXPECT_TRUE(m_frame->close());
    EXPECT_EQ(Steps(), QStringList({QStringLiteral("snapshot"), QStringLiteral("link")}) + kClosingAfterTheLink);
    EXPECT_FLOAT_EQ(m_store.snapshot.BitDepth, 1234.5f);
    EXPECT_FLOAT_EQ(m_store.snapshot.JointValue2, 9.5f);
    // The integer m_nDepthTravel, 8765, arrives as the double 8765.0 in Travel.
    EXPECT_DOUBLE_EQ(m_store.snapshot.Travel, 8765.0);
    EXPECT_FLOAT_EQ(m_store.snapshot.HoleDepthMark, 1230.0f);
    EXPECT_EQ(m_store.snapshot.Records.size(), 2u);
}

TEST_F(FrameClosing, ClosingWhileSamplingStopsTheStreamBeforeTheLinkCloses)
{
    // The probe flag lets the sampling command's rule allow it.
    m_app.m_bProbePresent = 1;
    ASSERT_TRUE(m_frame->RunCommand(ID_SAMPLING));
    m_frame->SetPumpTimeText(QStringLiteral("泵开： 00:00:09"));
    m_app.m_nPumpOnSeconds = 9;
    EXPECT_TRUE(m_frame->close());
    EXPECT_EQ(Steps(), QStringList({QStringLiteral("flush"), QStringLiteral("link")}) + kClosingAfterTheLink);
    // Sampling at 0 and the pane showing dashes while Close runs prove that the frame stopped
    // sampling before the link went.
    EXPECT_EQ(m_link.samplingAtClose, 0);
    EXPECT_EQ(m_link.pumpPaneAtClose, QStringLiteral("状态： --:--:--"));
    EXPECT_EQ(m_app.m_bSampling, 0);
    EXPECT_EQ(m_app.m_nPumpOnSeconds, 0);
}

TEST_F(FrameClosing, EnglishRestartsOnceAndTheRestartsCloseRepeatsNothing)
{
    // The answer is queued before the command, because the question is asked synchronously inside
    // RunCommand.
    m_messages.AddAnswer(true);
    ASSERT_TRUE(m_frame->RunCommand(ID_LANGUAGE_ENGLISH));
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_messages.Entries()[0].text, QStringLiteral("是否将语言切换到英文？程序将进行重启以生效"));
    EXPECT_EQ(m_messages.Entries()[0].caption, QStringLiteral("HXMWD"));
    EXPECT_EQ(m_messages.Entries()[0].kind, MessageKind::OwnBoxQuestion) << "the program's own box, also in Chinese";
    // "lang 1" is saved before the databases close, and "restart 1" comes last, with no "link"
    // repeated by the close that the restart triggers.
    EXPECT_EQ(Steps(), (QStringList{QStringLiteral("link"), QStringLiteral("registry 2010/03/07"),
                                    QStringLiteral("lang 1"), QStringLiteral("message db"),
                                    QStringLiteral("gamma db"), QStringLiteral("restart 1")}));
    EXPECT_TRUE(m_store.closedAfterRestart);
    EXPECT_EQ(m_app.m_nLanguage, 1);
}

TEST_F(FrameClosing, ARestartThatDoesNotStartLeavesTheProgramRunningInItsLanguage)
{
    // A failed restart makes the frame write back "lang 0" and reopen the databases, as the
    // expected steps show.
    m_store.restartStarts = false;
    m_frame->m_bConnected = 1;
    m_messages.AddAnswer(true);
    ASSERT_TRUE(m_frame->RunCommand(ID_LANGUAGE_ENGLISH));
    EXPECT_EQ(Steps(), (QStringList{QStringLiteral("link"), QStringLiteral("registry 2010/03/07"),
                                    QStringLiteral("lang 1"), QStringLiteral("message db"),
                                    QStringLiteral("gamma db"), QStringLiteral("restart 1"), QStringLiteral("lang 0"),
                                    QStringLiteral("open db")}));
    EXPECT_EQ(m_app.m_nLanguage, 0);
    EXPECT_EQ(m_frame->m_bConnected, 0); // the link went with the closing steps
    EXPECT_EQ(m_frame->StatusPane(ID_INDICATOR_CONNECT)->text(), QStringLiteral("未连接"));
    EXPECT_FALSE(m_frame->ClosingDone());
    EXPECT_TRUE(m_frame->isVisible());
    // Its close later runs every step.
    m_log.steps.clear();
    EXPECT_TRUE(m_frame->close());
    // ClosingDone stayed false, so this close runs the whole sequence again.
    EXPECT_EQ(Steps(), QStringList{QStringLiteral("link")} + kClosingAfterTheLink);
}

TEST_F(FrameClosing, TheLanguageCommandsAskOnlyForAChange)
{
    const struct {
        int language;
        unsigned command;
        bool answer;
        int asked;
        int languageAfter;
    } cases[] = {
        {0, ID_LANGUAGE_CHINESE, true, 0, 0},  // already Chinese: nothing at all
        {1, ID_LANGUAGE_ENGLISH, true, 0, 1},
        {0, ID_LANGUAGE_ENGLISH, false, 1, 0}, // declined
        {1, ID_LANGUAGE_CHINESE, false, 1, 1},
    };
    for (const auto& c : cases) {
        // Each case reopens, so the messenger entries and the log only hold that case's effects.
        Open(c.language);
        m_messages.Clear();
        if (c.asked)
            m_messages.AddAnswer(c.answer);
        m_log.steps.clear();
        EXPECT_TRUE(m_frame->RunCommand(c.command));
        EXPECT_EQ(static_cast<int>(m_messages.Entries().size()), c.asked) << c.command << " " << c.language;
        EXPECT_TRUE(m_log.steps.empty());
        EXPECT_EQ(m_app.m_nLanguage, c.languageAfter);
        EXPECT_FALSE(m_frame->ClosingDone());
    }
    // Only the last case remains after its Clear: the question shown in English at language 1,
    // answered no.
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_messages.Entries()[0].text,
              QStringLiteral("Switch the language to Chinese? The program will restart to take effect."));
}

TEST_F(FrameClosing, AHistoryReadThatEndsWithoutTheTableLeavesNothingOpen)
{
    m_frame->m_bProbeHistoBuilt = 1;
    m_frame->m_bConnected = 1;
    m_app.m_bDirChannelPresent = m_app.m_bProbePresent = 1;
    // The read stalls: the progress dialog ends without the table.
    QTimer::singleShot(0, m_frame->m_dlgReadCompensation, [this] { m_frame->m_dlgReadCompensation->done(QDialog::Rejected); });
    ASSERT_TRUE(m_frame->RunCommand(ID_HISTORY_DATA));
    EXPECT_EQ(m_frame->m_bHistoPending, 0);
    EXPECT_EQ(m_app.m_bProbeHistoOpen, 0);
    // After the failed read, the commands that were blocked during it are enabled again.
    EXPECT_TRUE(m_frame->Command(ID_SAMPLING)->isEnabled());
    EXPECT_TRUE(m_frame->Command(ID_PULSE_TEST)->isEnabled());
}

TEST_F(FrameClosing, StickSlipStatusBarAndExit)
{
    ASSERT_TRUE(m_frame->RunCommand(ID_STICK_SLIP));
    EXPECT_EQ(m_frame->m_bStickSlipOn, 1);
    EXPECT_EQ(m_app.m_bStickSlipDecode, 1);
    EXPECT_EQ(m_app.m_bStickSlipArmed, 1);
    EXPECT_TRUE(m_frame->Command(ID_STICK_SLIP)->isChecked());
    ASSERT_TRUE(m_frame->RunCommand(ID_STICK_SLIP));
    // The sum is 0 only if the second toggle cleared all three flags.
    EXPECT_EQ(m_app.m_bStickSlipDecode + m_app.m_bStickSlipArmed + m_frame->m_bStickSlipOn, 0);

    EXPECT_TRUE(m_frame->Command(ID_VIEW_STATUS_BAR)->isChecked());
    ASSERT_TRUE(m_frame->RunCommand(ID_VIEW_STATUS_BAR));
    EXPECT_TRUE(m_frame->statusBar()->isHidden());
    EXPECT_FALSE(m_frame->Command(ID_VIEW_STATUS_BAR)->isChecked());

    // Exit ends in the same closed state as a window close.
    ASSERT_TRUE(m_frame->RunCommand(ID_APP_EXIT));
    EXPECT_FALSE(m_frame->isVisible());
    EXPECT_TRUE(m_frame->ClosingDone());
}

TEST_F(FrameClosing, TheToolbarCustomizationHidesAndResetsButtons)
{
    QToolBar* toolbar = m_frame->m_wndToolBar;
    QMenu* menu = m_frame->createPopupMenu();
    EXPECT_TRUE(menu->actions().contains(m_frame->Command(ID_TOOLBAR_CUSTOMIZE)));
    delete menu;
    ASSERT_TRUE(m_frame->RunCommand(ID_TOOLBAR_CUSTOMIZE));
    auto* sheet = m_frame->findChild<ToolbarCustomize*>();
    ASSERT_NE(sheet, nullptr);
    // One list item per toolbar button. Unchecking item i removes button i from the bar, and 21
    // minus 2 leaves 19.
    ASSERT_EQ(sheet->m_list->count(), 21);
    // The third button (connect) and the last (About) hidden; their commands stay in the menu.
    sheet->m_list->item(2)->setCheckState(Qt::Unchecked);
    sheet->m_list->item(20)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(toolbar->actions().size(), 19);
    EXPECT_FALSE(toolbar->actions().contains(m_frame->Command(ID_CONNECT)));
    // With connect removed, index 2 holds the next button.
    EXPECT_EQ(toolbar->actions()[2], m_frame->Command(ID_PROBE_MODE));
    EXPECT_TRUE(m_frame->Command(ID_CONNECT)->isVisible());
    // Shown again, in its place.
    sheet->m_list->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(toolbar->actions()[2], m_frame->Command(ID_CONNECT));
    // OnReset restores all 21 buttons and checks every item again.
    sheet->OnReset();
    EXPECT_EQ(toolbar->actions().size(), 21);
    EXPECT_EQ(toolbar->actions().back(), m_frame->Command(ID_APP_ABOUT));
    EXPECT_EQ(sheet->m_list->item(20)->checkState(), Qt::Checked);
}
