#pragma once
// The probe history grid: a table view over the history tables that asks for
// the text of the visible cells only (one of five sources: the full list, its
// pump-on and pump-off views, the view list and the multi-point set), so
// 90,000 rows cost no more than a screenful. A left click sends
// WM_GRID_ROW_SELECTED, a right click WM_GRID_ROW_RIGHTCLICK, with the number
// in column 1 of the row, to the viewer in m_hProbeHistoWnd only.
#include "base/fixedtable.h"
#include "base/records.h"
#include "probe/histoformat.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <optional>

class CKoraApp;
struct HistoViewerState;

class HistoGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The tables and the state (its display switches) must outlive the model.
    HistoGridModel(CKoraApp& app, HistoViewerState& state, FixedTable<HistoRecord>& full,
                   FixedTable<HistoRecord>& view, FixedTable<HistoRecord>& points, QObject* parent = nullptr);

    // The source and its row count; rows beyond the table's records stay empty.
    void Show(HistoGridMode mode, int rows);
    void RemoveRows() { Show(m_mode, 0); }
    void SetColumns(const std::array<HistoColumn, kHistoColumnCount>& columns);
    HistoGridMode Mode() const { return m_mode; }
    const std::array<HistoColumn, kHistoColumnCount>& Columns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    FixedTable<HistoRecord>& TableOf(HistoGridMode mode) const;

    CKoraApp& m_app;
    HistoViewerState& m_state;
    FixedTable<HistoRecord>& m_full;
    FixedTable<HistoRecord>& m_view;
    FixedTable<HistoRecord>& m_points;
    HistoGridMode m_mode = HistoGridMode::All;
    int m_rows = 0;
    std::array<HistoColumn, kHistoColumnCount> m_columns;
};

class CRZ_GridCtrl : public QTableView {
    Q_OBJECT
public:
    CRZ_GridCtrl(CKoraApp& app, HistoGridModel* model, QWidget* parent = nullptr);
    HistoGridModel* Model() const { return m_model; }
    // The widths of the model's columns in the current language.
    void ApplyColumnWidths();
    // The number in column 1 of the row; none for a row whose cells are empty
    // (a click there selects no record).
    std::optional<int> RowNumber(int row) const;

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnLeftClick(const QModelIndex& index);

    CKoraApp& m_app;
    HistoGridModel* m_model = nullptr;
};
