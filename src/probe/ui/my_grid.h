#pragma once
// The sequence grids of the probe mode dialog: five columns (序号, 参数名称,
// 精度, 重复次数, 校验) over a plain item model. CMy_Grid is the variable
// grid: its name, digit and repeat cells are picked from drop-down lists, and
// Insert and Delete add and remove rows. The fixed grid is the same table
// with every cell read-only.
#include "probe/probemodepages.h"

#include <QTableView>
#include <vector>

class CKoraApp;
class QStandardItemModel;

class SequenceGridView : public QTableView
{
    Q_OBJECT
  public:
    SequenceGridView(int language, bool editable, QWidget* parent = nullptr);

    // The five columns in the dialog's language; ResetGrid takes them away.
    void CreateColumns();
    // Every row and every column gone, as closing leaves the grid.
    void ResetGrid();
    void SetRows(const std::vector<SequenceGridRow>& rows);
    std::vector<SequenceGridRow> Rows() const;
    int RowCount() const;
    // The selected row, -1 without one.
    int SelectedRow() const;
    void SelectRow(int row);

  protected:
    void AppendRow(const SequenceGridRow& row);
    // 序号 of every row from 0.
    void Renumber();

    int m_nLanguage = 0;
    bool m_bEditable = false;
    QStandardItemModel* m_model = nullptr;
};

class CMy_Grid : public SequenceGridView
{
    Q_OBJECT
  public:
    CMy_Grid(CKoraApp& app, QWidget* parent = nullptr);

    void AddSequenceRow(const SequenceEntry& entry);
    void AddDefaultRow();
    // The Insert key: a default row at the selected one, or at the end; refused
    // with a message once the grid holds a table's 20 entries.
    void OnInsert();
    // The Delete key: the selected row after a question, while more than one is left.
    void OnDelete();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    CKoraApp& m_app;
};
