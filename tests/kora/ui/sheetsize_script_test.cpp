// The depth import of the gamma history manager, given a 2 GiB text sheet by a
// typed name: refused at once in the window's language, without the file ever
// being held in memory, and Depth.dat left as it was. A workbook larger than any
// text sheet may be is read aside all the same, and one whose cells the temporary
// folder cannot hold is refused, saying so, the program going on.
#include "store/depthrecords.h"
#include "store/recordfile.h"
#include "store/spreadsheetcell.h"
#include "store/spreadsheetrows.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <vector>

namespace
{

// Writes an .xlsx of one sheet: `rows` (JSON, lists of cell texts; "@" stands for
// `longChars` x's, one shared string), its last row repeated `repeat` times, after
// a stored picture of `padBytes` zero bytes left as a hole (sparse: costs no disk).
const char* const kWorkbookPy = R"py(
import sys, zipfile, struct, zlib, json, io
path, sheet, pad, rows, repeat, longchars = sys.argv[1], sys.argv[2], int(sys.argv[3]), json.loads(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
rows = rows[:-1] + [rows[-1]] * repeat
long = "x" * longchars
strings, index = [], {}
def si(t):
    t = long if t == "@" else t
    if t not in index:
        index[t] = len(strings); strings.append(t)
    return index[t]
def col(c):
    s = ""
    c += 1
    while c:
        c, r = divmod(c - 1, 26); s = chr(65 + r) + s
    return s
from xml.sax.saxutils import escape
body = "".join('<row r="%d">%s</row>' % (r + 1, "".join('<c r="%s%d" t="s"><v>%d</v></c>' % (col(c), r + 1, si(t)) for c, t in enumerate(row))) for r, row in enumerate(rows))
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
parts = {
 "[Content_Types].xml": '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Default Extension="bin" ContentType="application/octet-stream"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>',
 "_rels/.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel,
 "xl/workbook.xml": '<?xml version="1.0"?><workbook %s xmlns:r="%s"><sheets><sheet name="%s" sheetId="1" r:id="rId1"/></sheets></workbook>' % (ns, rel, escape(sheet)),
 "xl/_rels/workbook.xml.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/></Relationships>' % (rel, rel),
 "xl/worksheets/sheet1.xml": '<?xml version="1.0"?><worksheet %s><sheetData>%s</sheetData></worksheet>' % (ns, body),
 "xl/sharedStrings.xml": '<?xml version="1.0"?><sst %s>%s</sst>' % (ns, "".join("<si><t>%s</t></si>" % escape(t) for t in strings)),
}
with open(path, "wb") as f:
    pad_info = None
    if pad:
        # A stored picture of `pad` zero bytes, left as a hole in the file.
        name = b"xl/media/pad.bin"
        crc = 0
        zero = bytes(1 << 20)
        for _ in range(pad >> 20):
            crc = zlib.crc32(zero, crc)
        crc = zlib.crc32(bytes(pad & ((1 << 20) - 1)), crc)
        f.write(struct.pack("<4sHHHHHIIIHH", b"PK\x03\x04", 20, 0, 0, 0, 0x21, crc, pad, pad, len(name), 0) + name)
        f.seek(pad, 1)
        pad_info = zipfile.ZipInfo(name.decode(), (1980, 1, 1, 0, 0, 0))
        pad_info.header_offset, pad_info.CRC, pad_info.file_size, pad_info.compress_size = 0, crc, pad, pad
        pad_info.compress_type = zipfile.ZIP_STORED
    with zipfile.ZipFile(f, "w", zipfile.ZIP_DEFLATED) as z:
        for n, t in parts.items():
            z.writestr(n, t)
        if pad_info:
            z.filelist.insert(0, pad_info)
            z.NameToInfo[pad_info.filename] = pad_info
)py";

bool WriteWorkbook(const QString& path, const QString& sheet, qint64 padBytes, const QString& rows, int repeat,
                   int longChars = 0)
{
    const auto r = testsupport::runProgram(QStringLiteral("/usr/bin/python3"),
                                           {QStringLiteral("-c"), QString::fromUtf8(kWorkbookPy), path, sheet,
                                            QString::number(padBytes), rows, QString::number(repeat),
                                            QString::number(longChars)});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.exitCode == 0;
}

const char* const kDepthSheet[] = {"井深数据", "Depth_Data"};
const char* const kImportDone[] = {"MSG\tzh\tinfo\t导入更新成功！", "MSG\ten\tinfo\tImport success!"};
const char* const kImportButton[] = {"井深数据导入", "Import Depth Data"};

// Depth.dat of the root holding one record, then the depth import of `sheet`
// clicked, the button dumped, then `steps`.
struct DepthImportRun {
    testsupport::ProgramRun run;
    QByteArray before;
    testsupport::ProcessResult result;

