#include "kora/ui/startupsequence.h"

#include "base/sectionjournal.h"
#include "kora/koraapp.h"
#include "kora/pendingclear.h"
#include "kora/startup.h"
#include "kora/ui/qtfilechooser.h"
#include "kora/ui/readaside.h"

#include <QApplication>
#include <QLibraryInfo>

namespace
{
// Finishes a pending clear; one over many bytes is said first, as a message
// without a display, else under a bar (the start waits for it: the job is chosen after).
void FinishPendingClearSaying(bool headless)
{
    const qint64 bytes = PendingClearBytes(theApp);
    if (bytes <= kReadInPlaceBytes) {
        theApp.FinishPendingClear();
        return;
    }
    const QString mb = QString::number((bytes + (1 << 20) - 1) >> 20);
    const BilingualText doing{
        QStringLiteral("正在清除先前工作剩余的解码及井深数据（%1 MB），请稍候……").arg(mb),
        QStringLiteral(
            "Clearing what is left of the previous job's decoded and depth data (%1 MB); please wait...")
            .arg(mb)};
    if (headless) {
        theApp.ShowMessage(doing);
        theApp.FinishPendingClear();
        return;
    }
    // No Cancel: a clear stopped half-way would be finished by the next start anyway.
    const ReadProgressDialog shown =
        OpenReadProgress(nullptr, QStringLiteral("PendingClearProgress"), DefaultMessageCaption(),
                         doing.For(theApp.m_nLanguage), {});
    QProgressBar* bar = shown.bar;
    FinishPendingClear(theApp, ReadProgress(
                                   [bar](int share) {
                                       if (share == bar->value())
                                           return;
                                       bar->setValue(share);
                                       QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                   },
                                   {}));
    CloseReadProgress(shown.dialog);
}
} // namespace

bool StartupSequence::BeforeWindow(std::optional<int> languageOverride)
{
    theApp.LoadLanguageSetting(languageOverride);
    if (theApp.m_nLanguage == 0
        && m_qtTranslator.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&m_qtTranslator);
    return theApp.TakeInstanceLock(InstanceLockWaitMs());
}

bool StartupSequence::AfterWindow(QMainWindow& mainFrame)
{
    // Scripted answers in headless runs: an offscreen dialog could never be answered.
    const bool headless = QGuiApplication::platformName() == QLatin1String("offscreen");
    if (ScriptedFileChooser::EnvironmentIsSet() || headless)
        m_chooser = std::make_unique<ScriptedFileChooser>(ScriptedFileChooser::FromEnvironment());
    else
        m_chooser = std::make_unique<QtFileChooser>(&mainFrame);

    theApp.SetFileChooser(m_chooser.get());
    // With no dialog to show and none answered, the job file is Data/job.dat of
    // the root; the dialogs after start-up are cancelled as before.
    std::optional<ScriptedFileChooser> startChooser;
    if (headless && !ScriptedFileChooser::EnvironmentIsSet())
        startChooser.emplace(QStringList{theApp.m_dataRoot.Data(QStringLiteral("job.dat"))});

    // A database that cannot be opened is reported and start-up goes on.
    theApp.OpenMessageDatabase();
    theApp.OpenGammaDatabase();
    theApp.InitJobDefaults();
    FinishPendingClearSaying(headless);
    IFileChooser& chooser = startChooser ? static_cast<IFileChooser&>(*startChooser) : theApp.FileChooser();
    if (!theApp.ChooseDataFile(chooser, [] { theApp.ClearHistoryFiles(); }))
        return false;
    // A section write that a kill cut short is finished on disk before the job is used.
    FinishSectionWrite(theApp.m_strDataFilePath);
    theApp.LoadJobFileAtStart();
    mainFrame.setWindowTitle(theApp.MainWindowTitle());
    theApp.m_pMainWnd = &mainFrame;
    m_running = true;
    return true;
}

void StartupSequence::AtClose(bool frameClosed)
{
    if (m_running && !frameClosed)
        theApp.SaveSettingsAtClose();
    CloseDatabases();
    theApp.m_instanceLock.Release();
}

void StartupSequence::CloseDatabases()
{
    // The message database first, then the gamma database; both while the
    // application object of Qt still exists.
    theApp.CloseMessageDatabase();
    theApp.CloseGammaDatabase();
}

StartupSequence::~StartupSequence()
{
    CloseDatabases();
    if (theApp.m_pFileChooser == m_chooser.get())
        theApp.SetFileChooser(nullptr);
}
