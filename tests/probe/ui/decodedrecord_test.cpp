// The decoded-record viewer and the multi-point export's separator dialog:
// in process over a scratch data root, and as the program opens the viewer
// by command 32895 under a UI script.
#include "../decodedfixture.h"
#include "base/binaryfile.h"
#include "base/gbk.h"
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "probe/decodedview.h"
#include "probe/ui/decodedatarecord.h"
#include "probe/ui/multipointdataexport.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// Two whole records and 58 bytes of a third: 250 bytes in all.
bool WriteLog(const QString& root)
{
    const QString path = QDir(root).filePath(QStringLiteral("com_dat/DeCode.dat"));
    // The com_dat folder is created before the two records are appended to the log inside it.
    if (!QDir().mkpath(QDir(root).filePath(QStringLiteral("com_dat"))))
        return false;
    for (const DecodeRecord& r : {Decoded("2012-05-06 08:09:10", "重力工具面", -30.0, 370.0, 0.4),
                                  Decoded("2012-05-06 08:09:20", "温度", 85.26, 0.0, 0.5)})
        if (!DecodeLog::Append(path, r))
            return false;
    QByteArray bytes = testsupport::readAll(path);
    // Each record takes 96 bytes, so two make 192, and the 58 bytes of 0x01 bring the file to 250:
    // less than a third record, which the viewer should leave out and mention.
    bytes.append(QByteArray(58, '\x01'));
    // The size check fails the helper if a record is ever other than 96 bytes, so the tests' count
    // of 58 trailing bytes stays true.
    return bytes.size() == 250 && testsupport::writeAll(path, bytes);
}

QByteArray Bytes(const std::vector<std::uint8_t>& b)
{
    // Wraps the vector's bytes in a QByteArray, so an expected export text can be compared byte
    // for byte with the file read back.
    return {reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())};
}

QByteArray Gbk(const QString& text)
{
    // GBK bytes of the text; the export's path and title are compared in this encoding below.
    const std::vector<std::uint8_t> b = ToGbk(text);
    return {reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())};
}

int Count(const QByteArray& haystack, const QByteArray& needle)
{
    int n = 0;
    // Each search restarts one byte past the last match, so overlapping matches count too: "aa" in
    // "aaa" gives 2.
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + 1))
        ++n;
    return n;
}

long PeakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // ru_maxrss is the process's peak resident size, in kilobytes on Linux; being a peak, a
    // difference taken across a test bounds how far memory rose during it, not what is held at the
    // end.
    return u.ru_maxrss;
}

// Gives one test its own CKoraApp in the chosen language, with a data root in a fresh temporary
// folder and every message captured by a RecordingMessenger.
struct InProcess {
    explicit InProcess(int language)
    {
        app.m_nLanguage = language;
        app.m_dataRoot = DataRoot(dir.path());
        app.SetMessenger(&messages);
    }
    // The messenger is detached before any member is destroyed, so the app keeps no pointer to it.
    ~InProcess() { app.SetMessenger(nullptr); }
    // dir and messages are declared before app, so app is destroyed before the folder and the
    // messenger it points at.
    QTemporaryDir dir;
    RecordingMessenger messages;
    CKoraApp app;
};

} // namespace

