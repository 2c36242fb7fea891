/*
 * Builds a small dialog's layout: a grid of label and edit rows, a stretch, then a button row
 * aligned to the right. The constructor installs the whole layout on the dialog, so later AddEdit
 * and AddButton calls only append to it, in the order they are made. Every label and caption takes
 * the text for the language given at construction.
 */
#include "depth/ui/smalldialogform.h"

#include "base/controlid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SmallDialogForm::SmallDialogForm(QDialog& dialog, int language)
    : m_dialog(dialog), m_language(language), m_edits(new QGridLayout), m_buttons(new QHBoxLayout)
{
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(m_edits);
    layout->addStretch();
    // This stretch comes before any button, so every button added later sits at the right end of
    // the row.
    m_buttons->addStretch();
    layout->addLayout(m_buttons);
}

QLineEdit* SmallDialogForm::AddEdit(int id, const BilingualText& label, QLabel** labelOut)
{
    // Each new label and edit go on the row below the last one the grid holds.
    const int row = m_edits->rowCount();
    auto* l = new QLabel(label.For(m_language));
    auto* edit = WithControlId(new QLineEdit, id);
    m_edits->addWidget(l, row, 0);
    m_edits->addWidget(edit, row, 1);
    if (labelOut)
        *labelOut = l;
    return edit;
}

QPushButton* SmallDialogForm::AddButton(int id, const BilingualText& caption, std::function<void()> action)
{
    auto* button = WithControlId(new QPushButton(caption.For(m_language)), id);
    // The dialog is the connection's context, so the action stops being called once the dialog is
    // destroyed.
    QObject::connect(button, &QPushButton::clicked, &m_dialog, std::move(action));
    m_buttons->addWidget(button);
    return button;
}

void SmallDialogForm::AddOkCancel(std::function<void()> ok, std::function<void()> cancel)
{
    // As the default button, OK is clicked when Enter is pressed in one of the edits.
    AddButton(1, {QStringLiteral("确定"), QStringLiteral("OK")}, std::move(ok))->setDefault(true);
    AddButton(2, {QStringLiteral("取消"), QStringLiteral("Cancel")}, std::move(cancel));
}
