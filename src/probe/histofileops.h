#pragma once
// The history viewer's six file buttons as operations on its state and tables:
// each asks for its file through the chooser, reads or writes, and returns
// what the window shows and which enabling to apply, so the window only calls
// them. A read that fails changes no table.
#include "base/bilingualtext.h"
#include "base/filechooser.h"
#include "base/fixedtable.h"
#include "probe/historyexport.h"
#include "probe/histostate.h"

#include <optional>

struct HistoFileStep {
    bool changed = false;        // false: cancelled before anything happened
    BilingualText message;       // empty: none
    bool failed = false;         // the message reports a failure
    std::optional<HistoEvent> event; // enabling to apply
    bool checkAllBoxes = false;  // boxes 1057, 1059, 1060, 1061 checked (the switches are set)
    bool clearGrid = false;      // the grid's rows removed
    std::optional<HistoGridMode> grid; // then shown from this source with `rows` rows
    int rows = 0;
    std::optional<BilingualText> totalText; // static 1077
};

// The file dialogs: text exports, saving and reading a multi-point data file.
FileDialogRequest HistoTextDialog(int language);
FileDialogRequest MultiPointSaveDialog(int language);
FileDialogRequest MultiPointOpenDialog(int language);

class HistoFileOps {
public:
    HistoFileOps(HistoViewerState& state, FixedTable<HistoRecord>& full, FixedTable<HistoRecord>& view,
                 FixedTable<HistoRecord>& points);

    // 1065: the full list into the job file's section.
    HistoFileStep SaveFile(const QString& jobFile);
    // 1066: the full list from the job file's section.
    HistoFileStep ReadFile(const QString& jobFile);
    // 1067: the grid as shown (its source and row count in `view`) as a text table.
    HistoFileStep ExportAll(IFileChooser& chooser, const HistoryExportView& view);
    // 1069, after CMultiPointDataExport was confirmed: the multi-point set as text.
    HistoFileStep ExportMultiPoint(IFileChooser& chooser, PointSeparator separator, const SystemSettings& settings,
                                   int language);
    // 1071: the view list into a multi-point data file.
    HistoFileStep SaveMultiPoint(IFileChooser& chooser, int language);
    // 1072: the view list from a multi-point data file; a cancelled dialog
    // leaves the viewer in the file's view state with an empty grid.
    HistoFileStep ReadMultiPoint(IFileChooser& chooser, int language);

private:
    FixedTable<HistoRecord>& TableOf(HistoGridMode mode);
    // The first n records of a table, n bounded by what it holds.
    static std::span<HistoRecord> Head(FixedTable<HistoRecord>& table, int n);
    static void Replace(FixedTable<HistoRecord>& table, std::vector<HistoRecord>&& records);

    HistoViewerState& m_state;
    FixedTable<HistoRecord>& m_full;
    FixedTable<HistoRecord>& m_view;
    FixedTable<HistoRecord>& m_points;
};
