/*
 * A dialog lists the customisable toolbar actions as checkable items, and each check change
 * rebuilds the toolbar. Row i of the list stands for m_buttons[i], and Apply relies on this to map
 * checked rows back to actions.
 */
#include "mainframe/ui/toolbarcustomize.h"

#include "base/controlid.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>

namespace {

QString Pick(int language, const char* zh, const char* en)
{
    return QString::fromUtf8(language == 0 ? zh : en);
}

QString PlainText(QString text)
{
    // Removes mnemonic ampersands, so "&Reset All" shows as "Reset All".
    return text.remove(QLatin1Char('&'));
}

} // namespace

ToolbarCustomize::ToolbarCustomize(QToolBar& toolbar, std::vector<QAction*> buttons, int language, QWidget* parent)
    : QDialog(parent), m_toolbar(toolbar), m_buttons(std::move(buttons))
{
    setObjectName(QStringLiteral("ToolbarCustomize"));
    setWindowTitle(Pick(language, "自定义", "Customize"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Pick(language, "工具栏按钮：", "Toolbar buttons:"), this));
    m_list = WithControlId(new QListWidget(this), kButtonList);
    layout->addWidget(m_list);
    auto* row = new QHBoxLayout;
    auto* reset = WithControlId(new QPushButton(Pick(language, "全部重置(&R)", "&Reset All"), this), kReset);
    auto* close = WithControlId(new QPushButton(Pick(language, "关闭", "Close"), this), kClose);
    row->addWidget(reset);
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    connect(reset, &QPushButton::clicked, this, &ToolbarCustomize::OnReset);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Fill runs before itemChanged is connected and blocks signals itself, so the initial check
    // states trigger no Apply.
    Fill();
    resize(320, 620); // the 21 buttons without scrolling
    connect(m_list, &QListWidget::itemChanged, this, &ToolbarCustomize::Apply);
}

void ToolbarCustomize::Fill()
{
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    const QList<QAction*> shown = m_toolbar.actions();
    for (QAction* action : m_buttons) {
        auto* item = new QListWidgetItem(action->icon(), PlainText(action->text()), m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(shown.contains(action) ? Qt::Checked : Qt::Unchecked);
    }
}

void ToolbarCustomize::Apply()
{
    // All managed buttons come off first and the checked ones go back in list order, so the
    // toolbar's order follows the list whatever it was before.
    for (QAction* action : m_buttons)
        m_toolbar.removeAction(action);
    // What else the toolbar holds (the replay slider) stays behind the buttons.
    const QList<QAction*> rest = m_toolbar.actions();
    // Inserting before the first remaining action keeps the buttons ahead of it; when nothing
    // remains, a null target appends.
    QAction* before = rest.isEmpty() ? nullptr : rest.front();
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            m_toolbar.insertAction(before, m_buttons[static_cast<std::size_t>(i)]);
}

void ToolbarCustomize::OnReset()
{
    {
        // Blocking signals stops Apply from running once per row; a single Apply follows.
        const QSignalBlocker quiet(m_list);
        for (int i = 0; i < m_list->count(); ++i)
            m_list->item(i)->setCheckState(Qt::Checked);
    }
    Apply();
}
