/*
 * Exercises GammaDatabase and MessageDatabase against real SQLite files in a fresh temporary
 * folder. Results are checked two ways: through the classes' own Load and Count, and through the
 * sqlite3 program run on the same file. A database object is opened with Open before other calls.
 * Each call returns a StoreStatus whose truth value, bilingual message and notice are compared
 * with exact texts. Failures are staged from outside: FileSizeLimit stops writes, LockedDatabase
 * holds the file, a second driver connection or sqlite3 changes tables, and runInChild runs a body
 * apart. Update, UpdateDepth and Delete are keyed by the rowid that Insert hands back and Load
 * reads.
 */
#include "base/binaryfile.h"
#include "filesizelimit.h"
#include "lockeddatabase.h"
#include "store/gammadatabase.h"
#include "store/messagedatabase.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <optional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testsupport::runProgram;
using testsupport::writeAll;

namespace {
// Runs the sqlite3 program with the file and SQL as arguments and returns its standard output,
// trimmed. Several result rows come back joined by newlines, which is why expectations contain
// "\n". A non-zero exit only records a failure (EXPECT, not ASSERT), so the caller still gets
// whatever was printed.
QString Sqlite(const QString& db, const QString& sql)
{
    const auto r = runProgram(QStringLiteral("sqlite3"), {db, sql});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out).trimmed();
}

// Only the second varies, so At(9) is the time stored as "2011-03-05 14:07:09" and the tests can
// compare loaded times by their second alone.
KoraDateTime At(int second)
{
    return KoraDateTime::FromParts(2011, 3, 5, 14, 7, second);
}

// Each test gets its own QTemporaryDir, removed when the fixture is destroyed, so file names such
// as g.db are reused safely from test to test.
class Databases : public ::testing::Test {
protected:
    QString Path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    QTemporaryDir m_dir;
};
} // namespace

TEST_F(Databases, MissingFilesAreCreatedWithTheirTables)
{
    // The com_dat folder does not exist yet, so the asserted Open has to create the folder as well
    // as the file and its table.
    const QString gammaPath = m_dir.filePath(QStringLiteral("com_dat/GammaDecodeData.db"));
    GammaDatabase gamma;
    MessageDatabase messages;
    ASSERT_TRUE(gamma.Open(gammaPath));
    ASSERT_TRUE(messages.Open(Path("Message.db")));
    EXPECT_EQ(Sqlite(gammaPath, QStringLiteral("SELECT group_concat(name, ',') FROM pragma_table_info('Gamma')")),
              QStringLiteral("Time,Depth,Cnt,API,Sample,State,Validate"));
    EXPECT_EQ(Sqlite(Path("Message.db"), QStringLiteral("SELECT group_concat(name, ',') FROM pragma_table_info('SXMessage')")),
              QStringLiteral("message"));

    // Reopening keeps the rows.
    ASSERT_TRUE(gamma.Insert(QStringLiteral("2011-03-05 14:07:09"), 1.0f, 2.0f, 3.0f, 16, QStringLiteral("钻进"), 1));
    // Close and then Open on the same object: the one row loaded back shows the rows live in the
    // file and the object can be reopened.
    gamma.Close();
    ASSERT_TRUE(gamma.Open(gammaPath));
    std::vector<GammaDecodeData> rows;
    ASSERT_TRUE(gamma.Load(rows));
    EXPECT_EQ(rows.size(), 1u);
}

