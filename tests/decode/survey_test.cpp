/*
 * Tests the survey computation on raw samples that the fixture's ForwardSample builds from known
 * angles, read through an ideal compensation block, then checks its parts one at a time: axis
 * normalisation, polynomial order, gravity repair, the inclination model switch, toolface
 * quadrants and signed zeros, azimuth wrap, degenerate blocks and dip clamping. The last two tests
 * run the built tool's survey command. They parse its tab-separated name and value lines and check
 * that block files that are not a regular file of the right size give exit code 1 and a message on
 * stderr.
 */
#include "decode/surveycomputation.h"
#include "surveyfixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QTemporaryDir>
#include <cmath>
#include <sys/stat.h>

namespace {

using namespace surveyfixture;

// Signed difference folded into [-180, 180], so a result of 359.99 against an expected 0 compares
// as -0.01 rather than 359.99.
double AngleDiff(double a, double b) { return std::remainder(a - b, 360.0); }

} // namespace

TEST(SurveyComputation, RecoversKnownOrientations)
{
    const CompensationBlock block = IdealBlock();
    const Orientation cases[] = {
        {3, 10, 45, 60},    {15, 100, 200, 55}, {30, 40, 60, 60},   {45, 225, 300, 70},
        {60, 315, 120, 40}, {64, 5, 350, 60},   {70, 181, 10, 60},  {88, 90, 90, 50},
        {90, 270, 180, 60}, {95, 135, 270, 60}, {120, 60, 30, 60},  {170, 300, 150, 65},
    };
    for (const Orientation& o : cases) {
        SCOPED_TRACE(testing::Message() << "inc " << o.inclination << " azi " << o.azimuth << " tf " << o.toolface);
        SurveyRecord r;
        // The 0.5 passed to ForwardSample comes back as Mt below, while Gt is expected to stay 1.
        ASSERT_TRUE(ComputeSurvey(ForwardSample(o, 0.5), r, block));
        EXPECT_TRUE(r.Valid);
        EXPECT_NEAR(r.Inclination, o.inclination, 0.01);
        // Azimuth and toolface are compared modulo 360 through AngleDiff, so the range checks
        // below are what hold azimuth itself within [0, 360).
        EXPECT_NEAR(AngleDiff(r.Azimuth, o.azimuth), 0.0, 0.02);
        EXPECT_NEAR(AngleDiff(r.GravityToolface, o.toolface), 0.0, 0.02);
        EXPECT_NEAR(r.Dip, o.dip, 0.02);
        EXPECT_NEAR(r.Gt, 1.0, 1e-3);
        EXPECT_NEAR(r.Mt, 0.5, 1e-3);
        EXPECT_GE(r.Azimuth, 0.0);
        EXPECT_LT(r.Azimuth, 360.0);
    }
}

TEST(SurveyComputation, MagneticToolfaceOfNearVerticalHoleIsGravityToolfacePlusAzimuth)
{
    const CompensationBlock block = IdealBlock();
    const Orientation cases[] = {{0.01, 40, 60, 60}, {0.01, 200, 300, 60}, {0.01, 90, 30, 45}};
    for (const Orientation& o : cases) {
        SurveyRecord r;
        ASSERT_TRUE(ComputeSurvey(ForwardSample(o, 1.0), r, block));
        // AngleDiff absorbs the wrap when the sum passes 360: the second case sums to 500, which
        // must match a reported 140.
        EXPECT_NEAR(AngleDiff(r.MagneticToolface, o.toolface + o.azimuth), 0.0, 0.1);
    }
}

TEST(SurveyComputation, TemperatureMovesTheSensorEnds)
{
    // The same counts read at another temperature are another orientation: the
    // computation must use a tenth of the raw reading in the polynomials.
    const CompensationBlock block = IdealBlock();
    SurveyRawSample raw = ForwardSample({30, 40, 60, 60}, 0.5);
    SurveyRecord hot;
    ComputeSurvey(raw, hot, block);
    raw.Temperature = 1500.0;
    SurveyRecord hotter;
    ComputeSurvey(raw, hotter, block);
    EXPECT_GT(std::fabs(hot.Inclination - hotter.Inclination), 0.5);
    // The unchanged sample still gives 30 degrees, so the shift seen above comes from the
    // temperature alone.
    EXPECT_NEAR(hot.Inclination, 30.0, 0.01);
}

