// The gamma list's rows and its editing commands on the records in memory and
// table Gamma: the texts of each rebuild in both languages, commands that act
// on the records their rows show, and a failure that leaves both as they were.
#include "gamma/gammalistcommands.h"
#include "gamma/gammalistrows.h"
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a record at the given second of one fixed minute, so two calls with the same second give
// records of equal time; Sample is always 16, which the first row's column 5 shows as "16".
GammaData Record(int second, float depth, int state, int validate, float cnt = 10.0f, float api = 20.0f)
{
    GammaData g;
    g.Time = KoraDateTime::FromParts(2026, 3, 1, 8, 0, second);
    g.Depth = depth;
    g.State = state;
    g.Validate = validate;
    g.Cnt = cnt;
    g.API = api;
    g.Sample = 16;
    return g;
}

// Each case rebuilds the list from the same four records and pins which records it lists and in
// what order, the row numbers, the state texts and the count text of the first row. ShowValid, for
// example, keeps records 0 and 2 and numbers them 0 and 1, while ShowInvalid keeps 1 and 3.
TEST(GammaListRows, RebuildsListNumberAndWordTheirRows)
{
    // valid drilling, invalid not drilling, valid not drilling, invalid state 3
    const std::vector<GammaData> records{Record(1, 100.25f, 1, 1, 12.345f, 45.678f), Record(2, 100.5f, 2, 0),
                                         Record(3, 100.75f, 2, 1), Record(4, 101.0f, 3, 0)};
    // records are the indexes the rows must point at, in row order; numbers are the texts of
    // column 0, states those of column 6, and count that of column 3.
    struct Case {
        GammaRebuild rebuild;
        int language;
        std::vector<std::size_t> records;
        std::vector<int> numbers;
        std::vector<const char*> states;
        const char* count; // of the first row listed
    };
    // The texts differ by rebuild as well as by language. The state-3 record is worded under
    // InitialFill but empty under the others. The count shows one decimal under InitialFill and
    // Refresh (12.345 as "12.3") and three under the rest.
    const Case cases[] = {
        {GammaRebuild::InitialFill, 0, {0, 1, 2, 3}, {0, 1, 2, 3}, {"钻进", "非钻进", "非钻进", "非钻进"}, "12.3"},
        {GammaRebuild::InitialFill, 1, {0, 1, 2, 3}, {0, 1, 2, 3}, {"Drill in", "UnDrilling", "Undrilling", "UnDrilling"}, "12.3"},
        {GammaRebuild::Refresh, 0, {0, 1, 2, 3}, {0, 1, 2, 3}, {"钻进", "非钻进", "非钻进", ""}, "12.3"},
        {GammaRebuild::Refresh, 1, {0, 1, 2, 3}, {0, 1, 2, 3}, {"Drill in", "Undrilling", "Undrilling", ""}, "12.3"},
        {GammaRebuild::ShowValid, 1, {0, 2}, {0, 1}, {"Drilling", "UnDrilling"}, "12.345"},
        {GammaRebuild::ShowInvalid, 1, {1, 3}, {0, 1}, {"UnDrilling", ""}, "10.000"},
        {GammaRebuild::ShowAll, 1, {0, 1, 2, 3}, {0, 1, 2, 3}, {"Drilling", "UnDrilling", "UnDrilling", ""}, "12.345"},
        {GammaRebuild::DeleteInvalid, 0, {0, 2}, {0, 1}, {"钻进", "非钻进"}, "12.345"},
        {GammaRebuild::Import, 1, {0, 1, 2, 3}, {0, 1, 2, 3}, {"Drill in", "UnDrilling", "UnDrilling", ""}, "12.345"},
        {GammaRebuild::ComputeApi, 1, {0, 1, 2, 3}, {0, 1, 2, 3}, {"Drill in", "UnDrilling", "Non-Drill", ""}, "12.345"},
    };
    for (const Case& c : cases) {
        // The trace value tells the failing case apart: the rebuild's number times ten plus the
        // language.
        SCOPED_TRACE(int(c.rebuild) * 10 + c.language);
        const auto rows = GammaListRows(records, c.rebuild, c.language);
        ASSERT_EQ(rows.size(), c.records.size());
        // The list draws the same rows, made when painted.
        GammaListSource drawn(records);
        drawn.Fill(c.rebuild, c.language);
        ASSERT_EQ(drawn.RowCount(), static_cast<int>(rows.size()));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const int row = static_cast<int>(r);
            for (int col = 0; col < kGammaListColumns; ++col)
                EXPECT_EQ(drawn.Text(row, col), rows[r].texts[static_cast<std::size_t>(col)]) << r << ' ' << col;
            // Invalid rows are drawn in 0xFF0000 and the rest in 0x000000.
            EXPECT_EQ(drawn.TextColour(row), rows[r].invalid ? 0xFF0000u : 0x000000u);
            EXPECT_EQ(drawn.Record(row), rows[r].record);
            EXPECT_EQ(rows[r].record, c.records[r]);
            EXPECT_EQ(rows[r].texts[0], QString::number(c.numbers[r]));
            EXPECT_EQ(rows[r].texts[6], QString::fromUtf8(c.states[r]));
            // A row is invalid exactly when the record it points at has Validate 0, whatever its
            // state.
            EXPECT_EQ(rows[r].invalid, records[c.records[r]].Validate == 0) << "red for invalid records";
        }
        // Only the first row's count is checked, which is enough to tell one-decimal rebuilds from
        // three-decimal ones; under ShowInvalid that row is record 1 with the default count 10,
        // hence "10.000".
        EXPECT_EQ(rows[0].texts[3], QString::fromLatin1(c.count));
    }
    // The other columns of record 0 under ShowAll: time to the second, depth and API with three
    // decimals, and Sample as a whole number.
    const auto first = GammaListRows(records, GammaRebuild::ShowAll, 0).front();
    EXPECT_EQ(first.texts[1], QStringLiteral("2026-03-01 08:00:01"));
    EXPECT_EQ(first.texts[2], QStringLiteral("100.250"));
    EXPECT_EQ(first.texts[4], QStringLiteral("45.678"));
    EXPECT_EQ(first.texts[5], QStringLiteral("16"));
}

