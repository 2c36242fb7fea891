#pragma once
// What the main frame's closing reaches beyond the frame: the link, the stores
// and settings of the application, and the clock that dates "LastWorkTime".
// Behind these seams tests watch the order of the steps; the program's own
// go to the link object and the application object.
#include "base/clock.h"
#include "store/siderecords.h"

#include <QString>

class CInstrumentLink;
class CKoraApp;

class IClosingLink {
public:
    virtual ~IClosingLink() = default;
    // Writes the stop requests still waiting, so that closing the link cannot drop them.
    virtual void FlushStops() = 0;
    virtual void Close() = 0;
};

class IClosingApp {
public:
    virtual ~IClosingApp() = default;
    virtual void SaveDepthTempData(const DepthSnapshot& snapshot) = 0;
    virtual void SaveRegistrySettings(const QString& dataFile, const QString& iniFile, const QString& lastWork) = 0;
    virtual void SaveLastLang(const QString& lang) = 0;
    virtual void CloseMessageDatabase() = 0;
    virtual void CloseGammaDatabase() = 0;
    // A new process on the same command line; closes the main window when asked.
    // False when the new process did not start (shown): this one goes on.
    virtual bool RestartProgram(int closeMain) = 0;
    // After a restart that did not start: the databases back for the run that goes on.
    virtual void OpenDatabases() = 0;
};

class LinkClosing final : public IClosingLink {
public:
    explicit LinkClosing(CInstrumentLink& link) : m_link(link) {}
    void FlushStops() override;
    void Close() override;

private:
    CInstrumentLink& m_link;
};

class AppClosing final : public IClosingApp {
public:
    explicit AppClosing(CKoraApp& app) : m_app(app) {}
    void SaveDepthTempData(const DepthSnapshot& snapshot) override;
    void SaveRegistrySettings(const QString& dataFile, const QString& iniFile, const QString& lastWork) override;
    void SaveLastLang(const QString& lang) override;
    void CloseMessageDatabase() override;
    void CloseGammaDatabase() override;
    bool RestartProgram(int closeMain) override;
    void OpenDatabases() override;

private:
    CKoraApp& m_app;
};

// The depth panel's state as closing writes it: the depth values, the
// drawworks travel, the last-joint mark and a copy of the depth points.
DepthSnapshot DepthSnapshotAtClose(const CKoraApp& app);
