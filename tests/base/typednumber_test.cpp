// What the engineer types is a number only when the whole text is one: the
// texts that used to pass as 0 or as their leading digits are refused.
#include "base/typednumber.h"

#include <gtest/gtest.h>

namespace
{

TEST(TypedNumber, TakesOnlyAWholeFiniteNumber)
{
    const struct {
        const char* text;
        std::optional<double> number;
        std::optional<int> integer;
    } cases[] = {
        {"9.3", 9.3, std::nullopt},
        {" -9.0 ", -9.0, std::nullopt},
        {"+7", 7.0, 7},
        {"12", 12.0, 12},
        {"1e3", 1000.0, std::nullopt},
        {".5", 0.5, std::nullopt},
        {"-0", -0.0, 0},
        {"", std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt},
        {"9,3", std::nullopt, std::nullopt},   // a decimal comma is no number here
        {"1,005", std::nullopt, std::nullopt}, // nor a thousands separator
        {"9.3m", std::nullopt, std::nullopt},  // a unit after the digits
        {"abc", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"-inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"1e999", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"99999999999", 99999999999.0, std::nullopt}, // beyond int
        {"12 5", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(TypedNumber(text), c.number);
        EXPECT_EQ(TypedInteger(text), c.integer);
    }
}

TEST(TypedNumber, AFloatFieldRefusesANumberNoFloatHolds)
{
    EXPECT_EQ(TypedFloat(QStringLiteral("3.4e38")), 3.4e38f);
    EXPECT_EQ(TypedFloat(QStringLiteral("1e39")), std::nullopt);
    EXPECT_EQ(TypedFloat(QStringLiteral("-1e39")), std::nullopt);
    EXPECT_EQ(TypedFloat(QStringLiteral("abc")), std::nullopt);
}

TEST(TypedNumber, TheRefusalNamesTheFieldAndWhatWasTyped)
{
    const TypedField remaining{{QStringLiteral("剩余长度"), QStringLiteral("Remaining length")},
                               QStringLiteral(" 9,3 ")};
    EXPECT_EQ(remaining.NotANumber().zh, QStringLiteral("剩余长度：“9,3”不是数字，请重新输入！"));
    EXPECT_EQ(remaining.NotANumber().en,
              QStringLiteral("Remaining length: \"9,3\" is not a number; please re-enter!"));
    const TypedField empty{remaining.name, QString()};
    EXPECT_EQ(empty.NotANumber().en,
              QStringLiteral("Remaining length: no number was entered; please re-enter!"));
    EXPECT_EQ(empty.NotAWholeNumber().zh, QStringLiteral("剩余长度：没有输入数字，请重新输入！"));
    const TypedField interval{{QStringLiteral("采样间隔"), QStringLiteral("Sampling interval")},
                              QStringLiteral("12.5")};
    EXPECT_EQ(interval.NotAWholeNumber().en,
              QStringLiteral("Sampling interval: \"12.5\" is not a whole number; please re-enter!"));
    // A field name with a percent sign is not taken for a place holder.
    const TypedField percent{{QStringLiteral("含量%"), QStringLiteral("Rate %1")}, QStringLiteral("x")};
    EXPECT_EQ(percent.NotANumber().en, QStringLiteral("Rate %1: \"x\" is not a number; please re-enter!"));
}

} // namespace
