// The probe mode dialog over the application: what it shows on opening, what
// 写入 stores and sends, the answers of the probe one by one, the grid's keys,
// and the two probe buttons through the frame's busy period.
#include "base/recordingmessenger.h"
#include "base/windowtimers.h"
#include "kora/koraapp.h"
#include "kora/startup.h"
#include "mainframe/commandids.h"
#include "mainframe/ui/mainfrm.h"
#include "probe/probemodefile.h"
#include "probe/probemodesession.h"
#include "probe/ui/dialog_dx.h"
#include "probe/ui/dialogtab.h"
#include "probe/ui/my_grid.h"
#include "proberig.h"
#include "store/jobfile.h"
#include "testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

using probetest::Target;
using Rows = std::vector<SequenceGridRow>;

// Values for m_nLanguage: 0 gives the Chinese texts, 1 the English ones.
constexpr int kChinese = 0;
constexpr int kEnglish = 1;

// A new job in dir for the application: its default set-up, its job file.
void StartJob(CKoraApp& app, const QTemporaryDir& dir)
{
    // An ASSERT in a void helper returns only from the helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    ASSERT_TRUE(dir.isValid());
    app.m_dataRoot = DataRoot(dir.path());
    ASSERT_TRUE(app.m_dataRoot.EnsureFolders());
    app.InitSequenceTables();
    app.InitDecodeSettings();
    const auto bytes = NewJobFileBytes();
    // The job file is written from NewJobFileBytes after the tables and settings are set up in the
    // app.
    const QString job = dir.filePath(QStringLiteral("job.dat"));
    ASSERT_TRUE(testsupport::writeAll(
        job, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))));
    // The dialog's writes and Section0's reads both go through this path.
    app.SetDataFilePath(job);
}

// The application with a new job, and the dialog as the frame keeps it.
class ProbeModeDialog : public ::testing::Test
{
  protected:
    void Open(int language = kChinese)
    {
        m_app.m_nLanguage = language;
        // The messenger is attached before StartJob and the dialog, so every message from either
        // is recorded.
        m_app.SetMessenger(&m_messages);
        StartJob(m_app, m_dir);
        // The busy callback reads m_busy each time it is asked, so a test changes m_busy and
        // reopens to see the effect.
        m_dialog = std::make_unique<CDialogTab>(
            m_app, m_session, [this] { return m_busy; }, &m_frame);
        m_dialog->show();
    }
    // Closed and opened again, as the engineer does after a change elsewhere.
    void Reopen()
    {
        // Tests change the app and then reopen; the checks that follow rely on show bringing the
        // page, the grids and the buttons up to date from the app.
        m_dialog->reject();
        m_dialog->show();
    }
    void TearDown() override
    {
        // The dialog goes first, while the app and its messenger still exist.
        m_dialog.reset();
        m_app.SetMessenger(nullptr);
    }

    CMy_Grid& Grid() const { return *m_dialog->m_gridVariable; }
    CDialog_DX& Page() const { return *m_dialog->m_pageDX; }
    void SetCell(int row, int column, const QString& text)
    {
        // The grid's model must be a QStandardItemModel with an item at (row, column); static_cast
        // does not check the type.
        auto* model = static_cast<QStandardItemModel*>(Grid().model());
        model->item(row, column)->setText(text);
    }
    std::pair<bool, bool> Buttons() const
    {
        // First is the Read button, second the Write button.
        return {m_dialog->m_btnRead->isEnabled(), m_dialog->m_btnWrite->isEnabled()};
    }
    struct Stored {
        DecodeSettings settings{};
        SequenceTables tables{};
    };
    Stored Section0() const
    {
        Stored s;
        // EXPECT rather than ASSERT, so a failed load is reported and the default-initialised
        // Stored is still returned.
        EXPECT_EQ(LoadProbeModeBlock(m_app.m_strDataFilePath, s.settings, s.tables).result,
                  ProbeModeLoad::Result::Loaded);
        return s;
    }
    void Answer(unsigned msg, quintptr wParam, qintptr lParam = 0)
    {
        // Delivers a message to the dialog as the link would when the probe answers.
        SendKoraMessage(m_dialog.get(), msg, wParam, lParam);
    }
    void EchoSequences(int correct)
    {
        // Echoes for sequences 4, 5 and 6 in turn; the first correct ones carry lParam 1 and the
        // rest 0, so EchoSequences(1) accepts only sequence 4.
        for (int sequence = 4; sequence <= 6; ++sequence)
            Answer(WM_PROBE_SEQUENCE_WRITTEN, static_cast<quintptr>(sequence),
                   sequence - 4 < correct ? 1 : 0);
    }

    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    CKoraApp m_app;
    ProbeModeSession m_session;
    Target m_frame;
    bool m_busy = false;
    std::unique_ptr<CDialogTab> m_dialog;
};

