// The survey panel's rows: by packet type, corrected in place, labels as the
// program writes them, values placed for their sign.
#include "mainframe/surveypanel.h"

#include <gtest/gtest.h>

namespace {

// The values reach each formatting path: a negative inclination, a dip of exactly 0, toolfaces
// beyond 360, a near-bit value that counts as missing, and axes on both sides of 0.
SurveyRecord Sample()
{
    SurveyRecord r;
    r.Inclination = -1.5;
    r.Azimuth = 123.456;
    r.Temperature = 253;
    r.GravityToolface = 2;
    r.MagneticToolface = 725;
    r.Dip = 0;
    r.Gt = 1.0001;
    r.Mt = 0.5;
    r.Axes = {0.1234, -0.5678, 0, 0.2, 0.3, 0.4};
    r.Voltage = 120;
    r.NearBitInclination = -888;
    r.GammaCount = 77;
    return r;
}

QString Value(const std::vector<SurveyPanelRow>& rows, const QString& label)
{
    for (const SurveyPanelRow& r : rows)
        if (r.label == label)
            return r.value;
    return QStringLiteral("<none>");
}

TEST(SurveyPanel, RowCountsAndLabelsByType)
{
    struct Case {
        int type;
        int language;
        std::size_t rows;
        const char* first;
        const char* last;
    };
    // The packet type picks the row set: 16, 15, 6, 3, 18 and 17 rows for types 1 to 6. Language 0
    // gives the Chinese labels. Types outside 1 to 6 give no rows at all.
    const Case cases[] = {
        {1, 0, 16, "井斜：", "Mt："},
        {2, 1, 15, "Tilt：", "Mt："},
        {3, 1, 6, "Tilt(near)：", "Gt："},
        {4, 1, 3, "Gamma counter：", "Temperature："},
        {5, 1, 18, "Tilt：", "Gamma API"},
        {6, 0, 17, "井斜：", "Gamma API"},
        {-1, 0, 0, nullptr, nullptr},
        {7, 1, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SurveyRecord r = Sample();
        const auto rows = SurveyPanelRows(c.type, r, SystemSettings{}, GammaScale{}, c.language);
        ASSERT_EQ(rows.size(), c.rows);
        if (c.rows == 0)
            continue;
        EXPECT_EQ(rows.front().label, QString::fromUtf8(c.first));
        EXPECT_EQ(rows.back().label, QString::fromUtf8(c.last));
    }
    SurveyRecord r = Sample();
    // Labels are compared exactly as written. Type 5 has "Gamma Counter" with a capital C while
    // type 6 has a lower-case c, and "Tilt(near):" ends in an ASCII colon where the other labels
    // use the full-width one.
    EXPECT_EQ(SurveyPanelRows(5, r, {}, {}, 1)[16].label, QStringLiteral("Gamma Counter："));
    EXPECT_EQ(SurveyPanelRows(6, r, {}, {}, 1)[15].label, QStringLiteral("Gamma counter："));
    EXPECT_EQ(SurveyPanelRows(1, r, {}, {}, 1)[1].label, QStringLiteral("Tilt(near):"));
}

TEST(SurveyPanel, ValuesCorrectionsAndPlaces)
{
    SystemSettings s;
    s.CompensateAzimuth = 1;
    s.Declination = -3.25;
    s.CompensateToolface = 1;
    s.ProbeOffset = 1.5;
    s.ToolOffset = 2.5;
    SurveyRecord r = Sample();
    // The azimuth 123.456 − 3.25 = 120.206 shows as 120.2. GTF 2 − 4 wraps to 358.0.
    const auto rows = SurveyPanelRows(1, r, s, GammaScale{10, 0.25f, 3}, 1);
    EXPECT_EQ(Value(rows, QStringLiteral("Azimuth：")), QStringLiteral("120.2"));
    EXPECT_EQ(Value(rows, QStringLiteral("GTF：")), QStringLiteral("358.0"));
    EXPECT_EQ(Value(rows, QStringLiteral("MTF：")), QStringLiteral("1.0")); // 725 mod 360 = 5, less 4
    // The record itself holds the corrected azimuth after the call, not only the row text.
    EXPECT_DOUBLE_EQ(r.Azimuth, std::fmod(123.456 - 3.25, 360.0)); // corrected in the record
    EXPECT_EQ(Value(rows, QStringLiteral("Tilt(near):")), QStringLiteral("N/A"));
    // The raw voltage 120 shows as 24.0 and the raw temperature 253 as 25.3.
    EXPECT_EQ(Value(rows, QStringLiteral("Voltage：")), QStringLiteral("24.0"));
    EXPECT_EQ(Value(rows, QStringLiteral("Temperature：")), QStringLiteral("25.3"));

    const auto gamma = SurveyPanelRows(4, r, s, GammaScale{10, 0.25f, 3}, 1);
    EXPECT_EQ(Value(gamma, QStringLiteral("Gamma API")), QStringLiteral("804.0"));

    // Near-bit: the missing mark within 0.0001, a real value otherwise.
    for (const auto& [nearBit, text] : {std::pair{-887.9999, "N/A"}, std::pair{-3.0, "-3.00"}}) {
        SurveyRecord n = Sample();
        n.NearBitInclination = nearBit;
        EXPECT_EQ(SurveyPanelRows(5, n, {}, {}, 1)[1].value, QString::fromLatin1(text));
    }

    // Axis and dip values not above 0 start at 150; the inclination stays at 160 whatever its sign.
    EXPECT_EQ(rows[0].x, 160);                                    // inclination -1.50
    EXPECT_EQ(rows[5].x, 150);                                    // dip 0
    EXPECT_EQ(rows[8].x, 160);                                    // Gx 0.1234
    EXPECT_EQ(rows[9].x, 150);                                    // Gy -0.5678
    EXPECT_EQ(rows[10].x, 150);                                   // Gz 0
    EXPECT_EQ(rows[9].value, QStringLiteral("-0.5678"));
}

} // namespace