// The appended row points at record 41, yet its number text is "0", the number passed after the
// index. It is not marked invalid although the record's Validate is 0. Its count shows one decimal
// (7.24 as "7.2") and its state reads "Drill in".
TEST(GammaListRows, AnAppendedRowIsBlackAndNumberedByTheList)
{
    const GammaListRow row = GammaAppendedRow(Record(9, 50.0f, 1, 0, 7.24f), 41, 0, 1);
    EXPECT_EQ(row.record, 41u);
    EXPECT_EQ(row.texts[0], QStringLiteral("0"));
    EXPECT_EQ(row.texts[3], QStringLiteral("7.2"));
    EXPECT_EQ(row.texts[6], QStringLiteral("Drill in"));
    EXPECT_FALSE(row.invalid);
    // No records give no rows.
    EXPECT_TRUE(GammaListRows({}, GammaRebuild::InitialFill, 0).empty());
}

// With records 1 and 4 removed, each kept index drops by the number of removed indexes below it (5
// becomes 5 - 2 = 3), and a removed index has no place after.
TEST(GammaListCommands, RecordsMovedByARemoval)
{
    const std::vector<std::size_t> removed{1, 4};
    const struct {
        std::size_t index;
        std::optional<std::size_t> after;
    } cases[] = {{0, 0}, {1, std::nullopt}, {2, 1}, {3, 2}, {4, std::nullopt}, {5, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(IndexAfterRemoval(c.index, removed), c.after) << c.index;
}

// Each test starts with a fresh data root in a temporary folder, the gamma database open, and four
// records that are both rows of table Gamma and entries of m_vecGammaData, each entry holding the
// RowId its insert returned.
class GammaCommands : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The data root must point at the temporary folder before its folders are made and the
        // database is opened inside it.
        m_app.m_dataRoot = DataRoot(m_dir.path());
        m_app.SetMessenger(&m_messages);
        ASSERT_TRUE(m_app.m_dataRoot.EnsureFolders());
        ASSERT_TRUE(m_app.OpenGammaDatabase());
        // Two records within one second (rows 1 and 2), one not drilling and invalid.
        for (const GammaData& base : {Record(1, 100.0f, 1, 1, 10.0f), Record(2, 101.0f, 1, 1, 11.0f),
                                      Record(2, 102.0f, 2, 0, 12.0f), Record(3, 103.0f, 1, 1, 13.0f)}) {
            GammaData g = base;
            // Each row gets its time as text to the second and its state text in language 0.
            // Records 1 and 2 share a time, so the commands cannot find a row by time and must go
            // by RowId.
            g.RowId = m_app.InsertGammaRecord(g.Time.Format("%Y-%m-%d %H:%M:%S"), g.Depth, g.Cnt, g.API, g.Sample,
                                              GammaStoredStateText(g.State, 0), g.Validate);
            // A RowId of 0 stands for a record with no row, which the last test relies on, so
            // every setup record needs a real one.
            ASSERT_NE(g.RowId, 0);
            m_app.m_vecGammaData.push_back(g);
        }
    }
    // The database is closed before the members, and with them the temporary folder, are
    // destroyed.
    void TearDown() override { m_app.CloseGammaDatabase(); }

    // Depth|Cnt|API|State|Validate per row, in rowid order.
    QString Table(const char* columns = "Depth || '|' || API || '|' || State || '|' || Validate") const
    {
        // Reads the table through the sqlite3 program, a separate process, so it sees what the
        // file holds. Each row becomes one line in rowid order, formed by the given SQL
        // expression, and the trailing newline is trimmed.
        const auto r = testsupport::runProgram(
            QStringLiteral("sqlite3"), {m_app.m_dataRoot.ComDat(QStringLiteral("GammaDecodeData.db")),
                                        QStringLiteral("SELECT %1 FROM Gamma ORDER BY rowid").arg(QLatin1String(columns))});
        return QString::fromUtf8(r.out).trimmed();
    }
    // Depths in memory order, the order the sort and delete tests check.
    std::vector<float> Depths() const
    {
        std::vector<float> d;
        for (const GammaData& g : m_app.m_vecGammaData)
            d.push_back(g.Depth);
        return d;
    }

    // Members are destroyed in reverse order, so m_app goes first while the messenger it was given
    // and the temporary folder still exist.
    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    CKoraApp m_app;
};