TEST_F(ProbeModeDialog, OpensOnTheDirectionalPageWithTheStoredSetUp)
{
    Open();
    ASSERT_NO_FATAL_FAILURE();
    // A job written on the survey page still shows on the directional page.
    m_app.m_decodeSettings.ProbeMode = 1;
    m_app.m_decodeSettings.PumpOnWait = 77;
    Reopen();
    EXPECT_EQ(m_dialog->m_tab->count(), 1);
    EXPECT_EQ(m_dialog->m_tab->currentIndex(), 0);
    EXPECT_EQ(Page().m_spinPumpOn->value(), 77);
    EXPECT_EQ(m_dialog->m_gridFixed->Rows(), FixedLayoutRows(0, kChinese));
    EXPECT_EQ(Grid().Rows(), SequenceRowsOf(m_app.m_seqTables[0], kChinese));
    // The user-mode radio is checked but not shown.
    EXPECT_TRUE(m_dialog->m_radioUser->isChecked());
    EXPECT_FALSE(m_dialog->m_radioUser->isVisible());
}

TEST_F(ProbeModeDialog, TheProbeButtonsFollowTheChannelTheStreamsAndTheBusyPeriod)
{
    const struct {
        const char* name;
        int channel, pulse, sampling, realTime;
        bool busy;
        bool read, write;
    } cases[] = {
        {"idle with the channel", 1, 0, 0, 0, false, true, true},
        {"no channel: the job file only", 0, 0, 0, 0, false, false, true},
        {"pulse test", 1, 1, 0, 0, false, false, false},
        {"sampling", 1, 0, 1, 0, false, false, false},
        {"real-time test", 1, 0, 0, 1, false, false, false},
        {"busy after a write", 1, 0, 0, 0, true, false, false},
    };
    Open();
    ASSERT_NO_FATAL_FAILURE();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_app.m_bDirChannelPresent = c.channel;
        m_app.m_bPulseTest = c.pulse;
        m_app.m_bSampling = c.sampling;
        m_app.m_bRealTimeTest = c.realTime;
        m_busy = c.busy;
        // Every flag is set anew and the dialog reopened, so no case depends on the one before.
        Reopen();
        EXPECT_EQ(Buttons(), std::make_pair(c.read, c.write));
    }
}

TEST_F(ProbeModeDialog, WritingTheDefaultsStoresAUserLayoutAndWithoutTheChannelSendsNothing)
{
    Open();
    ASSERT_NO_FATAL_FAILURE();
    // OnDefaultMode checks the default radio before the write stores the defaults.
    m_dialog->OnDefaultMode();
    EXPECT_TRUE(m_dialog->m_radioDefault->isChecked());
    m_dialog->m_btnWrite->click();
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("写入PC机成功!")});
    EXPECT_TRUE(m_dialog->m_radioUser->isChecked()) << "no preset: back to the user mode";
    EXPECT_EQ(m_app.m_nActiveLayout, 2);
    const Stored s = Section0();
    EXPECT_EQ(s.settings.ProbeMode, 0);
    // The defaults as stored: probe mode 0, set 1, pump-on wait 30, sequence A 3.
    EXPECT_EQ(s.settings.ConfigSet, 1);
    EXPECT_EQ(s.settings.PumpOnWait, 30);
    EXPECT_EQ(s.settings.SequenceA, 3);
    // Without the channel the write stops at the job file: no request is raised and the write
    // chain stays idle.
    EXPECT_EQ(m_app.m_link.m_bReqWriteSequences, 0);
    EXPECT_EQ(m_session.Writer.step(), ProbeWriteChain::Step::Idle);
}

