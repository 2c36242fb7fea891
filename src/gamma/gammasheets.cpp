#include "gamma/gammasheets.h"

#include "base/filechooser.h"
#include "base/numbertext.h"
#include "kora/koraapp.h"
#include "store/gammadecodedata.h"
#include "store/spreadsheet.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

const QString kTrue = QStringLiteral("TRUE");
const QString kFalse = QStringLiteral("FALSE");
const char* const kTimeFormat = "%Y-%m-%d %H:%M:%S";

QString Pick(int language, const char* zh, const char* en)
{
    return QString::fromUtf8(language == 1 ? en : zh);
}

// As printf rounds, so the cells match the grid's texts; snprintf, as QString's own
// printf costs several times more a cell, and a sheet can hold a million rows.
QString Fixed(double value, int decimals)
{
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
    if (n < 0 || n >= static_cast<int>(sizeof text))
        return QString::asprintf("%.*f", decimals, value);
    return QString::fromLatin1(text, n);
}

template <class... F> bool AllFinite(F... values)
{
    return (std::isfinite(values) && ...);
}

template <class... F> bool AllWithinWell(F... depths)
{
    return (WithinWell(depths) && ...);
}

const QString& DrillingWord(int language)
{
    static const QString words[] = {QStringLiteral("钻进"), QStringLiteral("Drilling")};
    return words[language == 1 ? 1 : 0];
}

const QString& NotDrillingWord(int language)
{
    static const QString words[] = {QStringLiteral("非钻进"), QStringLiteral("UnDrilling")};
    return words[language == 1 ? 1 : 0];
}

// "TRUE" for a valid record and "FALSE" for an invalid one, as before; the
// filter's marks (2 out of order, 3 a spike) as their codes, so they come back.
QString ValidityCell(int code)
{
    if (code == 2 || code == 3)
        return QString::number(code);
    return code != 0 ? kTrue : kFalse;
}

int ValidityFromCell(const QString& cell)
{
    const QString c = cell.trimmed();
    if (c == QLatin1String("2") || c == QLatin1String("3"))
        return c.toInt();
    return c == kTrue || c == QLatin1String("1") ? 1 : 0;
}

// A state cell of either language's words, including the list's "Drill in" and "Undrilling":
// 1 drilling, 2 not drilling, `other` for anything else.
int StateFromCell(const QString& cell, int other)
{
    GammaDecodeData row;
    row.State = cell;
    if (row.IsDrilling())
        return 1;
    static const QString notDrilling[] = {QStringLiteral("非钻进"), QStringLiteral("UnDrilling"),
                                          QStringLiteral("Undrilling"), QStringLiteral("Non-Drill")};
    const QStringView c = QStringView(cell).trimmed();
    for (const QString& word : notDrilling)
        if (c == word)
            return 2;
    return other;
}

// Whether `decimals` decimals cut a finite value exactly half-way: its lowest set
// bit is 2^-(decimals + 1).
bool IsTie(float value, int decimals)
{
    if (value == 0.0f)
        return false;
    int exponent = 0;
    const float mantissa = std::frexp(std::fabs(value), &exponent); // [0.5, 1)
    const auto bits = static_cast<std::uint32_t>(std::ldexp(mantissa, 24));
    return exponent - 24 + std::countr_zero(bits) == -(decimals + 1);
}

// "%.*f" of a float as Qt's formatting writes it: like printf, except that an
// exact tie rounds away from zero where printf rounds to even.
std::size_t FixedText(float value, int decimals, char* text, std::size_t size)
{
    if (value == 0.0f)
        value = 0.0f; // no sign for a negative zero, as Qt writes it
    const bool tie = IsTie(value, decimals);
    const auto written = std::to_chars(text, text + size, static_cast<double>(value), std::chars_format::fixed,
                                       decimals + (tie ? 1 : 0));
    if (written.ec != std::errc())
        return 0;
    std::size_t n = static_cast<std::size_t>(written.ptr - text);
    if (!tie)
        return n;
    // The exact text ends in the 5: drop it, then add one in the last place kept.
    n -= decimals == 0 ? 2 : 1;
    std::size_t i = n;
    while (i > 0 && (text[i - 1] == '9' || text[i - 1] == '.')) {
        if (text[i - 1] == '9')
            text[i - 1] = '0';
        --i;
    }
    if (i > 0 && text[i - 1] != '-') {
        ++text[i - 1];
        return n;
    }
    if (n + 1 > size)
        return 0;
    std::memmove(text + i + 1, text + i, n - i); // all nines: one digit more
    text[i] = '1';
    return n + 1;
}

