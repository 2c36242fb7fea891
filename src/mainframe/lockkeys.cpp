/*
 * Reads the caps, num and scroll lock states from the per-keyboard LED folders and turns each
 * state into the status bar's indicator text. A missing or unreadable folder gives an empty list,
 * so every lock stays off.
 */
#include "mainframe/lockkeys.h"

#include <QDir>
#include <QFile>

namespace {

bool Lit(const QString& ledRoot, const QString& entry)
{
    QFile f(ledRoot + QLatin1Char('/') + entry + QStringLiteral("/brightness"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Empty or non-numeric content converts to 0, so it counts as unlit; any positive brightness
    // counts as lit.
    return f.readLine(16).trimmed().toInt() > 0;
}

} // namespace

LockKeyStates ReadLockKeyStates(const QString& ledRoot)
{
    LockKeyStates s;
    const QStringList entries = QDir(ledRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    // Several keyboards can list the same lock, so each match is ORed in rather than assigned.
    for (const QString& e : entries) {
        if (e.endsWith(QStringLiteral("::capslock")))
            s.Caps = s.Caps || Lit(ledRoot, e);
        else if (e.endsWith(QStringLiteral("::numlock")))
            s.Num = s.Num || Lit(ledRoot, e);
        else if (e.endsWith(QStringLiteral("::scrolllock")))
            s.Scroll = s.Scroll || Lit(ledRoot, e);
    }
    return s;
}

QString CapsIndicatorText(const LockKeyStates& s)
{
    return s.Caps ? QStringLiteral("CAP") : QString();
}

QString NumIndicatorText(const LockKeyStates& s)
{
    return s.Num ? QStringLiteral("NUM") : QString();
}

QString ScrollIndicatorText(const LockKeyStates& s)
{
    return s.Scroll ? QStringLiteral("SCRL") : QString();
}