TEST_F(Databases, GammaRowsKeepInsertionOrderAndTheirValues)
{
    GammaDatabase db;
    ASSERT_TRUE(db.Open(Path("g.db")));
    // The expected output fits values rounded to three decimals on insert: 1500.12345 is stored as
    // 1500.123, and 60.0004 as 60.0, which is what Load returns below.
    ASSERT_TRUE(db.Insert(QStringLiteral("2011-03-05 14:07:30"), 1500.12345f, 45.5f, 60.0004f, 16, QStringLiteral("钻进"), 1));
    // An unpadded time is accepted on insert and stored zero-padded, as the sqlite3 output below
    // shows. The apostrophe in the State is stored as typed.
    ASSERT_TRUE(db.Insert(QStringLiteral("2011-3-5 14:7:9"), 1499.5f, 44.0f, 58.0f, 12, QStringLiteral("it's"), 0));
    // Text that is no time is refused, and no third row appears in the output below.
    EXPECT_FALSE(db.Insert(QStringLiteral("not a time"), 1.0f, 1.0f, 1.0f, 1, QStringLiteral("钻进"), 1));

    // Concatenating with || makes SQLite render each REAL as text; ordering by rowid gives
    // insertion order.
    EXPECT_EQ(Sqlite(Path("g.db"), QStringLiteral("SELECT Time || '|' || Depth || '|' || State FROM Gamma ORDER BY rowid")),
              QStringLiteral("2011-03-05 14:07:30|1500.123|钻进\n2011-03-05 14:07:09|1499.5|it's"));

    std::vector<GammaDecodeData> rows;
    ASSERT_TRUE(db.Load(rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Time, At(30));
    EXPECT_EQ(rows[0].Depth, 1500.123f);
    EXPECT_EQ(rows[0].Cnt, 45.5f);
    EXPECT_EQ(rows[0].API, 60.0f);
    // Sample is inserted as the integer 16 but the field is compared as a float.
    EXPECT_EQ(rows[0].Sample, 16.0f);
    EXPECT_EQ(rows[0].Validate, 1);
    EXPECT_TRUE(rows[0].IsDrilling());
    EXPECT_EQ(rows[1].Time, At(9));
    EXPECT_EQ(rows[1].State, QStringLiteral("it's"));
    EXPECT_EQ(rows[1].Validate, 0);
}

// Two samples within one second are two rows: each is changed and deleted
// alone, by the rowid its insert gave and its load reads back.
TEST_F(Databases, UpdatesAndDeletesGoByRowId)
{
    GammaDatabase db;
    ASSERT_TRUE(db.Open(Path("g.db")));
    std::vector<qint64> ids;
    // Seconds 9, 20 and 9 give two rows with the same time, so the time cannot tell them apart.
    // The rowids 1, 2 and 3 written through the last argument are the only key.
    for (int s : {9, 20, 9}) {
        qint64 id = 0;
        ASSERT_TRUE(db.Insert(At(s).Format("%Y-%m-%d %H:%M:%S"), static_cast<float>(s), 1.0f, 2.0f, 16,
                              QStringLiteral("钻进"), 1, &id));
        ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<qint64>{1, 2, 3}));
    std::vector<GammaDecodeData> loaded;
    ASSERT_TRUE(db.Load(loaded));
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[2].RowId, 3);
    // Only row 2's depth changes; the sqlite3 output below shows rows 1 and 3 keep their own
    // depths.
    ASSERT_TRUE(db.UpdateDepth(ids[1], 1234.5f));
    GammaDecodeData row;
    row.Time = At(9);
    row.Depth = 7.0f;
    row.Cnt = 8.0f;
    row.API = 9.0f;
    row.Sample = 12.9f; // written as a whole number
    row.State = QStringLiteral("UnDrilling");
    row.Validate = 0;
    // Update rewrites every column of row 3. Sample 12.9 is stored as 12, truncated rather than
    // rounded to 13.
    ASSERT_TRUE(db.Update(ids[2], row));
    // Row 1 keeps the depth 9.0 it was inserted with (its second), row 2 has the new depth 1234.5,
    // and row 3 has all of Update's values.
    EXPECT_EQ(Sqlite(Path("g.db"), QStringLiteral("SELECT Depth || ',' || Sample || ',' || State FROM Gamma ORDER BY rowid")),
              QStringLiteral("9.0,16,钻进\n1234.5,16,钻进\n7.0,12,UnDrilling"));

    // Row 1 is gone after this, so deleting it again below has no row to find.
    ASSERT_TRUE(db.Delete(ids[0]));
    EXPECT_EQ(Sqlite(Path("g.db"), QStringLiteral("SELECT group_concat(Depth, ',') FROM Gamma")),
              QStringLiteral("1234.5,7.0"));
    // A rowid without a row is an error for each of the three, and changes nothing.
    for (const StoreStatus& none : {db.Delete(ids[0]), db.UpdateDepth(99, 1.0f), db.Update(99, row)}) {
        EXPECT_FALSE(none);
        EXPECT_EQ(none.message.zh, QStringLiteral("伽马解码数据库中没有这条伽马记录!"));
    }
    EXPECT_EQ(Sqlite(Path("g.db"), QStringLiteral("SELECT group_concat(Depth, ',') FROM Gamma")),
              QStringLiteral("1234.5,7.0"));

    // DeleteAll empties the table while keeping it, so Load still succeeds and returns an empty
    // vector.
    ASSERT_TRUE(db.DeleteAll());
    std::vector<GammaDecodeData> rows;
    ASSERT_TRUE(db.Load(rows));
    EXPECT_TRUE(rows.empty());
}

TEST_F(Databases, ATransactionKeepsAllItsStatementsOrNone)
{
    GammaDatabase db;
    ASSERT_TRUE(db.Open(Path("g.db")));
    for (int s : {9, 20})
        ASSERT_TRUE(db.Insert(At(s).Format("%Y-%m-%d %H:%M:%S"), 1.0f, 1.0f, 1.0f, 16, QStringLiteral("钻进"), 1));
    const QString depths = QStringLiteral("SELECT group_concat(Depth, ',') FROM Gamma");
    {
        // The transaction is begun by Transaction(). Leaving this block without Commit undoes both
        // the depth change and the delete, so both rows keep depth 1.0.
        SqliteTransaction t = db.Transaction();
        ASSERT_TRUE(t.Active());
        ASSERT_TRUE(db.UpdateDepth(1, 5.0f));
        ASSERT_TRUE(db.Delete(2));
    } // not committed
    EXPECT_EQ(Sqlite(Path("g.db"), depths), QStringLiteral("1.0,1.0"));
    {
        SqliteTransaction t = db.Transaction();
        ASSERT_TRUE(db.UpdateDepth(1, 5.0f));
        ASSERT_TRUE(db.Delete(2));
        // Committed, both statements stay: row 2 is deleted and row 1 has depth 5.0.
        ASSERT_TRUE(t.Commit());
    }
    EXPECT_EQ(Sqlite(Path("g.db"), depths), QStringLiteral("5.0"));
}

namespace {
// A gamma table made by the sqlite3 program with the rows of `inserts`, opened in db and loaded.
std::vector<GammaDecodeData> OpenOutside(GammaDatabase& db, const QString& path, const QString& inserts)
{
    // The CREATE TABLE and the caller's INSERTs go through one sqlite3 run, so the file exists
    // before the store first sees it.
    Sqlite(path, QStringLiteral("CREATE TABLE Gamma (Time DATETIME, Depth REAL, Cnt REAL, API REAL, Sample INTEGER, "
                                "State TEXT, Validate INTEGER);")
                     + inserts);
    std::vector<GammaDecodeData> rows;
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that returns a
    // value. A failed open shows up as a failure plus fewer rows.
    EXPECT_TRUE(db.Open(path));
    EXPECT_TRUE(db.Load(rows));
    return rows;
}
} // namespace

