#pragma once
// How a downhole history record is shown: the display switches, the
// compensated azimuth and high sides, and the text of each grid cell.
#include "base/bilingualtext.h"
#include "base/records.h"

#include <QString>
#include <array>
#include <optional>

constexpr int kHistoColumnCount = 23;

// The four check boxes of the viewer; every cell reads them.
struct HistoDisplaySwitches {
    bool ShowPumpOn = true;
    bool ShowPumpOff = true;
    bool CompHighSide = true;
    bool CompAzimuth = true;
};

// The five cell sources of the grid.
enum class HistoGridMode { All, PumpOn, PumpOff, View, Selected };

enum class PumpKind { Unknown, On, Off };
// By meaning, so lists saved in either language (or cut to three bytes) filter right.
PumpKind PumpOf(const QString& pumpState);
// Pump views leave the cells of rows of the other pump state empty.
bool HistoRowShown(HistoGridMode mode, const HistoRecord& rec);
// The full-list mode for the two pump boxes; none when both are clear.
std::optional<HistoGridMode> FullListMode(bool showPumpOn, bool showPumpOff);

// Negative results go up by 3600 before the modulo, as the probe's tools do.
double WrapDegrees(double v);
double CompensatedAzimuth(double azimuth, double eastDeclination);
double CompensatedHighSide(double toolface, double toolOffset, double probeOffset);
// Column 10: offsets + 720, folded into 0..360 (a multiple of 360 shows 360).
double ToolfaceCorrectionShown(double toolOffset, double probeOffset);

// The text of one cell. Columns 10 and 11 write the record's corrections from
// the settings first, so what is saved later matches what was shown.
QString HistoCellText(HistoRecord& rec, int row, int column, const HistoDisplaySwitches& sw,
                      const SystemSettings& settings);

struct HistoColumn {
    BilingualText title;
    int widthZh = 90;
    int widthEn = 90;
};
const std::array<HistoColumn, kHistoColumnCount>& HistoColumns();
// The columns as inserted again when both pump boxes are cleared by box
// `boxId` (1057, 1059, 1060 or 1061); the English titles differ per box.
std::array<HistoColumn, kHistoColumnCount> HistoColumnsReinserted(int boxId);
