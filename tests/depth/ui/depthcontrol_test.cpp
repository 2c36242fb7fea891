// The depth panel in process: the gauge drawn into an image, the typed
// entries with bad input, the reset and closing questions, the poll's timers
// and the reversal time-out; the depth initialisation grid's OK and Cancel.
#include "../depthfixture.h"
#include "base/typednumber.h"
#include "depth/hookloadgauge.h"
#include "depth/ui/depthcontrol.h"
#include "depth/ui/depthinit.h"
#include "depth/ui/hookloadbiaoding.h"
#include "depth/ui/pictureex.h"
#include "link/sendstate.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>

using namespace depthtest;

namespace {

QColor Pixel(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

TEST(HookLoadGaugeDrawing, BarsFillTheirColumnsDownwardsClampedToTheScale)
{
    QImage image(170, 470, QImage::Format_RGB32);
    CDepthcontrol::DrawHookLoadGauge(image, {600.0, 250.0, 1200.0}, 0);
    const HookLoadGauge::Layout g = HookLoadGauge::Compute(170, 470, {600.0, 250.0, 1200.0});
    // 470 / 10 = 47: scale from y 57 to 319, 26 pixels a hundred kN, columns 43 wide from x 30.
    EXPECT_EQ(g.scale, QRect(QPoint(30, 57), QPoint(160, 319)));
    EXPECT_EQ(g.bars[0], QRect(QPoint(32, 59), QPoint(71, 213)));  // 57 + 0.262 x 600 = 214.2
    EXPECT_EQ(g.bars[1], QRect(QPoint(75, 59), QPoint(114, 121))); // 57 + 65.5: up to 122 exclusive
    EXPECT_EQ(g.bars[2], QRect(QPoint(118, 59), QPoint(157, 318))); // 1200 clamped to the bottom
    EXPECT_EQ(g.legendValues[2].text, QStringLiteral("1200.0"));     // the text is not clamped

    EXPECT_EQ(Pixel(image, 50, 100), QColor(255, 0, 0));
    EXPECT_EQ(Pixel(image, 50, 220), QColor(72, 36, 0));
    EXPECT_EQ(Pixel(image, 95, 100), QColor(0, 255, 0));
    EXPECT_EQ(Pixel(image, 95, 130), QColor(72, 36, 0));
    EXPECT_EQ(Pixel(image, 140, 60), QColor(0, 0, 255));
    EXPECT_EQ(Pixel(image, 140, 318), QColor(0, 0, 255));
    EXPECT_EQ(Pixel(image, 140, 330), QColor(72, 36, 0));
    // Lines: the scale's edges and the column borders in grey.
    EXPECT_EQ(Pixel(image, 30, 200), QColor(129, 129, 129));
    EXPECT_EQ(Pixel(image, 73, 200), QColor(129, 129, 129));
}

TEST(HookLoadGaugeDrawing, ANegativeWeightOnBitLeavesItsColumnEmptyAndShowsTheNumber)
{
    QImage image(170, 470, QImage::Format_RGB32);
    CDepthcontrol::DrawHookLoadGauge(image, {100.0, 150.0, -50.0}, 1);
    const HookLoadGauge::Layout g = HookLoadGauge::Compute(170, 470, {100.0, 150.0, -50.0});
    EXPECT_TRUE(g.bars[2].isEmpty());
    EXPECT_EQ(g.legendValues[2].text, QStringLiteral("-50.0"));
    for (int y = 59; y < 319; y += 7) {
        if ((y - 57) % 26 != 0) {
            EXPECT_EQ(Pixel(image, 140, y), QColor(72, 36, 0)) << y;
        }
    }
    // A zero-sized or tiny area draws nothing out of bounds.
    QImage tiny(20, 9, QImage::Format_RGB32);
    CDepthcontrol::DrawHookLoadGauge(tiny, {500.0, 500.0, 0.0}, 0);
}

class DepthPanel : public DepthFixture {
protected:
    void SetUp() override
    {
        DepthFixture::SetUp();
        m_job = UseExampleJob();
        m_app.m_bDepthUnitPresent = 1;
        m_app.m_bDepthCtrlOpen = 1;
        m_app.m_nLanguage = 0;
    }
    void TearDown() override { delete m_panel.data(); }

    CDepthcontrol& Open()
    {
        m_panel = new CDepthcontrol(m_app, m_engine, m_timers);
        m_panel->show();
        return *m_panel;
    }
    QString Text(int id) const { return m_panel->ControlText(id); }
    void Type(int id, const QString& text) { m_panel->findChild<QLineEdit*>(QString::number(id))->setText(text); }
    QAbstractButton* Button(int id) const { return m_panel->findChild<QAbstractButton*>(QString::number(id)); }
    void Click(int id) { Button(id)->click(); }

    QString m_job;
    QPointer<CDepthcontrol> m_panel;
};

TEST_F(DepthPanel, ReadoutsWaitForTheFirstReadingWithoutTheUnitAndAMissingSnapshotIsReported)
{
    m_app.m_bDepthUnitPresent = 0;
    Open();
    for (int id : {1195, 1198, 1199, 1197, 1206, 1207, 1208, 1209, 1210})
        EXPECT_EQ(Text(id), QStringLiteral("    ? ? ?")) << id;
    EXPECT_TRUE(m_messages.Texts().contains(QStringLiteral("零时存储文件丢失!"))) << m_messages.Texts().join('|').toStdString();
    // The opening values: total hook load from the job's two initial loads.
    EXPECT_FLOAT_EQ(m_app.m_depthState.RefHookLoad, 300.0f);
    EXPECT_EQ(m_app.m_nDrillState, 1);
    Read(0.0, 200.0);
    EXPECT_EQ(Text(1195), QStringLiteral("200.000"));
    EXPECT_EQ(Text(1199), QStringLiteral("100.000"));
}

// Every entry of the panel refuses text that is no number in the panel's language,
// naming its row, and every depth or length a number beyond any well; nothing
// changes and the edit keeps the text to be mended. A number typed next is taken.
TEST_F(DepthPanel, AnEntryThatIsNoNumberIsRefusedAndChangesNothing)
{
    Open();
    m_app.m_fKellyLength = 12.0f;
    DepthState& s = m_app.m_depthState;
    s.BlockHeight = 5.0f;
    s.BitDepth = 800.0f;
    s.HoleDepth = 900.0f;
    s.JointLength = 9.5f;
    s.RefHookLoad = 300.0f;
    m_engine.m_fLastJointDepth = 895.0f;
    const struct {
        int edit;
        int button;
        const char* field;
        float DepthState::*member;
    } entries[] = {
        {1130, 1072, "总钩载", &DepthState::RefHookLoad}, {1131, 1073, "游车高", &DepthState::BlockHeight},
        {1132, 1075, "单根长度", &DepthState::JointLength}, {1133, 1080, "钻头深", &DepthState::BitDepth},
        {1134, 1077, "井眼深", &DepthState::HoleDepth},
    };
    const char* const junk[] = {"abc", "12,5", "", "  ", "inf", "nan", "1e", "9.3m", "1e39"};
    for (const auto& e : entries) {
        for (const char* typed : junk) {
            SCOPED_TRACE(std::string(e.field) + " " + typed);
            const DepthState before = s;
            const float lastJoint = m_engine.m_fLastJointDepth;
            m_messages.Clear();
            Type(e.edit, QString::fromLatin1(typed));
            Click(e.button);
            EXPECT_EQ(m_messages.Texts(),
                      QStringList{NotANumberText({QString::fromUtf8(e.field), QString()}, QString::fromLatin1(typed)).zh});
            EXPECT_EQ(Text(e.edit), QString::fromLatin1(typed));
            for (float DepthState::*m : {&DepthState::RefHookLoad, &DepthState::BlockHeight, &DepthState::KellyIn,
                                         &DepthState::JointLength, &DepthState::BitDepth, &DepthState::HoleDepth,
                                         &DepthState::JointValue2})
                EXPECT_EQ(s.*m, before.*m);
            EXPECT_EQ(m_engine.m_fLastJointDepth, lastJoint);
            EXPECT_EQ(m_engine.m_nRecordsBeforeHoleEntry, 0);
        }
        // A depth or length beyond any well, the same way; the total hook load is no depth.
        for (const char* typed : {"1e30", "20000.001", "-20000.5"}) {
            if (e.edit == 1130)
                break;
            SCOPED_TRACE(std::string(e.field) + " " + typed);
            const DepthState before = s;
            m_messages.Clear();
            Type(e.edit, QString::fromLatin1(typed));
            Click(e.button);
            EXPECT_EQ(m_messages.Texts(),
                      QStringList{OutOfRangeText({QString::fromUtf8(e.field), QString()}, QString::fromLatin1(typed),
                                                 {QStringLiteral("超出任何井的深度（±20000 米）"), QString()})
                                      .zh});
            EXPECT_EQ(Text(e.edit), QString::fromLatin1(typed));
            EXPECT_EQ(s.*e.member, before.*e.member);
            EXPECT_EQ(m_engine.m_nRecordsBeforeHoleEntry, 0);
        }
        m_messages.Clear();
        Type(e.edit, QStringLiteral(" 123.25 "));
        Click(e.button);
        EXPECT_TRUE(m_messages.Texts().isEmpty()) << e.field;
        EXPECT_EQ(s.*e.member, 123.25f) << e.field;
    }
    // The hole depth is shown as typed and is the correction reference.
    EXPECT_EQ(m_engine.m_fLastJointDepth, 123.25f);
    EXPECT_EQ(Text(1210), QStringLiteral(" 123.25 "));
}

TEST_F(DepthPanel, ResetAsksOnceInTheLanguageAndNoKeepsEverything)
{
    for (int language : {0, 1}) {
        m_app.m_nLanguage = language;
        Open();
        m_app.m_depthState.BlockHeight = 7.0f;
        m_engine.m_dPrevTravel = 3.25;
        m_engine.m_nPrevCount = 10780;
        m_messages.Clear();
        m_messages.AddAnswer(false);
        Click(1069);
        ASSERT_EQ(m_messages.Entries().size(), 1u);
        EXPECT_EQ(m_messages.Entries()[0].kind, MessageKind::YesNoDefaultNo);
        EXPECT_EQ(m_messages.Entries()[0].text, language == 0 ? QStringLiteral("是否决定恢复初始设置?")
                                                              : QStringLiteral("Restore the initial settings?"));
        EXPECT_EQ(m_messages.Entries()[0].caption, language == 0 ? QStringLiteral("提示") : QStringLiteral("Tips"));
        EXPECT_FLOAT_EQ(m_app.m_depthState.BlockHeight, 7.0f);
        EXPECT_EQ(m_engine.m_dPrevTravel, 3.25);
        EXPECT_EQ(m_engine.m_nPrevCount, 10780);

        m_messages.AddAnswer(true);
        Click(1069);
        EXPECT_FLOAT_EQ(m_app.m_depthState.BlockHeight, 0.0f);
        EXPECT_EQ(Text(1197), QStringLiteral("0"));
        EXPECT_EQ(m_engine.m_dPrevTravel, 0.0);
        EXPECT_EQ(m_engine.m_nPrevCount, 10000);
        delete m_panel.data();
    }
}

TEST_F(DepthPanel, ReadingStartsAndStopsThePollAndHandsTheLineBack)
{
    Open();
    m_app.m_bDisplayPresent = 1;
    m_app.m_bSampling = 1;
    m_app.m_nSendState = kSendSampling;
    Click(CDepthcontrol::kReadButton);
    EXPECT_EQ(Button(1070)->text(), QStringLiteral("停止"));
    EXPECT_FALSE(Button(1064)->isEnabled());
    m_timers.Advance(1500);
    EXPECT_EQ(m_app.m_nSendState, kSendLineBusy); // the request went out between two blocks
    EXPECT_EQ(m_app.m_bDepthRequestBusy, 1);
    m_timers.Advance(1000);
    EXPECT_EQ(m_app.m_nSendState, kSendSampling); // no answer: the watchdog gave the line back

    m_app.m_nSendState = kSendLineBusy;
    Click(CDepthcontrol::kReadButton);
    EXPECT_EQ(Button(1070)->text(), QStringLiteral("读井深数据"));
    EXPECT_EQ(m_app.m_nSendState, kSendSampling);
    EXPECT_TRUE(Button(1078)->isEnabled());
    EXPECT_TRUE(Button(1068)->isEnabled());
    m_app.m_nSendState = kSendSampling;
    m_timers.Advance(5000);
    EXPECT_EQ(m_app.m_nSendState, kSendSampling); // no poll any more
}

// Drilled 0.5 m from 1000 m, the hole depth typed back to 1000 m, drilled 0.3 m
// and the joint of 9.6 m corrected. Typed while stopped, the kept records go to
// Depth.dat at the next start; typed while reading, at once. Either way the file
// ends the same, and a later stop and start writes nothing of the new joint.
TEST_F(DepthPanel, RecordsKeptBeforeATypedHoleDepthLeaveTheSameWhetherReadingOrNot)
{
    const auto written = [this] {
        std::vector<DepthData> records;
        m_app.LoadDepthRecords(&records);
        std::vector<float> depths;
        for (const DepthData& d : records)
            depths.push_back(d.Depth);
        return depths;
    };
    const auto typeHoleDepth = [this] {
        ASSERT_TRUE(Button(1077)->isEnabled());
        Type(1134, QStringLiteral("1000"));
        Click(1077);
    };
    std::vector<float> files[2];
    for (bool stopFirst : {true, false}) {
        SCOPED_TRACE(stopFirst);
        QFile::remove(ComDat("Depth.dat"));
        delete m_panel.data();
        Open();
        m_engine.ResetEncoderReference();
        Type(1134, QStringLiteral("1000"));
        Click(1077);
        Type(1133, QStringLiteral("1000"));
        Click(1080);
        Click(1059);
        Click(CDepthcontrol::kReadButton);
        for (int i = 0; i <= 5; ++i)
            Read(-0.1 * i, 200.0);
        ASSERT_EQ(m_app.m_vecDepthData.size(), 5u);

        if (stopFirst) {
            Click(CDepthcontrol::kReadButton);
            typeHoleDepth();
            EXPECT_EQ(m_engine.m_nRecordsBeforeHoleEntry, 5);
            EXPECT_EQ(m_app.m_vecDepthData.size(), 5u);
            EXPECT_TRUE(written().empty());
            Click(CDepthcontrol::kReadButton);
            Read(-0.5, 200.0);
        } else {
            Click(1060);
            Read(-0.5, 200.0); // not drilling: 1077 enabled
            typeHoleDepth();
            Click(1059);
        }
        EXPECT_EQ(m_engine.m_nRecordsBeforeHoleEntry, 0);
        EXPECT_TRUE(m_app.m_vecDepthData.empty());
        EXPECT_EQ(written().size(), 5u);

        for (int i = 6; i <= 8; ++i)
            Read(-0.1 * i, 200.0);
        Click(CDepthcontrol::kReadButton);
        Click(CDepthcontrol::kReadButton);
        EXPECT_EQ(m_app.m_vecDepthData.size(), 3u);
        EXPECT_EQ(written().size(), 5u);

        Type(1132, QStringLiteral("9.6"));
        Click(1075);
        Click(1060);
        Read(-0.8, 200.0);
        Click(1078);
        files[stopFirst ? 0 : 1] = written();
        ASSERT_EQ(files[stopFirst ? 0 : 1].size(), 8u);
        EXPECT_NEAR(m_app.m_depthState.HoleDepth, 1009.6, 1e-4);
        EXPECT_EQ(files[stopFirst ? 0 : 1].back(), m_app.m_depthState.HoleDepth);
    }
    EXPECT_EQ(files[1], files[0]);
}

// Three records kept from 1000 m, reading stopped, hole and bit typed to 1005 m;
// then, before the joint of 9.6 m is corrected: nothing, the panel closed and
// opened, a restart after the close, or a kill (a start on the files as the entry
// left them, nothing written after it). Each time the records go to Depth.dat as
// measured and the hole is corrected from the typed depth.
TEST_F(DepthPanel, RecordsKeptBeforeAHoleEntryAreWrittenAsTheyAreWhateverComesBeforeTheCorrection)
{
    enum class Between { Nothing, CloseAndOpen, RestartAfterClose, Kill };
    for (const Between between : {Between::Nothing, Between::CloseAndOpen, Between::RestartAfterClose, Between::Kill}) {
        SCOPED_TRACE(static_cast<int>(between));
        QFile::remove(ComDat("Depth.dat"));
        QFile::remove(ComDat("DepthTempdata.dat"));
        delete m_panel.data();
        Open();
        m_engine.ResetEncoderReference();
        for (const auto& [edit, button, text] : {std::tuple{1134, 1077, "1000"}, {1133, 1080, "1000"}, {1132, 1075, "9.6"}}) {
            Type(edit, QString::fromLatin1(text));
            Click(button);
        }
        Click(1059);
        Click(CDepthcontrol::kReadButton);
        for (int i = 0; i <= 3; ++i)
            Read(-0.15 * i, 200.0);
        ASSERT_EQ(m_app.m_vecDepthData.size(), 3u);
        Click(CDepthcontrol::kReadButton);
        for (const auto& [edit, button] : {std::pair{1134, 1077}, {1133, 1080}}) {
            Type(edit, QStringLiteral("1005"));
            Click(button);
        }

        // A start of the program on the same files: its own application, engine and panel.
        RecordingMessenger messages;
        CKoraApp app;
        app.SetMessenger(&messages);
        app.m_dataRoot = m_app.m_dataRoot;
        app.SetDataFilePath(m_job);
        app.m_bDepthUnitPresent = 1;
        app.m_nLanguage = 0;
        FakeTimerClock timers;
        DepthEngine engine(app, timers, m_clock);
        std::unique_ptr<CDepthcontrol> restarted;
        if (between != Between::Nothing && between != Between::Kill) {
            m_messages.AddAnswer(true);
            Click(2);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_FALSE(m_panel);
        }
        if (between == Between::CloseAndOpen)
            Open();
        CDepthcontrol* panel = m_panel.data();
        if (between == Between::RestartAfterClose || between == Between::Kill) {
            restarted = std::make_unique<CDepthcontrol>(app, engine, timers);
            panel = restarted.get();
        }
        panel->findChild<QLineEdit*>(QStringLiteral("1132"))->setText(QStringLiteral("9.6"));
        panel->findChild<QAbstractButton*>(QStringLiteral("1075"))->click();
        panel->findChild<QAbstractButton*>(QStringLiteral("1078"))->click();
        EXPECT_EQ(panel->ControlText(1210), QStringLiteral("1014.600"));

        EXPECT_EQ(ShownDepths(ComDat("Depth.dat")), (QStringList{"1000.150", "1000.300", "1000.450"}));
        restarted.reset();
    }
}

TEST_F(DepthPanel, TheReversalTimesOutAfterTenSecondsAndThePollRunsEvenIfNotReading)
{
    m_app.m_nLanguage = 1;
    Open();
    Click(1071);
    EXPECT_FALSE(Button(1071)->isEnabled());
    m_timers.Advance(9999);
    EXPECT_TRUE(m_messages.Entries().empty() || !m_messages.Texts().contains(
                                                    QStringLiteral("The sensor changes the direction is wrong!")));
    m_timers.Advance(1);
    EXPECT_TRUE(m_messages.Texts().contains(QStringLiteral("The sensor changes the direction is wrong!")));
    EXPECT_TRUE(Button(1071)->isEnabled());
    EXPECT_EQ(m_panel->m_bReading, 0);
    EXPECT_EQ(Button(1070)->text(), QStringLiteral("Read depth"));
    // The poll runs: with the display idle a request is made and the watchdog armed.
    m_app.m_bDisplayPresent = 1;
    m_app.m_nSendState = kSendIdle;
    m_timers.Advance(1500);
    EXPECT_EQ(m_app.m_bDepthRequestBusy, 1);
    EXPECT_TRUE(m_engine.Timers().IsActive(DepthEngine::kWatchdogTimer));

    // The answer stops the time-out and says so.
    Click(1071);
    SendKoraMessage<WM_DRAWWORKS_REVERSED>(m_panel.data());
    EXPECT_TRUE(m_messages.Texts().contains(QStringLiteral("Reverse success !")));
    EXPECT_TRUE(Button(1071)->isEnabled());
}

TEST_F(DepthPanel, ClosingNoKeepsThePanelWorkingYesWritesTheSnapshotAndKeepsTheCounters)
{
    Open();
    Read(0.0, 300.0);
    Read(1.0, 300.0);
    const double travel = m_engine.m_dPrevTravel;
    QFile::remove(ComDat("DepthTempdata.dat"));
    Click(CDepthcontrol::kReadButton);
    m_messages.Clear();
    m_messages.AddAnswer(false);
    m_panel->close(); // the close box
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_messages.Entries()[0].kind, MessageKind::YesNoDefaultNo);
    EXPECT_EQ(m_messages.Entries()[0].text, QStringLiteral("是否决定退出井深控制系统?"));
    ASSERT_TRUE(m_panel);
    EXPECT_TRUE(m_panel->isVisible());
    EXPECT_EQ(m_app.m_bDepthCtrlOpen, 1);
    EXPECT_FALSE(QFile::exists(ComDat("DepthTempdata.dat")));
    EXPECT_TRUE(m_panel->m_picDrip->IsLoaded());
    Read(1.5, 300.0); // still shown
    EXPECT_EQ(Text(1197), DepthEngine::Number(m_app.m_depthState.BlockHeight));

    m_messages.AddAnswer(true);
    Click(2);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_panel);
    EXPECT_EQ(m_app.m_bDepthCtrlOpen, 0);
    ASSERT_TRUE(QFile::exists(ComDat("DepthTempdata.dat")));
    DepthSnapshot snap;
    ASSERT_TRUE(m_app.LoadDepthTempData(&snap));
    EXPECT_EQ(snap.Travel, m_engine.m_dPrevTravel);
    EXPECT_NE(snap.Travel, travel);
    const std::optional<int> count = m_engine.m_nPrevCount;
    EXPECT_FALSE(m_engine.Timers().IsActive(DepthEngine::kWatchdogTimer));