    QString Depth() const { return run.path("root/com_dat/Depth.dat"); }
    QString Go(int language, const QString& sheet, const QString& steps, const QStringList& env = {})
    {
        EXPECT_TRUE(QDir().mkpath(run.path("root/com_dat")));
        DepthData d;
        d.Depth = 500.5f;
        EXPECT_TRUE(DepthRecords::Rewrite(Depth(), std::vector<DepthData>{d}).ok);
        before = testsupport::readAll(Depth());
        result = run.runScript(QStringLiteral("command 32962\n"
                                              "waitfor CGAMMAHISTODATA\n"
                                              "click CGAMMAHISTODATA 1068\n"
                                              "dump CGAMMAHISTODATA 1068\n")
                                   + steps + QStringLiteral("quit\n"),
                               QStringList{QStringLiteral("HXMWD_FILE_DIALOG=") + run.path("job.dat")
                                           + QLatin1Char(',') + sheet,
                                           QStringLiteral("HXMWD_ANSWERS=no")}
                                   + env,
                               QString::number(language), run.path("root"));
        return QString::fromUtf8(result.err);
    }
};

// A workbook past the size of the largest text sheet (a picture makes it so) is
// read aside like any other: the click returns with the buttons held, the bar
// fills and the sheet's records replace Depth.dat. Rows enough that the read
// outlasts the script's next step however busy the machine.
TEST(SheetSizeScript, AWorkbookLargerThanAnyTextSheetIsReadAside)
{
    constexpr int kRows = 200000;
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        DepthImportRun import;
        ASSERT_TRUE(import.run.isValid());
        const QString book = import.run.path("depth.xlsx");
        const qint64 pad = static_cast<qint64>(kSheetMaxTextBytes) + (qint64{1} << 20);
        ASSERT_TRUE(WriteWorkbook(book, QString::fromUtf8(kDepthSheet[language]), pad,
                                  QStringLiteral(R"([["Time","MD","TVD","Status"],)"
                                                 R"(["2024-03-01 10:00:00","1000.500","0.000","1"]])"),
                                  kRows));
        ASSERT_GT(QFileInfo(book).size(), static_cast<qint64>(kSheetMaxTextBytes));
        const QString button = QString::fromUtf8(kImportButton[language]);
        const QString err = import.Go(
            language, book,
            QStringLiteral("waitdump CGAMMAHISTODATA 1068 120000 %1\t1\t0\n").arg(button));
        ASSERT_EQ(import.result.exitCode, 0) << err.toStdString();
        const QStringList dumps = testsupport::scriptDumps(import.result);
        ASSERT_GE(dumps.size(), 1) << import.result.out.constData();
        EXPECT_EQ(dumps[0], button + QStringLiteral("\t0\t0")) << "read aside: the buttons wait for it";
        EXPECT_TRUE(err.contains(QString::fromUtf8(kImportDone[language]))) << err.toStdString();
        std::vector<DepthData> records;
        ASSERT_TRUE(DepthRecords::Load(import.Depth(), records).ok);
        ASSERT_EQ(records.size(), std::size_t{kRows});
        EXPECT_FLOAT_EQ(records.back().Depth, 1000.5f);
    }
}

