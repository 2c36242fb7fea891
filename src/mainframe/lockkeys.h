#pragma once
// The caps, num and scroll lock states for the status bar's indicators, read
// from the keyboard LEDs the kernel lists under /sys/class/leds (one entry per
// keyboard, e.g. "input3::capslock"); a lock is on when any keyboard lights it.
// No keyboard, or no such folder: all off.
#include <QString>

struct LockKeyStates {
    bool Caps = false;
    bool Num = false;
    bool Scroll = false;

    friend bool operator==(const LockKeyStates&, const LockKeyStates&) = default;
};

LockKeyStates ReadLockKeyStates(const QString& ledRoot = QStringLiteral("/sys/class/leds"));

// The indicator texts, as the status bar shows them: the key's name while it is on, else empty.
QString CapsIndicatorText(const LockKeyStates& s);
QString NumIndicatorText(const LockKeyStates& s);
QString ScrollIndicatorText(const LockKeyStates& s);