TEST_F(Databases, ReadsADatabaseMadeOutside)
{
    GammaDatabase db;
    const std::vector<GammaDecodeData> rows = OpenOutside(
        db, Path("outside.db"),
        QStringLiteral("INSERT INTO Gamma VALUES ('2011-03-05 14:07:09', 10.5, 30, 45.25, 16, 'Drilling', 1);"
                       "INSERT INTO Gamma VALUES ('2011-03-05 14:07:01', 10.25, 31, 46, 16, '非钻进', 0);"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Time, At(9));
    EXPECT_EQ(rows[0].API, 45.25f);
    // A State of 'Drilling' counts as drilling for IsDrilling, while the second row's State does
    // not.
    EXPECT_TRUE(rows[0].IsDrilling());
    EXPECT_EQ(rows[1].Depth, 10.25f);
    EXPECT_FALSE(rows[1].IsDrilling());
}

TEST_F(Databases, GammaValuesOfAnyTypeReadAsTheDriverReadsThem)
{
    // A table edited outside can hold any type in any column: each value reads as the
    // driver's QVariant of it converts, and a time only from a time key's text or bytes.
    const struct {
        // values is the text placed between the parentheses of an INSERT, seven columns in table
        // order. time is the only expected value listed, because every other field is checked
        // against the driver's own reading of the same cell.
        const char* values;
        KoraDateTime time;
    } cases[] = {
        {"'2011-03-05 14:07:09', '12.5', 'abc', NULL, 16.7, X'E992BBE8BF9B', 1.7", At(9)},
        {"20110305, 1e300, -3, 9223372036854775807, '20', 42, '1'", {0.0, KoraDateTime::Invalid}},
        {"X'323031312D30332D30352031343A30373A3039', 2.5, 3, 4, 16, '钻进', NULL", At(9)},
        {"NULL, 1, 2, 3, -2.5, NULL, 'x'", {0.0, KoraDateTime::Invalid}},
        {"'2011-03-05 14:07:09', 1, 2, 3, 16, '', 0", At(9)},
        {"'2011-03-05 14:07:09', 1, 2, 3, 16, '非钻进', 1", At(9)},
        {"'2011-03-05 14:07:09', 1, 2, 3, 16, '非钻进', 9007199254740993", At(9)},
    };
    QString inserts;
    for (const auto& c : cases)
        inserts += QStringLiteral("INSERT INTO Gamma VALUES (%1);").arg(QString::fromUtf8(c.values));
    GammaDatabase db;
    const std::vector<GammaDecodeData> rows = OpenOutside(db, Path("odd.db"), inserts);
    // One loaded row per case, NULLs and out-of-range numbers included; no row is skipped.
    ASSERT_EQ(rows.size(), std::size(cases));

    // A second connection, under its own name, reads the same cells through Qt's QSQLITE driver.
    // The QVariant conversions of that reading are the reference each loaded field must equal.
    QSqlDatabase driver = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("odd"));
    driver.setDatabaseName(Path("odd.db"));
    ASSERT_TRUE(driver.open());
    {
        // The query lives in this block so it is destroyed before the connection is closed and
        // removed.
        QSqlQuery q(driver);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT Depth, Cnt, API, Sample, State, Validate, rowid FROM Gamma ORDER BY rowid")));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(cases[i].values);
            ASSERT_TRUE(q.next());
            // Rows whose Time cell is the integer 20110305 or NULL load as Invalid. Rows keyed by
            // text or by bytes load as At(9).
            EXPECT_EQ(rows[i].Time, cases[i].time);
            EXPECT_EQ(rows[i].Depth, q.value(0).toFloat());
            EXPECT_EQ(rows[i].Cnt, q.value(1).toFloat());
            EXPECT_EQ(rows[i].API, q.value(2).toFloat());
            // Sample is compared as a double, unlike the float fields above it.
            EXPECT_EQ(rows[i].Sample, q.value(3).toDouble());
            EXPECT_EQ(rows[i].State, q.value(4).toString());
            EXPECT_EQ(rows[i].Validate, q.value(5).toInt());
            EXPECT_EQ(rows[i].RowId, q.value(6).toLongLong());
        }
    }
    driver.close();
    // Dropping the last handle before removeDatabase leaves no copy of the "odd" connection in
    // use.
    driver = {};
    QSqlDatabase::removeDatabase(QStringLiteral("odd"));
}

TEST_F(Databases, TimesReadAsTheExportsWriteThemAnythingElseIsInvalid)
{
    // Load accepts only the zero-padded "YYYY-MM-DD HH:MM:SS" form of a real date and time. An
    // unpadded date, February 30, hour 24, a 'T' separator, a letter in the seconds and empty text
    // all load as Invalid. Insert, by contrast, accepts unpadded input.
    const struct {
        const char* text;
        KoraDateTime expected;
    } cases[] = {
        {"2011-03-05 14:07:09", At(9)},
        {"1999-12-31 23:59:59", KoraDateTime::FromParts(1999, 12, 31, 23, 59, 59)},
        {"2011-3-5 14:07:09", {0.0, KoraDateTime::Invalid}},
        {"2011-02-30 10:00:00", {0.0, KoraDateTime::Invalid}},
        {"2011-03-05 24:00:00", {0.0, KoraDateTime::Invalid}},
        {"2011-03-05T14:07:09", {0.0, KoraDateTime::Invalid}},
        {"2011-03-05 14:07:0x", {0.0, KoraDateTime::Invalid}},
        {"", {0.0, KoraDateTime::Invalid}},
    };
    QString inserts;
    for (const auto& c : cases)
        inserts += QStringLiteral("INSERT INTO Gamma VALUES ('%1', 1, 2, 3, 16, '钻进', 1);").arg(QLatin1String(c.text));
    GammaDatabase db;
    const std::vector<GammaDecodeData> rows = OpenOutside(db, Path("times.db"), inserts);
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].Time, cases[i].expected) << cases[i].text;
        // A row with an invalid time is still returned, with its other fields read.
        EXPECT_EQ(rows[i].State, QStringLiteral("钻进"));
    }
}

