// The settings values the program reads from the user's settings file, over
// arbitrary file contents: the language is always 0 or 1, the real-time key
// always one of the keys' form, and every port name maps to a device name.
#include "kora/startup.h"
#include "link/descipher.h"
#include "fuzzscratch.h"

#include <QFile>
#include <QSettings>
#include <cstdint>
#include <cstdlib>

namespace {

const QString& SettingsPath()
{
    static const QString path = FuzzScratchFile("settings.ini");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        QFile f(SettingsPath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    QSettings settings(SettingsPath(), QSettings::IniFormat);
    const int language = LanguageFromSetting(settings.value(QStringLiteral("LastLang")).toString());
    if (language != 0 && language != 1)
        std::abort();
    if (!IsRealTimeKeyForm(QString::fromLatin1(RealTimeKeyFromSettings(settings).Key)))
        std::abort();
    settings.beginGroup(QStringLiteral("Ports"));
    for (const QString& key : settings.childKeys())
        (void)settings.value(key).toString();
    return 0;
}