// The temporary folder full while a workbook of many cells is read: past what
// memory may hold of them the import is refused, naming the folder and why, in
// the window's language; Depth.dat is as it was and the program goes on.
TEST(SheetSizeScript, AWorkbookWhoseCellsTheFullTemporaryFolderCannotHoldIsRefused)
{
    constexpr int kLongChars = 32000;
    constexpr int kCellsARow = 125;
    constexpr int kRows = 40; // 160 MB of cells: more than memory may hold of them
    static_assert(std::size_t{kLongChars} * kCellsARow * kRows > SpreadSheetRows::kMemorySpoolBytes);
    QStringList cells(kCellsARow, QStringLiteral("\"@\""));
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        DepthImportRun import;
        ASSERT_TRUE(import.run.isValid());
        const QString book = import.run.path("cells.xlsx");
        ASSERT_TRUE(WriteWorkbook(book, QString::fromUtf8(kDepthSheet[language]), 0,
                                  QStringLiteral(R"([["Time","MD","TVD","Status"],[%1]])").arg(cells.join(',')),
                                  kRows, kLongChars));
        const QString temporary = import.run.path("tmp");
        ASSERT_TRUE(QDir().mkpath(temporary));
        const QString err = import.Go(
            language, book,
            QStringLiteral("waitdump CGAMMAHISTODATA 1068 120000 %1\t1\t0\n")
                .arg(QString::fromUtf8(kImportButton[language])),
            {QStringLiteral("TMPDIR=") + temporary, QStringLiteral("LD_PRELOAD=") + QStringLiteral(HXMWD_FAIL_RENAME),
             QStringLiteral("HXMWD_FAIL_FILE=") + temporary + QStringLiteral("/.hxmwd-sheet"),
             QStringLiteral("HXMWD_FAIL_CALL=write")});
        ASSERT_EQ(import.result.exitCode, 0) << err.toStdString();
        const BilingualText refusal{
            QStringLiteral("无法读取文件 cells.xlsx（临时文件夹%1无法存放工作表的行：磁盘已满）！").arg(temporary),
            QStringLiteral("The file cells.xlsx cannot be read (the temporary folder %1 cannot hold the sheet's "
                           "rows: the disk is full).")
                .arg(temporary)};
        EXPECT_TRUE(err.contains(refusal.For(language))) << err.toStdString();
        EXPECT_EQ(testsupport::readAll(import.Depth()), import.before);
        EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    }
}

TEST(SheetSizeScript, TheDepthImportRefusesATextSheetTooLargeInEachLanguage)
{
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        // Each language's run is a first start with its own settings.
        testsupport::ProgramRun run;
        ASSERT_TRUE(run.isValid());
        const QString big = run.path("depth.csv");
        {
            QFile f(big);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64{2} << 30)); // sparse: costs no disk
        }
        const BilingualText refusal =
            TooLargeStatus(big, qint64{2} << 30, static_cast<qint64>(kSheetMaxTextBytes)).message;
        const QString root = run.path("root");
        const QString depth = root + QStringLiteral("/com_dat/Depth.dat");
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/com_dat")));
        DepthData d;
        d.Depth = 1000.5f;
        const std::vector<DepthData> records{d};
        ASSERT_TRUE(DepthRecords::Rewrite(depth, records).ok);
        const QByteArray before = testsupport::readAll(depth);
        const auto r = run.runScript(
            QStringLiteral("command 32962\n"
                           "waitfor CGAMMAHISTODATA\n"
                           "click CGAMMAHISTODATA 1068\n"
                           "close CGAMMAHISTODATA\n"
                           "quit\n"),
            {QStringLiteral("HXMWD_FILE_DIALOG=") + run.path("job.dat") + QLatin1Char(',') + big,
             QStringLiteral("HXMWD_ANSWERS=no")},
            QString::number(language), root);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(refusal.For(language))) << r.err.toStdString();
        EXPECT_EQ(testsupport::readAll(depth), before);
        EXPECT_FALSE(QFile::exists(big + QStringLiteral(".bak")));
    }
    // Only the program ran as a child of this test: its peak is the largest.
    rusage children{};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &children), 0);
    EXPECT_LT(children.ru_maxrss, 512L << 10) << "KiB at the peak";
}

} // namespace
