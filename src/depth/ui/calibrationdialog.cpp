/*
 * Base for the calibration dialogs: builds labels, buttons and edits in the language the app has
 * chosen, tags them with numeric control ids, and finds them again by id to read, set or enable
 * them. The constructor installs the Qt timer source; a later SetTimerSource replaces it, and
 * either way each timer id reaches the virtual OnTimer. A plain Enter goes to the virtual OnEnter
 * before Qt's own default-button handling runs.
 */
#include "depth/ui/calibrationdialog.h"

#include "base/controlid.h"
#include "kora/koraapp.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CalibrationDialog::CalibrationDialog(CKoraApp& app, const char* className, QWidget* parent)
    : QDialog(parent), m_app(app)
{
    setObjectName(QString::fromLatin1(className));
    SetTimerSource(m_qtTimers);
}

qintptr CalibrationDialog::OnKoraMessage(unsigned, quintptr, qintptr)
{
    return 0;
}

void CalibrationDialog::SetTimerSource(IWindowTimerSource& source)
{
    // Assigning to the unique_ptr destroys the timers object made by any earlier source.
    m_timers = source.Create([this](int id) { OnTimer(id); });
}

void CalibrationDialog::OnTimer(int)
{}

void CalibrationDialog::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is masked out so that keypad Enter counts as plain, while Shift+Enter or
    // Ctrl+Enter fall through to QDialog.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        OnEnter();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString CalibrationDialog::Text(const char* zh, const char* en) const
{
    // Language 0 selects the Chinese text, and any other value selects the English text.
    return QString::fromUtf8(m_app.m_nLanguage == 0 ? zh : en);
}

QLabel* CalibrationDialog::Label(const char* zh, const char* en) const
{
    return new QLabel(Text(zh, en));
}

QPushButton* CalibrationDialog::Button(int id, const char* zh, const char* en)
{
    auto* button = WithControlId(new QPushButton(Text(zh, en)), id);
    // With autoDefault off, a button that has focus does not become the default button, so Enter
    // is left to OnEnter.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* CalibrationDialog::Edit(int id, bool number)
{
    auto* edit = WithControlId(new QLineEdit, id);
    if (number) {
        auto* validator = new QDoubleValidator(edit);
        // Uses the C locale, so the decimal separator is '.' whatever the system locale is.
        validator->setLocale(QLocale::c());
        edit->setValidator(validator);
    }
    return edit;
}

int CalibrationDialog::AddEditRows(QGridLayout* form, std::initializer_list<EditRow> rows)
{
    int row = 0;
    for (const EditRow& e : rows) {
        form->addWidget(Label(e.zh, e.en), row, 0);
        form->addWidget(Edit(e.id, e.number), row, 1);
        // The unit strings default to "", so a row without a unit leaves column 2 empty.
        if (*e.unitZh)
            form->addWidget(Label(e.unitZh, e.unitEn), row, 2);
        ++row;
    }
    return row;
}

QWidget* CalibrationDialog::Control(int id) const
{
    // The lookup is by object name, which is the id in decimal (for example "1154"); it returns
    // null when no child has that name.
    return findChild<QWidget*>(QString::number(id));
}

QString CalibrationDialog::ControlText(int id) const
{
    QWidget* w = Control(id);
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* b = qobject_cast<QPushButton*>(w))
        return b->text();
    // A missing id, or a control that is not a label, edit or push button, gives an empty string.
    return {};
}

void CalibrationDialog::SetControlText(int id, const QString& text)
{
    QWidget* w = Control(id);
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* b = qobject_cast<QPushButton*>(w))
        b->setText(text);
}

void CalibrationDialog::EnableControl(int id, bool enable)
{
    if (QWidget* w = Control(id))
        w->setEnabled(enable);
}