TEST_F(ProbeModeDialog, AReadWithTheFlowSwitchOffIsShownAndWrittenBackSo)
{
    const struct {
        const char* name;
        unsigned lastAnswer;
    } cases[] = {{"work parameters read", WM_PROBE_WORKPARAMS_READ}, {"probe mode read", WM_PROBE_MODE_READ}};
    Open();
    ASSERT_NO_FATAL_FAILURE();
    m_app.m_bDirChannelPresent = 1;
    Reopen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.Clear();
        Page().m_checkFlowSwitch->setChecked(false);
        // Unchecked first, so the click always turns the switch on, and turning it on checks the
        // gyro too.
        Page().m_checkFlowSwitch->click(); // on, and the gyro with it
        ASSERT_TRUE(Page().m_checkGyro->isChecked());
        m_dialog->m_btnRead->click();
        EXPECT_EQ(m_app.m_nActiveLayout, 2);
        // What the link stores before it tells the dialog.
        m_app.m_seqTables[0].Count = 1;
        m_app.m_seqTables[0].Entries[0] = {QStringLiteral("方位"), 3, 2, 4, QStringLiteral("否")};
        Answer(WM_PROBE_SEQUENCE_READ, 1);
        m_app.m_decodeSettings.FlowSwitch = 0;
        m_app.m_decodeSettings.RotatingGyro = 0;
        m_app.m_decodeSettings.PumpOffWait = 150;
        // Either last answer, work parameters or mode, ends the read and brings the app's values
        // onto the page and the grid.
        Answer(c.lastAnswer, 1);
        EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("读取探管成功!")});
        EXPECT_FALSE(Page().m_checkFlowSwitch->isChecked());
        EXPECT_FALSE(Page().m_checkGyro->isChecked());
        // With the flow switch off, the gyro is both cleared and greyed.
        EXPECT_FALSE(Page().m_checkGyro->isEnabled());
        EXPECT_EQ(Page().m_spinPumpOff->value(), 150);
        EXPECT_EQ(Grid().Rows(), (Rows{{"方位", "2", "4", "否"}}));
    }

    // Without the channel the write goes to the job file only, and what it stores is what the read
    // brought in.
    m_app.m_bDirChannelPresent = 0;
    m_dialog->m_btnWrite->click();
    const Stored s = Section0();
    EXPECT_EQ(s.settings.FlowSwitch, 0);
    EXPECT_EQ(s.settings.RotatingGyro, 0);
    EXPECT_EQ(s.settings.PumpOffWait, 150);
    EXPECT_EQ(s.tables[0].Count, 1);
}

