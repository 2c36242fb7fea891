// The gamma list pane: rows appended from the decoded road, rebuilt on a
// refresh, and its commands acting on the records their rows show, in memory
// and in table Gamma.
#include "mainframe/ui/gammalist.h"
#include "base/recordingmessenger.h"
#include "gamma/gammalistcommands.h"
#include "kora/koraapp.h"
#include "mainframe/ui/xlistctrl.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Builds a record at the given second of one fixed minute, with API twice the count: a count of 10
// gives API 20, which the table shows as 20.0.
GammaData Record(int second, float depth, int state, int validate, float cnt)
{
    GammaData g;
    g.Time = KoraDateTime::FromParts(2026, 3, 1, 8, 0, second);
    g.Depth = depth;
    g.State = state;
    g.Validate = validate;
    g.Cnt = cnt;
    g.API = 2 * cnt;
    g.Sample = 16;
    return g;
}

// Each test starts with three records, both in m_vecGammaData and in table Gamma. Two share second
// 1, and the second of them is state 2 and invalid; the third is at second 2. The pane is filled
// from them.
class GammaListPane : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_app.m_dataRoot = DataRoot(m_dir.path());
        m_app.SetMessenger(&m_messages);
        m_app.m_nLanguage = 1;
        ASSERT_TRUE(m_app.m_dataRoot.EnsureFolders());
        // The database has to be open before Store inserts into it.
        ASSERT_TRUE(m_app.OpenGammaDatabase());
        for (const GammaData& g : {Record(1, 100.0f, 1, 1, 10.0f), Record(1, 101.0f, 2, 0, 11.0f),
                                   Record(2, 102.0f, 1, 1, 12.0f)})
            Store(g);
        // The model is set before OnInitialUpdate so that the first fill lists the three stored
        // records.
        m_pane.SetModel(m_app);
        m_pane.resize(600, 300);
        m_pane.OnInitialUpdate();
    }
    void TearDown() override { m_app.CloseGammaDatabase(); }

    // A record as the decoded road keeps it: in memory and in the table.
    GammaData Store(GammaData g)
    {
        // The record is inserted into the table first, so the copy kept in memory carries the
        // RowId the table gave it; a RowId of 0 fails the test.
        g.RowId = m_app.InsertGammaRecord(g.Time.Format("%Y-%m-%d %H:%M:%S"), g.Depth, g.Cnt, g.API, g.Sample,
                                          GammaStoredStateText(g.State, 0), g.Validate);
        EXPECT_NE(g.RowId, 0);
        m_app.m_vecGammaData.push_back(g);
        return g;
    }
    CXListCtrl& List() { return *m_pane.List(); }
    QStringList Column(int col)
    {
        QStringList texts;
        for (int r = 0; r < List().GetItemCount(); ++r)
            texts << List().GetItemText(r, col);
        return texts;
    }
    // Clears the selection first, so afterwards exactly the given rows are selected, each as a
    // whole row.
    void Select(std::initializer_list<int> rows)
    {
        List().selectionModel()->clearSelection();
        for (int r : rows)
            List().selectionModel()->select(List().model()->index(r, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Each command is an action on the pane named by its id; triggering it runs the same handler
    // the menu would.
    void Command(int id)
    {
        QAction* action = m_pane.findChild<QAction*>(QString::number(id));
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
    }
    // Runs `act` on the modal dialog the command opens.
    void OnModal(std::function<void(QDialog&)> act)
    {
        QTimer::singleShot(0, [act] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            act(*dialog);
        });
    }
    QString Table(const char* columns)
    {
        // Runs the sqlite3 program on the database file. Ordering by rowid lists the rows in
        // insertion order, one value per line.
        const auto r = testsupport::runProgram(
            QStringLiteral("sqlite3"), {m_app.m_dataRoot.ComDat(QStringLiteral("GammaDecodeData.db")),
                                        QStringLiteral("SELECT %1 FROM Gamma ORDER BY rowid").arg(QLatin1String(columns))});
        return QString::fromUtf8(r.out).trimmed();
    }

    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    CKoraApp m_app;
    CGAMMALIST m_pane;
};

TEST_F(GammaListPane, FirstFillHeadingsRowsAndColours)
{
    ASSERT_EQ(List().GetColumnCount(), 7);
    EXPECT_EQ(List().model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Gamma counter/sec "));
    EXPECT_EQ(Column(0), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(Column(3), (QStringList{"10.0", "11.0", "12.0"}));
    EXPECT_EQ(Column(6), (QStringList{"Drill in", "UnDrilling", "Drill in"}));
    // Row 1 shows the invalid record, so its text is red; the valid record in row 0 is black.
    EXPECT_EQ(List().model()->index(1, 4).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(List().model()->index(0, 4).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));
}

// Appended rows: drilling only, black whatever the validity, joining the selection.
TEST_F(GammaListPane, AppendedRecordsJoinTheSelection)
{
    Select({0});
    // A state-2 record is not appended, so the count stays 3. The invalid drilling record that
    // follows is appended, and because it joins the selection, two rows end up selected.
    GammaData notDrilling = Store(Record(3, 103.0f, 2, 1, 13.0f));
    SendKoraMessage<WM_GAMMA_RECORD>(&m_pane, &notDrilling);
    EXPECT_EQ(List().GetItemCount(), 3);
    GammaData invalid = Store(Record(4, 104.0f, 1, 0, 14.0f));
    SendKoraMessage<WM_GAMMA_RECORD>(&m_pane, &invalid);
    ASSERT_EQ(List().GetItemCount(), 4);
    EXPECT_EQ(List().GetItemText(3, 0), QStringLiteral("3"));
    EXPECT_EQ(List().model()->index(3, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));
    EXPECT_EQ(List().selectionModel()->selectedRows().size(), 2);
    // RowRecords maps rows to indexes in m_vecGammaData; 4 is the index of the fifth stored
    // record.
    EXPECT_EQ(m_pane.RowRecords().back(), 4u);
}

// After the rows were cleared, an appended row is numbered 0 while its record
// is the fifth: marking, computing and deleting act on that record.
TEST_F(GammaListPane, CommandsActOnTheRecordTheRowShows)
{
    // Clears the rows only, not the records; the late record then sits at vector index 3 but shows
    // number 0.
    Command(32973);
    EXPECT_EQ(List().GetItemCount(), 0);
    GammaData late = Store(Record(5, 105.0f, 1, 1, 15.0f));
    SendKoraMessage<WM_GAMMA_RECORD>(&m_pane, &late);
    ASSERT_EQ(Column(0), QStringList{"0"});

    Select({0});
    Command(32930);
    EXPECT_EQ(m_app.m_vecGammaData[3].Validate, 0);
    EXPECT_EQ(m_app.m_vecGammaData[0].Validate, 1) << "row 0's number is not its record";
    // Only the fourth table row changes, which shows the mark reached the record behind the row
    // rather than the one its number names.
    EXPECT_EQ(Table("Validate"), QStringLiteral("1\n0\n1\n0"));
    EXPECT_EQ(List().model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));

    // With a multiplier of 1 and a divisor of 0.5, a count of 15 gives an API of 30, while the
    // other records keep their stored API values.
    m_app.m_fGammaScaleMul = 1.0f;
    m_app.m_fGammaScaleDiv = 0.5f;
    Select({3}); // after the rebuild of compute API the rows are the records again
    Command(32967);
    Select({3});
    Command(32938);
    EXPECT_FLOAT_EQ(m_app.m_vecGammaData[3].API, 30.0f) << "twice the count";
    EXPECT_EQ(List().GetItemText(3, 4), QStringLiteral("30.000"));
    EXPECT_EQ(Table("API"), QStringLiteral("20.0\n22.0\n24.0\n30.0"));

    // The queued Yes answers the delete confirmation. Rows 0 and 2 hold records 0 and 2. Records 1
    // and 3 remain and keep their numbers 1 and 3, but their vector indexes close up to 0 and 1.
    m_messages.AddAnswer(true);
    Select({0, 2});
    Command(32935);
    EXPECT_EQ(Column(0), (QStringList{"1", "3"})) << "numbers keep their gaps";
    EXPECT_EQ(m_pane.RowRecords(), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(Table("Depth"), QStringLiteral("101.0\n105.0"));
}

TEST_F(GammaListPane, ViewsDeletesAndTheMarkingRule)
{
    // This view lists only the two drilling records. Outside the all-records view, marking is
    // disabled, and triggering it directly changes nothing.
    Command(32936);
    EXPECT_EQ(Column(0), (QStringList{"0", "1"}));
    EXPECT_EQ(Column(6), (QStringList{"Drilling", "Drilling"}));
    EXPECT_EQ(List().m_bAllRowsView, 0);
    EXPECT_FALSE(m_pane.findChild<QAction*>(QStringLiteral("32930"))->isEnabled());
    Select({0});
    Command(32930);
    EXPECT_EQ(m_app.m_vecGammaData[0].Validate, 1) << "refused outside the all-records view";
    Command(32937);
    // This view lists only the state-2 record, at depth 101.
    EXPECT_EQ(Column(2), QStringList{"101.000"});
    Command(32968);
    EXPECT_EQ(List().GetItemCount(), 3);

    m_messages.AddAnswer(false);
    // With No nothing is deleted. With Yes the record at depth 101, the invalid one, is removed
    // from memory and from the table. The first message asks with No as its default.
    Command(32966);
    EXPECT_EQ(m_app.m_vecGammaData.size(), 3u) << "No keeps everything";
    m_messages.AddAnswer(true);
    Command(32966);
    EXPECT_EQ(m_app.m_vecGammaData.size(), 2u);
    EXPECT_EQ(Column(2), (QStringList{"100.000", "102.000"}));
    EXPECT_EQ(Table("Depth"), QStringLiteral("100.0\n102.0"));
    ASSERT_GE(m_messages.Entries().size(), 2u);
    EXPECT_EQ(m_messages.Entries()[0].kind, MessageKind::YesNoDefaultNo);
}

// A joint correction re-stamps the depths; the refresh lists them.
TEST_F(GammaListPane, RefreshShowsTheNewDepths)
{
    // Only the in-memory depth changes. The refresh rebuilds the rows from the vector in its
    // order, so 99.5 stays in third place.
    m_app.m_vecGammaData[2].Depth = 99.5f;
    SendKoraMessage<WM_REFRESH_GAMMA_LIST>(&m_pane);
    EXPECT_EQ(Column(2), (QStringList{"100.000", "101.000", "99.500"}));
    EXPECT_EQ(Column(6), (QStringList{"Drill in", "Undrilling", "Drill in"}));
}

TEST_F(GammaListPane, DepthSynthesisTakesOnlyANumber)
{
    // Types the text into field 1128 and presses OK (button 1). If the dialog refused the input
    // and is still open, it is rejected so that the command returns.
    const auto typeAndOk = [](const char* text) {
        return [text](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("1128"))->setText(QString::fromLatin1(text));
            dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
            if (dialog.isVisible()) // refused: close it as Cancel would
                dialog.reject();
        };
    };
    // Each refused input (not a number, empty, or negative) gives one message and leaves every
    // depth as it was.
    for (const char* refused : {"abc", "", "-1"}) {
        SCOPED_TRACE(refused);
        m_messages.Clear();
        OnModal(typeAndOk(refused));
        Command(32939);
        ASSERT_EQ(m_messages.Entries().size(), 1u);
        EXPECT_EQ(Table("Depth"), QStringLiteral("100.0\n101.0\n102.0"));
    }
    EXPECT_EQ(m_messages.Entries()[0].text, QStringLiteral("Entered incorrectly, enter the number!"));
    OnModal(typeAndOk("0"));
    Command(32939);
    EXPECT_EQ(Column(2), (QStringList{"100.000", "101.000", "102.000"}));
    // The offset is subtracted from each depth: 100 − 1.5 = 98.5.
    OnModal(typeAndOk("1.5"));
    Command(32939);
    EXPECT_EQ(Column(2), (QStringList{"98.500", "99.500", "100.500"}));
    EXPECT_EQ(Table("Depth"), QStringLiteral("98.5\n99.5\n100.5"));
}

// The stored offset has a digit more than "%.2f"; OK on it untouched shifts by it exactly.
TEST_F(GammaListPane, DepthSynthesisOnTheUntouchedOffsetShiftsByTheStoredOffset)
{
    // "%.2f" would show this offset as 1.13; the field shows 1.125, and 100 − 1.125 gives 98.875.
    m_app.m_fGammaSensorOffset = 1.125f;
    OnModal([](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1128"))->text(), QStringLiteral("1.125"));
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    Command(32939);
    EXPECT_EQ(Column(2), (QStringList{"98.875", "99.875", "100.875"}));
}

TEST_F(GammaListPane, ScaleCoefficientIsSavedWithTheGammaSection)
{
    m_app.m_strDataFilePath = m_dir.filePath(QStringLiteral("job.dat"));
    // An empty job file gives SaveGammaParams a file to write the gamma section into.
    ASSERT_TRUE(testsupport::writeAll(m_app.m_strDataFilePath, QByteArray()));
    m_app.m_fGammaScaleMul = 1.0f;
    ASSERT_TRUE(m_app.SaveGammaParams());
    OnModal([](QDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("1128"));
        EXPECT_EQ(edit->text(), QStringLiteral("1.000"));
        edit->setText(QStringLiteral("2.5"));
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    Command(32944);
    EXPECT_FLOAT_EQ(m_app.m_fGammaScaleMul, 2.5f);
    // Zeroing the multiplier first shows that the 2.5 read back comes from the saved job, not from
    // memory.
    m_app.m_fGammaScaleMul = 0.0f;
    ASSERT_TRUE(m_app.LoadGammaParams());
    EXPECT_FLOAT_EQ(m_app.m_fGammaScaleMul, 2.5f);
}

} // namespace
