#pragma once
// The history viewer's two text exports: the full table as the grid shows it,
// and the multi-point list of depth, inclination and azimuth for a trajectory
// calculation. Both are GBK with CR LF.
#include "base/records.h"
#include "probe/histoformat.h"

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

// The separator chosen in CMultiPointDataExport (its radio value).
enum class PointSeparator { Comma = 0, Space = 1 };

struct HistoryExportView {
    HistoGridMode mode = HistoGridMode::All; // the grid's cell source
    int rows = 0;                             // the grid's row count
    HistoDisplaySwitches switches;
    SystemSettings settings;
    int language = 0;
};

// Cell widths in GBK bytes of grid columns 1 to 22 in the table export.
std::size_t HistoryExportWidth(int column);

// The file's own path (no line end), the title, the header, the ruler, then the
// texts of grid columns 1 to 22 for each row of `records` up to view.rows; rows
// a pump view leaves empty are lines of blanks. Cells are formatted as the grid
// formats them, corrections written back included.
std::vector<std::uint8_t> HistoryTableText(const QString& path, std::span<HistoRecord> records,
                                           const HistoryExportView& view);

// "0.0,0.0,0.0" or "0.0  0.0  0.0", then depth, inclination and azimuth (as grid
// columns 4, 5 and 7 show them) of each point.
std::vector<std::uint8_t> MultiPointText(std::span<HistoRecord> points, PointSeparator separator,
                                         const HistoDisplaySwitches& switches, const SystemSettings& settings);