TEST_F(ProbeModeDialog, BothLanguagesShowTheirNamesAndStoreTheSameSetUp)
{
    const struct {
        int language;
        SequenceGridRow toolface;
        const char* check;
    } cases[] = {{kChinese, {"工具面", "2", "6", "否"}, "否"}, {kEnglish, {"TF", "2", "6", "None"}, "None"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        Open(c.language);
        ASSERT_NO_FATAL_FAILURE();
        EXPECT_EQ(Grid().Rows(), Rows{c.toolface});
        // The directional preset on the page, the tables as saved.
        CDialog_DX& page = Page();
        page.m_comboPulseWidth->setCurrentIndex(1);
        page.m_spinPumpOn->setValue(40);
        page.m_spinPumpOff->setValue(30);
        page.m_spinRatioA->setValue(5);
        page.m_spinRatioB->setValue(1);
        page.m_comboSequenceA->setCurrentIndex(0);
        page.m_comboSequenceB->setCurrentIndex(1);
        page.m_comboSequenceOff->setCurrentIndex(2);
        page.m_spinThreshold->setValue(5);
        page.m_spinHysteresis->setValue(1);
        m_dialog->m_btnWrite->click();
        EXPECT_EQ(m_app.m_nActiveLayout, 0) << "the same mode byte in both languages";
        const Stored s = Section0();
        // The name is stored in its Chinese form with code 7 in both languages, while the check
        // column keeps the word of the language shown.
        EXPECT_EQ(s.tables[0].Entries[0].Name, QStringLiteral("工具面"));
        EXPECT_EQ(s.tables[0].Entries[0].Code, 7);
        EXPECT_EQ(s.tables[0].Entries[0].Verify, QString::fromUtf8(c.check));
        // The dialog is dropped so the next case's Open builds a new one; that Open also rewrites
        // job.dat in the same folder.
        m_dialog.reset();
    }
}

TEST_F(ProbeModeDialog, SwitchingTheVariableSequenceKeepsTheEditsAndWritesAllThree)
{
    Open();
    ASSERT_NO_FATAL_FAILURE();
    // Row 0 of sequence 4 gets Gamma and 4 digits before switching away.
    SetCell(0, 1, QStringLiteral("Gamma"));
    SetCell(0, 2, QStringLiteral("4"));
    const Rows edited = Grid().Rows();
    m_dialog->m_comboVariable->setCurrentIndex(1); // 序列#5
    EXPECT_EQ(Grid().Rows(), SequenceRowsOf(m_app.m_seqTables[1], kChinese));
    SetCell(0, 3, QStringLiteral("16"));
    m_dialog->m_comboVariable->setCurrentIndex(0); // back to 序列#4
    // Switching to sequence 5 and back keeps the unsaved edits of sequence 4.
    EXPECT_EQ(Grid().Rows(), edited);

    m_dialog->m_btnWrite->click();
    const Stored s = Section0();
    // Gamma is stored as code 19, and sequence 5's edit is written too, though it was not on
    // screen at the write.
    EXPECT_EQ(s.tables[0].Entries[0].Code, 19);
    EXPECT_EQ(s.tables[0].Entries[0].Digits, 4);
    EXPECT_EQ(s.tables[1].Entries[0].Repeat, 16);

    m_dialog->m_comboFixed->setCurrentIndex(2);
    // Choosing fixed layout 2 shows that layout's rows.
    EXPECT_EQ(m_dialog->m_gridFixed->Rows(), FixedLayoutRows(2, kChinese));
}

TEST_F(ProbeModeDialog, UserModeShowsWhatTheJobFileHolds)
{
    Open();
    ASSERT_NO_FATAL_FAILURE();
    // 123 is written to the job file; then the page and the app are set to 9 without writing.
    Page().m_spinPumpOn->setValue(123);
    m_dialog->m_btnWrite->click();
    Page().m_spinPumpOn->setValue(9);
    m_app.m_decodeSettings.PumpOnWait = 9;
    m_messages.Clear();
    // OnUserMode reloads the block from the job file into both the app and the page.
    m_dialog->OnUserMode();
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("读取PC机成功!")});
    EXPECT_EQ(m_app.m_decodeSettings.PumpOnWait, 123);
    EXPECT_EQ(Page().m_spinPumpOn->value(), 123);

    // Without the file: said so, nothing changes.
    m_app.m_strDataFilePath = m_dir.filePath(QStringLiteral("gone.dat"));
    m_app.m_decodeSettings.PumpOnWait = 9;
    m_messages.Clear();
    m_dialog->OnUserMode();
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("找不到用户配置文件!")});
    EXPECT_EQ(m_app.m_decodeSettings.PumpOnWait, 9);
    EXPECT_EQ(Page().m_spinPumpOn->value(), 9);
}

