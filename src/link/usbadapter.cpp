/*
 * Behaves as an absent adapter: writes fail, and reads just wait out waitMs unless interrupted.
 */
#include "link/usbadapter.h"

#include <chrono>

int NoUsbAdapter::WriteData(std::span<const std::uint8_t>)
{
    return -1;
}

int NoUsbAdapter::ReadData(std::span<std::uint8_t>, int waitMs)
{
    std::unique_lock lock(m_lock);
    m_wake.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return m_interrupted; });
    // Cleared so that one Interrupt ends one wait, even if it came before the read started.
    m_interrupted = false;
    return 0;
}

void NoUsbAdapter::Interrupt()
{
    const std::lock_guard lock(m_lock);
    m_interrupted = true;
    m_wake.notify_all();
}
