#include "kora/startup.h"

#include "store/jobfile.h"

#include <QtGlobal>

QString FormatLastWorkTime(const QDate& d)
{
    const auto part = [](int v) { return v < 10 ? QStringLiteral("/0%1").arg(v) : QStringLiteral("/%1").arg(v); };
    return QString::number(d.year()) + part(d.month()) + part(d.day());
}

QString DocumentPathOf(const QString& dataFile)
{
    const qsizetype slash = dataFile.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : dataFile.left(slash + 1);
}

int InstanceLockWaitMs()
{
    constexpr int kRestartWaitMs = 10000;
    const bool restarted = qEnvironmentVariableIsSet("HXMWD_RESTARTED");
    qunsetenv("HXMWD_RESTARTED");
    return restarted ? kRestartWaitMs : 0;
}

int LanguageFromSetting(const QString& lastLang) { return LeadingInt(lastLang) == 1 ? 1 : 0; }
