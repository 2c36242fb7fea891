// The pressure calibration dialog's rules: its checks in order, the voltage
// shift of the correction, and what is stored.
#include "base/typednumber.h"
#include "mainframe/pressjzlogic.h"
#include "store/jobfile.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <bit>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <vector>

namespace
{

// Drives the pressure calibration dialog's logic against a real job file in a temporary directory.
// The tests check what OnOK refuses and in which language, that a refusal leaves both the
// application's calibration and the file's pressure section unchanged, and that an accepted entry,
// or an untouched round trip from OnInitDialog, stores the expected values. The fixture writes a
// zeroed file before each test, and the dialog is bound to the fixture's application. A last test
// converts raw pump readings into MPa.
class PressJzLogicTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("job.dat"));
        // A zeroed 0x8000-byte file lets the pressure section be read and compared before anything
        // is saved.
        ASSERT_TRUE(testsupport::writeAll(path, QByteArray(0x8000, '\0')));
        app.SetDataFilePath(path);
    }

    QByteArray PressureSection() const
    {
        // Slices the pressure section at its layout offset, so comparing two slices shows whether
        // OnOK wrote.
        return testsupport::readAll(path).mid(JobFileLayout::kPressureOffset,
                                              qsizetype(JobFileLayout::kPressureSize));
    }

    QTemporaryDir dir;
    QString path;
    CKoraApp app;
    // Members are constructed in declaration order, so app exists when the dialog binds to it.
    PressJzLogic dialog{app};
};

TEST_F(PressJzLogicTest, ChecksInOrderInBothLanguages)
{
    struct Case {
        PressJzFields fields; // correction, PH, PL, VH, VL
        int message;          // 0 accepted, else the failing check
    };
    // The messages are: 1, correction outside -10 to 40, with no tolerance above 40; 2, pressure
    // or voltage span under 1; 3, lower pressure under 0 or lower voltage under 1; 4, upper
    // pressure 400 or more, with 399 passing. Check 3 speaks before check 4, as the last case
    // shows.
    const Case cases[] = {
        {{"0.5", "399", "0", "5", "1"}, 0},       {{"-10", "40", "0", "5", "1"}, 0},
        {{"40", "40", "0", "5", "1"}, 0},         {{"0", "400", "0", "5", "1"}, 4},
        {{"-10.5", "40", "0", "5", "1"}, 1},      {{"40.01", "40", "0", "5", "1"}, 1},
        {{"40.0000001", "40", "0", "5", "1"}, 1}, {{"0", "40", "40", "5", "1"}, 2}, // pressure range under 1
        {{"0", "40", "0", "5", "5"}, 2},                                            // voltage range under 1
        {{"0", "40", "-1", "5", "1"}, 3},                                           // lower pressure under 0
        {{"0", "40", "0", "5", "0"}, 3},                                            // lower voltage under 1
        {{"50", "400", "400", "5", "0"}, 1}, // the first failing check speaks
        {{"0", "400", "-1", "5", "1"}, 3},
    };
    const QString english[] = {
        {},
        QStringLiteral("The input correction beyond the range, please re-enter!"),
        QStringLiteral("Pump pressure and voltage amplitude are too small, please re-enter!"),
        QStringLiteral("Pump pressure cannot under 0, voltage cannot under 1, please re-enter!"),
        QStringLiteral("Maximum pump pressure is not greater than 400, please re-enter!"),
    };
    const QString chinese[] = {
        {},
        QStringLiteral("所输入校正值，已经超出范围，请重新输入！"),
        QStringLiteral("泵压，电压幅值过小，请重新输入！"),
        QStringLiteral("泵压下限不能小于0，电压下限不能小于1，请重新输入！"),
        QStringLiteral("泵压上限不能大于400，请重新输入！"),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.fields.correction.toStdString() << " " << c.fields.pressureHigh.toStdString() << " "
                     << c.fields.pressureLow.toStdString() << " " << c.fields.voltageHigh.toStdString() << " "
                     << c.fields.voltageLow.toStdString());
        // Cleared each round so that an acceptance shows by setting it to 1.
        app.m_bPressureCalibrated = 0;
        // Slicing copies just the calibration part of the app for the unchanged check.
        const PressureCalibration before = app;
        const QByteArray sectionBefore = PressureSection();
        const auto refusal = dialog.OnOK(c.fields);
        if (c.message == 0) {
            EXPECT_FALSE(refusal.has_value());
            EXPECT_EQ(app.m_bPressureCalibrated, 1);
            EXPECT_NE(PressureSection(), sectionBefore);
        } else {
            ASSERT_TRUE(refusal.has_value());
            // For(1) is the English text and For(0) the Chinese.
            EXPECT_EQ(refusal->For(1), english[c.message]);
            EXPECT_EQ(refusal->For(0), chinese[c.message]);
            EXPECT_TRUE(static_cast<const PressureCalibration&>(app) == before);
            EXPECT_EQ(PressureSection(), sectionBefore);
        }
    }
}

