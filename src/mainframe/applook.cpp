/*
 * Keeps the window look id in a per-user INI settings file and checks ids against the range of
 * look commands.
 */
#include "mainframe/applook.h"

#include "mainframe/commandids.h"

#include <QSettings>

namespace
{
QSettings LayoutSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("my Application2"),
                     QStringLiteral("BCGP AppWizard-Generated Applications"));
}
const QString kKey = QStringLiteral("ApplicationLook");
} // namespace

int LoadApplicationLook()
{
    bool ok = false;
    const int id = LayoutSettings().value(kKey, kDefaultApplicationLook).toInt(&ok);
    // A stored value that is not a number, such as "abc", fails toInt and gives the default.
    return ok ? id : kDefaultApplicationLook;
}

void SaveApplicationLook(int id)
{
    LayoutSettings().setValue(kKey, id);
}

bool IsApplicationLook(int id)
{
    return id >= ID_VIEW_APPLOOK_FIRST && id <= ID_VIEW_APPLOOK_LAST;
}
