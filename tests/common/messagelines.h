#pragma once
// The message boxes a program run printed on stderr (HXMWD_MESSAGES=stderr), as
// "LANG<TAB>KIND<TAB>TEXT" lines without their "MSG<TAB>".
#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringList>

namespace testsupport {

inline QStringList messageLines(const QByteArray& err)
{
    QStringList lines;
    for (const QByteArray& line : err.split('\n'))
        if (line.startsWith("MSG\t"))
            lines << QString::fromUtf8(line.mid(4));
    return lines;
}

// One such line: language 0 Chinese, 1 English.
inline QString messageLine(int language, const char* kind, const QString& text)
{
    return QStringLiteral("%1\t%2\t%3").arg(language == 0 ? QStringLiteral("zh") : QStringLiteral("en"),
                                            QLatin1String(kind), text);
}

} // namespace testsupport