// Each record sharing its second with another changes alone, in memory and in the table.
TEST_F(GammaCommands, MarkingAndApiChangeOnlyTheNamedRecords)
{
    // With language 1 the marking commands write English state texts: the two marked rows change
    // to "Drilling" and "UnDrilling", while rows 0 and 3 keep the text stored at setup.
    m_app.m_nLanguage = 1;
    // Records 2 and 1 share their second; each mark must reach only its own row, so record 2 turns
    // valid and record 1 invalid.
    ASSERT_TRUE(MarkGammaRecords(m_app, {2}, 1));
    ASSERT_TRUE(MarkGammaRecords(m_app, {1}, 0));
    EXPECT_EQ(m_app.m_vecGammaData[1].Validate, 0);
    EXPECT_EQ(m_app.m_vecGammaData[2].Validate, 1);
    EXPECT_EQ(Table("Validate || State"), QStringLiteral("1钻进\n0Drilling\n1UnDrilling\n1钻进"));

    // The API is Cnt times the multiplier over the divisor. Record 0 gives 10 x 1 / 0.5 = 20 and
    // record 3 gives 13 x 1 / 0.5 = 26; record 1, not named, keeps the 20 it was built with.
    m_app.m_fGammaScaleMul = 1.0f;
    m_app.m_fGammaScaleDiv = 0.5f;
    m_app.m_nGammaBase = 5; // not subtracted by this command
    ASSERT_TRUE(ComputeGammaApi(m_app, {3, 0}));
    EXPECT_FLOAT_EQ(m_app.m_vecGammaData[0].API, 20.0f);
    EXPECT_FLOAT_EQ(m_app.m_vecGammaData[3].API, 26.0f);
    EXPECT_FLOAT_EQ(m_app.m_vecGammaData[1].API, 20.0f) << "untouched";
    // Row 2 also shows 20.0, its built-in API, since it was not named either.
    EXPECT_EQ(Table("API"), QStringLiteral("20.0\n20.0\n20.0\n26.0"));
    // A zero divisor gives an API of 0 rather than a division by zero, and raises no message.
    m_app.m_fGammaScaleDiv = 0.0f;
    ASSERT_TRUE(ComputeGammaApi(m_app, {1}));
    EXPECT_FLOAT_EQ(m_app.m_vecGammaData[1].API, 0.0f);
    EXPECT_TRUE(m_messages.Entries().empty());
}

