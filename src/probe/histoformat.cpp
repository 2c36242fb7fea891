/*
 * Turns a history record into what the viewer's grid and exports show: pump filtering, degree
 * wrapping of the compensated angles, and the text of each of the 23 columns. PumpOf feeds
 * HistoRowShown, which decides whether a row's cells are filled at all, and HistoCellText formats
 * one cell from the record, the display switches and the system settings. HistoColumns holds the
 * fixed titles and widths, and HistoColumnsReinserted derives a per-box English variant from it.
 */
#include "probe/histoformat.h"

#include <cmath>

PumpKind PumpOf(const QString& pumpState)
{
    // Surrounding blanks are ignored, so a field padded with spaces still matches; any other text,
    // the empty string included, is Unknown.
    const QString s = pumpState.trimmed();
    if (s == QStringLiteral("开") || s.compare(QStringLiteral("Open"), Qt::CaseInsensitive) == 0
        || s.compare(QStringLiteral("Ope"), Qt::CaseInsensitive) == 0)
        return PumpKind::On;
    if (s == QStringLiteral("关") || s.compare(QStringLiteral("Close"), Qt::CaseInsensitive) == 0
        || s.compare(QStringLiteral("Clo"), Qt::CaseInsensitive) == 0)
        return PumpKind::Off;
    return PumpKind::Unknown;
}

bool HistoRowShown(HistoGridMode mode, const HistoRecord& rec)
{
    // All, View and Selected show every row whatever its pump state.
    switch (mode) {
    case HistoGridMode::PumpOn:
        return PumpOf(rec.PumpState) == PumpKind::On;
    case HistoGridMode::PumpOff:
        return PumpOf(rec.PumpState) == PumpKind::Off;
    default:
        return true;
    }
}

std::optional<HistoGridMode> FullListMode(bool showPumpOn, bool showPumpOff)
{
    // The one-box cases give the matching pump view; both clear gives no mode, which the caller
    // must handle.
    if (showPumpOn && showPumpOff)
        return HistoGridMode::All;
    if (showPumpOff)
        return HistoGridMode::PumpOff;
    if (showPumpOn)
        return HistoGridMode::PumpOn;
    return std::nullopt;
}

double WrapDegrees(double v)
{
    // Example: -30 becomes fmod(3570, 360) = 330, and 370 becomes 10; positive inputs only take
    // the plain modulo.
    return v < 0 ? std::fmod(v + 3600.0, 360.0) : std::fmod(v, 360.0);
}

double CompensatedAzimuth(double azimuth, double eastDeclination)
{
    return WrapDegrees(azimuth + eastDeclination);
}

double CompensatedHighSide(double toolface, double toolOffset, double probeOffset)
{
    // Example: toolface 10 with offsets 20 and 5 gives -15, wrapped to 345.
    return WrapDegrees(toolface - toolOffset - probeOffset);
}

double ToolfaceCorrectionShown(double toolOffset, double probeOffset)
{
    // Adding 720 lifts sums down to -720 into range before the fold; example: offsets 10 and 20
    // give 750, folded to 30, while a sum of -360 gives exactly 360 and is left as is.
    double v = toolOffset + probeOffset + 720.0;
    if (v > 360.0 || v < 0.0)
        v = std::fmod(v, 360.0);
    return v;
}

namespace {
QString Fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }
} // namespace

QString HistoCellText(HistoRecord& rec, int row, int column, const HistoDisplaySwitches& sw,
                      const SystemSettings& settings)
{
    switch (column) {
    case 0:
        // Column 0 is the selection mark: a check for any nonzero Selected, two blanks otherwise.
        return rec.Selected != 0 ? QStringLiteral("√") : QStringLiteral("  ");
    case 1:
        // The row index is shown exactly as the caller passes it; the exports pass a zero-based
        // index.
        return QString::number(row);
    case 2:
        return rec.PumpState;
    case 3:
        return rec.TimeText;
    case 4:
        return Fixed(rec.Depth, 2);
    case 5:
        return Fixed(rec.Inclination, 2);
    case 6:
        return Fixed(rec.NearBitInclination, 2);
    case 7:
        // With the switch off the stored azimuth is shown raw; with it on the east declination
        // from the settings is added and wrapped.
        return Fixed(sw.CompAzimuth ? CompensatedAzimuth(rec.Azimuth, settings.Declination) : rec.Azimuth, 1);
    case 8:
    case 9: {
        const double v = column == 8 ? rec.GravityToolface : rec.MagneticToolface;
        // Both toolfaces share the same high-side compensation, so the one switch governs columns
        // 8 and 9 together.
        return Fixed(sw.CompHighSide ? CompensatedHighSide(v, settings.ToolOffset, settings.ProbeOffset) : v, 1);
    }
    case 10:
        // The record is overwritten here on every formatting of this column, even with the
        // compensation switches off.
        rec.ToolfaceCorrection = ToolfaceCorrectionShown(settings.ToolOffset, settings.ProbeOffset);
        return Fixed(rec.ToolfaceCorrection, 1);
    case 11:
        rec.Declination = settings.Declination;
        return Fixed(rec.Declination, 2);
    case 12:
        return Fixed(rec.Dip, 1);
    case 13:
        return Fixed(rec.Temperature, 1);
    case 14:
        return Fixed(rec.Voltage, 1);
    case 21:
        return Fixed(rec.Gt, 4);
    case 22:
        return Fixed(rec.Mt, 4);
    default:
        // Columns 15 to 20 map to Axes[0] to Axes[5]; any column outside 0 to 22 yields an empty
        // string.
        if (column >= 15 && column <= 20)
            return Fixed(rec.Axes[static_cast<std::size_t>(column - 15)], 4);
        return {};
    }
}

