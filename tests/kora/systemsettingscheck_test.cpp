// The system settings' ranges, checked in the dialog's order.
#include "base/typednumber.h"
#include "kora/systemsettingscheck.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Each case sets one or two fields of a passing record and expects either no problem or a message
// whose English text starts with the first failing field's sentence.
TEST(SystemSettingsCheck, FirstFieldOutOfItsRangeNamesTheProblem)
{
    struct Case {
        const char* name;
        SystemSettings s;
        // The test checks only this prefix, so wording after the field's name may change without
        // breaking it.
        const char* starts; // the English message's start, or null when all pass
    };
    // A passing record at the edges of its ranges: threshold 40000, stable time 200, the two
    // offsets at -360 and 360, and declination 180.
    const SystemSettings ok{40000, 200, -360, 360, 180, 0, 0};
    // Copies the passing record and applies one change, so a failing case differs from a passing
    // one only in the fields it sets, and the message can be blamed on those fields.
    auto with = [&](auto change) {
        SystemSettings s = ok;
        change(s);
        return s;
    };
    // The case that breaks both threshold and declination expects only the threshold, so fields
    // are checked in order and only the first failure is reported. NaN compares false with every
    // bound, so that case requires it to be refused rather than slip past both comparisons.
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
        // A null prefix means the record must pass.
        if (!c.starts) {
            EXPECT_FALSE(problem.has_value());
            continue;
        }
        ASSERT_TRUE(problem.has_value());
        EXPECT_TRUE(problem->en.startsWith(QString::fromLatin1(c.starts))) << problem->en.toStdString();
        // Whatever the field, the Chinese text must carry the out-of-range phrase.
        EXPECT_TRUE(problem->zh.contains(QStringLiteral("超出范围"))) << problem->zh.toStdString();
    }
}

// A typo must not store 0 (a declination cleared by one wrong key) nor be called
// out of range: each edit's text that is no number is refused by the edit's
// name, and the record is left as it was.
TEST(SystemSettingsCheck, TextThatIsNoNumberInAnyEditIsRefusedByName)
{
    // The declination's surrounding spaces are accepted, so text is trimmed before it is read;
    // 3.14 must come out exact.
    const SystemSettingsTexts valid{QStringLiteral("300"), QStringLiteral("5"), QStringLiteral("1.5"),
                                    QStringLiteral("-2.25"), QStringLiteral(" 3.14 ")};
    SystemSettings s;
    // An empty optional means success, and only then is the record written.
    ASSERT_FALSE(ReadSystemSettingsTexts(valid, s).has_value());
    EXPECT_EQ(s.PumpThreshold, 300.0);
    EXPECT_EQ(s.ToolOffset, -2.25);
    EXPECT_EQ(s.Declination, 3.14);

    // Pairs each text member with the bilingual edit name the refusal must carry.
    const struct {
        QString SystemSettingsTexts::*edit;
        const char* zh;
        const char* en;
    } edits[] = {
        {&SystemSettingsTexts::PumpThreshold, "开/关泵判断门限", "On/off pump threshold"},
        {&SystemSettingsTexts::PumpStableTime, "开/关泵稳定时间", "On/off pump stable time"},
        {&SystemSettingsTexts::ProbeOffset, "系统误差(IMO)", "System error (IMO)"},
        {&SystemSettingsTexts::ToolOffset, "系统误差(DAO)", "System error (DAO)"},
        {&SystemSettingsTexts::Declination, "东磁偏角", "East declination"},
    };
    for (const auto& e : edits) {
        // Covers empty text, words, spelled-out NaN and infinities, an overflowing 1e999, a comma
        // decimal and a trailing unit. Each must be refused, even those a lenient parser would
        // turn into some double.
        for (const char* text : {"abc", "", "nan", "inf", "-inf", "1e999", "9,3", "9.3m"}) {
            SCOPED_TRACE(testing::Message() << e.en << " \"" << text << "\"");
            SystemSettingsTexts texts = valid;
            // Only this edit is spoiled and the rest stay valid, so the refusal can come only from
            // it.
            texts.*e.edit = QString::fromLatin1(text);
            SystemSettings kept;
            // Starts from a nonzero declination so that a read that wrote 0 would be caught.
            kept.Declination = 7.5;
            SystemSettings read = kept;
            const auto problem = ReadSystemSettingsTexts(texts, read);
            ASSERT_TRUE(problem.has_value());
            // The exact expected wording is built by the same helper from the edit's names and the
            // refused text.
            const auto expected =
                NotANumberText({QString::fromUtf8(e.zh), QString::fromUtf8(e.en)}, texts.*e.edit);
            EXPECT_EQ(problem->zh, expected.zh);
            EXPECT_EQ(problem->en, expected.en);
            // All five fields must match the untouched copy, so no field, not even one read before
            // the bad edit, is written on refusal.
            for (double SystemSettings::*m :
                 {&SystemSettings::PumpThreshold, &SystemSettings::PumpStableTime,
                  &SystemSettings::ProbeOffset, &SystemSettings::ToolOffset, &SystemSettings::Declination})
                EXPECT_EQ(read.*m, kept.*m);
        }
    }
}

} // namespace
