/*
 * Passes each closing step to the link or to the application object, one call per step. This lets
 * the frame's closing order be tested behind the interfaces.
 */
#include "mainframe/closing.h"

#include "kora/koraapp.h"
#include "kora/startup.h"

void LinkClosing::FlushStops()
{
    m_link.FlushStopRequests();
}

void LinkClosing::Close()
{
    m_link.Close();
}

void AppClosing::SaveDepthTempData(const DepthSnapshot& snapshot)
{
    m_app.SaveDepthTempData(snapshot);
}

void AppClosing::SaveRegistrySettings(const QString& dataFile, const QString& iniFile, const QString& lastWork)
{
    // The application's int result is reduced to nonzero-or-zero before it is reported.
    ReportSettingsWrite(m_app, m_app.SaveRegistrySettings(dataFile, iniFile, lastWork) != 0);
}

void AppClosing::SaveLastLang(const QString& lang)
{
    ReportSettingsWrite(m_app, m_app.SaveLastLang(lang) != 0);
}

void AppClosing::CloseMessageDatabase()
{
    m_app.CloseMessageDatabase();
}

void AppClosing::CloseGammaDatabase()
{
    m_app.CloseGammaDatabase();
}

bool AppClosing::RestartProgram(int closeMain)
{
    // The return is true only when the new process started and took the lock.
    m_app.RestartProgram(closeMain);
    // A restart lets the instance lock go for the new process and takes it back when none started.
    return !m_app.m_instanceLock.IsHeld();
}

void AppClosing::OpenDatabases()
{
    m_app.OpenMessageDatabase();
    m_app.OpenGammaDatabase();
}

DepthSnapshot DepthSnapshotAtClose(const CKoraApp& app)
{
    return MakeDepthSnapshot(app.m_depthState, app.m_nDepthTravel, app.m_fHoleDepthMark, app.m_vecDepthData);
}
