#pragma once
// The form of the depth panel's small modal dialogs: labelled edits in a
// column, then a row of buttons, each named by its resource id.
#include "base/bilingualtext.h"

#include <QDialog>
#include <functional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class SmallDialogForm {
public:
    SmallDialogForm(QDialog& dialog, int language);

    // A label and the edit `id` beside it, on the next row.
    QLineEdit* AddEdit(int id, const BilingualText& label, QLabel** labelOut = nullptr);
    // A button at the end of the button row; `action` runs on a click.
    QPushButton* AddButton(int id, const BilingualText& caption, std::function<void()> action);
    // The usual pair: 1 "确定" and 2 "取消".
    void AddOkCancel(std::function<void()> ok, std::function<void()> cancel);

private:
    QDialog& m_dialog;
    int m_language;
    QGridLayout* m_edits;
    QHBoxLayout* m_buttons;
};
