#pragma once
// The simulated devices on a pty that an application's link opens, and a
// window that keeps what it was sent: shared by the probe window tests.
#include "../../link/instrumentlink_testkit.h"
#include "base/messages.h"
#include "base/recordingmessenger.h"
#include "base/records.h"
#include "kora/koraapp.h"
#include "link/commandframes.h"
#include "sim/devicesimulator.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace probetest
{

using linktest::WaitUntil;

constexpr char kPort[] = "COM7";
constexpr std::uint8_t kInstrument = 0x01, kSubProbe = 0x46, kDisplay = 0x40;

// A window that keeps what it was sent.
class Target : public QObject, public KoraMessageTarget
{
  public:
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr) override
    {
        messages.push_back(msg);
        if (msg == WM_WAVE_SCALE)
            scale = *KoraWParam<WM_WAVE_SCALE>(wParam);
        if (msg == WM_COMPENSATION_BLOCK && forward)
            SendKoraMessage(forward, WM_COMPENSATION_PROGRESS, wParam);
        return 0;
    }
    std::vector<unsigned> messages;
    WaveScale scale;
    QObject* forward = nullptr;
};

// The devices on a pty that the application's link opens as kPort.
class Rig
{
  public:
    explicit Rig(DeviceSimulator::Script script = {}, int language = 0) : sim(std::move(script))
    {
        ok = sim.OpenPty() && sim.Start();
        ::setenv((std::string("HXMWD_PORT_") + kPort).c_str(), sim.SlavePath().c_str(), 1);
        app.SetMessenger(&messages);
        app.m_nLanguage = language;
        app.m_bDirChannelAnswered = 1; // connected: the plain requests go out
        app.m_link.SetMainWindow(&main);
        app.m_link.Open(QString::fromLatin1(kPort));
        // A frame written before the link thread opened the port would be lost: wait until one goes out.
        ok = ok && WaitUntil([this] { return app.m_link.WriteFrame(app.m_pCommandFrames->m_frmPingProbe); });
    }
    ~Rig()
    {
        app.m_link.Close();
        sim.Stop();
        app.SetMessenger(nullptr);
        ::unsetenv((std::string("HXMWD_PORT_") + kPort).c_str());
    }
    bool Said(const QString& text)
    {
        return WaitUntil([&] { return messages.Texts().contains(text); });
    }
    int Requests(std::uint8_t address, std::uint8_t command) const
    {
        return sim.RequestCount(address, kSubProbe, command);
    }

    DeviceSimulator sim;
    bool ok = false;
    RecordingMessenger messages;
    CKoraApp app;
    Target main;
};

} // namespace probetest