// A file there that is no database of ours is said to be damaged, never missing, in
// both languages, with why in the engineer's words (SQLite's, or ours) after the sentence; so is every
// later statement while it is not open.
TEST_F(Databases, ABrokenDatabaseIsSaidToBeDamagedWithTheDriversWords)
{
    // 4096 bytes of 'x' cannot be a SQLite file, so the driver reports it is not a database.
    writeAll(Path("broken.db"), QByteArray(4096, 'x'));
    // A Gamma table with only two of the seven columns: the file is a database but its table does
    // not match.
    Sqlite(Path("other.db"), QStringLiteral("CREATE TABLE Gamma (Time DATETIME, Depth REAL);"));
    const struct {
        const char* name;
        BilingualText detail;
    } cases[] = {
        {"broken.db", {QStringLiteral("不是数据库文件"), QStringLiteral("it is not a database file")}},
        {"other.db",
         {QStringLiteral("表Gamma的列为（Time, Depth），应为（Time, Depth, Cnt, API, Sample, State, Validate）"),
          QStringLiteral("table Gamma has the columns (Time, Depth), not (Time, Depth, Cnt, API, Sample, "
                         "State, Validate)")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(c.name);
        // The expected message is this sentence followed by the case's detail, in full-width
        // parentheses for zh and " (…)" for en.
        const BilingualText damaged = DamagedFileText(path);
        GammaDatabase db;
        const StoreStatus open = db.Open(path);
        EXPECT_FALSE(open);
        EXPECT_EQ(open.message.zh, damaged.zh + QStringLiteral("（") + c.detail.zh + QStringLiteral("）"));
        EXPECT_EQ(open.message.en, damaged.en + QStringLiteral(" (") + c.detail.en + QStringLiteral(")"));
        // After the failed open, Insert reports its own insert error, while UpdateDepth and Load
        // below repeat the damaged text.
        EXPECT_EQ(db.Insert(QStringLiteral("2011-03-05 14:07:09"), 1, 1, 1, 1, QStringLiteral("钻进"), 1).message.zh,
                  QStringLiteral("插入数据库出错!"));
        EXPECT_EQ(db.UpdateDepth(1, 1.0f).message, damaged);
        std::vector<GammaDecodeData> rows;
        EXPECT_EQ(db.Load(rows).message, damaged);
    }
    MessageDatabase messages;
    EXPECT_EQ(messages.Open(Path("broken.db")).message.en,
              DamagedFileText(Path("broken.db")).en + QStringLiteral(" (it is not a database file)"));
    // Count gives 0 when the database is not open.
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_EQ(messages.Add(QStringLiteral("x")).message, DamagedFileText(Path("broken.db")));
    // One that opened and was closed is missing, not damaged.
    GammaDatabase closed;
    ASSERT_TRUE(closed.Open(Path("good.db")));
    closed.Close();
    EXPECT_EQ(closed.UpdateDepth(1, 1.0f).message.en,
              QStringLiteral("Can't find the gamma decode database!"));
}

// A folder or FIFO in the database's place is never opened (SQLite could wait on
// it) and is said to be no regular file.
TEST_F(Databases, ADatabaseThatIsNoRegularFileIsNotOpened)
{
    ASSERT_TRUE(QDir().mkpath(Path("folder.db")));
    // A named pipe with mode 0600; mkfifo must return 0, so this runs only where POSIX FIFOs
    // exist.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo.db")).constData(), 0600), 0);
    for (const char* name : {"folder.db", "fifo.db"}) {
        SCOPED_TRACE(name);
        GammaDatabase gamma;
        // Both classes refuse the path before opening it, with NotRegularFileText for that path.
        EXPECT_EQ(gamma.Open(Path(name)).message, NotRegularFileText(Path(name)));
        MessageDatabase messages;
        EXPECT_EQ(messages.Open(Path(name)).message, NotRegularFileText(Path(name)));
    }
}

TEST_F(Databases, AFileThatCannotBeWrittenIsNotCalledMissing)
{
    GammaDatabase gamma;
    MessageDatabase messages;
    StoreStatus g;
    StoreStatus m;
    {
        // While full is in scope no byte may be written, so creating the new files fails. The
        // limit ends with the block, before the messages are checked.
        const FileSizeLimit full(0);
        g = gamma.Open(m_dir.filePath(QStringLiteral("com_dat/GammaDecodeData.db")));
        m = messages.Open(Path("Message.db"));
    }
    // Our sentence in the window's language, the driver's words after it.
    EXPECT_FALSE(g);
    EXPECT_TRUE(g.message.zh.startsWith(
        QStringLiteral("无法写入伽马解码记录数据库，将会影响伽马解码记录功能，请确认。（")))
        << g.message.zh.toStdString();
    EXPECT_TRUE(g.message.en.startsWith(
        QStringLiteral("Cannot write the gamma decoding database, it will affect the gamma decoding! (")));
    EXPECT_FALSE(m);
    EXPECT_TRUE(
        m.message.zh.startsWith(QStringLiteral("无法写入消息记录数据库，将会影响消息记录功能，请确认（")));
    EXPECT_TRUE(m.message.en.startsWith(QStringLiteral("Cannot write the message records DB file! (")));
    // Our sentence is what is shown, while the driver's own error text stays available through
    // DriverError.
    EXPECT_FALSE(gamma.DriverError().isEmpty());
    // Why, in the engineer's words of the errno behind the driver's failure.
    EXPECT_TRUE(g.message.zh.endsWith(QStringLiteral("（超出文件大小限制）"))) << g.message.zh.toStdString();
    EXPECT_TRUE(g.message.en.endsWith(QStringLiteral(" (the file size limit is reached)")))
        << g.message.en.toStdString();
}

// A damaged row's sampling interval that no int holds is written back as 0,
// never through an undefined cast.
TEST_F(Databases, UpdatingARowWithASampleNoIntHoldsWritesZero)
{
    GammaDatabase db;
    const std::vector<GammaDecodeData> rows =
        OpenOutside(db, Path("odd.db"),
                    QStringLiteral("INSERT INTO Gamma VALUES ('2011-03-05 14:07:09', 1, 2, 3, -9.22e18, 'x', 1);"
                                   "INSERT INTO Gamma VALUES ('2011-03-05 14:07:10', 1, 2, 3, 1e300, 'x', 1);"
                                   "INSERT INTO Gamma VALUES ('2011-03-05 14:07:11', 1, 2, 3, 16, 'x', 1);"));
    ASSERT_EQ(rows.size(), 3u);
    // Rewrites each row as loaded. Samples of -9.22e18 and 1e300 are outside int's range and must
    // come back as 0, while 16 is kept.
    for (const GammaDecodeData& row : rows)
        EXPECT_TRUE(db.Update(row.RowId, row));
    // Closed before sqlite3 reads the file from outside.
    db.Close();
    EXPECT_EQ(Sqlite(Path("odd.db"), QStringLiteral("SELECT Sample FROM Gamma ORDER BY rowid;")),
              QStringLiteral("0\n0\n16"));
}

// A database of some other program is refused, not given our table.
TEST_F(Databases, AForeignDatabaseIsRefusedAndLeftAsItWas)
{
    // A database holding only a table of its own, with no Gamma table.
    Sqlite(Path("foreign.db"), QStringLiteral("CREATE TABLE Wells (Name TEXT); INSERT INTO Wells VALUES ('A-1');"));
    GammaDatabase gamma;
    const StoreStatus g = gamma.Open(Path("foreign.db"));
    EXPECT_FALSE(g);
    EXPECT_EQ(g.message.en,
              DamagedFileText(Path("foreign.db")).en +
                  QStringLiteral(" (the database holds other tables (Wells) and no table Gamma)"));
    EXPECT_EQ(g.message.zh, DamagedFileText(Path("foreign.db")).zh +
                                QStringLiteral("（数据库中是其他的表（Wells），没有表Gamma）"));
    MessageDatabase messages;
    EXPECT_FALSE(messages.Open(Path("foreign.db")));
    gamma.Close();
    messages.Close();
    // Only Wells is listed, so neither refused Open added its table to the file.
    EXPECT_EQ(Sqlite(Path("foreign.db"), QStringLiteral(".tables")), QStringLiteral("Wells"));
}

// A database that opens but cannot be written still serves its rows, and says
// at once that new ones will not be kept.
TEST_F(Databases, ADatabaseThatCannotBeWrittenOpensWithAWarning)
{
    // Both files are made while writing is allowed, so the opens under the size limit below find
    // existing, valid files.
    GammaDatabase made;
    ASSERT_TRUE(made.Open(Path("g.db")));
    ASSERT_TRUE(made.Insert(QStringLiteral("2011-03-05 14:07:09"), 1, 2, 3, 16, QStringLiteral("钻进"), 1));
    made.Close();
    MessageDatabase madeMessages;
    ASSERT_TRUE(madeMessages.Open(Path("m.db")));
    madeMessages.Close();
    GammaDatabase gamma;
    MessageDatabase messages;
    StoreStatus g;
    StoreStatus m;
    std::vector<GammaDecodeData> rows;
    {
        // With no byte writable, opening an existing file still succeeds and Load still reads it.
        // The problem is returned as a notice rather than a failure.
        const FileSizeLimit full(0);
        g = gamma.Open(Path("g.db"));
        m = messages.Open(Path("m.db"));
        EXPECT_TRUE(gamma.Load(rows));
    }
    EXPECT_TRUE(g);
    EXPECT_TRUE(g.notice.en.startsWith(
        QStringLiteral("Cannot write the gamma decoding database, it will affect the gamma decoding! (")));
    EXPECT_TRUE(m);
    EXPECT_TRUE(m.notice.en.startsWith(QStringLiteral("Cannot write the message records DB file! (")));
    EXPECT_EQ(rows.size(), 1u);
    // A writable one opens without a word.
    GammaDatabase writable;
    const StoreStatus w = writable.Open(Path("g.db"));
    EXPECT_TRUE(w);
    // With writing possible again, the same file opens with no notice.
    EXPECT_FALSE(w.HasNotice());
}

TEST_F(Databases, DriverFailuresShowOurTextsAndKeepTheDriversForTheLog)
{
    GammaDatabase gamma;
    MessageDatabase messages;
    ASSERT_TRUE(gamma.Open(Path("g.db")));
    ASSERT_TRUE(messages.Open(Path("m.db")));
    ASSERT_TRUE(gamma.Insert(QStringLiteral("2011-03-05 14:07:09"), 1, 1, 1, 1, QStringLiteral("钻进"), 1));
    ASSERT_TRUE(messages.Add(QStringLiteral("起钻")));
    // The tables go away underneath: every statement fails in the driver.
    Sqlite(Path("g.db"), QStringLiteral("DROP TABLE Gamma"));
    Sqlite(Path("m.db"), QStringLiteral("DROP TABLE SXMessage"));

    GammaDecodeData row;
    row.Time = At(9);
    std::vector<GammaDecodeData> rows;
    QStringList texts;
    // The driver's text is read after each call, to check that it still holds the raw SQLite
    // error.
    const auto gammaDriver = [&] { return gamma.DriverError(); };
    const auto messageDriver = [&] { return messages.DriverError(); };
    const struct {
        const char* name;
        std::function<StoreStatus()> call;
        std::function<QString()> driver;
        const char* zh;
        const char* en;
    } cases[] = {
        {"insert", [&] { return gamma.Insert(QStringLiteral("2011-03-05 14:07:10"), 1, 1, 1, 1, {}, 1); },
         gammaDriver, "插入数据库出错!", "Insert the database errors!"},
        {"update", [&] { return gamma.Update(1, row); }, gammaDriver, "更新伽马解码数据库出错!",
         "Can't update the gamma decode database!"},
        {"depth update", [&] { return gamma.UpdateDepth(1, 2.0f); }, gammaDriver, "更新伽马解码数据库出错!",
         "Can't update the gamma decode database!"},
        {"delete", [&] { return gamma.Delete(1); }, gammaDriver, "删除伽马解码数据库记录出错!",
         "Can't delete from the gamma decode database!"},
        {"load", [&] { return gamma.Load(rows); }, gammaDriver, "读取伽马解码数据库出错!",
         "Can't read the gamma decode database!"},
        {"message load", [&] { return messages.Load(texts); }, messageDriver, "读取消息记录数据库出错!",
         "Can't read the message records database!"},
        {"message add", [&] { return messages.Add(QStringLiteral("下钻")); }, messageDriver, "保存消息出错!",
         "Can't save the message!"},
        {"message remove", [&] { return messages.Remove(QStringLiteral("起钻")); }, messageDriver,
         "删除消息出错!", "Can't delete the message!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StoreStatus status = c.call();
        EXPECT_FALSE(status);
        EXPECT_EQ(status.message.zh, QString::fromUtf8(c.zh));
        EXPECT_EQ(status.message.en, QString::fromUtf8(c.en));
        // The status shows only our text, while the driver keeps SQLite's "no such table" for the
        // log.
        EXPECT_THAT(c.driver().toStdString(), ::testing::HasSubstr("no such table"));
    }
}

// A table that cannot be emptied is said with its file and the first failure's
// reason in both languages, and keeps every row. Run where root's override of
// file modes does not reach.
TEST_F(Databases, AnEmptyingThatFailsNamesTheFileAndWhy)
{
    const QString ro = Path("ro");
    const QString link = Path("linked.db");
    const QString target = ro + QStringLiteral("/g.db");
    // Another QSQLITE connection renames Gamma to Kept after the store has opened, so the store's
    // DeleteAll finds no table and no errno explains why.
    const auto renameTable = [](const QString& path) {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(path);
        other.open();
        QSqlQuery(other).exec(QStringLiteral("ALTER TABLE Gamma RENAME TO Kept"));
        other.close();
    };
    const struct {
        const char* what;
        QString path;
        // For the link case the folder's mode is changed rather than the file's, so no journal can
        // be created beside the target.
        QFileDevice::Permissions mode; // of the file, or the folder its link leads into
        bool sizeLimit;                // no byte may be written
        bool tableGone;                // renamed by another connection once open
        QString zh, en;                // the reason, %1 the file, %2 where its link leads
    } cases[] = {
        {"the file size limit (the journal's write)", Path("limit.db"), {}, true, false,
         QStringLiteral("%1：超出文件大小限制"), QStringLiteral("%1: the file size limit is reached")},
        {"a read-only file", Path("ro.db"), QFileDevice::ReadOwner, false, false,
         QStringLiteral("%1只读或没有写入权限"), QStringLiteral("%1 is read-only, or may not be written")},
        {"a link into a folder that may not be written (no journal)", link,
         QFileDevice::ReadOwner | QFileDevice::ExeOwner, false, false,
         QStringLiteral("%1（链接到%2）：只读或没有写入权限"),
         QStringLiteral("%1 (a link to %2): read-only, or no permission to write")},
        {"no errno: SQLite's words", Path("gone.db"), {}, false, true, QStringLiteral("%1：没有表Gamma"),
         QStringLiteral("%1: there is no table Gamma")},
    };
    ASSERT_TRUE(QDir().mkpath(ro));
    // linked.db is a symbolic link to ro/g.db, made before the target exists; the first Open
    // through the link creates the target.
    ASSERT_TRUE(QFile::link(target, link));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            GammaDatabase made;
            ASSERT_TRUE(made.Open(c.path));
            // Three rows per file, so the count check below shows a failed emptying removed none.
            for (int second = 0; second < 3; ++second)
                ASSERT_TRUE(made.Insert(QStringLiteral("2011-03-05 14:07:0%1").arg(second), 1, 2, 3, 16,
                                        QStringLiteral("钻进"), 1));
        }
        // The link case changes the mode of the folder ro; the other cases change their own file.
        const QString moded = c.path == link ? ro : c.path;
        const QFileDevice::Permissions was = QFile::permissions(moded);
        // An empty mode leaves the permissions as they are.
        if (c.mode) {
            ASSERT_TRUE(QFile::setPermissions(moded, c.mode));
        }
        // The body runs through runInChild with withoutFileModeOverride and hands back "ok", or
        // the zh and en messages joined by a newline.
        const QByteArray said = testsupport::runInChild(testsupport::withoutFileModeOverride, [&] {
            GammaDatabase db;
            db.Open(c.path);
            if (c.tableGone)
                renameTable(c.path);
            // The size limit covers only DeleteAll and is lifted before the status is turned into
            // bytes.
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit)
                limit.emplace(0);
            const StoreStatus status = db.DeleteAll();
            limit.reset();
            return status.ok ? QByteArray("ok") : (status.message.zh + QLatin1Char('\n') + status.message.en).toUtf8();
        });
        // The old mode is restored before any check, so sqlite3 can read the file and the
        // temporary folder can be removed even if a check fails.
        ASSERT_TRUE(QFile::setPermissions(moded, was));
        // %1 becomes the case's path and %2 the link's target, so the link case reads e.g.
        // ".../linked.db (a link to .../ro/g.db): …".
        const auto reason = [&](QString text) {
            return text.replace(QLatin1String("%1"), c.path).replace(QLatin1String("%2"), target);
        };
        EXPECT_EQ(QString::fromUtf8(said), QStringLiteral("清空伽马解码数据库出错!（") + reason(c.zh) +
                                               QStringLiteral("）\nCan't empty the gamma decode database! (") +
                                               reason(c.en) + QLatin1Char(')'));
        // All three rows survive every failure; in the renamed case they are counted in Kept.
        EXPECT_EQ(Sqlite(c.path, QStringLiteral("SELECT COUNT(*) FROM ") +
                                     (c.tableGone ? QStringLiteral("Kept") : QStringLiteral("Gamma"))),
                  QStringLiteral("3"));
    }
}