TEST(SurveyComputation, OnlyComputedFieldsAreWritten)
{
    SurveyRecord r;
    r.Temperature = 61.5;
    r.Voltage = 24.2;
    r.NearBitInclination = 12.0;
    r.GammaCount = 77.0f;
    r.RawCounts = {1, 2, 3, 4, 5, 6};
    // Temperature, voltage, near-bit inclination, gamma and raw counts are not computed from the
    // sample, so the values set beforehand must survive the call.
    ComputeSurvey(ForwardSample({30, 40, 60, 60}, 0.5), r, IdealBlock());
    EXPECT_EQ(r.Temperature, 61.5);
    EXPECT_EQ(r.Voltage, 24.2);
    EXPECT_EQ(r.NearBitInclination, 12.0);
    EXPECT_EQ(r.GammaCount, 77.0f);
    EXPECT_EQ(r.RawCounts[5], 6.0);
}

TEST(SurveyComputation, AxisNormalisationClampsGravityOnly)
{
    // Only the last coefficient is nonzero, so both ends are constants: 1000 for the positive end
    // and -1000 for the negative.
    const SurveyPolynomial pos{0, 0, 0, 0, 0, 0, 1000};
    const SurveyPolynomial neg{0, 0, 0, 0, 0, 0, -1000};
    // 1500 lies beyond the positive end and is clamped to 1, and -3000 to -1. The magnetic axis is
    // not clamped and gives 1500 / 1000 = 1.5.
    EXPECT_EQ(*NormaliseGravityAxis(20.0, 1500.0, pos, neg), 1.0);
    EXPECT_EQ(*NormaliseGravityAxis(20.0, -3000.0, pos, neg), -1.0);
    EXPECT_DOUBLE_EQ(*NormaliseMagneticAxis(20.0, 1500.0, pos, neg), 1.5);
    // Both ends equal leave no span to scale by, so the result is empty.
    EXPECT_FALSE(NormaliseGravityAxis(20.0, 5.0, pos, pos));
    // Horner order: a0 is the coefficient of T^6.
    EXPECT_DOUBLE_EQ(EvaluatePolynomial({1, 0, 0, 0, 0, 2, 3}, 2.0), 64.0 + 4.0 + 3.0);
}

TEST(SurveyComputation, GravityVectorRepair)
{
    struct Case {
        std::array<double, 3> in, out;
    };
    const double r15 = std::sqrt(1.5), r2 = std::sqrt(2.0);
    // Worked values: 1.0² + 0.5² + 0.5² = 1.5, so the second case divides each axis by sqrt(1.5).
    // In the third, gz becomes sqrt(1 - 0.01 - 0.01) = sqrt(0.98).
    const Case cases[] = {
        {{0.6, 0.8, 0.0}, {0.6, 0.8, 0.0}},               // unit already
        {{1.0, 0.5, 0.5}, {1 / r15, 0.5 / r15, 0.5 / r15}}, // one scale for all three axes
        {{0.1, 0.1, 0.3}, {0.1, 0.1, std::sqrt(0.98)}},    // lost gz comes back from gx and gy
        {{1.0, 1.0, 0.0}, {1 / r2, 1 / r2, 0.0}},          // no real gz: scaled instead
    };
    for (const Case& c : cases) {
        std::array<double, 3> g = c.in;
        RepairGravityVector(g);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(g[k], c.out[k], 1e-12) << k;
    }
}