TEST(DeCodeDataRecordWindow, ListsWholeRecordsAndSaysOnceWhatItIgnored)
{
    // English (1), over a log of two whole records plus 58 stray bytes.
    InProcess p(1);
    ASSERT_TRUE(WriteLog(p.dir.path()));
    DeCodeDataRecord dialog(p.app);
    auto* grid = dialog.findChild<QTableView*>(QStringLiteral("1159"));
    ASSERT_NE(grid, nullptr);
    // Only the two whole records become rows; the 58-byte tail gives none.
    ASSERT_EQ(grid->model()->rowCount(), 2);
    ASSERT_EQ(grid->model()->columnCount(), 8);
    EXPECT_EQ(grid->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Compensate"));
    EXPECT_EQ(grid->model()->index(0, 3).data().toString(), QStringLiteral("GTF"));
    // Row 0 was written with -30.0 and 370.0; the grid shows 330.0 and 10.0, each moved by 360
    // into the range 0 to 360.
    EXPECT_EQ(grid->model()->index(0, 4).data().toString(), QStringLiteral("330.0"));
    EXPECT_EQ(grid->model()->index(0, 5).data().toString(), QStringLiteral("10.0"));
    EXPECT_EQ(grid->model()->index(1, 3).data().toString(), QStringLiteral("Temperature")); // in English, by its code's name
    // Exactly one message in all, and it names the 58 bytes left out.
    ASSERT_EQ(p.messages.Entries().size(), 1u);
    EXPECT_TRUE(p.messages.Texts()[0].contains(QStringLiteral("58 bytes")));
}

TEST(DeCodeDataRecordWindow, MissingLogIsNamedAndAnUnwritableExportReportsTheWriteError)
{
    // Chinese (0), with no log in the root, so building the dialog reports the missing data file
    // and lists nothing.
    InProcess p(0);
    const QString blocker = p.dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(testsupport::writeAll(blocker, "x"));
    // The chooser answers the two exports in turn: first a path under blocker, which is a regular
    // file and so cannot be a folder; then "empty" with no extension, which the export writes as
    // empty.txt.
    ScriptedFileChooser chooser({blocker + QStringLiteral("/out.txt"), p.dir.filePath(QStringLiteral("empty"))});
    p.app.SetFileChooser(&chooser);
    DeCodeDataRecord dialog(p.app);
    EXPECT_EQ(dialog.Model().rowCount(), 0);
    dialog.OnExport();
    dialog.OnExport();
    p.app.SetFileChooser(nullptr);
    // Three messages in order: the missing log at opening, the write error for the first export,
    // and success for the second, which writes an empty list.
    EXPECT_EQ(p.messages.Texts(),
              (QStringList{QStringLiteral("找不到当前数据文件!"),
                           QStringLiteral("写入文件异常!（%1/out.txt的路径中有不是文件夹的一项）").arg(blocker),
                           QStringLiteral("记录已导出!")}));
    // The chooser keeps each request it was given, so the save dialog's filter can be checked.
    EXPECT_EQ(chooser.Requests()[0].Filter, QStringLiteral("解码数据文件 (*.txt)"));
    // An empty list exports the path, the title, the header and the ruler.
    const QByteArray text = testsupport::readAll(p.dir.filePath(QStringLiteral("empty.txt")));
    // The ruler line is 104 '=' characters ended by CRLF, and four line feeds in all mean no row
    // was written.
    EXPECT_TRUE(text.endsWith(QByteArray(104, '=') + "\r\n"));
    EXPECT_EQ(text.count('\n'), 4);
}

// Thirty days at a record a second, sparse: the list counts it and reads only
// the rows it shows, and a long export runs while the window answers, with a
// Cancel that leaves no file.
TEST(DeCodeDataRecordWindow, AThirtyDayLogOpensInBoundedMemoryAndItsExportCanBeCancelled)
{
    // 30 × 24 × 3600 = 2,592,000 records of 96 bytes: 248,832,000 bytes, the 249 MB named in the
    // memory check below.
    constexpr int kRecords = 30 * 24 * 3600;
    InProcess p(0);
    ASSERT_TRUE(QDir().mkpath(p.dir.filePath(QStringLiteral("com_dat"))));
    const QString log = p.dir.filePath(QStringLiteral("com_dat/DeCode.dat"));
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize fills the first 2,591,999 records' worth, 248,831,904 bytes, with zeros without
        // writing each record; the one real record is written after them.
        ASSERT_TRUE(f.resize(qint64(kRecords - 1) * 96));
        ASSERT_TRUE(f.seek(f.size()));
        const std::vector<std::uint8_t> last =
            DecodeLog::Encode(Decoded("2012-06-05 08:09:10", "方位", -30.0, 4.5, 0.1));
        ASSERT_EQ(f.write(reinterpret_cast<const char*>(last.data()), 96), 96);
    }
    const long before = PeakRssKb();
    DeCodeDataRecord dialog(p.app);
    dialog.show();
    auto* grid = dialog.findChild<QTableView*>(QStringLiteral("1159"));
    ASSERT_NE(grid, nullptr);
    // The row count covers every record slot in the file, the zero-filled ones included.
    ASSERT_EQ(grid->model()->rowCount(), kRecords);
    grid->scrollToBottom();
    QCoreApplication::processEvents();
    // Only the last row was really encoded: -30.0 shows as 330.0 and 4.5 as 4.50.
    EXPECT_EQ(grid->model()->index(kRecords - 1, 4).data().toString(), QStringLiteral("330.0"));
    EXPECT_EQ(grid->model()->index(kRecords - 1, 5).data().toString(), QStringLiteral("4.50"));
    // An all-zero record shows an empty cell in column 1.
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QString());
    // 64 × 1024 KB is 64 MB, about a quarter of the log's size, as the most that peak memory may
    // grow while the grid opens and scrolls to the end.
    EXPECT_LT(PeakRssKb() - before, 64 * 1024) << "the 249 MB log is not held";
    // The zero-filled records raise no message.
    EXPECT_TRUE(p.messages.Entries().empty());

    const QString out = p.dir.filePath(QStringLiteral("decoded.txt"));
    ScriptedFileChooser chooser({out});
    p.app.SetFileChooser(&chooser);
    dialog.OnExport();
    p.app.SetFileChooser(nullptr);
    // A progress dialog named DecodedExportProgress exists right after OnExport returns, so the
    // export has not finished within the call.
    auto* progress = dialog.findChild<QProgressDialog*>(QStringLiteral("DecodedExportProgress"));
    ASSERT_NE(progress, nullptr) << "a long export runs in the background";
    auto* bar = progress->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    // The bar moves through the window's own event loop while the export runs.
    ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->value() > 0; }, 60000));
    EXPECT_LT(bar->value(), ReadProgress::kRange);
    // As the Cancel button does (cancel() alone only resets the dialog).
    emit progress->canceled();
    // waitForDone waits for the global pool's tasks, so the background export has ended before the
    // file is checked; processEvents then delivers whatever it posted back to the dialog.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(out)) << "a cancelled export leaves no file";
    EXPECT_TRUE(p.messages.Entries().empty()) << p.messages.Texts().join('|').toStdString();
    dialog.reject();
    // After closing, the dialog's model holds no rows.
    EXPECT_EQ(dialog.Model().rowCount(), 0);
}