TEST_F(ProbeModeDialog, CellsArePickedFromTheirLists)
{
    const struct {
        int column;
        int items;
        int pick;
        const char* picked;
    } cases[] = {{1, 18, 17, "Gamma"}, {2, 4, 3, "4"}, {3, 16, 15, "16"}};
    Open();
    ASSERT_NO_FATAL_FAILURE();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        const QModelIndex cell = Grid().model()->index(0, c.column);
        Grid().setCurrentIndex(cell);
        Grid().edit(cell);
        auto* combo = Grid().viewport()->findChild<QComboBox*>();
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->count(), c.items);
        combo->setCurrentIndex(c.pick);
        // setCurrentIndex alone does not emit activated, which Qt emits only for a user's choice;
        // the cell takes its value on activated, so the signal is emitted by hand.
        emit combo->activated(c.pick);
        EXPECT_EQ(cell.data().toString(), QString::fromUtf8(c.picked));
        // Without this, the next findChild could find the previous editor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor goes
    }
    // The index and check cells are not edited.
    EXPECT_FALSE(Grid().model()->index(0, 0).flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(Grid().model()->index(0, 4).flags() & Qt::ItemIsEditable);
}

TEST_F(ProbeModeDialog, InsertAndDeleteKeys)
{
    Open();
    ASSERT_NO_FATAL_FAILURE();
    Grid().SetRows({{"方位", "2", "1", "否"}});
    Grid().clearSelection();

    // One row and no selection: Delete keeps it and asks nothing.
    QTest::keyClick(&Grid(), Qt::Key_Delete); // the last row stays, nothing asked
    EXPECT_EQ(Grid().RowCount(), 1);
    QTest::keyClick(&Grid(), Qt::Key_Insert); // no selection: appended
    // Insert with no selection appends the default row 井斜, 3, 1, 否.
    EXPECT_EQ(Grid().Rows(), (Rows{{"方位", "2", "1", "否"}, {"井斜", "3", "1", "否"}}));
    Grid().SelectRow(0);
    // With row 0 selected, the new row goes in before it.
    QTest::keyClick(&Grid(), Qt::Key_Insert); // at the selected row
    EXPECT_EQ(Grid().Rows(),
              (Rows{{"井斜", "3", "1", "否"}, {"方位", "2", "1", "否"}, {"井斜", "3", "1", "否"}}));
    EXPECT_TRUE(m_messages.Texts().isEmpty());

    // The recorder answers the next question No and the one after Yes; each Delete asks once,
    // naming the selected row by its index, 1.
    m_messages.AddAnswer(false);
    Grid().SelectRow(1);
    QTest::keyClick(&Grid(), Qt::Key_Delete);
    EXPECT_EQ(Grid().RowCount(), 3) << "answered No";
    m_messages.AddAnswer(true);
    Grid().SelectRow(1);
    QTest::keyClick(&Grid(), Qt::Key_Delete);
    EXPECT_EQ(m_messages.Texts(), (QStringList{QStringLiteral("是否要删除第1行可变序列数据？"),
                                               QStringLiteral("是否要删除第1行可变序列数据？")}));
    EXPECT_EQ(Grid().Rows(), (Rows{{"井斜", "3", "1", "否"}, {"井斜", "3", "1", "否"}}));
    const auto* model = Grid().model();
    // Column 0 holds the row index, renumbered after the delete.
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("1")) << "renumbered";

    // A table holds twenty entries: the 21st is refused with its message.
    m_messages.Clear();
    // kGridRowsMax default rows fill the table; Insert then adds none and shows the Chinese text
    // of TooManyRowsMessage.
    Grid().SetRows(Rows(kGridRowsMax, DefaultSequenceRow(kChinese)));
    QTest::keyClick(&Grid(), Qt::Key_Insert);
    EXPECT_EQ(Grid().RowCount(), kGridRowsMax);
    EXPECT_EQ(m_messages.Texts(), QStringList{TooManyRowsMessage().zh});
}