TEST(SurveyComputation, InclinationModelSwitch)
{
    // A high-angle model with an offset shows which model ran.
    const std::array<double, 5> high{0, 0, 1, 0.01, 0};
    // With gy = 0 the lambda's formula applies: atan2(0.09, 0.95) is about 5 degrees, far below
    // 65, and atan2(0.81, 0.1) is about 83, far above.
    EXPECT_FALSE(UsesHighAngleModel(0.3, 0.0, 0.95));
    EXPECT_TRUE(UsesHighAngleModel(0.9, 0.0, 0.1));
    EXPECT_TRUE(UsesHighAngleModel(0.5, 0.5, 0.0)); // gz = 0 counts as 90
    // A switch value of exactly 65 selects the high-angle model (gx^2 = 0.25 exactly).
    auto switchValue = [](double gz) { return std::atan2(0.25, gz) * 57.29577951308232; };
    // Start from the gz that gives 65 in exact arithmetic, then move gz one representable double
    // at a time, for at most 64 steps. A value under 65 steps toward 0, because a smaller gz
    // raises the angle. The loop stops once the computed value is exactly 65.
    double gz = 0.25 / std::tan(65.0 / 57.29577951308232);
    for (int step = 0; step < 64 && switchValue(gz) != 65.0; ++step)
        gz = std::nextafter(gz, switchValue(gz) < 65.0 ? 0.0 : 1.0);
    ASSERT_EQ(switchValue(gz), 65.0);
    EXPECT_TRUE(UsesHighAngleModel(0.5, 0.0, gz));
    // A gz larger by one part in 1e9 puts the value just under 65, so the low-angle model runs.
    EXPECT_FALSE(UsesHighAngleModel(0.5, 0.0, gz * (1.0 + 1e-9)));
    EXPECT_NEAR(InclinationHighAngle(0.7, 0.7, 0.0, high), std::acos(0.01) / kRad, 1e-9);
    EXPECT_NEAR(InclinationLowAngle(0.0, 0.0, 1.0, {}), 0.0, 1e-12);
    // gz = 0 with gx nonzero gives exactly 90 from the low-angle model as well.
    EXPECT_EQ(InclinationLowAngle(0.5, 0.0, 0.0, {0, 0, 0, 0, 0, 0}), 90.0);
}

TEST(SurveyComputation, ToolfaceQuadrantsAndAzimuthWrap)
{
    EXPECT_NEAR(GravityToolfaceFromAxes(-1.0, -1.0), 315.0, 1e-9); // atan2 -135
    EXPECT_NEAR(GravityToolfaceFromAxes(1.0, 1.0), 135.0, 1e-9);
    EXPECT_NEAR(MagneticToolfaceFromAxes(1.0, -1.0), 45.0, 1e-9); // atan2 135
    EXPECT_NEAR(MagneticToolfaceFromAxes(-1.0, 1.0), 225.0, 1e-9);
    // A corrected axis of -0.0 is 0, not a half turn away.
    const struct {
        double x, y, gravity, magnetic;
    } zeros[] = {{-0.0, -1.0, 270.0, 90.0}, {0.0, -0.0, 90.0, 270.0}, {-0.0, -0.0, 90.0, 270.0},
                 {-1.0, -0.0, 0.0, 180.0}};
    // EXPECT_EQ allows no rounding: each signed zero must give the listed angle exactly instead of
    // atan2 turning it half a turn.
    for (const auto& z : zeros) {
        SCOPED_TRACE(testing::Message() << z.x << ", " << z.y);
        EXPECT_EQ(GravityToolfaceFromAxes(z.x, z.y), z.gravity);
        EXPECT_EQ(MagneticToolfaceFromAxes(z.x, z.y), z.magnetic);
    }

    // Tool pointing north with the field along it: atan2 gives exactly 0, reported as 0.
    SurveyRecord r;
    // The 18 values hold two 3x3 matrices, starting at index 0 and index 9. Indices 0, 4, 8 and 9,
    // 13, 17 are their diagonals, set to 1 so the correction changes nothing.
    std::array<double, 18> identity{};
    for (int i = 0; i < 3; ++i)
        identity[i * 4] = identity[9 + i * 4] = 1.0;
    ASSERT_TRUE(CorrectAxesAndAzimuth({0.0, -0.5, std::sqrt(0.75)}, {0.0, -0.3, 0.9}, identity, r));
    // Exactly 0, not 360.
    EXPECT_EQ(r.Azimuth, 0.0);
}

