#include "kora/sheetimport.h"

#include "kora/koraapp.h"
#include "kora/progressstage.h"
#include "store/spreadsheet.h"
#include "store/spreadsheetcell.h"

#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <limits>

// The plain decimals the exports write ("-12.345") are read without Qt's locale
// machinery, which costs several times more a cell; both round correctly, so they
// agree. Anything else (exponents, "inf", a plus sign, long texts) goes through
// toDouble itself.
std::optional<double> SheetCellNumber(const QString& cell)
{
    const QStringView t = QStringView(cell).trimmed();
    constexpr qsizetype kPlainMax = 24; // no overflow, no underflow, exact in double-conversion too
    char text[kPlainMax];
    const qsizetype n = t.size();
    bool plain = n > 0 && n <= kPlainMax;
    qsizetype i = 0, digits = 0, fraction = -1;
    for (; plain && i < n; ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'-' && i == 0)
            ;
        else if (c == u'.' && fraction < 0 && digits > 0)
            fraction = digits;
        else
            plain = false;
        text[i] = static_cast<char>(c);
    }
    if (plain && digits > 0 && fraction != digits) {
        double v = 0.0;
        const auto [end, ec] = std::from_chars(text, text + n, v);
        if (ec == std::errc() && end == text + n)
            return v;
    }
    bool ok = false;
    const QString whole = t.toString();
    const double v = whole.toDouble(&ok);
    if (ok || std::isinf(v))
        return v;
    // toDouble says no number for one below a double's range: it is one, and reads as 0.
    const QByteArray latin = whole.toLatin1();
    const char* from = latin.constData() + (latin.startsWith('+') ? 1 : 0);
    const char* end = latin.constData() + latin.size();
    double tiny = 0.0;
    const auto [stop, ec] = std::from_chars(from, end, tiny);
    if (ec == std::errc::result_out_of_range && stop == end && from != end)
        return 0.0;
    return std::nullopt;
}

float SheetCellFloat(const QString& text)
{
    const std::optional<double> v = SheetCellNumber(text);
    if (!v || !(std::fabs(*v) <= std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(*v);
}

std::optional<std::int32_t> SheetCellWhole(const QString& text)
{
    const std::optional<double> v = SheetCellNumber(text);
    if (!v || !(*v > -2147483649.0 && *v < 2147483648.0))
        return std::nullopt;
    return static_cast<std::int32_t>(std::trunc(*v));
}

SheetReadResult ReadWorkbook(const QString& path, const QString& sheet,
                             const std::function<bool(const QStringList&)>& take,
                             const std::function<void(std::size_t)>& expect, const ReadProgress& progress)
{
    SheetReadResult result;
    // Read only: no backup, which for a text sheet would be a copy of the whole file written beside it.
    constexpr int kFileShare = ReadProgress::kRange * 3 / 4; // the file's read; the rows' conversion the rest
    CSpreadSheet book(path, sheet, false, ProgressStage(progress, 0, kFileShare));
    if (book.GetOpenStatus() != CSpreadSheet::OpenStatus::Opened) {
        result.message = {book.GetOpenMessage(0), book.GetOpenMessage(1)};
        return result;
    }
    result.opened = true;
    QStringList cells;
    const long total = book.GetTotalRows();
    book.ReadRow(cells, 1); // the headings
    if (expect)
        expect(static_cast<std::size_t>(std::max(total - 1, 0L)));
    const ReadProgress rows = ProgressStage(progress, kFileShare, ReadProgress::kRange);
    for (long row = 2; row <= total; ++row) {
        if (row % 4096 == 0) {
            if (rows.Cancelled())
                return {false, {QStringLiteral("已取消"), QStringLiteral("Cancelled")}, 0};
            rows.Report(row, total);
        }
        if (!book.ReadRow(cells) || !take(cells))
            ++result.skipped;
    }
    return result;
}

bool ReadSheetInPlace(const QString& path)
{
    return !CSpreadSheet::IsWorkbookFile(path) && QFileInfo(path).size() > static_cast<qint64>(kSheetMaxTextBytes);
}

bool ReportSheetOpened(CKoraApp& app, const SheetReadResult& read)
{
    if (read.opened)
        return true;
    app.ShowMessage(read.message, MessageKind::Error);
    return false;
}

BilingualText ImportDoneText(const BilingualText& done, int skipped)
{
    if (skipped <= 0)
        return done;
    return {done.zh + QStringLiteral("（%1行无法转换，未导入）").arg(skipped),
            done.en + QStringLiteral(" (%1 rows could not be converted and were skipped)").arg(skipped)};
}

bool RefuseWhenNothingConverted(CKoraApp& app, const BilingualText& data, std::size_t converted, int skipped)
{
    if (converted > 0)
        return false;
    app.ShowMessage(
        {QStringLiteral("工作表中没有可转换的%1（%2行无法转换），%1未更改！").arg(data.zh).arg(skipped),
         QStringLiteral("No row converted; the %1 are unchanged (%2 rows skipped).")
             .arg(data.en)
             .arg(skipped)},
        MessageKind::Error);
    return true;
}