// Count and API with the digits they need: an exported sheet gives back the values.
// The text RoundTripNumber gives, found without a QString formatted and parsed per
// try (four cells a row, a million rows).
QString Exact(float value, int decimals)
{
    constexpr int kMaxDecimals = 9;
    char text[64]; // the largest float with ten decimals takes 51
    for (int d = decimals; std::isfinite(value) && d <= kMaxDecimals; ++d) {
        const std::size_t n = FixedText(value, d, text, sizeof text);
        if (n == 0)
            break;
        double back = 0.0;
        const auto read = std::from_chars(text, text + n, back);
        if (read.ec == std::errc() && static_cast<float>(back) == value)
            return QString::fromLatin1(text, static_cast<qsizetype>(n));
    }
    return RoundTripNumber(value, decimals);
}

// Digits at text[from, from + n) as a number; -1 when one is no digit.
int Digits(QStringView text, qsizetype from, qsizetype n)
{
    if (from + n > text.size())
        return -1;
    int v = 0;
    for (qsizetype i = from; i < from + n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

} // namespace

std::optional<KoraDateTime> ParseSheetTime(const QString& text)
{
    const QString t = text.trimmed();
    // The form the exports write, read without the general parser: a sheet can hold a million rows.
    const bool dateSeparators = t.size() >= 10 && t[4] == t[7] && (t[4] == u'-' || t[4] == u'/');
    if (dateSeparators && (t.size() == 10 || (t.size() == 19 && t[10] == u' ' && t[13] == u':' && t[16] == u':'))) {
        const int y = Digits(t, 0, 4), mo = Digits(t, 5, 2), d = Digits(t, 8, 2);
        const int h = t.size() == 19 ? Digits(t, 11, 2) : 0;
        const int mi = t.size() == 19 ? Digits(t, 14, 2) : 0;
        const int s = t.size() == 19 ? Digits(t, 17, 2) : 0;
        if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0)
            return std::nullopt;
        const KoraDateTime r = KoraDateTime::FromParts(y, mo, d, h, mi, s);
        return r.IsValid() ? std::optional(r) : std::nullopt;
    }
    // Other forms a sheet edited by hand may hold (single-digit month or day, "T").
    for (const char* format : {"yyyy-M-d H:m:s", "yyyy/M/d H:m:s", "yyyy-M-d", "yyyy/M/d"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(format));
        if (dt.isValid())
            return KoraDateTime::FromQDateTime(dt);
    }
    const QDateTime iso = QDateTime::fromString(t, Qt::ISODate);
    if (iso.isValid())
        return KoraDateTime::FromQDateTime(iso);
    return std::nullopt;
}

// --- History sheet ---

QString GammaHistSheetName(int language)
{
    return Pick(language, "gamma历史数据", "gammaDataRecord");
}

QStringList GammaHistSheetHeadings(int language)
{
    if (language == 1)
        return {QStringLiteral("Validate"), QStringLiteral("Num"),       QStringLiteral("Time"),
                QStringLiteral("Status"),   QStringLiteral("MD"),        QStringLiteral("TVD"),
                QStringLiteral("gamma CPS"), QStringLiteral("gamma API"), QStringLiteral("Sample Interval")};
    return {QStringLiteral("有效"), QStringLiteral("序号"), QStringLiteral("时间"),
            QStringLiteral("状态"), QStringLiteral("测深"), QStringLiteral("垂深"),
            QStringLiteral("gamma脉冲计数"), QStringLiteral("gamma API"), QStringLiteral("采样周期")};
}

