// Spreadsheet readers over arbitrary file contents: the bytes go to a workbook
// name (read as .xlsx or legacy .xls by their first bytes) and to a delimited
// text name; every sheet and every row is read. Nothing may crash or hang.
#include "store/spreadsheet.h"
#include "store/spreadsheetsource.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString WorkDir()
{
    static const QString dir = [] {
        char pattern[] = "/tmp/fuzz_sheet.XXXXXX";
        const char* made = mkdtemp(pattern);
        return made ? QString::fromLocal8Bit(made) : QDir::tempPath();
    }();
    return dir;
}

bool WriteFile(const QString& path, const std::uint8_t* data, std::size_t size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) == static_cast<qint64>(size);
}

void ReadAll(CSpreadSheet& sheet)
{
    QStringList cells;
    for (long i = 1; i <= sheet.GetTotalRows(); ++i)
        if (!sheet.ReadRow(cells, i == 1 ? 0 : i))
            __builtin_trap(); // every counted row must be readable
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString book = WorkDir() + QStringLiteral("/input.xlsx");
    const QString text = WorkDir() + QStringLiteral("/input.txt");
    if (!WriteFile(book, data, size) || !WriteFile(text, data, size))
        return 0;

    SpreadSheetSource source;
    if (source.Open(book) == SpreadSheetSource::Status::Opened) {
        for (std::size_t i = 0; i < source.SheetNames().size(); ++i) {
            source.ReadSheet(i, [](std::uint32_t row, const std::vector<SheetCell>& cells) {
                if (row >= kSheetMaxRows || cells.size() > kSheetMaxColumns)
                    __builtin_trap();
                return true;
            });
        }
        if (!source.SheetNames().empty()) {
            CSpreadSheet sheet(book, QString::fromStdString(source.SheetNames().front()), false);
            ReadAll(sheet);
        }
    }
    CSpreadSheet delimited(text, QStringLiteral(","), false);
    ReadAll(delimited);
    return 0;
}
