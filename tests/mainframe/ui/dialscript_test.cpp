// The dial and the pump gauge fed by simulated devices through the whole
// chain: the program's screenshot of the pane, probed where the dial's rules
// put the needles and marks for the values the simulator sends.
#include "testsupport.h"
#include "surveyfixture.h"
#include "mainframe/dialgeometry.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

struct At {
    double x, y;
};

// A canvas point (800 x 800) in a screenshot of the view, which draws the
// canvas into the largest centred square of its client area.
At OnScreen(const QImage& shot, At canvas)
{
    const auto square = dialgeometry::DestinationSquare(0, 0, shot.width(), shot.height());
    const double s = square.width / dialgeometry::kCanvasSize;
    return {square.x + canvas.x * s, square.y + canvas.y * s};
}

At Compass(At c, double r, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return {c.x + r * std::sin(a), c.y - r * std::cos(a)};
}

QColor PixelAt(const QImage& shot, At canvas)
{
    const At p = OnScreen(shot, canvas);
    return shot.pixelColor(int(std::floor(p.x)), int(std::floor(p.y)));
}

bool Near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

const QColor kYellow(255, 255, 53);
const QColor kOrange(255, 153, 0);
const QColor kNewestMark(255, 0, 0);
const QColor kBackground(235, 233, 231);
constexpr At kDialCentre{399.5, 399.5};
constexpr At kIncCentre{32, 113};
constexpr At kAziCentre{684, 113};
constexpr At kPresCentre{111, 684};

class DialScript : public ::testing::Test {
protected:
    void TearDown() override
    {
        m_sim.terminate();
        m_sim.waitForFinished(10000);
    }
    QString Path(const char* name) const { return m_run.path(name); }
    testsupport::ProcessResult Run(const QString& script, const QString& pty, int language)
    {
        return m_run.runScript(script,
                               {QStringLiteral("HXMWD_FILE_DIALOG=") + Path("job.dat"),
                                QStringLiteral("HXMWD_PORT_COM1=") + pty},
                               QString::number(language));
    }

    testsupport::ProgramRun m_run;
    QProcess m_sim;
};

// The probe's counts in a known orientation through the real-time test: the
// dial shows the inclination and azimuth the survey computation gives and the
// toolface the packet carries, as its newest mark.
TEST_F(DialScript, RealTimeTestPutsTheSimulatedAnglesOnTheDial)
{
    const CompensationBlock block = surveyfixture::IdealBlock();
    const auto bytes = block.Bytes();
    ASSERT_TRUE(testsupport::writeAll(Path("block.bin"),
                                      QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()))));
    const SurveyRawSample raw = surveyfixture::ForwardSample({40.0, 120.0, 45.0, 60.0}, 0.5);
    SurveyRecord expected;
    ASSERT_TRUE(ComputeSurvey(raw, expected, block));
    QStringList counts;
    for (auto c : raw.Counts)
        counts << QString::number(c);
    const double toolface = 77.5;
    const QString pty = testsupport::startSimulator(
        m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe"), QStringLiteral("--counts"),
                counts.join(QLatin1Char(',')), QStringLiteral("--temperature"), QString::number(raw.Temperature),
                QStringLiteral("--toolface"), QString::number(toolface), QStringLiteral("--compensation"),
                Path("block.bin")});
    ASSERT_FALSE(pty.isEmpty());
    // The picture once the survey panel beside the dial shows the packet.
    const auto r = Run(QStringLiteral("command 32862\n"
                                      "waitdump CMainFrame 130 60000 Connected COM1\n"
                                      "command 32886\n"
                                      "waitdump pane:0,3 1046 60000 Tilt：\t%2\n"
                                      "screenshot %1 pane:0,2\n"
                                      "command 32886\n"
                                      "quit\n")
                           .arg(Path("dial.png"), QString::number(expected.Inclination, 'f', 2)),
                       pty, 1);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage shot(Path("dial.png"));
    ASSERT_FALSE(shot.isNull());
    ASSERT_GE(std::min(shot.width(), shot.height()), 300) << "the pane is too small to probe";

    // Needles 30 canvas px out along their axes; the gauge face 40 degrees off.
    const double inclination = expected.Inclination, azimuth = expected.Azimuth;
    ASSERT_NEAR(inclination, 40.0, 0.5);
    ASSERT_NEAR(azimuth, 120.0, 0.5);
    EXPECT_TRUE(Near(PixelAt(shot, Compass(kIncCentre, 30, 180.0 - inclination)), kOrange, 40));
    EXPECT_TRUE(Near(PixelAt(shot, Compass(kIncCentre, 30, 180.0 - inclination - 40.0)), kYellow, 40));
    EXPECT_TRUE(Near(PixelAt(shot, Compass(kAziCentre, 30, azimuth)), kYellow, 40));
    EXPECT_TRUE(Near(PixelAt(shot, Compass(kAziCentre, 30, azimuth + 40.0)), kOrange, 40));
    // The newest mark fills the innermost band from 12 o'clock to the toolface, and no further.
    const double band = 131.5;
    for (double deg : {5.0, toolface / 2, toolface - 5.0})
        EXPECT_TRUE(Near(PixelAt(shot, Compass(kDialCentre, band, deg)), kNewestMark, 40)) << deg;
    for (double deg : {toolface + 8.0, 180.0, 300.0})
        EXPECT_FALSE(Near(PixelAt(shot, Compass(kDialCentre, band, deg)), kNewestMark, 60)) << deg;
}