TEST_F(ProbeModeDialog, SeventeenItemsAreStoredButNotSentAndAMissingJobFileSaysSo)
{
    Open(kEnglish);
    ASSERT_NO_FATAL_FAILURE();
    m_app.m_bDirChannelPresent = 1;
    // Seventeen rows are stored in the job file, but with the channel present the send is refused
    // with an error that names 16, and no request is raised.
    Grid().SetRows(Rows(17, SequenceGridRow{"Gx", "2", "1", "None"}));
    m_dialog->m_btnWrite->click();
    ASSERT_EQ(m_messages.Texts().size(), 2);
    EXPECT_EQ(m_messages.Texts()[0], QStringLiteral("Write to pc success!"));
    EXPECT_EQ(m_messages.Entries()[1].kind, MessageKind::Error);
    EXPECT_TRUE(m_messages.Texts()[1].contains(QStringLiteral("16"))) << m_messages.Texts()[1].toStdString();
    EXPECT_EQ(Section0().tables[0].Count, 17);
    EXPECT_EQ(m_app.m_link.m_bReqWriteSequences, 0);

    m_messages.Clear();
    m_app.m_bDirChannelPresent = 0;
    // The job file path now names a file that does not exist; the write reports it and must not
    // create it.
    m_app.m_strDataFilePath = m_dir.filePath(QStringLiteral("gone.dat"));
    Grid().SetRows({DefaultSequenceRow(kEnglish)});
    m_dialog->m_btnWrite->click();
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_messages.Entries()[0].kind, MessageKind::Error);
    EXPECT_EQ(m_messages.Texts()[0], QStringLiteral("Can not find the current data file!"));
    EXPECT_FALSE(QFile::exists(m_app.m_strDataFilePath)) << "never created";
}

TEST_F(ProbeModeDialog, TheProbesAnswersOneByOne)
{
    // Each case is one write followed by the probe's echoes: three sequences, work parameters,
    // mode. Only when all are accepted is the frame told WM_PROBE_SETTINGS_WRITTEN and the buttons
    // kept off; a wrong mode echo is reported, and a wrong earlier echo ends the chain without a
    // word and frees the buttons.
    const struct {
        const char* name;
        int correctSequences;
        quintptr workParameters, mode;
        std::vector<unsigned> frameTold;
        QStringList messages;
        bool buttonsAfter;
    } cases[] = {
        {"accepted",
         3,
         1,
         1,
         {WM_PROBE_SETTINGS_WRITTEN},
         {QStringLiteral("写入探管，并一致化成功!")},
         false},
        {"wrong mode echo", 3, 1, 0, {}, {QStringLiteral("写入探管，并一致化失败!")}, true},
        {"wrong work-parameter echo: silent", 3, 0, 1, {}, {}, true},
        {"wrong sequence 5 echo: silent", 1, 1, 1, {}, {}, true},
    };
    Open();
    ASSERT_NO_FATAL_FAILURE();
    m_app.m_bDirChannelPresent = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_frame.messages.clear();
        m_dialog->m_btnWrite->click();
        EXPECT_EQ(m_app.m_link.m_bReqWriteSequences, 1);
        // Cleared after the click, so the job-file message is left out and only the words about
        // the probe's answers are compared.
        m_messages.Clear();
        EchoSequences(c.correctSequences);
        Answer(WM_PROBE_WORKPARAMS_WRITTEN, c.workParameters);
        Answer(WM_PROBE_MODE_WRITTEN, c.mode);
        EXPECT_EQ(m_frame.messages, c.frameTold);
        EXPECT_EQ(m_messages.Texts(), c.messages);
        EXPECT_EQ(Buttons(), std::make_pair(c.buttonsAfter, c.buttonsAfter));
        // The frame's busy period ends.
        Answer(WM_ENABLE_PROBE_BUTTONS, 0);
        EXPECT_EQ(Buttons(), std::make_pair(true, true));
    }
}

// --- Against the simulated probe ---

