// The system settings' ranges, checked in the dialog's order.
#include "kora/systemsettingscheck.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SystemSettingsCheck, FirstFieldOutOfItsRangeNamesTheProblem)
{
    struct Case {
        const char* name;
        SystemSettings s;
        const char* starts; // the English message's start, or null when all pass
    };
    const SystemSettings ok{40000, 200, -360, 360, 180, 0, 0};
    auto with = [&](auto change) {
        SystemSettings s = ok;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"every upper end", ok, nullptr},
        {"every lower end", {0, 0, 360, -360, -180, 1, 1}, nullptr},
        {"threshold 40001", with([](auto& s) { s.PumpThreshold = 40001; }), "The threshold of On/off pump"},
        {"threshold below 0", with([](auto& s) { s.PumpThreshold = -1; }), "The threshold of On/off pump"},
        {"stable time 201", with([](auto& s) { s.PumpStableTime = 201; }), "The time setting of On/off pump"},
        {"IMO 360.5", with([](auto& s) { s.ProbeOffset = 360.5; }), "The deviation within Probe"},
        {"DAO -361", with([](auto& s) { s.ToolOffset = -361; }), "The deviation of Drill"},
        {"declination 180.5", with([](auto& s) { s.Declination = 180.5; }), "The east magnetic declination"},
        {"threshold and declination: threshold only",
         with([](auto& s) { s.PumpThreshold = 50000; s.Declination = 200; }), "The threshold of On/off pump"},
        {"declination NaN", with([](auto& s) { s.Declination = NAN; }), "The east magnetic declination"},
        {"IMO infinite", with([](auto& s) { s.ProbeOffset = HUGE_VAL; }), "The deviation within Probe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problem = SystemSettingsRangeProblem(c.s);
        if (!c.starts) {
            EXPECT_FALSE(problem.has_value());
            continue;
        }
        ASSERT_TRUE(problem.has_value());
        EXPECT_TRUE(problem->en.startsWith(QString::fromLatin1(c.starts))) << problem->en.toStdString();
        EXPECT_TRUE(problem->zh.contains(QStringLiteral("超出范围"))) << problem->zh.toStdString();
    }
}

// A typo must not store 0 (a declination cleared by one wrong key): a text
// that is no number, or not finite, fails its field's range.
TEST(SystemSettingsCheck, TextThatIsNoNumberFailsItsRange)
{
    EXPECT_EQ(SettingNumber(QStringLiteral("12.5")), 12.5);
    EXPECT_EQ(SettingNumber(QStringLiteral(" -3 ")), -3.0);
    for (const char* text : {"abc", "", "nan", "inf", "-inf", "1e999"}) {
        SCOPED_TRACE(text);
        SystemSettings s;
        s.Declination = SettingNumber(QString::fromLatin1(text));
        const auto problem = SystemSettingsRangeProblem(s);
        ASSERT_TRUE(problem.has_value());
        EXPECT_TRUE(problem->en.startsWith(QStringLiteral("The east magnetic declination")));
    }
}

} // namespace