    // Opened again: the counters are the engine's, the travel the snapshot's.
    Open();
    EXPECT_EQ(m_engine.m_nPrevCount, count);
    EXPECT_EQ(m_engine.m_dPrevTravel, snap.Travel);
}

// Closed from inside the chooser's loop, above the hook-load dialog's (both run
// modally from the panel's handlers, the dialog on the panel's stack): the two
// dialogs end, and the panel goes only once its handler has returned, never
// deleting the dialog from under it.
TEST_F(DepthPanel, ClosedUnderTheCalibrationChooserTheDialogsEndAndThenThePanelGoes)
{
    Open();
    QPointer<QDialog> hookLoad;
    QPointer<QDialog> chooser;
    bool closed = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        for (QDialog* d : {chooser.data(), hookLoad.data()})
            if (d && d->isVisible()) {
                ADD_FAILURE() << "still showing: " << d->objectName().toStdString();
                d->reject();
            }
    });
    QTimer::singleShot(0, m_panel.data(), [&] { // in the hook-load dialog's loop
        hookLoad = m_panel->findChild<CHookLoadBiaoDing*>();
        ASSERT_TRUE(hookLoad);
        QTimer::singleShot(0, m_panel.data(), [&] { // in the chooser's loop
            chooser = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(chooser);
            EXPECT_EQ(chooser->objectName(), QStringLiteral("CChooseBiaoDingData"));
            m_messages.AddAnswer(true);
            m_panel->close();
            closed = true;
            // Nothing else ends them: were one left, its loop would hold the test here.
            watchdog.start(5000);
        });
        hookLoad->findChild<QAbstractButton*>(QStringLiteral("1065"))->click();
    });
    Click(1064);
    ASSERT_TRUE(closed);
    EXPECT_FALSE(hookLoad);
    EXPECT_FALSE(chooser);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_panel);
    EXPECT_EQ(m_app.m_bDepthCtrlOpen, 0);
    EXPECT_TRUE(QFile::exists(ComDat("DepthTempdata.dat")));
    EXPECT_EQ(m_messages.Texts().count(QStringLiteral("是否决定退出井深控制系统?")), 1);

    // Opened again, it works.
    Open();
    Type(1130, QStringLiteral("300"));
    Click(1072);
    EXPECT_EQ(Text(1198), QStringLiteral("300.000"));
}

