// The lock-key indicators read from the keyboard LEDs the kernel lists.
#include "mainframe/lockkeys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds fake kernel LED directories, each holding a brightness file. Checks that a lock counts as
// on when any keyboard's LED for it reads 1, that LEDs without a lock suffix are ignored, and that
// a missing directory means all off.
void Led(const QTemporaryDir& root, const QString& name, const char* brightness)
{
    ASSERT_TRUE(QDir(root.path()).mkpath(name));
    QFile f(root.filePath(name + QStringLiteral("/brightness")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(brightness);
}

TEST(LockKeys, AnyKeyboardLightingALockTurnsItsIndicatorOn)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    Led(root, QStringLiteral("input3::capslock"), "0\n");
    Led(root, QStringLiteral("input7::capslock"), "1\n"); // a second keyboard
    Led(root, QStringLiteral("input3::numlock"), "1\n");
    Led(root, QStringLiteral("input3::scrolllock"), "0\n");
    Led(root, QStringLiteral("phy0-led"), "1\n"); // not a keyboard's
    const LockKeyStates keys = ReadLockKeyStates(root.path());
    // The states are ordered caps, num, scroll, and an unlit lock's indicator text is empty.
    EXPECT_EQ(keys, (LockKeyStates{true, true, false}));
    EXPECT_EQ(CapsIndicatorText(keys), QStringLiteral("CAP"));
    EXPECT_EQ(NumIndicatorText(keys), QStringLiteral("NUM"));
    EXPECT_EQ(ScrollIndicatorText(keys), QString());
}

TEST(LockKeys, NoKeyboardLedsMeansAllOff)
{
    EXPECT_EQ(ReadLockKeyStates(QStringLiteral("/nonexistent/leds")), LockKeyStates{});
}

} // namespace
