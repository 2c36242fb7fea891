#include "kora/ui/startupsequence.h"

#include "base/sectionjournal.h"
#include "kora/koraapp.h"
#include "kora/pendingclear.h"
#include "kora/startup.h"
#include "kora/ui/qtfilechooser.h"
#include "kora/ui/readaside.h"

#include <QApplication>
#include <QLibraryInfo>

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
    // One over many bytes is said first (the start waits for it: the job is chosen after).
    FinishPendingClear(theApp, SayingFirstOver(theApp, nullptr));
    IFileChooser& chooser = startChooser ? static_cast<IFileChooser&>(*startChooser) : theApp.FileChooser();
    if (!theApp.ChooseDataFile(chooser, [] { theApp.ClearHistoryFiles(); }, SayingFirstOver(theApp, nullptr)))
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
