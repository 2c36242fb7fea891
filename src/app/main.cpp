// hxmwd: the surface program.
#include "kora/koraapp.h"
#include "kora/startup.h"
#include "base/stderrmessenger.h"
#include "kora/ui/qtmessenger.h"
#include "kora/ui/startupsequence.h"
#include "mainframe/ui/mainfrm.h"
#include "mainframe/ui/scriptrunner.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFont>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// True when no window can be seen: Qt draws offscreen.
bool Headless()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// Keeps theApp's messenger for the run and takes it back before it is destroyed.
// Without a display a message box could never be answered: messages go to stderr.
class MessengerInstall {
public:
    MessengerInstall()
    {
        if (qEnvironmentVariable("HXMWD_MESSAGES") == QLatin1String("stderr") || Headless())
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

// SIGINT and SIGTERM close the main window as its close box does, so that the
// closing steps run and the program ends with status 0. The handler only
// writes a byte; the window is closed from the event loop.
class CloseOnSignal {
public:
    explicit CloseOnSignal(QWidget& window)
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_fds) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(s_fds[1], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, &window, [&window] {
            char byte = 0;
            if (::read(s_fds[1], &byte, 1) != 1)
                return;
            if (window.close())
                QCoreApplication::quit(); // also when a tool window is still open
            else
                std::fputs("hxmwd: the close was declined; still running\n", stderr);
        });
        struct sigaction action {};
        action.sa_handler = &CloseOnSignal::Handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
    }
    ~CloseOnSignal()
    {
        if (!m_notifier)
            return;
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        m_notifier.reset();
        ::close(s_fds[0]);
        ::close(s_fds[1]);
    }
    CloseOnSignal(const CloseOnSignal&) = delete;
    CloseOnSignal& operator=(const CloseOnSignal&) = delete;

private:
    static void Handler(int)
    {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(s_fds[0], &byte, 1);
    }
    static inline int s_fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// Without a display a start that ends without a job file fails: a script or
// service that started it learns so from the status.
constexpr int kNoJobFileStatus = 2;

// Qt's offscreen platform prints this at every window it shows; it tells the
// engineer nothing. Every other message goes on to Qt's own handler.
QtMessageHandler s_qtHandler = nullptr;
void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (s_qtHandler)
        s_qtHandler(type, context, text);
}

} // namespace

int main(int argc, char** argv)
{
    // Without a display Qt would abort; the program runs offscreen instead.
    const bool noDisplay = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
                           qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (noDisplay)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    s_qtHandler = qInstallMessageHandler(&FilterQtMessages);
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

    if (Headless())
        std::fprintf(stderr,
                     "hxmwd: %srunning offscreen, message boxes on stderr, SIGINT or SIGTERM ends it\n",
                     noDisplay ? "no display: " : "");

    MessengerInstall messenger;
    StartupSequence startup;
    std::optional<int> language;
    if (parser.isSet(langOption))
        language = parser.value(langOption) == QLatin1String("1") ? 1 : 0;

    if (language)
        theApp.m_nLanguage = *language; // for a failure before the settings are read
    theApp.m_dataRoot = DataRoot(DataRoot::Resolve(parser.value(rootOption), QCoreApplication::applicationDirPath()));
    // A root given at start keeps its own settings and its own instance lock,
    // so that runs on different roots never see each other's job.
    if (parser.isSet(rootOption) || !qEnvironmentVariableIsEmpty("HXMWD_ROOT")) {
        const QString root = theApp.m_dataRoot.Root();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root + QStringLiteral("/settings"));
        SetInstanceLockFolder(root);
    }
    if (!theApp.m_dataRoot.EnsureFolders()) {
        const QString root = theApp.m_dataRoot.Root();
        theApp.ShowMessage({QStringLiteral("无法创建数据文件夹：%1").arg(root),
                            QStringLiteral("Can not create the data folders in %1!").arg(root)},
                           MessageKind::Error);
        return 1;
    }
    // Another instance runs on this root, or the lock cannot be made (shown): the start is refused.
    if (!startup.BeforeWindow(language))
        return 1;

    CMainFrame frame(theApp);
    frame.ActivateFrame();
    if (!startup.AfterWindow(frame)) {
        const QString why = NotStartedText(theApp.m_strJobFileNotTaken).For(theApp.m_nLanguage);
        std::fprintf(stderr, "hxmwd: %s\n", why.toUtf8().constData());
        return Headless() ? kNoJobFileStatus : 0;
    }
    const CloseOnSignal closeOnSignal(frame);
    QString jobFile;
    theApp.GetDataFilePath(&jobFile);
    std::fprintf(stderr, "hxmwd: job file %s\n", qPrintable(QDir::toNativeSeparators(jobFile)));
    StartUiScripts(&frame, QCoreApplication::arguments());
    if (parser.isSet(quitOption))
        QTimer::singleShot(0, &app, &QApplication::quit);
    const int code = app.exec();
    startup.AtClose(frame.ClosingDone());
    return code;
}