TEST_F(PressJzLogicTest, TextThatIsNoNumberInAnyEditIsRefusedByNameAndChangesNothing)
{
    const PressJzFields valid{"0.5", "40", "0", "5", "1"};
    // Member pointers let one loop put junk into each of the five edits in turn.
    QString PressJzFields::*const edits[] = {&PressJzFields::correction, &PressJzFields::pressureHigh,
                                             &PressJzFields::pressureLow, &PressJzFields::voltageHigh,
                                             &PressJzFields::voltageLow};
    const char* const names[][2] = {{"泵压校正值", "Pump pressure correction"},
                                    {"泵压上限", "Upper pump pressure"},
                                    {"泵压下限", "Lower pump pressure"},
                                    {"电压上限", "Upper voltage"},
                                    {"电压下限", "Lower voltage"}};
    // Each edit's own junk; the range edits also refuse a fraction or an exponent.
    const char* const junk[] = {"abc", "9,3", "9.3m", "inf", "nan", "", "  ", "1e999"};
    const char* const fractions[] = {"12.5", "1e3", "0x10"};
    for (std::size_t e = 0; e < std::size(edits); ++e) {
        std::vector<const char*> texts(std::begin(junk), std::end(junk));
        // Only the four range edits, e > 0, also get the fractions; the correction accepts
        // decimals such as 0.5.
        if (e > 0)
            texts.insert(texts.end(), std::begin(fractions), std::end(fractions));
        for (const char* text : texts) {
            SCOPED_TRACE(testing::Message() << names[e][1] << " \"" << text << "\"");
            PressJzFields fields = valid;
            fields.*edits[e] = QString::fromUtf8(text);
            const BilingualText name{QString::fromUtf8(names[e][0]), QString::fromUtf8(names[e][1])};
            // Whether TypedNumber parses the text picks the message: a parsed number in a range
            // edit is refused as not whole, and anything else as not a number.
            const bool number = TypedNumber(fields.*edits[e]).has_value();
            const BilingualText expected = e > 0 && number ? NotAWholeNumberText(name, fields.*edits[e])
                                                           : NotANumberText(name, fields.*edits[e]);
            app.m_bPressureCalibrated = 0;
            const PressureCalibration before = app;
            const QByteArray sectionBefore = PressureSection();
            const auto refusal = dialog.OnOK(fields);
            ASSERT_TRUE(refusal.has_value());
            EXPECT_EQ(refusal->For(0), expected.For(0));
            EXPECT_EQ(refusal->For(1), expected.For(1));
            // The English text opens with the edit's name and a colon.
            EXPECT_TRUE(refusal->For(1).startsWith(name.en + QStringLiteral(":")))
                << refusal->For(1).toStdString();
            EXPECT_TRUE(static_cast<const PressureCalibration&>(app) == before);
            EXPECT_EQ(PressureSection(), sectionBefore);
        }
    }
    // The number checks come before the ranges: a range error elsewhere does not hide junk.
    const auto refusal = dialog.OnOK({"50", "400", "x", "5", "1"});
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->For(1),
              QStringLiteral("Lower pump pressure: \"x\" is not a number; please re-enter!"));
}

TEST_F(PressJzLogicTest, AnUntouchedOkStoresTheCorrectionBitForBit)
{
    // These values carry more digits than the three decimals the edit shows, and they must survive
    // an OK when nothing was typed.
    const float stored[] = {0.2537f, -9.87654321f, 1e-10f, 0.5f, 39.99999f, -10.0f};
    for (const float offset : stored) {
        SCOPED_TRACE(offset);
        app.SetPressureParams({offset, 1, 40, 0, 5, 1});
        ASSERT_TRUE(app.SavePressureParams());
        const QByteArray before = PressureSection();
        const PressJzFields shown = dialog.OnInitDialog();
        // These are the working voltages as OnInitDialog left them, and OK must not shift them
        // again.
        const float voltageHigh = app.m_fVoltageHigh;
        const float voltageLow = app.m_fVoltageLow;
        ASSERT_FALSE(dialog.OnOK(shown).has_value()) << shown.correction.toStdString();
        EXPECT_EQ(std::bit_cast<std::uint32_t>(app.m_fPressureOffset), std::bit_cast<std::uint32_t>(offset))
            << shown.correction.toStdString();
        // The section is not rewritten either.
        EXPECT_EQ(PressureSection(), before);
        EXPECT_EQ(app.m_fVoltageHigh, voltageHigh);
        EXPECT_EQ(app.m_fVoltageLow, voltageLow);
    }
}