class ProbeModeAgainstTheProbe : public ::testing::Test
{
  protected:
    static DeviceSimulator::Script Probe(std::vector<DeviceSimulator::Script::WrongEcho> wrong = {})
    {
        DeviceSimulator::Script s;
        // The simulator script with its WrongEchoes list, empty by default.
        s.WrongEchoes = std::move(wrong);
        return s;
    }
    void Open(probetest::Rig& rig)
    {
        // ASSERTs here stop only Open; the tests call it inside ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(rig.ok);
        StartJob(rig.app, m_dir);
        rig.app.m_bDirChannelPresent = 1;
        m_dialog = std::make_unique<CDialogTab>(
            rig.app, m_session, [] { return false; }, &m_frame);
        m_dialog->show();
    }
    // The set-up commands the probe received, in order: 0x12 with its
    // sequence number, 0x14, 0x17.
    static QStringList SetUpRequests(const probetest::Rig& rig)
    {
        QStringList out;
        // Other commands are skipped, and a 0x17 with no data shows as mode -1.
        for (const DeviceSimulator::Request& r : rig.sim.Requests()) {
            if (r.Command == 0x12 && !r.Data.empty())
                out << QStringLiteral("sequence %1").arg(r.Data[0]);
            else if (r.Command == 0x14)
                out << QStringLiteral("work parameters");
            else if (r.Command == 0x17)
                out << QStringLiteral("mode %1").arg(r.Data.empty() ? -1 : r.Data[0]);
        }
        return out;
    }

    QTemporaryDir m_dir;
    ProbeModeSession m_session;
    Target m_frame;
    std::unique_ptr<CDialogTab> m_dialog;
};

TEST_F(ProbeModeAgainstTheProbe, WritesInOrderAndReadsBackWhatTheProbeHolds)
{
    probetest::Rig rig(Probe());
    ASSERT_NO_FATAL_FAILURE(Open(rig));
    auto& page = *m_dialog->m_pageDX;
    page.m_spinPumpOn->setValue(66);
    page.m_spinThreshold->setValue(12);
    m_dialog->m_gridVariable->SetRows({{"Gamma", "4", "3", "否"}, {"工具面", "2", "2", "否"}});
    // The write sends the three sequences, then work parameters, then mode 2, and the frame is
    // told once at the end.
    m_dialog->m_btnWrite->click();
    ASSERT_TRUE(rig.Said(QStringLiteral("写入探管，并一致化成功!")))
        << rig.messages.Texts().join('|').toStdString();
    // The job-file message comes before the words about the probe.
    EXPECT_EQ(rig.messages.Texts().first(), QStringLiteral("写入PC机成功!"));
    EXPECT_EQ(SetUpRequests(rig),
              (QStringList{"sequence 4", "sequence 5", "sequence 6", "work parameters", "mode 2"}));
    EXPECT_EQ(m_frame.messages, std::vector<unsigned>{WM_PROBE_SETTINGS_WRITTEN});

    // Other values on the screen and in the application; the read brings the probe's back.
    page.m_spinPumpOn->setValue(8);
    m_dialog->m_gridVariable->SetRows({DefaultSequenceRow(0)});
    rig.app.m_decodeSettings.PumpOnWait = 9;
    rig.app.m_seqTables[0].Count = 0;
    // Ends the busy period the accepted write began, so Read is enabled again.
    SendKoraMessage(m_dialog.get(), WM_ENABLE_PROBE_BUTTONS);
    m_dialog->m_btnRead->click();
    ASSERT_TRUE(rig.Said(QStringLiteral("读取探管成功!")));
    // The read brings back 66, 12 and the two rows from the probe, over the 8, 9 and emptied table
    // set just before.
    EXPECT_EQ(page.m_spinPumpOn->value(), 66);
    EXPECT_EQ(page.m_spinThreshold->value(), 12);
    EXPECT_EQ(m_dialog->m_gridVariable->Rows(),
              (Rows{{"Gamma", "4", "3", "否"}, {"工具面", "2", "2", "否"}}));
}