// Count x K / divisor in extended precision, rounded to float once.
TEST(GammaComputeApi, ExtendedPrecisionRoundedOnce)
{
    // Each result is printed to three decimals: 100 x 1 / 0.5 = 200, a zero divisor gives 0, and
    // 3e38 x 10 goes beyond the float range, which also gives 0.
    const struct {
        float count, mul, div;
        const char* api;
    } cases[] = {
        {270.1f, 1.234f, 0.12f, "2777.528"},
        {100.0f, 1.0f, 0.5f, "200.000"},
        {100.0f, 1.0f, 0.0f, "0.000"},
        {3.0e38f, 10.0f, 1.0f, "0.000"}, // beyond float: 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::asprintf("%.3f", ComputedApi(c.count, c.mul, c.div)), QLatin1String(c.api)) << c.count;
}

TEST_F(GammaCommands, DeletingRemovesTheNamedOrTheInvalidRecords)
{
    ASSERT_TRUE(DeleteGammaRecords(m_app, {2, 0, 2}));
    EXPECT_EQ(Depths(), (std::vector<float>{101.0f, 103.0f}));
    EXPECT_EQ(Table("Depth"), QStringLiteral("101.0\n103.0"));

    m_app.m_vecGammaData[0].Validate = 2; // out of order: not exactly 1
    // Only records whose Validate is exactly 1 are kept, so the record set to 2 goes and only 103
    // is left.
    ASSERT_TRUE(DeleteInvalidGammaRecords(m_app));
    EXPECT_EQ(Depths(), (std::vector<float>{103.0f}));
    EXPECT_EQ(Table("Depth"), QStringLiteral("103.0"));
}

TEST_F(GammaCommands, DepthSynthesisAndSorts)
{
    // A shift of 0 leaves the depths as they are; a shift of 2.5 subtracts it from each, 100
    // becoming 97.5, in memory and in the table.
    ASSERT_TRUE(ShiftGammaDepths(m_app, 0.0f));
    EXPECT_EQ(Table("Depth"), QStringLiteral("100.0\n101.0\n102.0\n103.0"));
    ASSERT_TRUE(ShiftGammaDepths(m_app, 2.5f));
    EXPECT_EQ(Depths(), (std::vector<float>{97.5f, 98.5f, 99.5f, 100.5f}));
    EXPECT_EQ(Table("Depth"), QStringLiteral("97.5\n98.5\n99.5\n100.5"));

    // Equal keys keep their order: the two records of one second, and two equal depths.
    m_app.m_vecGammaData[0].Depth = 99.5f;
    // After the swap the memory order is record 4 (100.5), 2 (98.5), 3 (99.5), 1 (now 99.5), at
    // seconds 3, 2, 2, 1.
    std::swap(m_app.m_vecGammaData[0], m_app.m_vecGammaData[3]);
    // Called with true it sorts by time, giving records 1, 2, 3, 4. Records 2 and 3 share their
    // second and keep the order they had, so the depths read 99.5, 98.5, 99.5, 100.5.
    SortGammaRecords(m_app, true);
    EXPECT_EQ(Depths(), (std::vector<float>{99.5f, 98.5f, 99.5f, 100.5f}));
    // Sorting by depth puts 98.5 first, and records 1 and 3, both at 99.5, keep their time order,
    // giving RowIds 2, 1, 3, 4.
    SortGammaRecords(m_app, false);
    std::vector<qint64> ids;
    for (const GammaData& g : m_app.m_vecGammaData)
        ids.push_back(g.RowId);
    EXPECT_EQ(ids, (std::vector<qint64>{2, 1, 3, 4}));
    // The table still holds the shifted depths in rowid order, untouched by the 99.5 set in memory
    // and by both sorts.
    EXPECT_EQ(Table("Depth"), QStringLiteral("97.5\n98.5\n99.5\n100.5")) << "sorting leaves the table";
}

// A statement that fails in the middle of a command (the table refuses row 3)
// takes back the rows changed before it and the records in memory; one message.
TEST_F(GammaCommands, AFailureMidCommandLeavesMemoryAndTableAsTheyWere)
{
    // Two triggers, created through the sqlite3 program, abort any update or delete of the row
    // with rowid 3, the row of record 2.
    ASSERT_EQ(testsupport::runProgram(QStringLiteral("sqlite3"),
                                      {m_app.m_dataRoot.ComDat(QStringLiteral("GammaDecodeData.db")),
                                       QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Gamma WHEN OLD.rowid = 3 "
                                                      "BEGIN SELECT RAISE(ABORT, 'locked'); END; "
                                                      "CREATE TRIGGER refuse_delete BEFORE DELETE ON Gamma WHEN OLD.rowid = 3 "
                                                      "BEGIN SELECT RAISE(ABORT, 'locked'); END;")})
                  .exitCode,
              0);
    const std::vector<GammaData> before = m_app.m_vecGammaData;
    const QString table = Table();
    // Every case touches record 2. Mark, shift and ComputeGammaApi name it among others,
    // DeleteGammaRecords names it with record 0, and DeleteInvalidGammaRecords finds it as the one
    // record with Validate 0.
    const struct {
        const char* what;
        std::function<bool()> command;
    } cases[] = {
        {"mark", [&] { return MarkGammaRecords(m_app, {0, 1, 2, 3}, 0); }},
        {"api", [&] { return ComputeGammaApi(m_app, {0, 2}); }},
        {"depth", [&] { return ShiftGammaDepths(m_app, 1.0f); }},
        {"delete", [&] { return DeleteGammaRecords(m_app, {0, 2}); }},
        {"delete invalid", [&] { return DeleteInvalidGammaRecords(m_app); }},
    };
    // A non-zero divisor gives ComputeGammaApi real values to write.
    m_app.m_fGammaScaleDiv = 0.25f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages are cleared per case, so each command is held to exactly one.
        m_messages.Clear();
        EXPECT_FALSE(c.command());
        // Unchanged depths also mean nothing was deleted and the shift was taken back.
        EXPECT_EQ(Depths(), (std::vector<float>{100.0f, 101.0f, 102.0f, 103.0f}));
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(m_app.m_vecGammaData[i].Validate, before[i].Validate);
            EXPECT_EQ(m_app.m_vecGammaData[i].API, before[i].API);
        }
        EXPECT_EQ(Table(), table);
        EXPECT_EQ(m_messages.Entries().size(), 1u);
    }
}

// Without the database nothing can be kept: the records stay as they were, one message.
TEST_F(GammaCommands, WithoutTheDatabaseNothingChanges)
{
    // With the database closed, marking records that have rows fails, changes no Validate and says
    // so once.
    m_app.CloseGammaDatabase();
    EXPECT_FALSE(MarkGammaRecords(m_app, {0, 1}, 0));
    EXPECT_EQ(m_app.m_vecGammaData[0].Validate, 1);
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    // A record whose insert failed has no row: it changes in memory alone.
    m_app.m_vecGammaData[0].RowId = 0;
    m_messages.Clear();
    // The record now has RowId 0, so marking it succeeds in memory alone and gives no message,
    // though the database is still closed.
    EXPECT_TRUE(MarkGammaRecords(m_app, {0}, 0));
    EXPECT_EQ(m_app.m_vecGammaData[0].Validate, 0);
    EXPECT_TRUE(m_messages.Entries().empty());
}

} // namespace
