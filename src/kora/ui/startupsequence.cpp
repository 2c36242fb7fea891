#include "kora/ui/startupsequence.h"

#include "kora/koraapp.h"
#include "kora/startup.h"
#include "kora/ui/qtfilechooser.h"

#include <QApplication>
#include <QLibraryInfo>

bool CStartupSequence::BeforeWindow(std::optional<int> languageOverride)
{
    theApp.LoadLanguageSetting();
    if (languageOverride)
        theApp.m_nLanguage = *languageOverride;
    if (theApp.m_nLanguage == 0
        && m_qtTranslator.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&m_qtTranslator);
    return theApp.TakeInstanceLock(InstanceLockWaitMs());
}

bool CStartupSequence::AfterWindow(QWidget& mainWindow)
{
    // Scripted answers in headless runs: an offscreen dialog could never be answered.
    if (ScriptedFileChooser::EnvironmentIsSet() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        m_chooser = std::make_unique<ScriptedFileChooser>(ScriptedFileChooser::FromEnvironment());
    else
        m_chooser = std::make_unique<QtFileChooser>(&mainWindow);

    theApp.SetFileChooser(m_chooser.get());

    theApp.InitJobDefaults();
    // The stored decoded values and depth records are cleared by their stores
    // once those exist; until then the answer only ends the question.
    if (!theApp.ChooseDataFile(theApp.FileChooser(), {}))
        return false;
    theApp.LoadJobFileAtStart();
    mainWindow.setWindowTitle(theApp.MainWindowTitle());
    theApp.m_pMainWnd = &mainWindow;
    m_running = true;
    return true;
}

void CStartupSequence::AtClose()
{
    if (m_running)
        theApp.SaveSettingsAtClose();
    theApp.m_instanceLock.Release();
}

CStartupSequence::~CStartupSequence()
{
    if (theApp.m_pFileChooser == m_chooser.get())
        theApp.SetFileChooser(nullptr);
}