const std::array<HistoColumn, kHistoColumnCount>& HistoColumns()
{
    // Built once on first call; each entry is the Chinese and English title, then the Chinese and
    // English width.
    static const std::array<HistoColumn, kHistoColumnCount> columns = {{
        {{QStringLiteral("  "), QStringLiteral("  ")}, 50, 50},
        {{QStringLiteral("序号"), QStringLiteral("No.")}, 40, 40},
        {{QStringLiteral("泵状态"), QStringLiteral("Pump Status")}, 60, 100},
        {{QStringLiteral("时间"), QStringLiteral("Time")}, 140, 120},
        {{QStringLiteral("测深"), QStringLiteral("Depth")}, 90, 90},
        {{QStringLiteral("井斜"), QStringLiteral("Tilt")}, 90, 90},
        {{QStringLiteral("井斜(近)"), QStringLiteral("Tilt(near)")}, 90, 90},
        {{QStringLiteral("方位"), QStringLiteral("Azimuth")}, 90, 90},
        {{QStringLiteral("重力高边"), QStringLiteral("GHS")}, 90, 100},
        {{QStringLiteral("磁性高边"), QStringLiteral("MHS")}, 90, 100},
        {{QStringLiteral("高边补偿"), QStringLiteral("HS Comp")}, 90, 120},
        {{QStringLiteral("方位补偿"), QStringLiteral("AZ Comp")}, 90, 90},
        {{QStringLiteral("地磁倾角"), QStringLiteral("DIP")}, 90, 90},
        {{QStringLiteral("温度"), QStringLiteral("Temperature")}, 90, 90},
        {{QStringLiteral("电压"), QStringLiteral("Voltage")}, 90, 90},
        {{QStringLiteral("Gx"), QStringLiteral("Gx")}, 90, 90},
        {{QStringLiteral("Gy"), QStringLiteral("Gy")}, 90, 90},
        {{QStringLiteral("Gz"), QStringLiteral("Gz")}, 90, 90},
        {{QStringLiteral("Mx"), QStringLiteral("Mx")}, 90, 90},
        {{QStringLiteral("My"), QStringLiteral("My")}, 90, 90},
        {{QStringLiteral("Mz"), QStringLiteral("Mz")}, 90, 90},
        {{QStringLiteral("Gt"), QStringLiteral("Gt")}, 90, 90},
        {{QStringLiteral("Mt"), QStringLiteral("Mt")}, 90, 90},
    }};
    return columns;
}

std::array<HistoColumn, kHistoColumnCount> HistoColumnsReinserted(int boxId)
{
    // A copy, so the shared table is never altered.
    std::array<HistoColumn, kHistoColumnCount> c = HistoColumns();
    // 1057 is the id of the pump-on box (HistoCtl::PumpOn); the titles and widths below depend on
    // it.
    const bool pumpOn = boxId == 1057;
    auto en = [&](int col, const char* title, int width) {
        c[static_cast<std::size_t>(col)].title.en = QString::fromLatin1(title);
        c[static_cast<std::size_t>(col)].widthEn = width;
    };
    en(1, pumpOn ? "NO." : "No.", 40);
    en(2, "Pump Status", pumpOn ? 60 : 100);
    en(3, "Time", pumpOn ? 140 : 120);
    en(4, "MD", 90);
    en(5, pumpOn ? "tilt" : "Tilt", 90);
    en(6, pumpOn ? "tilt(near)" : "Tilt(near)", 90);
    en(8, "GHS", pumpOn ? 90 : 100);
    en(9, "MHS", pumpOn ? 90 : 100);
    en(10, "COMP-HS", pumpOn ? 90 : 120);
    en(11, "COMP-AZ", 90);
    // Only the CompHighSide box (1060) keeps the long temperature title; the other boxes get the
    // short one.
    en(13, boxId == 1060 ? "Temperature" : "TEMP", 90);
    return c;
}
