#pragma once
// A splitter whose bars cannot be dragged: the pane sizes are set by the
// program only. A pane given 0 is hidden with its bar, so columns that
// disappear leave no stack of bars behind.
#include <QSplitter>

class Testsplider : public QSplitter
{
    Q_OBJECT
  public:
    static constexpr int kBarWidth = 4;

    explicit Testsplider(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The pane at (row, column): a vertical splitter counts rows, a horizontal one columns.
    int PaneIndex(int row, int column) const { return orientation() == Qt::Vertical ? row : column; }
    QWidget* Pane(int row, int column) const { return widget(PaneIndex(row, column)); }
    // Sets every pane's size; the sizes and the bars between shown panes should
    // fill the splitter. A pane of size 0 is hidden and 0 wide (or high).
    void SetPaneSizes(const QList<int>& sizes);

  protected:
    QSplitterHandle* createHandle() override;
};