QStringList GammaHistSheetCells(const GammaData& g, int index, int language)
{
    QString state;
    if (g.State == 1)
        state = DrillingWord(language);
    else if (g.State == 2)
        state = NotDrillingWord(language);
    return {ValidityCell(g.Validate),
            QString::number(index),
            g.Time.Format(kTimeFormat),
            state,
            Exact(g.Depth, 3),
            Exact(g.TVD, 3),
            Exact(g.Cnt, 1),
            Exact(g.API, 1),
            QString::number(g.Sample)};
}

std::optional<GammaData> GammaHistFromCells(const QStringList& cells, int /*language: either is read*/)
{
    if (cells.size() < 9)
        return std::nullopt;
    const std::optional<KoraDateTime> time = ParseSheetTime(cells[2]);
    if (!time)
        return std::nullopt;
    GammaData g;
    g.Validate = ValidityFromCell(cells[0]);
    g.Time = *time;
    g.State = StateFromCell(cells[3], 0);
    g.Depth = SheetCellFloat(cells[4]);
    g.TVD = SheetCellFloat(cells[5]);
    g.Cnt = SheetCellFloat(cells[6]);
    g.API = SheetCellFloat(cells[7]);
    const std::optional<std::int32_t> sample = SheetCellWhole(cells[8]);
    if (!sample || !AllFinite(g.Cnt, g.API) || !AllWithinWell(g.Depth, g.TVD))
        return std::nullopt;
    g.Sample = *sample;
    return g;
}

// --- Depth sheet ---

QString DepthSheetName(int language)
{
    return Pick(language, "井深数据", "Depth_Data");
}

QStringList DepthSheetHeadings(int language)
{
    if (language == 1)
        return {QStringLiteral("Time"), QStringLiteral("MD"), QStringLiteral("TVD"), QStringLiteral("Status")};
    return {QStringLiteral("时间"), QStringLiteral("测深"), QStringLiteral("垂深"), QStringLiteral("状态")};
}

QStringList DepthSheetCells(const DepthData& d, int language)
{
    return {d.Time.Format(kTimeFormat), Fixed(d.Depth, 3), QStringLiteral("0.000"),
            d.State == 1 ? DrillingWord(language) : NotDrillingWord(language)};
}

std::optional<DepthData> DepthFromCells(const QStringList& cells, int /*language: either is read*/)
{
    if (cells.size() < 4)
        return std::nullopt;
    const std::optional<KoraDateTime> time = ParseSheetTime(cells[0]);
    if (!time)
        return std::nullopt;
    DepthData d;
    d.Time = *time;
    d.Depth = SheetCellFloat(cells[1]);
    // The export writes 0 here and the merge makes the TVD from the stations, so
    // an empty cell (a sheet made by hand) keeps 0; a text that is no number does not.
    d.TVD = QStringView(cells[2]).trimmed().isEmpty() ? 0.0f : SheetCellFloat(cells[2]);
    // Drilling in the words of either language; any other word, as the sheet's own "UnDrilling", 0.
    d.State = StateFromCell(cells[3], 0) == 1 ? 1 : 0;
    if (!AllWithinWell(d.Depth, d.TVD))
        return std::nullopt;
    return d;
}

// --- List sheets ---

QString GammaListSheetName(GammaListSheet sheet, int language)
{
    if (sheet == GammaListSheet::Selected)
        return Pick(language, "gamma历史数据", "gammaHistoryData");
    return Pick(language, "gamma解码数据", "gammaDecodeData");
}

QStringList GammaListSheetHeadings(int language)
{
    if (language == 1)
        return {QStringLiteral("Num"),       QStringLiteral("Time"),            QStringLiteral("Depth"),
                QStringLiteral("gamma CPS"), QStringLiteral("gamma API"),       QStringLiteral("Sample Interval"),
                QStringLiteral("Status"),    QStringLiteral("Validation")};
    return {QStringLiteral("序号"),      QStringLiteral("时间"),     QStringLiteral("井深"),
            QStringLiteral("gamma脉冲计数"), QStringLiteral("gamma API"), QStringLiteral("采样周期"),
            QStringLiteral("状态"),      QStringLiteral("有效位")};
}

