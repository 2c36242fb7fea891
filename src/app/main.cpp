// hxmwd: the surface program.
#include "kora/koraapp.h"
#include "base/stderrmessenger.h"
#include "kora/ui/qtmessenger.h"
#include "kora/ui/startupsequence.h"
#include "mainframe/ui/mainfrm.h"
#include "mainframe/ui/scriptrunner.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QTimer>
#include <clocale>
#include <csignal>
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
    // Past the file-size limit a write then fails with EFBIG, and the store that
    // wrote says so, instead of the signal ending the program mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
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
    // Headless runs: read by the UI script runner from the raw arguments, in their order.
    const QCommandLineOption commandOption(QStringLiteral("command"),
                                           QStringLiteral("Run the menu command ID once the window is up."),
                                           QStringLiteral("ID"));
    const QCommandLineOption scriptOption(QStringLiteral("script"), QStringLiteral("Run the UI script FILE."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"),
                                              QStringLiteral("Save the main window to FILE once idle, then quit."),
                                              QStringLiteral("FILE"));
    parser.addOptions({rootOption, langOption, quitOption, commandOption, scriptOption, screenshotOption});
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

    CMainFrame frame(theApp);
    frame.ActivateFrame();
    if (!startup.AfterWindow(frame))
        return 0;
    StartUiScripts(&frame, QCoreApplication::arguments());
    if (parser.isSet(quitOption))
        QTimer::singleShot(0, &app, &QApplication::quit);
    const int code = app.exec();
    startup.AtClose(frame.ClosingDone());
    return code;
}