// A database another program holds (BEGIN EXCLUSIVE in a child): said as in use
// in both languages, neither damaged nor in SQLite's words, its rows kept.
TEST_F(Databases, ADatabaseHeldByAnotherProgramIsSaidInUse)
{
    const QString gammaPath = Path("g.db");
    const QString messagePath = Path("m.db");
    GammaDatabase gamma;
    ASSERT_TRUE(gamma.Open(gammaPath));
    for (int second = 0; second < 3; ++second)
        ASSERT_TRUE(gamma.Insert(QStringLiteral("2011-03-05 14:07:0%1").arg(second), 1, 2, 3, 16,
                                 QStringLiteral("钻进"), 1));
    {
        MessageDatabase made;
        ASSERT_TRUE(made.Open(messagePath));
    }
    {
        // The lock is held on the file from outside, so DeleteAll cannot write. Busy reports this,
        // and the reason names the file as in use rather than damaged.
        LockedDatabase lock(gammaPath);
        ASSERT_TRUE(lock.Held());
        const StoreStatus cleared = gamma.DeleteAll();
        EXPECT_TRUE(gamma.Busy());
        EXPECT_EQ(cleared.message.zh, QStringLiteral("清空伽马解码数据库出错!（%1被其他程序占用）").arg(gammaPath));
        EXPECT_EQ(cleared.message.en,
                  QStringLiteral("Can't empty the gamma decode database! (%1 is in use by another program)").arg(gammaPath));
    }
    // Once the lock is released, the three rows are still there.
    EXPECT_EQ(Sqlite(gammaPath, QStringLiteral("SELECT COUNT(*) FROM Gamma")), QStringLiteral("3"));

    // Opened while held: in use, not damaged, and so it stays said while not open.
    const struct {
        const char* what;
        QString path;
        std::function<StoreStatus()> open;
        std::function<StoreStatus()> use;
        const char* zh; // %1 the file
        const char* en;
    } cases[] = {
        {"gamma", gammaPath, [&] { return GammaDatabase().Open(gammaPath); },
         [&] {
             GammaDatabase db;
             db.Open(gammaPath);
             return db.UpdateDepth(1, 1.0f);
         },
         "无法写入伽马解码记录数据库，将会影响伽马解码记录功能，请确认。（%1被其他程序占用）",
         "Cannot write the gamma decoding database, it will affect the gamma decoding! (%1 is in use by another "
         "program)"},
        {"messages", messagePath, [&] { return MessageDatabase().Open(messagePath); },
         [&] {
             MessageDatabase db;
             db.Open(messagePath);
             return db.Add(QStringLiteral("x"));
         },
         "无法写入消息记录数据库，将会影响消息记录功能，请确认（%1被其他程序占用）",
         "Cannot write the message records DB file! (%1 is in use by another program)"},
    };
    // Each case takes a new lock, and it is released when that iteration ends.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LockedDatabase lock(c.path);
        ASSERT_TRUE(lock.Held());
        const StoreStatus open = c.open();
        EXPECT_FALSE(open);
        EXPECT_EQ(open.message.zh, QString::fromUtf8(c.zh).arg(c.path));
        EXPECT_EQ(open.message.en, QString::fromUtf8(c.en).arg(c.path));
        const StoreStatus use = c.use();
        EXPECT_EQ(use.message.zh, QStringLiteral("%1被其他程序占用").arg(c.path));
        EXPECT_EQ(use.message.en, QStringLiteral("%1 is in use by another program").arg(c.path));
    }
}