// An export too long to run in place ends with its word and the whole table.
TEST(DeCodeDataRecordWindow, ABackgroundExportEndsWithTheWholeTable)
{
    // 20,000 records of 96 bytes make 1,920,000 bytes, enough that the export goes to the
    // background.
    constexpr int kRecords = 20000; // 1.9 MB
    InProcess p(0);
    ASSERT_TRUE(QDir().mkpath(p.dir.filePath(QStringLiteral("com_dat"))));
    std::vector<DecodeRecord> records;
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < kRecords; ++i) {
        records.push_back(Decoded("2012-05-06 08:09:10", i % 2 ? "井斜" : "重力高边", i * 0.01, 370.0, 0.1));
        const std::vector<std::uint8_t> one = DecodeLog::Encode(records.back());
        bytes.insert(bytes.end(), one.begin(), one.end());
        // The record is encoded first with its raw value; only then is Value replaced by
        // DecodedValueKept, so records holds what the list shows while the file keeps what was
        // logged.
        records.back().Value = DecodedValueKept(records.back().Name, records.back().Value);
    }
    ASSERT_TRUE(SaveFileAtomic(p.dir.filePath(QStringLiteral("com_dat/DeCode.dat")), bytes));
    DeCodeDataRecord dialog(p.app);
    dialog.show();
    const QString out = p.dir.filePath(QStringLiteral("decoded.txt"));
    ScriptedFileChooser chooser({out});
    p.app.SetFileChooser(&chooser);
    dialog.OnExport();
    p.app.SetFileChooser(nullptr);
    ASSERT_NE(dialog.findChild<QProgressDialog*>(QStringLiteral("DecodedExportProgress")), nullptr);
    // Waits up to 60 s for the first message, which comes when the background export ends.
    ASSERT_TRUE(QTest::qWaitFor([&p] { return !p.messages.Entries().empty(); }, 60000));
    EXPECT_EQ(p.messages.Texts(), QStringList{QStringLiteral("记录已导出!")});
    const QByteArray text = testsupport::readAll(out);
    // Four lines come before the rows (title, blank, header, ruler), plus one per record: 20,004
    // CRLFs.
    EXPECT_EQ(text.count("\r\n"), 4 + kRecords);
    EXPECT_TRUE(text == Bytes(DecodedExportText(out, records, 0))) << "the rows as the list shows them";
}

