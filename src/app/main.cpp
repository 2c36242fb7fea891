// hxmwd: the surface program.
#include "kora/koraapp.h"
#include "base/stderrmessenger.h"
#include "kora/ui/qtmessenger.h"
#include "kora/ui/startupsequence.h"
#include "mainframe/ui/provisionalmainwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QTimer>
#include <clocale>
#include <memory>
#include <optional>

namespace {

// Keeps theApp's messenger for the run and takes it back before it is destroyed.
class MessengerInstall {
public:
    MessengerInstall()
    {
        if (qEnvironmentVariable("HXMWD_MESSAGES") == QLatin1String("stderr"))
            m_messenger = std::make_unique<StderrMessenger>();
        else
            m_messenger = std::make_unique<QtMessenger>();
        theApp.SetMessenger(m_messenger.get());
    }
    ~MessengerInstall() { theApp.SetMessenger(nullptr); }
    MessengerInstall(const MessengerInstall&) = delete;
    MessengerInstall& operator=(const MessengerInstall&) = delete;

private:
    std::unique_ptr<IMessenger> m_messenger;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("HXMWD"));
    // Pinned so that Chinese texts never fall back to boxes or Japanese glyph variants.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), font.family()});
    QApplication::setFont(font);

    QCommandLineParser parser;
    const QCommandLineOption rootOption(QStringLiteral("root"), QStringLiteral("Data root folder."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption langOption(QStringLiteral("lang"), QStringLiteral("Language: 0 Chinese, 1 English."),
                                        QStringLiteral("0|1"));
    const QCommandLineOption quitOption(QStringLiteral("quit-after-start"),
                                        QStringLiteral("Quit once the window is up."));
    parser.addOptions({rootOption, langOption, quitOption});
    parser.addHelpOption();
    parser.process(app);

    MessengerInstall messenger;
    StartupSequence startup;
    std::optional<int> language;
    if (parser.isSet(langOption))
        language = parser.value(langOption) == QLatin1String("1") ? 1 : 0;
    if (!startup.BeforeWindow(language))
        return 0;

    theApp.m_dataRoot = DataRoot(DataRoot::Resolve(parser.value(rootOption), QCoreApplication::applicationDirPath()));
    if (!theApp.m_dataRoot.EnsureFolders()) {
        const QString root = theApp.m_dataRoot.Root();
        theApp.ShowMessage({QStringLiteral("无法创建数据文件夹：%1").arg(root),
                            QStringLiteral("Can not create the data folders in %1!").arg(root)},
                           MessageKind::Error);
        return 1;
    }

    ProvisionalMainWindow window;
    window.show();
    if (!startup.AfterWindow(window))
        return 0;
    if (parser.isSet(quitOption))
        QTimer::singleShot(0, &app, &QApplication::quit);
    const int code = app.exec();
    startup.AtClose();
    return code;
}