// A database another program is writing (BEGIN IMMEDIATE) is read and serves its
// rows, its notice saying it is in use; once it is free, rows are written again.
TEST_F(Databases, ADatabaseAnotherProgramWritesOpensSayingItIsInUse)
{
    const QString path = Path("g.db");
    {
        GammaDatabase made;
        ASSERT_TRUE(made.Open(path));
        ASSERT_TRUE(made.Insert(QStringLiteral("2011-03-05 14:07:00"), 1, 2, 3, 16, QStringLiteral("钻进"), 1));
    }
    GammaDatabase db;
    std::vector<GammaDecodeData> rows;
    {
        // BEGIN IMMEDIATE still lets readers in: Open succeeds and Load reads. The notice says the
        // file is in use, without naming the path.
        LockedDatabase lock(path, "BEGIN IMMEDIATE");
        ASSERT_TRUE(lock.Held());
        const StoreStatus open = db.Open(path);
        EXPECT_TRUE(open);
        EXPECT_EQ(open.notice.zh.toStdString(),
                  "无法写入伽马解码记录数据库，将会影响伽马解码记录功能，请确认。（被其他程序占用）");
        EXPECT_EQ(open.notice.en.toStdString(), "Cannot write the gamma decoding database, it will affect the gamma "
                                                "decoding! (in use by another program)");
        EXPECT_TRUE(db.Load(rows));
    }
    EXPECT_EQ(rows.size(), 1u);
    // After the lock is released, the same object writes again without being reopened.
    EXPECT_TRUE(db.Insert(QStringLiteral("2011-03-05 14:07:01"), 1, 2, 3, 16, QStringLiteral("钻进"), 1));
    EXPECT_EQ(Sqlite(path, QStringLiteral("SELECT COUNT(*) FROM Gamma")), QStringLiteral("2"));
}