TEST_F(DepthPanel, DepthInitOkWritesTheFourValuesCancelNothing)
{
    Open();
    Click(1063);
    ASSERT_TRUE(m_panel->m_depthInit);
    QTableWidget* grid = m_panel->m_depthInit->Grid();
    EXPECT_EQ(grid->objectName(), QStringLiteral("1201"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("取值"));
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("10.00"));
    EXPECT_FALSE(grid->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
    Click(1063); // one window at a time
    EXPECT_EQ(m_panel->findChildren<CDepthInit*>().size(), 1);

    // Cancel after editing: members and job file as they were.
    const QByteArray job = testsupport::readAll(m_job);
    grid->item(0, 1)->setText(QStringLiteral("15"));
    m_panel->m_depthInit->findChild<QAbstractButton*>(QStringLiteral("2"))->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_panel->m_depthInit);
    EXPECT_FLOAT_EQ(m_app.m_fKellyLength, 10.0f);
    EXPECT_EQ(testsupport::readAll(m_job), job);

    Click(1063);
    grid = m_panel->m_depthInit->Grid();
    grid->item(0, 1)->setText(QStringLiteral("0"));
    grid->item(1, 1)->setText(QStringLiteral("0.3"));
    grid->item(2, 1)->setText(QStringLiteral("25"));
    grid->item(3, 1)->setText(QStringLiteral("150.5"));
    m_app.m_fDepthSaveInterval = 0.5f; // not in the grid, written with the section
    m_panel->m_depthInit->findChild<QAbstractButton*>(QStringLiteral("1"))->click();
    EXPECT_FLOAT_EQ(m_app.m_fKellyLength, 0.0f);
    EXPECT_FLOAT_EQ(m_app.m_fHookLoadPerMeter, 0.3f);
    EXPECT_FLOAT_EQ(m_app.m_fWobThreshold, 25.0f);
    EXPECT_FLOAT_EQ(m_app.m_fSlipsThreshold, 150.5f);
    CKoraApp reread;
    reread.SetMessenger(&m_messages);
    reread.SetDataFilePath(m_job);
    ASSERT_TRUE(reread.LoadDepthInitParams());
    EXPECT_FLOAT_EQ(reread.m_fKellyLength, 0.0f);
    EXPECT_FLOAT_EQ(reread.m_fSlipsThreshold, 150.5f);
    EXPECT_FLOAT_EQ(reread.m_fDepthSaveInterval, 0.5f);
    EXPECT_FLOAT_EQ(reread.m_fInitHookLoadA, 250.0f);
}

