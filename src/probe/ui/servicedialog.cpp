/*
 * Base of the service dialogs: names the object after the class name given and takes its timers
 * from the built-in Qt source until a test hands in another. The helpers build labels and buttons
 * in the application's language, tagged with resource ids.
 */
#include "probe/ui/servicedialog.h"
#include "base/controlid.h"
#include "kora/koraapp.h"

#include <QLabel>
#include <QPushButton>

ServiceDialog::ServiceDialog(CKoraApp& app, const char* className, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QString::fromLatin1(className));
    SetTimerSource(m_qtTimers);
}

void ServiceDialog::SetTimerSource(IWindowTimerSource& source)
{
    // The timer set made from the earlier source is replaced, and every tick goes to the virtual
    // OnTimer of the dialog.
    m_timers = source.Create([this](int id) { OnTimer(id); });
}

void ServiceDialog::OnTimer(int) {}

QString ServiceDialog::Text(const char* zh, const char* en) const
{
    // Language 0 picks the Chinese text; any other value picks the English.
    return QString::fromUtf8(m_app.m_nLanguage == 0 ? zh : en);
}

void ServiceDialog::Show(const BilingualText& text) const
{
    m_app.ShowMessage(text);
}

QLabel* ServiceDialog::Label(const char* zh, const char* en) const
{
    return new QLabel(Text(zh, en));
}

QLabel* ServiceDialog::ValueLabel(int id) const
{
    auto* label = WithControlId(new QLabel, id);
    label->setMinimumWidth(140);
    return label;
}

QPushButton* ServiceDialog::Button(int id, const char* zh, const char* en)
{
    auto* button = WithControlId(new QPushButton(Text(zh, en)), id);
    // With autoDefault off, Enter does not press whichever button has focus, only one a dialog
    // made default.
    button->setAutoDefault(false);
    return button;
}