// The previous job's rows a held database kept: nothing of the new job goes in
// while they are there; the first statement after the release takes them, once.
TEST_F(Databases, HeldOldRowsGoBeforeTheNewJobsFirstRow)
{
    const QString path = Path("g.db");
    GammaDatabase db;
    ASSERT_TRUE(db.Open(path));
    for (int second = 0; second < 3; ++second)
        ASSERT_TRUE(db.Insert(QStringLiteral("2011-03-05 14:07:0%1").arg(second), 1, 2, 3, 16, QStringLiteral("钻进"), 1));
    int gone = 0;
    {
        LockedDatabase lock(path);
        ASSERT_TRUE(lock.Held());
        // Clear reports success while the file is held; Busy shows the rows were not actually
        // removed.
        EXPECT_TRUE(db.Clear());
        ASSERT_TRUE(db.Busy());
        // The callback counts how often the held rows are finally removed.
        db.HoldOldRows([&gone] { ++gone; });
        // While old rows are still held, the new job's row is refused, so it never mixes with
        // them.
        EXPECT_FALSE(db.Insert(QStringLiteral("2011-03-05 15:00:00"), 9, 9, 9, 16, QStringLiteral("钻进"), 1));
        EXPECT_TRUE(db.OldRowsHeld());
    }
    EXPECT_EQ(gone, 0);
    std::vector<GammaDecodeData> rows;
    // The first statement after the release, this Load, removes the held rows first: the table
    // reads empty and the callback has run once.
    ASSERT_TRUE(db.Load(rows));
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(gone, 1);
    EXPECT_FALSE(db.OldRowsHeld());
    // Later statements do not run the callback again; only the new row is in the file.
    ASSERT_TRUE(db.Insert(QStringLiteral("2011-03-05 15:00:01"), 9, 9, 9, 16, QStringLiteral("钻进"), 1));
    EXPECT_EQ(Sqlite(path, QStringLiteral("SELECT Time FROM Gamma")), QStringLiteral("2011-03-05 15:00:01"));
    EXPECT_EQ(gone, 1);
}

