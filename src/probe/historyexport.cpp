/*
 * Writes the viewer's two text exports through GbkTextWriter. HistoryTableText writes the path,
 * title, header and ruler, then one fixed-width line per row built from HistoCellText and
 * HistoryExportWidth, blanking rows the pump view hides. MultiPointText writes a zero origin line,
 * then depth, inclination and azimuth of each point with the chosen separator.
 */
#include "probe/historyexport.h"

#include "probe/gbktextwriter.h"

namespace {
const char16_t kTitleZh[] = u"历史数据记录表            数据来源：井下记录\r\n\r\n";
const char16_t kTitleEn[] = u"Data Record Table            Source：Downhole Recode\r\n\r\n";
const char16_t kHeaderZh[] =
    u"序号    泵状态    时间                  测深    井斜    井斜(近)    方位     重力高边    磁性高边    高边补偿    "
    u"方位补偿    地磁倾角    温度    电压    Gx          Gy          Gz          Mx          My          Mz          "
    u"Gt          Mt\r\n";
const char16_t kHeaderEn[] =
    u"No.    Pump-Status   Time                MD     Tilt   Tilt(near)    AZ        GHS        MHS         COMP-HS     "
    u"COMP-AZ      DIP        TEMP   Voltage  Gx          Gy          Gz          Mx          My          Mz          "
    u"Gt          Mt\r\n";
constexpr std::size_t kRulerZh = 226;
constexpr std::size_t kRulerEn = 231;
} // namespace

// Widths are per grid column; column 0, the selection mark, is never exported.
std::size_t HistoryExportWidth(int column)
{
    switch (column) {
    case 1:
    case 4:
    case 5:
    case 7:
    case 13:
    case 14:
        return 8;
    case 2:
        return 10;
    case 3:
        return 22;
    default:
        return 12;
    }
}

std::vector<std::uint8_t> HistoryTableText(const QString& path, std::span<HistoRecord> records,
                                           const HistoryExportView& view)
{
    const bool zh = view.language == 0;
    // The grid's row count caps the export, and a negative count gives no rows; example: 10
    // records with view.rows 20 export 10.
    const std::size_t rows = std::min(records.size(), static_cast<std::size_t>(std::max(view.rows, 0)));
    // The reserve assumes about 250 bytes a line on top of the heading text.
    GbkTextWriter w(1024 + rows * 250);
    w.Text(path);
    w.Text(QString::fromUtf16(zh ? kTitleZh : kTitleEn));
    w.Text(QString::fromUtf16(zh ? kHeaderZh : kHeaderEn));
    w.Ruler(zh ? kRulerZh : kRulerEn);
    for (std::size_t row = 0; row < rows; ++row) {
        HistoRecord& rec = records[row];
        const bool shown = HistoRowShown(view.mode, rec);
        for (int column = 1; column <= 22; ++column)
            w.Cell(shown ? HistoCellText(rec, static_cast<int>(row), column, view.switches, view.settings) : QString(),
                   HistoryExportWidth(column));
        w.EndLine();
    }
    return w.Take();
}

std::vector<std::uint8_t> MultiPointText(std::span<HistoRecord> points, PointSeparator separator,
                                         const HistoDisplaySwitches& switches, const SystemSettings& settings)
{
    const bool comma = separator == PointSeparator::Comma;
    const QString between = comma ? QStringLiteral(", ") : QStringLiteral("  ");
    GbkTextWriter w;
    // The origin line has no space after its commas, unlike the data lines, which use ", ".
    w.Text(comma ? QStringLiteral("0.0,0.0,0.0") : QStringLiteral("0.0  0.0  0.0"));
    w.EndLine();
    for (std::size_t row = 0; row < points.size(); ++row) {
        HistoRecord& rec = points[row];
        const int r = static_cast<int>(row);
        // The row index is passed only to satisfy HistoCellText; it matters for column 1 alone.
        w.Text(HistoCellText(rec, r, 4, switches, settings) + between + HistoCellText(rec, r, 5, switches, settings)
               + between + HistoCellText(rec, r, 7, switches, settings));
        w.EndLine();
    }
    return w.Take();
}