// Sampling with the pressure sensor calibrated by its dialog while the blocks
// come: the dial's pressure needle and, in gamma mode, the pump gauge's bar
// show the calibrated pressure, not the sample read as kPa.
TEST_F(DialScript, SamplingShowsTheCalibratedPressureOnTheDialAndThePumpGauge)
{
    // Every sample 20000 kPa (2.5 V of the 0..5 V reading); the sensor's 1..5 V
    // spans 0..40 MPa, so the calibrated pressure is 15 MPa.
    const double kPa = 20000.0, calibrated = 15.0;
    const auto raw = static_cast<qint64>(std::llround(kPa / 80000.0 * 16777216.0));
    const QString pty = testsupport::startSimulator(
        m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe"), QStringLiteral("--samples"),
                QString::number(raw), QStringLiteral("--block-period"), QStringLiteral("100")});
    ASSERT_FALSE(pty.isEmpty());
    const auto r = Run(QStringLiteral("command 32862\n"
                                      "waitdump CMainFrame 130 60000 已连接COM1端口\n"
                                      "command 32867\n"
                                      "waitdump CMainFrame 134 30000 开泵：00:00:01\n"
                                      "command 32922\n"
                                      "waitfor PressJz\n"
                                      "set PressJz 1165 0\n"
                                      "set PressJz 1168 40\n"
                                      "set PressJz 1171 0\n"
                                      "set PressJz 1170 5\n"
                                      "set PressJz 1172 1\n"
                                      "click PressJz 1\n"
                                      "wait 1500\n" // blocks after the calibration: no control shows the pressure
                                      "screenshot %1 pane:0,2\n"
                                      "command 32926\n"
                                      "wait 1500\n" // the same, in gamma mode
                                      "screenshot %2 pane:0,0\n"
                                      "command 32867\n"
                                      "quit\n")
                           .arg(Path("dial.png"), Path("pump.png")),
                       pty, 0);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage dial(Path("dial.png"));
    ASSERT_FALSE(dial.isNull());
    const auto needle = dialgeometry::PressureNeedleFor(calibrated);
    ASSERT_EQ(needle.zone, dialgeometry::PressureZone::Mid);
    const auto shaded = [](const QColor& c) { return c.green() > 200 && c.red() < 200 && c.blue() < 200; };
    EXPECT_TRUE(shaded(PixelAt(dial, Compass(kPresCentre, 30, needle.direction))));
    // Where the sample read as kPa (20 MPa) would have put it: background.
    const auto uncalibrated = dialgeometry::PressureNeedleFor(kPa / 1000.0);
    EXPECT_TRUE(Near(PixelAt(dial, Compass(kPresCentre, 30, uncalibrated.direction)), kBackground, 20));

    // The gauge's scale runs from h/10 (40 MPa) down to 17h/20 (0); the bar,
    // 3w/7 wide from x = 11, ends at the pressure.
    const QImage pump(Path("pump.png"));
    ASSERT_FALSE(pump.isNull());
    const double top = pump.height() / 10.0, bottom = pump.height() * 17.0 / 20.0;
    const double barTop = bottom - calibrated * (bottom - top) / 40.0;
    const int x = int(11 + 0.8 * 3.0 * pump.width() / 7.0);
    const QColor below = pump.pixelColor(x, int(barTop) + 4), above = pump.pixelColor(x, int(barTop) - 4);
    EXPECT_TRUE(shaded(below)) << below.name().toStdString();
    EXPECT_FALSE(shaded(above)) << above.name().toStdString();
}

