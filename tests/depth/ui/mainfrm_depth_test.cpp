// The main frame's side of the depth panel: command 32972 warns without the
// unit and opens the panel anyway, one window at a time; closing the frame
// with the panel open asks first, No keeps everything, Yes writes the
// snapshot with the engine's exact drum travel.
#include "../depthfixture.h"
#include "base/decodedparam.h"
#include "depth/ui/depthcontrol.h"
#include "mainframe/commandids.h"
#include "mainframe/ui/gammalist.h"
#include "mainframe/ui/mainfrm.h"
#include "mainframe/ui/xlistctrl.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCloseEvent>

using namespace depthtest;

namespace {
class FrameDepth : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_app.m_dataRoot = DataRoot(m_dir.path());
        ASSERT_TRUE(m_app.m_dataRoot.EnsureFolders());
        m_app.SetMessenger(&m_messages);
        m_app.InitSequenceTables();
        m_app.InitDecodeSettings();
        const QString job = m_app.m_dataRoot.Data(QStringLiteral("job.dat"));
        ASSERT_TRUE(testsupport::writeAll(job, QByteArray(0x8000, '\0')));
        m_app.SetDataFilePath(job);
        ASSERT_TRUE(SaveExampleSetup(m_app));
        m_app.m_bProbePresent = 1;
        m_frame = std::make_unique<CMainFrame>(m_app);
        m_frame->SetDepthTimerSource(m_timers);
    }
    // The frame's close box; true when it closed.
    bool CloseFrame()
    {
        QCloseEvent event;
        QApplication::sendEvent(m_frame.get(), &event);
        return event.isAccepted();
    }
    QString Snapshot() const { return m_app.m_dataRoot.ComDat(QStringLiteral("DepthTempdata.dat")); }

    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    CKoraApp m_app;
    FakeTimerClock m_timers;
    std::unique_ptr<CMainFrame> m_frame;
};
} // namespace

TEST_F(FrameDepth, WithoutTheUnitTheCommandWarnsAndOpensThePanelOnce)
{
    m_app.m_bDepthUnitPresent = 0;
    ASSERT_TRUE(m_frame->RunCommand(ID_DEPTH_CONTROL));
    EXPECT_TRUE(m_messages.Texts().contains(QStringLiteral("井深控制系统连接失败!")));
    ASSERT_NE(m_frame->DepthPanel(), nullptr);
    EXPECT_EQ(m_frame->DepthPanel()->objectName(), QStringLiteral("CDepthcontrol"));
    EXPECT_EQ(m_frame->DepthPanel()->pos(), QPoint(20, 80));
    EXPECT_EQ(m_app.m_bDepthCtrlOpen, 1);
    EXPECT_FALSE(m_frame->RunCommand(ID_DEPTH_CONTROL)); // refused while open
    EXPECT_EQ(m_frame->findChildren<CDepthcontrol*>().size(), 1);
}

TEST_F(FrameDepth, ClosingAsksWithThePanelOpenNoKeepsRunningYesWritesTheExactTravel)
{
    m_app.m_bDepthUnitPresent = 1;
    ASSERT_TRUE(m_frame->RunCommand(ID_DEPTH_CONTROL));
    DepthEngine& engine = *m_frame->DepthTracking();
    engine.ResetEncoderReference();
    m_app.m_depthState.RefHookLoad = 300.0f;
    engine.OnDepthSensors(CountAt(2.75), RawFor(300.0)); // the block 2.75 m up
    ASSERT_DOUBLE_EQ(engine.m_dPrevTravel, 2.75);
    QFile::remove(Snapshot());

    for (int language : {0, 1}) {
        m_app.m_nLanguage = language;
        m_messages.Clear();
        m_messages.AddAnswer(false);
        EXPECT_FALSE(CloseFrame());
        ASSERT_EQ(m_messages.Entries().size(), 1u);
        EXPECT_EQ(m_messages.Entries()[0].kind, MessageKind::YesNoDefaultNo);
        EXPECT_EQ(m_messages.Entries()[0].text,
                  language == 0 ? QStringLiteral("井深系统尚未关闭，是否决定退出井深控制系统?")
                                : QStringLiteral("Depth of the system has not yet closed, whether to exit depth "
                                                 "control system?"));
        EXPECT_FALSE(QFile::exists(Snapshot()));
        EXPECT_NE(m_frame->DepthPanel(), nullptr);
    }

    m_messages.AddAnswer(true);
    EXPECT_TRUE(CloseFrame());
    DepthSnapshot snap;
    ASSERT_TRUE(SideRecords::LoadDepthSnapshot(Snapshot(), snap).ok);
    EXPECT_DOUBLE_EQ(snap.Travel, 2.75); // not the whole metres of m_nDepthTravel
    EXPECT_EQ(m_app.m_nDepthTravel, 2);
    EXPECT_FLOAT_EQ(snap.BlockHeight, 2.75f);
}

