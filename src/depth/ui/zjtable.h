#pragma once
// The grid of the drill-string table dialog over its placeholder 1192: Insert
// appends an empty row, Delete asks and removes the selected grid row, a double
// click marks the row invalid or clears the mark, and the right button opens
// menu 243 ("钻具表编辑") with the marks and the clearing of the list. Marks go
// to the grid row and to the row of m_vecZJTable it shows (see ZJTableModel).
#include "depth/zjtablemodel.h"

#include <QTableView>
#include <vector>

class CKoraApp;
class QMenu;

class CZJTable : public QTableView {
    Q_OBJECT
public:
    static constexpr int kPlaceholder = 1192;
    // Commands of menu 243.
    static constexpr int kMarkInvalid = 32989;
    static constexpr int kMarkValid = 32983;
    static constexpr int kMarkUsed = 32984;
    static constexpr int kMarkWaiting = 32985;
    static constexpr int kClearList = 32987;

    CZJTable(CKoraApp& app, QWidget* parent = nullptr);

    ZJTableModel& Model() { return m_model; }

    void OnKeyDown(int key);
    void OnLButtonDblClk(int row);
    // Menu 243 at a point of the screen; returns when it is closed.
    void OnRButtonDown(const QPoint& globalPos);
    // The menu as it would open, for tests and screenshots.
    QMenu* CreateEditMenu(QWidget* parent);
    void OnMenuCommand(int id);

    // Grid rows selected, in order.
    std::vector<int> SelectedRows() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnDelete();

    CKoraApp& m_app;
    ZJTableModel m_model;
};