TEST_F(PressJzLogicTest, AcceptedCalibrationIsStoredWithTheVoltageShift)
{
    ASSERT_FALSE(dialog.OnOK({"0.5", "40", "0", "5", "1"}).has_value());
    EXPECT_EQ(app.m_fPressureOffset, 0.5f);
    EXPECT_EQ(app.m_nPressureHigh, 40);
    EXPECT_EQ(app.m_nPressureLow, 0);
    EXPECT_EQ(app.m_nVoltageHigh, 5);
    EXPECT_EQ(app.m_nVoltageLow, 1);
    // The working upper pressure follows the entered integer.
    EXPECT_EQ(app.m_fPressureHigh, 40.0f);
    // 0.5 MPa over 40 MPa and 4 V: both ends 0.05 V up.
    EXPECT_FLOAT_EQ(app.m_fVoltageHigh, 5.05f);
    EXPECT_FLOAT_EQ(app.m_fVoltageLow, 1.05f);

    // The section holds the entered values, read back by a fresh application.
    CKoraApp other;
    // The flags are cleared before loading, so the asserts prove that LoadPressureParams read them
    // from the file.
    other.SetDataFilePath(path);
    other.m_bPressureCalibrated = 0;
    other.m_nPressureHigh = 0;
    ASSERT_TRUE(other.LoadPressureParams());
    EXPECT_EQ(other.m_fPressureOffset, 0.5f);
    EXPECT_EQ(other.m_bPressureCalibrated, 1);
    EXPECT_EQ(other.m_nPressureHigh, 40);
    EXPECT_EQ(other.m_nPressureLow, 0);
    EXPECT_EQ(other.m_nVoltageHigh, 5);
    EXPECT_EQ(other.m_nVoltageLow, 1);
}

TEST_F(PressJzLogicTest, InitFillsTheEditsAndShiftsTheWorkingVoltages)
{
    app.m_fPressureOffset = 0.5f;
    // Zeroed working values show that init refills them from the stored integer ends.
    app.m_fPressureHigh = 0.0f;
    app.m_fVoltageHigh = 0.0f;
    app.m_fVoltageLow = 0.0f;
    const PressJzFields f = dialog.OnInitDialog();
    // The correction is shown to three decimals and the range ends as integers.
    EXPECT_EQ(f, (PressJzFields{"0.500", "40", "0", "5", "1"}));
    EXPECT_EQ(app.m_fPressureHigh, 40.0f);
    // Init applies the same voltage shift that OnOK does, starting from the integer voltage ends.
    EXPECT_FLOAT_EQ(app.m_fVoltageHigh, 5.05f);
    EXPECT_FLOAT_EQ(app.m_fVoltageLow, 1.05f);

    // An empty stored pressure range leaves the voltages as they are.
    app.m_nPressureHigh = 10;
    app.m_nPressureLow = 10;
    app.m_fVoltageHigh = 4.5f;
    app.m_fVoltageLow = 1.5f;
    // A low end equal to the high end makes the pressure span zero, so no shift is applied.
    dialog.OnInitDialog();
    EXPECT_EQ(app.m_fVoltageHigh, 4.5f);
    EXPECT_EQ(app.m_fVoltageLow, 1.5f);
}

TEST(PumpPressure, ConversionCases)
{
    PressureCalibration c; // 0..40 MPa over 1..5 V, calibrated
    const float s20000 = 20000, s40000 = 40000, s60000 = 60000, s4000 = 4000, s50000 = 50000;
    // At 20000 counts for 2.5 V, the reading is 1.5 V above the 1 V end of a 4 V span, which is
    // 37.5% of 40 MPa, or 15.
    EXPECT_DOUBLE_EQ(PumpPressureMpa(c, &s20000), 15.0); // 2.5 V
    EXPECT_DOUBLE_EQ(PumpPressureMpa(c, &s4000), 0.0);   // under the lower voltage
    // 60000 counts is 7.5 V, above the 5 V end, so the result stops at the upper 40 MPa.
    EXPECT_DOUBLE_EQ(PumpPressureMpa(c, &s60000), 40.0); // held at 40
    EXPECT_DOUBLE_EQ(PumpPressureMpa(c, nullptr), 0.0);
    c.m_fPressureLow = 10.0f; // the lower pressure is not added
    // 40000 counts is 5 V, the full span, scaled over 40 - 10 = 30 MPa with nothing added back.
    EXPECT_DOUBLE_EQ(PumpPressureMpa(c, &s40000), 30.0);
    c.m_fVoltageHigh = c.m_fVoltageLow = 1.0f;
    EXPECT_DOUBLE_EQ(PumpPressureMpa(c, &s40000), 0.0); // empty voltage range: no inf
    c.m_bPressureCalibrated = 0;
    // Uncalibrated, the 40 MPa hold no longer applies.
    EXPECT_DOUBLE_EQ(PumpPressureMpa(c, &s50000), 50.0); // not limited
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN reading gives 0, as a null reading does.
    EXPECT_DOUBLE_EQ(PumpPressureMpa(c, &nan), 0.0);
}

} // namespace