// A correction re-stamps the real-time gamma records that came after the last one;
// the list the frame shows at row 0, column 2 then shows the depths of table Gamma.
TEST_F(FrameDepth, ACorrectionRefreshesTheGammaListTheFrameShows)
{
    m_app.m_bDepthUnitPresent = 1;
    m_frame->resize(1600, 900);
    m_frame->show();
    ASSERT_TRUE(m_frame->RunCommand(ID_VIEW_GAMMA));
    QCoreApplication::processEvents();
    auto* list = qobject_cast<CGAMMALIST*>(m_frame->findChild<QWidget*>(QStringLiteral("pane:0,2")));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(m_app.OpenGammaDatabase());
    ASSERT_TRUE(m_frame->RunCommand(ID_DEPTH_CONTROL));
    DepthEngine& engine = *m_frame->DepthTracking();

    m_app.m_depthState = ExampleJoint();
    engine.m_fLastJointDepth = 1000.0f;
    m_app.m_fGammaSensorOffset = 0.5f;
    const QDateTime now = QDateTime::currentDateTime();
    // The gamma sensor reads what passed it 25 s before: the record then.
    m_app.m_vecDepthData = {{KoraDateTime::FromQDateTime(now.addSecs(-60)), 1000.0f, 0.0f, 1},
                            {KoraDateTime::FromQDateTime(now.addSecs(-25)), 1008.0f, 0.0f, 1}};
    m_app.m_nGammaDepthCount = static_cast<int>(m_app.m_vecGammaData.size());

    // Two gamma values decoded while drilling, each at the depth then kept.
    QWidget* decoded = m_frame->findChild<QWidget*>(QStringLiteral("pane:0,3"));
    for (float depth : {1008.0f, 1009.0f}) {
        m_app.m_vecDepthData.back().Depth = depth;
        DecodedParam gamma{19, 120.0f, 0.1f, 0};
        SendKoraMessage<WM_DECODED_VALUE>(decoded, &gamma);
    }
    const auto depthCells = [&] {
        QStringList cells;
        for (int row = 0; row < list->List()->GetItemCount(); ++row)
            cells << list->List()->GetItemText(row, 2);
        return cells;
    };
    ASSERT_EQ(depthCells(), (QStringList{"1007.500", "1008.500"}));

    engine.View().SetControlText(DepthControl::kRemaining, QStringLiteral("0.2"));
    auto* correct = m_frame->DepthPanel()->findChild<QAbstractButton*>(QStringLiteral("1078"));
    ASSERT_NE(correct, nullptr);
    correct->click();

    const auto table = testsupport::runProgram(
        QStringLiteral("sqlite3"), {m_app.m_dataRoot.ComDat(QStringLiteral("GammaDecodeData.db")),
                                    QStringLiteral("SELECT printf('%.3f', Depth) FROM Gamma ORDER BY rowid")});
    const QStringList stored = QString::fromUtf8(table.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_NE(stored, (QStringList{"1007.500", "1008.500"})) << "the correction moved them";
    EXPECT_EQ(depthCells(), stored);
}