TEST_F(DepthPanel, ThePictureShowsWhateverTheDataRootHolds)
{
    // The data root is elsewhere than the program's folder and holds no pictures.
    Open();
    ASSERT_TRUE(m_panel->m_picDrip->IsLoaded());
    EXPECT_FALSE(m_panel->m_picDrip->IsAnimated());
    const QImage shown = m_panel->m_picDrip->grab().toImage();
    const QRgb corner = shown.pixel(0, 0);
    int differing = 0;
    for (int y = 0; y < shown.height(); y += 3)
        for (int x = 0; x < shown.width(); x += 3)
            differing += shown.pixel(x, y) != corner;
    EXPECT_GT(differing, 10) << "the picture box is blank";

    Click(CDepthcontrol::kReadButton);
    m_app.m_nDrillState = 2; // drilling: the animated one at the next poll
    m_timers.Advance(DepthPoll::kPollMs);
    EXPECT_TRUE(m_panel->m_picDrip->IsLoaded());
    EXPECT_TRUE(m_panel->m_picDrip->IsAnimated());
}

TEST(PictureEx, StillAnimatedAndMissingPictures)
{
    const QString pictures = QStringLiteral(HXMWD_SOURCE_DIR "/src/res/pictures/");
    CPictureEx picture;
    EXPECT_TRUE(picture.Load(pictures + QStringLiteral("nodrip.JPG")));
    EXPECT_FALSE(picture.IsAnimated());
    EXPECT_TRUE(picture.Load(pictures + QStringLiteral("drip.gif")));
    EXPECT_TRUE(picture.IsAnimated());
    picture.Draw();
    EXPECT_FALSE(picture.Load(pictures + QStringLiteral("none.gif")));
    EXPECT_FALSE(picture.IsLoaded());
}

} // namespace