QStringList GammaListSheetCells(const std::array<QString, 7>& texts, const GammaData* record)
{
    QStringList cells(texts.begin(), texts.end());
    if (!record) {
        cells.append(kFalse);
        return cells;
    }
    // The shown texts round depth, count and API; the cells carry the values.
    cells[2] = Exact(record->Depth, 3);
    cells[3] = Exact(record->Cnt, 1);
    cells[4] = Exact(record->API, 1);
    cells.append(ValidityCell(record->Validate));
    return cells;
}

std::optional<GammaData> GammaListFromCells(const QStringList& cells, int /*language: either is read*/)
{
    if (cells.size() < 8)
        return std::nullopt;
    const std::optional<KoraDateTime> time = ParseSheetTime(cells[1]);
    if (!time)
        return std::nullopt;
    GammaData g;
    g.Time = *time;
    g.Depth = SheetCellFloat(cells[2]);
    g.Cnt = SheetCellFloat(cells[3]);
    g.API = SheetCellFloat(cells[4]);
    const std::optional<std::int32_t> sample = SheetCellWhole(cells[5]);
    g.State = StateFromCell(cells[6], 2);
    g.Validate = ValidityFromCell(cells[7]);
    if (!sample || !AllFinite(g.Cnt, g.API) || !AllWithinWell(g.Depth))
        return std::nullopt;
    g.Sample = *sample;
    return g;
}

// --- Shared steps ---

std::optional<QString> ChooseWorkbook(CKoraApp& app, bool save, const BilingualText& words)
{
    FileDialogRequest request;
    request.Save = save;
    request.Filter = words.For(app.m_nLanguage) + (save ? QStringLiteral("(*.xlsx)") : QStringLiteral("(*.xlsx *.xls)"));
    request.DefaultSuffix = QStringLiteral("xlsx");
    return app.FileChooser().Choose(request);
}

bool WriteNewWorkbook(CKoraApp& app, const QString& path, const QString& sheet, const QStringList& headings,
                      std::size_t rowCount, const std::function<QStringList(std::size_t)>& rowAt)
{
    // Workbooks are never overwritten or extended by an export.
    if (QFileInfo::exists(path)) {
        app.ShowMessage({QStringLiteral("请输入不同文件名!"), QStringLiteral("Please re-enter different file name!")});
        return false;
    }
    CSpreadSheet book(path, sheet, true);
    book.BeginTransaction();
    bool ok = book.AddHeaders(headings);
    for (std::size_t i = 0; ok && i < rowCount; ++i)
        ok = book.AddRow(rowAt(i));
    if (!ok) {
        app.ShowMessage({QStringLiteral("写入工作表失败：") + book.GetLastError().trimmed(),
                         QStringLiteral("Can not write the sheet: ") + book.GetLastError().trimmed()},
                        MessageKind::Error);
        return false;
    }
    if (!book.Commit()) {
        app.ShowMessage({book.GetCommitMessage(0), book.GetCommitMessage(1)}, MessageKind::Error);
        return false;
    }
    return true;
}

bool ConfirmFewerRecords(CKoraApp& app, const BilingualText& data, std::size_t converted, int skipped,
                         std::size_t records, std::size_t held)
{
    if (records >= held)
        return true;
    return app.Ask(
        {QStringLiteral("工作表中%1行可导入，%2行无法转换；现有%3有%4条记录。是否用%5条记录替换现有%3？")
             .arg(converted)
             .arg(skipped)
             .arg(data.zh)
             .arg(held)
             .arg(records),
         QStringLiteral("%1 rows of the sheet can be imported and %2 rows could not be converted; the %3 "
                        "hold %4 records. Replace them with the %5 records?")
             .arg(converted)
             .arg(skipped)
             .arg(data.en)
             .arg(held)
             .arg(records)},
        MessageKind::YesNoDefaultNo);
}