TEST_F(ProbeModeAgainstTheProbe, AWrongEchoStopsTheChainWhereItCame)
{
    using W = DeviceSimulator::Script::WrongEcho;
    const struct {
        const char* name;
        W wrong;
        QStringList requests;
        const char* said; // nullptr: nothing after the job file's message
    } cases[] = {
        {"sequence 5", {0x12, 5}, {"sequence 4", "sequence 5"}, nullptr},
        {"work parameters",
         {0x14, 0},
         {"sequence 4", "sequence 5", "sequence 6", "work parameters"},
         nullptr},
        {"mode",
         {0x17, 0},
         {"sequence 4", "sequence 5", "sequence 6", "work parameters", "mode 2"},
         "写入探管，并一致化失败!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own rig and its own dialog.
        probetest::Rig rig(Probe({c.wrong}));
        ASSERT_NO_FATAL_FAILURE(Open(rig));
        m_dialog->m_btnWrite->click();
        // WaitUntil waits for the expected number of requests; the check below then shows that no
        // further one came.
        ASSERT_TRUE(probetest::WaitUntil([&] { return SetUpRequests(rig).size() >= c.requests.size(); }));
        if (c.said)
            EXPECT_TRUE(rig.Said(QString::fromUtf8(c.said)));
        else
            linktest::PumpEventsFor(500); // a further request would come within this
        EXPECT_EQ(SetUpRequests(rig), c.requests);
        // One message, the job file's, when the chain stops silently; two when a wrong mode echo
        // is reported.
        EXPECT_EQ(rig.messages.Texts().size(), c.said ? 2 : 1)
            << rig.messages.Texts().join('|').toStdString();
        EXPECT_TRUE(m_frame.messages.empty());
        // After a stopped chain Write is enabled again and the frame hears nothing.
        EXPECT_TRUE(m_dialog->m_btnWrite->isEnabled());
        m_dialog.reset();
    }
}

// --- In the main frame ---

class ProbeModeInTheFrame : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_app.SetMessenger(&m_messages);
        StartJob(m_app, m_dir);
        ASSERT_NO_FATAL_FAILURE();
        m_frame = std::make_unique<CMainFrame>(m_app);
        // The frame's timers run on a fake clock, so the 15 s busy period passes by Advance
        // without waiting.
        m_frame->SetTimerSource(m_clock);
        m_frame->show();
    }
    void TearDown() override
    {
        m_frame.reset();
        m_app.SetMessenger(nullptr);
    }
    // Finds the dialog the frame keeps as a child named CDialogTab, or null if there is none.
    CDialogTab* Dialog() const { return m_frame->findChild<CDialogTab*>(QStringLiteral("CDialogTab")); }

    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    CKoraApp m_app;
    FakeTimerClock m_clock;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(ProbeModeInTheFrame, AnAcceptedWriteKeepsTheProbeButtonsOffFifteenSeconds)
{
    // Command UI is updated first, so ID_PROBE_MODE's enabled state is current.
    m_frame->UpdateCommandUI();
    EXPECT_TRUE(m_frame->Command(ID_PROBE_MODE)->isEnabled());
    CDialogTab* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    m_app.m_bDirChannelPresent = 1;
    dialog->show(); // as the command's modal run opens it
    dialog->m_btnWrite->click();
    for (int sequence = 4; sequence <= 6; ++sequence)
        SendKoraMessage(dialog, WM_PROBE_SEQUENCE_WRITTEN, static_cast<quintptr>(sequence), 1);
    SendKoraMessage(dialog, WM_PROBE_WORKPARAMS_WRITTEN, 1);
    SendKoraMessage(dialog, WM_PROBE_MODE_WRITTEN, 1);
    // The accepted write sets the frame's wait flag and leaves Write off.
    EXPECT_EQ(m_frame->m_bProbeModeWait, 1);
    EXPECT_FALSE(dialog->m_btnWrite->isEnabled());

    dialog->reject();
    dialog->show(); // opened again during the busy period
    EXPECT_FALSE(dialog->m_btnRead->isEnabled());
    EXPECT_FALSE(dialog->m_btnWrite->isEnabled());
    // At 14,999 ms Write is still off; the next 1 ms reaches 15,000 ms, clears the flag and
    // enables both buttons.
    m_clock.Advance(14999);
    EXPECT_FALSE(dialog->m_btnWrite->isEnabled());
    m_clock.Advance(1);
    EXPECT_EQ(m_frame->m_bProbeModeWait, 0);
    EXPECT_TRUE(dialog->m_btnRead->isEnabled());
    EXPECT_TRUE(dialog->m_btnWrite->isEnabled());
    dialog->reject();
}

} // namespace