TEST(MultiPointDataExportWindow, CommaByDefaultSpaceWhenChosen)
{
    InProcess p(0);
    CMultiPointDataExport dialog(p.app);
    // Controls are found by object name: 1092 is the comma choice and 1093 the space choice.
    auto* comma = dialog.findChild<QRadioButton*>(QStringLiteral("1092"));
    auto* space = dialog.findChild<QRadioButton*>(QStringLiteral("1093"));
    ASSERT_TRUE(comma && space);
    EXPECT_TRUE(comma->isChecked());
    // Separator is read after accept, so accept is where the radio choice is taken into the
    // dialog.
    dialog.accept();
    EXPECT_EQ(dialog.Separator(), PointSeparator::Comma);
    space->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.Separator(), PointSeparator::Space);
    // m_nSeparator holds 1 for the space choice.
    EXPECT_EQ(dialog.m_nSeparator, 1);
}

TEST(DeCodeDataRecordScript, Command32895ListsTheLogAndExportsWhereTheDialogSays)
{
    // One case per language: the grid's first dumped row, the title at the head of the export, the
    // words of the ignored-tail notice and the name shown for the temperature record.
    struct Case {
        const char* language;
        const char* firstRow;
        const char* exportedTitle;
        const char* notice;
        const char* temperature;
    };
    // In row 0, -30.0 and 370.0 show as 330.0 and 10.0 and 0.4 as ±0.20; in row 1, 85.26 shows as
    // 85.3 and 0.5 as ±0.25.
    const Case cases[] = {
        {"0", "0\t2012-05-06 08:09:10\t0.00\t重力工具面\t330.0\t10.0\t±0.20\t--", "解码数据记录表", "末尾的58字节",
         "温度"},
        {"1", "0\t2012-05-06 08:09:10\t0.00\tGTF\t330.0\t10.0\t±0.20\t--", "Decode data table", "last 58 bytes",
         "Temperature"},
    };
    for (const Case& c : cases) {
        testsupport::ProgramRun run;
        ASSERT_TRUE(WriteLog(run.path("root")));
        const QString exported = run.path("decoded.txt");
        const auto r = run.runScript(QStringLiteral("command 32895\n"
                                                    "waitfor DeCodeDataRecord\n"
                                                    "dump DeCodeDataRecord 1159\n"
                                                    "click DeCodeDataRecord 1157\n"
                                                    "close DeCodeDataRecord\n"
                                                    "quit\n"),
                                     {QStringLiteral("HXMWD_FILE_DIALOG=") + run.path("job.dat") + QLatin1Char(',')
                                          + exported,
                                      QStringLiteral("HXMWD_ANSWERS=no")}, // keep the log at start-up
                                     QString::fromLatin1(c.language));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList dumps = testsupport::scriptDumps(r);
        // The dump gives three lines: one with # and the count 2, then the two rows.
        ASSERT_EQ(dumps.size(), 3) << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(dumps[0], QStringLiteral("#\t2"));
        EXPECT_EQ(dumps[1], QString::fromUtf8(c.firstRow));
        EXPECT_TRUE(dumps[2].startsWith(QStringLiteral("1\t2012-05-06 08:09:20\t0.00\t") +
                                        QString::fromUtf8(c.temperature) + QStringLiteral("\t85.3\t--\t±0.25")))
            << dumps[2].toStdString();
        // The ignored-tail notice goes to standard error exactly once.
        EXPECT_EQ(Count(r.err, QByteArray(c.notice)), 1) << r.err.toStdString();

        const QByteArray text = testsupport::readAll(exported);
        // The export begins with its own path in GBK followed straight by the title, with nothing
        // between them.
        EXPECT_TRUE(text.startsWith(Gbk(exported) + Gbk(QString::fromUtf8(c.exportedTitle))));
        EXPECT_EQ(text.count("\r\n"), 6); // title, blank, header, ruler, two rows
    }
}
