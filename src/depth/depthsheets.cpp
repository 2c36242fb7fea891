#include "depth/depthsheets.h"

#include "base/filechooser.h"
#include "kora/koraapp.h"
#include "store/spreadsheet.h"

#include <QFileInfo>
#include <cmath>
#include <limits>

namespace DepthSheets {

const BilingualText kStationSheet{QStringLiteral("井深测斜数据"), QStringLiteral("Depth_MD_data")};
const BilingualText kDrillSheet{QStringLiteral("钻具表"), QStringLiteral("DrillTable")};

namespace {

QString Cell(const QStringList& cells, int k)
{
    return k < cells.size() ? cells[k] : QString();
}

BilingualText Both(const QString& zh, const QString& en)
{
    return {zh, en};
}

// A new workbook holding one sheet: the headings, then the rows.
std::optional<BilingualText> WriteNewSheet(const QString& path, const BilingualText& sheet,
                                           const QStringList& headings, const std::vector<QStringList>& rows,
                                           int language, const BilingualText& exists)
{
    if (QFileInfo::exists(path))
        return exists;
    CSpreadSheet book(path, sheet.For(language), true);
    book.BeginTransaction();
    book.AddHeaders(headings);
    for (const QStringList& row : rows)
        book.AddRow(row);
    if (!book.Commit())
        return Both(book.GetCommitMessage(0), book.GetCommitMessage(1));
    return std::nullopt;
}

// The rows under the heading row of the sheet named for the language.
template <class Row, class Make> Import<Row> ReadSheet(const QString& path, const BilingualText& sheet, int language,
                                                       Make make)
{
    Import<Row> result;
    CSpreadSheet book(path, sheet.For(language), true);
    if (book.GetOpenStatus() != CSpreadSheet::OpenStatus::Opened) {
        result.failure = Both(book.GetOpenMessage(0), book.GetOpenMessage(1));
        return result;
    }
    QStringList cells;
    for (long r = 2; r <= book.GetTotalRows(); ++r) {
        cells.clear();
        if (!book.ReadRow(cells, r))
            break;
        result.rows.push_back(make(cells));
    }
    return result;
}

} // namespace

QStringList StationHeadings(int language)
{
    return language == 0 ? QStringList{QStringLiteral("测深"), QStringLiteral("井斜"), QStringLiteral("方位")}
                         : QStringList{QStringLiteral("MD"), QStringLiteral("Tilt"), QStringLiteral("Azimuth")};
}

QStringList DrillHeadings(int language)
{
    return language == 0 ? QStringList{QStringLiteral("标志位"), QStringLiteral("钻具编号"), QStringLiteral("单根长"),
                                       QStringLiteral("钻具长"), QStringLiteral("方完深度")}
                         : QStringList{QStringLiteral("Flag"), QStringLiteral("Drill Number"),
                                       QStringLiteral("Single length"), QStringLiteral("Drill length"),
                                       QStringLiteral("Depth")};
}

QString TwoDecimals(float v)
{
    return QString::asprintf("%.2f", static_cast<double>(v));
}

int CellInteger(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (ok)
        return n;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(std::trunc(v));
}

float CellNumber(const QString& text)
{
    bool ok = false;
    const float v = text.trimmed().toFloat(&ok);
    return ok && std::isfinite(v) ? v : 0.0f;
}

std::optional<BilingualText> ExportStations(const QString& path, const std::vector<CalcVeticalDepth>& stations,
                                            int language, const BilingualText& exists)
{
    std::vector<QStringList> rows;
    rows.reserve(stations.size());
    for (const CalcVeticalDepth& s : stations)
        rows.push_back({TwoDecimals(s.MD), TwoDecimals(s.Inclination), TwoDecimals(s.Azimuth)});
    return WriteNewSheet(path, kStationSheet, StationHeadings(language), rows, language, exists);
}

Import<CalcVeticalDepth> ImportStations(const QString& path, int language)
{
    return ReadSheet<CalcVeticalDepth>(path, kStationSheet, language, [](const QStringList& cells) {
        return CalcVeticalDepth{CellNumber(Cell(cells, 0)), CellNumber(Cell(cells, 1)), CellNumber(Cell(cells, 2))};
    });
}

std::optional<BilingualText> ExportDrillTable(const QString& path, const std::vector<ZJTableCell>& table,
                                              int language, const BilingualText& exists)
{
    std::vector<QStringList> rows;
    rows.reserve(table.size());
    for (const ZJTableCell& c : table)
        rows.push_back({QString::number(c.Flag), c.DrillNumber, TwoDecimals(c.SingleLength),
                        TwoDecimals(c.DrillLength), TwoDecimals(c.Depth)});
    return WriteNewSheet(path, kDrillSheet, DrillHeadings(language), rows, language, exists);
}

Import<ZJTableCell> ImportDrillTable(const QString& path, int language)
{
    return ReadSheet<ZJTableCell>(path, kDrillSheet, language, [](const QStringList& cells) {
        ZJTableCell c;
        c.Flag = CellInteger(Cell(cells, 0));
        c.DrillNumber = Cell(cells, 1);
        c.SingleLength = CellNumber(Cell(cells, 2));
        c.DrillLength = CellNumber(Cell(cells, 3));
        c.Depth = CellNumber(Cell(cells, 4));
        return c;
    });
}

} // namespace DepthSheets

namespace DepthSheets {

int Language(const CKoraApp& app)
{
    return app.m_nLanguage;
}

bool ShowFailure(CKoraApp& app, const std::optional<BilingualText>& failure)
{
    if (failure)
        app.ShowMessage(*failure, MessageKind::Error);
    return failure.has_value();
}

void RunExport(CKoraApp& app, const BilingualText& filterWords, const Writer& write, const BilingualText& done)
{
    FileDialogRequest request;
    request.Save = true;
    request.Filter = filterWords.For(app.m_nLanguage) + QStringLiteral("(*.xlsx)");
    request.DefaultSuffix = QStringLiteral("xlsx");
    const std::optional<QString> chosen = app.FileChooser().Choose(request);
    if (!chosen)
        return;
    if (!ShowFailure(app, write(WithDefaultSuffix(*chosen, request.DefaultSuffix), app.m_nLanguage)))
        app.ShowMessage(done);
}

std::optional<QString> ChooseImport(CKoraApp& app, const BilingualText& filterWords)
{
    FileDialogRequest request;
    request.Save = false;
    request.Filter = filterWords.For(app.m_nLanguage) + QStringLiteral("(*.xlsx *.xls)");
    request.DefaultSuffix = QStringLiteral("xlsx");
    return app.FileChooser().Choose(request);
}

} // namespace DepthSheets