TEST_F(Databases, MessagesAreStoredAsTyped)
{
    MessageDatabase db;
    ASSERT_TRUE(db.Open(Path("Message.db")));
    // Quotes and SQL-looking text are stored literally, and duplicates are kept as separate rows,
    // so Count is 3.
    for (const char* text : {"it's up", "起钻'; DROP TABLE SXMessage; --", "it's up"})
        ASSERT_TRUE(db.Add(QString::fromUtf8(text)));
    EXPECT_EQ(db.Count(), 3);
    // Only one of the two identical rows is removed. The rowid check below shows it was the
    // earlier one here, and the table survived the stored text.
    ASSERT_TRUE(db.Remove(QStringLiteral("it's up")));
    QStringList texts;
    ASSERT_TRUE(db.Load(texts));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("起钻'; DROP TABLE SXMessage; --"), QStringLiteral("it's up")}));
    EXPECT_EQ(Sqlite(Path("Message.db"), QStringLiteral("SELECT message FROM SXMessage ORDER BY rowid LIMIT 1")),
              QStringLiteral("起钻'; DROP TABLE SXMessage; --"));
}

TEST_F(Databases, TwoDatabasesOpenSideBySide)
{
    GammaDatabase a;
    GammaDatabase b;
    ASSERT_TRUE(a.Open(Path("a.db")));
    ASSERT_TRUE(b.Open(Path("b.db")));
    // The two objects write to separate files, so b sees none of a's rows.
    ASSERT_TRUE(a.Insert(QStringLiteral("2011-03-05 14:07:09"), 1, 1, 1, 1, QStringLiteral("钻进"), 1));
    std::vector<GammaDecodeData> rows;
    ASSERT_TRUE(b.Load(rows));
    EXPECT_TRUE(rows.empty());
}