TEST(SurveyComputation, AzimuthAlwaysLiesFromZeroUpToButNot360)
{
    // Gravity along -y: the azimuth is atan2(mx, mz) with the identity correction.
    std::array<double, 18> identity{};
    for (int i = 0; i < 3; ++i)
        identity[i * 4] = identity[9 + i * 4] = 1.0;
    // A tiny negative mx puts atan2 just under 360. For example, 1.5e-9 rad is about 8.6e-8
    // degree, within 1e-7 of 360, and is reported as 0. 3.5e-9 rad is about 2.0e-7 degree and
    // stays just below 360. 5e-13 is far inside the limit.
    const struct {
        const char* name;
        double mx, mz, azimuth;
    } cases[] = {
        {"north", 0.0, 1.0, 0.0},
        {"a hair west of north", -5e-13, 1.0, 0.0},
        {"within 1e-7 of 360", -1.5e-9, 1.0, 0.0},
        {"just beyond 1e-7 of 360", -3.5e-9, 1.0, 360.0 - 3.5e-9 * 180.0 / M_PI},
        {"a hair east of north", 1e-9, 1.0, 1e-9 * 180.0 / M_PI},
        {"east", 1.0, 0.0, 90.0},
        {"south", 0.0, -1.0, 180.0},
        {"west", -1.0, 0.0, 270.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SurveyRecord r;
        ASSERT_TRUE(CorrectAxesAndAzimuth({0.0, -1.0, 0.0}, {c.mx, 0.0, c.mz}, identity, r));
        EXPECT_GE(r.Azimuth, 0.0);
        EXPECT_LT(r.Azimuth, 360.0);
        EXPECT_NEAR(r.Azimuth, c.azimuth, 1e-9);
    }
}

TEST(SurveyComputation, DegenerateBlocksGiveInvalidSurveyWithoutNan)
{
    // Four blocks that cannot give a survey: all bytes zero, a correction matrix whose nine
    // values, eight bytes apart, are zeroed, one magnetic polynomial overwritten through
    // SetPolynomial, and a NaN at the low-angle coefficients.
    CompensationBlock singular = IdealBlock();
    for (std::size_t i = 0; i < 9; ++i)
        singular.SetValueAt(SurveyBlockLayout::kCorrection + i * 8, 0.0);
    CompensationBlock flatAxis = IdealBlock();
    SetPolynomial(flatAxis, SurveyBlockLayout::kMagneticPolynomials + SurveyBlockLayout::kPolynomialBytes, 52768.0, 25.0);
    CompensationBlock notANumber = IdealBlock();
    notANumber.SetValueAt(SurveyBlockLayout::kLowAngle, std::nan(""));

    const std::pair<const char*, CompensationBlock> blocks[] = {
        {"all zero", CompensationBlock{}}, {"singular matrix", singular}, {"flat axis", flatAxis},
        {"nan coefficient", notANumber}};
    for (const auto& [name, block] : blocks) {
        SCOPED_TRACE(name);
        SurveyRecord r;
        // Valid starts true so the test sees ComputeSurvey clear it. Every computed field must
        // then be 0, never NaN or a partial result.
        r.Valid = true;
        EXPECT_FALSE(ComputeSurvey(ForwardSample({30, 40, 60, 60}, 0.5), r, block));
        EXPECT_FALSE(r.Valid);
        const double fields[] = {r.Inclination, r.Azimuth, r.GravityToolface, r.MagneticToolface, r.Dip, r.Gt, r.Mt};
        for (double v : fields)
            EXPECT_EQ(v, 0.0);
    }
}

TEST(SurveyComputation, DipOfParallelVectorsIsClamped)
{
    // Rounding can push the cosine just past 1; the dip must stay 90, not NaN.
    const std::array<double, 3> g{0.1, 0.2, 0.3};
    const std::array<double, 3> m{0.1 * 3, 0.2 * 3, 0.3 * 3};
    EXPECT_NEAR(DipFromAxes(g, m), 90.0, 1e-6);
    // A zero magnetic vector has no direction, so the dip comes back 0 instead of NaN.
    EXPECT_EQ(DipFromAxes(g, {0, 0, 0}), 0.0);
}

TEST(SurveyTool, PrintsEveryField)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("block.bin");
    const CompensationBlock block = IdealBlock();
    // The ideal block is written to a temporary file of exactly CompensationBlock::kSize bytes,
    // which the tool reads.
    ASSERT_TRUE(testsupport::writeAll(
        path, QByteArray(reinterpret_cast<const char*>(block.Bytes().data()), CompensationBlock::kSize)));
    const SurveyRawSample raw = ForwardSample({30, 40, 60, 60}, 0.5);
    // The arguments are the command, the block path, the raw counts and a temperature of 600,
    // which comes back unchanged as the Temperature field.
    QStringList args{"survey", path};
    for (auto c : raw.Counts)
        args << QString::number(c);
    args << "600";
    const auto result = testsupport::runTool(args);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList lines = QString::fromUtf8(result.out).split('\n', Qt::SkipEmptyParts);
    QMap<QString, double> fields;
    for (const QString& line : lines)
        fields[line.section('\t', 0, 0)] = line.section('\t', 1, 1).toDouble();
    EXPECT_NEAR(fields.value("Inclination"), 30.0, 0.01);
    EXPECT_NEAR(fields.value("Azimuth"), 40.0, 0.02);
    EXPECT_EQ(fields.value("Temperature"), 600.0);
    EXPECT_EQ(fields.value("RawCounts[2]"), raw.Counts[2]);
    EXPECT_TRUE(fields.contains("Axes[5]"));
    EXPECT_TRUE(fields.contains("GammaCount"));
    EXPECT_EQ(fields.value("Valid"), 1.0);

    // A file of the wrong size in place of the block, and a count of 70000, must each make the
    // tool exit with 1.
    const auto shortBlock = testsupport::runTool({"survey", HXMWD_SOURCE_DIR "/CMakeLists.txt", "1", "2", "3", "4", "5", "6", "7"});
    EXPECT_EQ(shortBlock.exitCode, 1);
    const auto badCount = testsupport::runTool({"survey", path, "1", "2", "70000", "4", "5", "6", "7"});
    EXPECT_EQ(badCount.exitCode, 1);
}

