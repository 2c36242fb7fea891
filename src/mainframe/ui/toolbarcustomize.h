#pragma once
// The toolbar's customisation: one check box per button of the toolbar, in
// the toolbar's order (shown or hidden), and a reset that shows them all
// again. A hidden button leaves its command in the menu. There are no
// user-defined toolbars.
#include <QDialog>
#include <vector>

class QAction;
class QListWidget;
class QToolBar;

class ToolbarCustomize : public QDialog {
    Q_OBJECT
public:
    static constexpr int kButtonList = 1001;
    static constexpr int kReset = 1002;
    static constexpr int kClose = 1003;

    // `buttons`: every button the toolbar can show, in its order.
    ToolbarCustomize(QToolBar& toolbar, std::vector<QAction*> buttons, int language, QWidget* parent = nullptr);

    // Every button shown again.
    void OnReset();
    QListWidget* m_list = nullptr;

private:
    void Fill();
    // The toolbar shows the ticked buttons in order, before anything else it holds.
    void Apply();
    QToolBar& m_toolbar;
    std::vector<QAction*> m_buttons;
};
