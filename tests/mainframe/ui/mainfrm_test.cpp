// The main frame offscreen at 1600 x 900: pane proportions in both view modes,
// bars that cannot be dragged, the view commands and their guard, the status
// panes in both languages, and decoded values reaching whatever pane a column shows.
#include "../../decode/signal_cases.h"
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "link/replyrecords.h"
#include "mainframe/commandids.h"
#include "mainframe/commandtable.h"
#include "decode/ui/diagram.h"
#include "mainframe/ui/gammalist.h"
#include "mainframe/ui/mainfrm.h"
#include "mainframe/ui/showview.h"
#include "mainframe/ui/test2.h"
#include "mainframe/ui/xlistctrl.h"
#include "mainframe/ui/testsplider.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace
{

// Tests for CMainFrame laid out offscreen at 1600 x 900. Each test gets a fresh frame once the
// main splitter reaches full width, and panes are found by their "pane:r,c" object names. Expected
// sizes are recomputed from the same fractions of the client width, truncated to int, so a changed
// fraction or bar width shows up as an exact mismatch. The other tests check command actions
// against the command table's rule, the status panes in both languages, routing of replayed
// samples to the pane each column shows, and the stored application look.
constexpr int kWidth = 1600;
constexpr int kHeight = 900;

class MainFrame : public ::testing::Test
{
  protected:
    void SetUp() override { Open(0); }

    void Open(int language)
    {
        m_frame.reset();
        ASSERT_TRUE(m_dir.isValid());
        m_app.m_dataRoot = DataRoot(m_dir.path());
        ASSERT_TRUE(m_app.m_dataRoot.EnsureFolders());
        m_app.m_nLanguage = language;
        m_app.SetMessenger(&m_messages);
        m_app.InitSequenceTables();
        m_app.InitDecodeSettings();
        m_app.SetDataFilePath(m_dir.filePath(QStringLiteral("Data/job.dat")));
        m_frame = std::make_unique<CMainFrame>(m_app);
        m_frame->resize(kWidth, kHeight);
        m_frame->show();
        // Layout completes only after events are processed following show, so size checks wait up
        // to 5 seconds for the final width.
        ASSERT_TRUE(QTest::qWaitFor([this] { return Client().width() == kWidth; }, 5000));
    }

    QWidget& Client() const { return *m_frame->m_wndSplitterMain; }
    QWidget* Pane(const char* name) const { return m_frame->findChild<QWidget*>(QLatin1String(name)); }
    int PaneWidth(const char* name) const
    {
        QWidget* pane = Pane(name);
        // A hidden pane counts as width 0, so the columns hidden in dial mode compare as 0.
        return pane->isVisible() ? pane->width() : 0;
    }
    std::vector<int> TopWidths() const
    {
        return {PaneWidth("pane:0,0"), PaneWidth("pane:0,1"), PaneWidth("pane:0,2"), PaneWidth("pane:0,3")};
    }
    // Goes through the action as a user would, then processes events so the relayout has been
    // applied before sizes are read.
    void Trigger(unsigned id)
    {
        m_frame->Command(id)->trigger();
        QCoreApplication::processEvents();
    }
    QString PaneText(unsigned id) const { return m_frame->StatusPane(id)->text(); }

    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    CKoraApp m_app;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace

TEST_F(MainFrame, OpensInDialModeWithTheGaugeAndGammaColumnsHidden)
{
    const int w = Client().width();
    const int h = Client().height();
    EXPECT_EQ(w, kWidth);
    // With w = 1600, the dial column is 1040 and the last column is 1600 - 1040 - kBarWidth.
    const int dial = static_cast<int>(w * 0.65);
    EXPECT_EQ(TopWidths(), (std::vector<int>{0, 0, dial, w - dial - Testsplider::kBarWidth}));
    EXPECT_EQ(m_frame->m_wndSplitterTop->height(), static_cast<int>(h * 0.7));
    EXPECT_EQ(Pane("pane:1,0")->height(), h - static_cast<int>(h * 0.7) - Testsplider::kBarWidth);
    EXPECT_EQ(Pane("pane:1,0")->width(), w);
    EXPECT_STREQ(Pane("pane:0,2")->metaObject()->className(), "CShowView");
    EXPECT_EQ(m_frame->m_nViewMode, 2);
}

TEST_F(MainFrame, GammaModeShowsFourColumnsAndTheGammaList)
{
    QWidget* dial = Pane("pane:0,2");
    Trigger(ID_VIEW_GAMMA);
    const int w = Client().width();
    // With w = 1600, these are 96, 432 and 640. They sum to 1168, so the last column gets 432
    // minus three bar widths.
    const int c0 = static_cast<int>(w * 0.06), c1 = static_cast<int>(w * 0.27),
              c2 = static_cast<int>(w * 0.4);
    EXPECT_EQ(TopWidths(), (std::vector<int>{c0, c1, c2, w - c0 - c1 - c2 - 3 * Testsplider::kBarWidth}));
    EXPECT_EQ(m_frame->m_wndSplitterTop->height(), static_cast<int>(Client().height() * 0.7));
    // The gamma title is 0.65 w / 8 high whatever the row's height; the curve takes the rest.
    QWidget* title = m_frame->m_wndSplitterGamma->Pane(0, 0);
    QWidget* curve = m_frame->m_wndSplitterGamma->Pane(1, 0);
    // 0.65 × 1600 / 8 = 130.
    EXPECT_EQ(title->height(), static_cast<int>(w * 0.65 / 8));
    EXPECT_EQ(title->height() + curve->height() + Testsplider::kBarWidth, m_frame->m_wndSplitterTop->height());
    // Exactly one pane of that name, so the dial view was replaced and not left hidden beside the
    // list.
    EXPECT_EQ(m_frame->findChildren<QWidget*>(QStringLiteral("pane:0,2")).size(), 1);
    EXPECT_STREQ(Pane("pane:0,2")->metaObject()->className(), "CGAMMALIST");
    EXPECT_NE(Pane("pane:0,2"), dial);
    EXPECT_EQ(m_frame->m_nViewMode, 1);
    EXPECT_EQ(m_frame->windowTitle(), m_app.m_strDataFilePath + QStringLiteral("-HXMWD"));

    Trigger(ID_VIEW_DIAL);
    EXPECT_STREQ(Pane("pane:0,2")->metaObject()->className(), "CShowView");
    const int d = static_cast<int>(w * 0.65);
    EXPECT_EQ(TopWidths(), (std::vector<int>{0, 0, d, w - d - Testsplider::kBarWidth}));
}

TEST_F(MainFrame, ChoosingTheModeShownAgainReappliesWidthsAndTitle)
{
    for (unsigned id : {ID_VIEW_DIAL, ID_VIEW_GAMMA}) {
        Trigger(id);
        const std::vector<int> widths = TopWidths();
        QWidget* view = Pane("pane:0,2");
        // Disturbs both the sizes and the title, so the second trigger has to reapply them.
        m_frame->m_wndSplitterTop->setSizes({400, 400, 400, 388});
        m_frame->setWindowTitle(QStringLiteral("elsewhere"));
        Trigger(id);
        EXPECT_EQ(TopWidths(), widths) << id;
        EXPECT_EQ(Pane("pane:0,2"), view) << "nothing is replaced";
        EXPECT_EQ(m_frame->windowTitle(), m_app.m_strDataFilePath + QStringLiteral("-HXMWD")) << id;
    }
}

TEST_F(MainFrame, DraggingABarChangesNothing)
{
    Trigger(ID_VIEW_GAMMA);
    for (Testsplider* splitter :
         {m_frame->m_wndSplitterMain, m_frame->m_wndSplitterTop, m_frame->m_wndSplitterGamma}) {
        const QList<int> before = splitter->sizes();
        QSplitterHandle* bar = splitter->handle(1);
        ASSERT_TRUE(bar->isVisible());
        const QPoint centre = bar->rect().center();
        // A 120-pixel drag along the splitter's own axis, moved in two steps so that it registers
        // as a drag.
        const QPoint away = splitter->orientation() == Qt::Horizontal ? QPoint(120, 0) : QPoint(0, 120);
        QTest::mousePress(bar, Qt::LeftButton, {}, centre);
        QTest::mouseMove(bar, centre + away / 2);
        QTest::mouseMove(bar, centre + away);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, centre + away);
        QCoreApplication::processEvents();
        EXPECT_EQ(splitter->sizes(), before) << splitter->objectName().toStdString();
    }
}

TEST_F(MainFrame, GammaModeReadsTheTableOnlyWhenNoRecordsAreInMemory)
{
    // No database is open: a read would say so.
    GammaData kept;
    kept.Depth = 12.5f;
    m_app.m_vecGammaData = {kept};
    Trigger(ID_VIEW_GAMMA);
    // No message at all means no read was attempted while a record was in memory.
    EXPECT_EQ(m_messages.Texts(), QStringList{});
    ASSERT_EQ(m_app.m_vecGammaData.size(), 1u);
    EXPECT_EQ(m_app.m_vecGammaData[0].Depth, 12.5f);

    Trigger(ID_VIEW_DIAL);
    ASSERT_TRUE(m_app.OpenGammaDatabase());
    // InsertGammaRecord returns the new row id, 1 and then 2.
    ASSERT_EQ(m_app.InsertGammaRecord(QStringLiteral("2011-03-05 14:07:09"), 100.5f, 40.0f, 80.0f, 16,
                                      QStringLiteral("钻进"), 1),
              1);
    ASSERT_EQ(m_app.InsertGammaRecord(QStringLiteral("2011-03-05 14:07:25"), 101.0f, 41.0f, 82.0f, 16,
                                      QStringLiteral("非钻进"), 0),
              2);
    m_app.m_vecGammaData.clear();
    Trigger(ID_VIEW_GAMMA);
    ASSERT_EQ(m_app.m_vecGammaData.size(), 2u);
    EXPECT_EQ(m_app.m_nGammaDepthCount, 2);
    EXPECT_EQ(m_app.m_vecGammaData[0].State, 1);
    // Records come back in insertion order. The second reads State 2 and Validate 0, and its RowId
    // matches its insert.
    EXPECT_EQ(m_app.m_vecGammaData[1].State, 2);
    EXPECT_EQ(m_app.m_vecGammaData[1].Validate, 0);
    EXPECT_EQ(m_app.m_vecGammaData[1].RowId, 2);
    m_app.CloseGammaDatabase();
}

TEST_F(MainFrame, CommandsAreActionsNamedByIdAndGuardedByTheirRule)
{
    // Every command in the table has its own action, parented to the frame, named by its decimal
    // id, and enabled exactly as the rule says.
    for (const CommandText& command : MainCommands()) {
        QAction* action = m_frame->findChild<QAction*>(QString::number(command.id));
        ASSERT_NE(action, nullptr) << command.id;
        EXPECT_EQ(action->parent(), m_frame.get());
        EXPECT_EQ(action->data().toUInt(), command.id);
        EXPECT_EQ(action->isEnabled(), EvaluateCommand(command.id, m_frame->CurrentRunState()).enabled)
            << command.id;
    }
    const QList<QAction*> buttons = m_frame->m_wndToolBar->actions();
    ASSERT_EQ(buttons.size(), static_cast<qsizetype>(kToolbarButtons));
    for (std::size_t i = 0; i < kToolbarButtons; ++i)
        EXPECT_EQ(buttons[static_cast<qsizetype>(i)]->data().toUInt(), ToolbarCommands()[i]);
    EXPECT_EQ(m_frame->m_wndToolBar->windowTitle(), QStringLiteral("Standard"));

    // A handler whose rule says no never runs, even from code on an action left enabled.
    int ran = 0;
    // The action is forced on, so only the rule check inside dispatch can block the handler.
    m_frame->Dispatch().SetHandler(ID_FILE_MRU_FILE1, [&ran] { ++ran; });
    QAction* recent = m_frame->Command(ID_FILE_MRU_FILE1);
    recent->setEnabled(true);
    recent->trigger();
    EXPECT_FALSE(m_frame->RunCommand(ID_FILE_MRU_FILE1));
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(recent->isEnabled()) << "the update after the attempt disables it again";
    EXPECT_TRUE(m_frame->RunCommand(ID_VIEW_GAMMA));

    // Opening a menu brings its commands up to date.
    recent->setEnabled(true);
    QMenu* fileMenu = m_frame->menuBar()->actions().first()->menu();
    ASSERT_TRUE(fileMenu->actions().contains(recent));
    // Emitting aboutToShow runs the menu's update without opening the menu.
    emit fileMenu->aboutToShow();
    EXPECT_FALSE(recent->isEnabled());
}

TEST_F(MainFrame, StatusPanesInBothLanguages)
{
    const struct {
        int language;
        QString initialCount, none, seven;
    } cases[] = {
        {0, QStringLiteral("脉冲计数：无"), QStringLiteral("脉冲计数：无"), QStringLiteral("脉冲计数：7")},
        {1, QStringLiteral("Pulse counter：none"), QStringLiteral("Pulse counter：none"),
         QStringLiteral("Pulse counter：7")},
    };
    for (const auto& c : cases) {
        Open(c.language);
        SCOPED_TRACE(c.language);
        // Pane 131 shows the pulse count; -1 returns it to the "none" text.
        EXPECT_EQ(PaneText(131), c.initialCount);
        m_frame->SetPulseCount(7);
        EXPECT_EQ(PaneText(131), c.seven);
        m_frame->SetPulseCount(-1);
        EXPECT_EQ(PaneText(131), c.none);
        EXPECT_EQ(m_frame->StatusPane(134)->width(), CMainFrame::kPumpTimePaneWidth);

        // Each setter writes its own pane, which fits the text and keeps it.
        const QString longText = QStringLiteral("a rather longer status text than before");
        // Each setter is paired with the pane id it should write.
        const std::pair<unsigned, void (CMainFrame::*)(const QString&)> setters[] = {
            {130, &CMainFrame::SetConnectText},
            {129, &CMainFrame::SetSyncText},
            {132, &CMainFrame::SetPulseDecodeText},
            {133, &CMainFrame::SetSequenceText},
            {134, &CMainFrame::SetPumpTimeText}};
        for (const auto& [id, setter] : setters) {
            QLabel* pane = m_frame->StatusPane(id);
            (m_frame.get()->*setter)(QStringLiteral("x"));
            const int narrow = pane->width();
            (m_frame.get()->*setter)(longText);
            EXPECT_EQ(pane->text(), longText) << id;
            EXPECT_GE(pane->width(), pane->fontMetrics().horizontalAdvance(longText)) << id;
            EXPECT_GT(pane->width(), narrow) << id;
        }
        // After all setters ran, each pane still holds its own text, so no setter writes another
        // pane.
        for (const auto& [id, setter] : setters)
            EXPECT_EQ(PaneText(id), longText) << id;
    }
}

TEST_F(MainFrame, DecodedValuesReachThePaneEachColumnShows)
{
    using namespace decodecases;
    m_app.m_decodeSettings = SettingsFor(1);
    m_frame->Diagram()->OnInitialUpdate();
    // Generates 400 pressure samples for sequence 6, scales them to volts by dividing by 8000, and
    // sends them in blocks of 10 numbered from 1: 40 messages. A trailing partial block would be
    // dropped by the loop bound.
    auto replay = [this] {
        SignalOptions options;
        options.NoiseSigma = 20.0;
        SignalGenerator gen(options, m_app.m_decodeSettings, m_app.m_seqTables);
        QueueFrames(gen, {6});
        const std::vector<float> kPa = gen.GenerateAll(400);
        for (std::size_t i = 0; i + 10 <= kPa.size(); i += 10) {
            std::array<float, 10> volts{};
            for (std::size_t k = 0; k < 10; ++k)
                volts[k] = kPa[i + k] / 8000.0f;
            SendKoraMessage<WM_REPLAY_SAMPLES>(Pane("pane:1,0"), volts.data(),
                                               static_cast<qintptr>(i / 10 + 1));
        }
    };

    // The driver writes the frame's status panes.
    m_frame->SetSequenceText(QStringLiteral("x"));
    m_frame->SetSyncText(QStringLiteral("x"));
    // Resetting the wave makes the driver put both panes back to their no-sequence and unsynced
    // texts.
    SendKoraMessage<WM_RESET_WAVE>(Pane("pane:1,0"));
    EXPECT_EQ(PaneText(133), QStringLiteral("序列：无"));
    EXPECT_EQ(PaneText(129), QStringLiteral("未同步"));

    ASSERT_NE(qobject_cast<CShowView*>(Pane("pane:0,2")), nullptr);
    m_app.m_bSurveyDataValid = 0;
    replay();
    EXPECT_EQ(m_app.m_bSurveyDataValid, 1) << "the dial took the values";
    EXPECT_GT(static_cast<CTest2*>(Pane("pane:0,3"))->m_listDecoded->GetItemCount(), 0) << "the pane listed them";

    Trigger(ID_VIEW_GAMMA);
    // After the swap, the dial column targets the gamma list. The second replay has no expectation
    // and only runs decoding against the new pane.
    EXPECT_EQ(m_frame->Diagram()->m_decoder.PaneTarget(DiagramDecoder::kDialColumn), Pane("pane:0,2"))
        << "the decoder follows the swapped view";
    replay();
}

TEST_F(MainFrame, StoredLookIsAppliedAndAnUnknownOneChangesNothing)
{
    QSettings layout(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("my Application2"),
                     QStringLiteral("BCGP AppWizard-Generated Applications"));
    // A look value the frame recognizes.
    layout.setValue(QStringLiteral("ApplicationLook"), 32826);
    layout.sync();
    Open(0);
    EXPECT_EQ(m_frame->m_nAppLook, 32826);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(212, 208, 200));

    // A value the frame does not recognize; m_nAppLook still records it.
    layout.setValue(QStringLiteral("ApplicationLook"), 40000);
    layout.sync();
    Open(0);
    EXPECT_EQ(m_frame->m_nAppLook, 40000);
    // The palette is application-wide, so the colour from the first Open is what remains.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(212, 208, 200)) << "the look stays";
    layout.sync();
    EXPECT_EQ(layout.value(QStringLiteral("ApplicationLook")).toInt(), 40000) << "written back unchanged";
    // Removed so later runs start without a stored look.
    layout.remove(QStringLiteral("ApplicationLook"));
}