// The dial's panel reads the system settings at each paint: stored ones show at
// once, with no data message, after a restart on the job and after File Open.
TEST_F(DialScript, ThePanelShowsTheJobsSettingsWithoutData)
{
    const QString job = QStringLiteral("HXMWD_FILE_DIALOG=") + Path("job.dat");
    // A job with the settings of a new one, to open later.
    ASSERT_EQ(m_run.runScript(QStringLiteral("quit\n"), {job}).exitCode, 0);
    ASSERT_TRUE(QFile::copy(Path("job.dat"), Path("other.dat")));
    const auto stored = m_run.runScript(QStringLiteral("dump pane:0,2\n"
                                                       "command 32881\n"
                                                       "waitfor Systemset\n"
                                                       "set Systemset 1087 1.5\n"
                                                       "set Systemset 1088 2.5\n"
                                                       "set Systemset 1089 -3.25\n"
                                                       "click Systemset 1100\n"
                                                       "dump pane:0,2\n"
                                                       "quit\n"),
                                        {job});
    ASSERT_EQ(stored.exitCode, 0) << stored.err.toStdString();
    EXPECT_EQ(testsupport::scriptDumps(stored),
              (QStringList{QStringLiteral("#\t2"), QStringLiteral("系统误差：\t0.0"), QStringLiteral("东磁偏角：\t0.00"),
                           QStringLiteral("#\t2"), QStringLiteral("系统误差：\t4.0"), QStringLiteral("东磁偏角：\t-3.25")}));

    const auto restarted = m_run.runScript(QStringLiteral("dump pane:0,2\nquit\n"), {job});
    ASSERT_EQ(restarted.exitCode, 0) << restarted.err.toStdString();
    EXPECT_EQ(testsupport::scriptDumps(restarted),
              (QStringList{QStringLiteral("#\t2"), QStringLiteral("系统误差：\t4.0"), QStringLiteral("东磁偏角：\t-3.25")}));

    // File Open of the other job, then of the stored one again, in English.
    const auto opened = m_run.runScript(QStringLiteral("command 57601\n"
                                                       "dump pane:0,2\n"
                                                       "command 57601\n"
                                                       "dump pane:0,2\n"
                                                       "quit\n"),
                                        {QStringLiteral("HXMWD_FILE_DIALOG=") + Path("other.dat") + QLatin1Char(',') +
                                         Path("job.dat")},
                                        QStringLiteral("1"));
    ASSERT_EQ(opened.exitCode, 0) << opened.err.toStdString();
    EXPECT_EQ(testsupport::scriptDumps(opened),
              (QStringList{QStringLiteral("#\t2"), QStringLiteral("Sys Err:\t0.0"), QStringLiteral("EMV：\t0.00"),
                           QStringLiteral("#\t2"), QStringLiteral("Sys Err:\t4.0"), QStringLiteral("EMV：\t-3.25")}));
}

} // namespace