TEST(SurveyTool, RefusesABlockFileThatIsNoBlockWithoutReadingIt)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Far larger than memory: read whole, it could only fail.
    const QString huge = dir.filePath("huge.bin");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Resizing only extends the file without writing data. 2^40 bytes is tried first and 2^31
        // bytes if the file system refuses, and the expected message quotes whichever size
        // resulted.
        ASSERT_TRUE(f.resize(qint64(1) << 40) || f.resize(qint64(1) << 31));
    }
    const QString hugeSize = QString::number(QFileInfo(huge).size());
    const struct {
        const char* name;
        QString path;
        QString says;
    } cases[] = {
        {"a FIFO without a writer", fifo, "is not a regular file"},
        {"a folder", dir.path(), "is not a regular file"},
        {"a sparse file", huge, "a compensation block is 1024 bytes, not " + hugeSize},
        {"a missing file", dir.filePath("missing.bin"), "cannot read"},
    };
    // Each bad block path must fail before any output, with the case's text on stderr. The seven
    // numbers after it are well formed, so only the block file can be at fault.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = testsupport::runProgram(QStringLiteral(HXMWD_TOOL_PATH),
                                                    {"survey", c.path, "1", "2", "3", "4", "5", "6", "7"}, {}, {},
                                                    20000);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_TRUE(QString::fromUtf8(result.err).contains(c.says)) << result.err.toStdString();
    }
}
