// The gamma probe settings and information dialogs against the simulated
// devices on a pty: what is typed reaches the gamma probe, its answers reach
// the open dialog and nothing once it closed; refused input sends nothing.
#include "../../probe/ui/proberig.h"
#include "testsupport.h"
#include "gamma/ui/checktable.h"
#include "gamma/ui/gammainfo.h"
#include "gamma/ui/gammasetup.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using linktest::PumpEventsFor;
using linktest::WaitUntil;

namespace {

// The address and sub-address under which the simulator records gamma requests. The same 01 and 47
// open the frame checked in the timing test.
constexpr std::uint8_t kInstrument = 0x01, kSubGamma = 0x47;

// Simulator script with the gamma channel on. Tests copy it and add clock, delay or answer values.
DeviceSimulator::Script GammaScript()
{
    DeviceSimulator::Script s;
    s.GammaChannel = true;
    return s;
}

// How many requests the simulator received for one gamma command, used to prove that something was
// or was not sent.
int Requests(const probetest::Rig& rig, std::uint8_t command)
{
    return rig.sim.RequestCount(kInstrument, kSubGamma, command);
}

// Widgets are found by an object name equal to their numeric id.
QLineEdit* Edit(QWidget& d, int id)
{
    return d.findChild<QLineEdit*>(QString::number(id));
}

QString Label(QWidget& d, int id)
{
    return d.findChild<QLabel*>(QString::number(id))->text();
}

void Click(QWidget& d, int id)
{
    d.findChild<QPushButton*>(QString::number(id))->click();
}

TEST(GammaSetupDialog, TimingWriteSendsItsFrameAndDelayZeroSendsNothing)
{
    probetest::Rig rig(GammaScript(), 1);
    ASSERT_TRUE(rig.ok);
    CGammaSetup dialog(rig.app);
    dialog.show();
    rig.messages.Clear(); // the job file's absence, said on opening

    // Timing 0 is below the 1 ~ 10000 range. Only the message may result, and the write request
    // flag stays 0.
    Edit(dialog, 1131)->setText(QStringLiteral("0"));
    Edit(dialog, 1132)->setText(QStringLiteral("60"));
    Click(dialog, 1065);
    EXPECT_EQ(rig.messages.Texts(), QStringList{"Enter the value is out of range, please re-enter！（1 ~ 10000）"});
    EXPECT_EQ(rig.app.m_link.m_bReqWriteGammaTiming.load(), 0);

    Edit(dialog, 1131)->setText(QStringLiteral("10000"));
    Click(dialog, 1065);
    ASSERT_TRUE(rig.Said(QStringLiteral("Setting success!")));
    // x is the XOR of bytes 6 through 13 of the stored frame. From byte 6, the frame must read 01
    // 47 05 04, then 10000 low byte first, then 60 and 00, and end with x.
    const auto& frame = rig.app.m_pCommandFrames->m_gammaRecordTiming;
    std::uint8_t x = 0;
    for (std::size_t i = 6; i < 14; ++i)
        x ^= frame[i];
    EXPECT_EQ(testsupport::toHex(std::vector<std::uint8_t>(frame.begin() + 6, frame.end())),
              testsupport::toHex({0x01, 0x47, 0x05, 0x04, 0x10, 0x27, 0x3C, 0x00, x}));
    const auto requests = rig.sim.Requests();
    const auto written = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
        return r.SubAddress == kSubGamma && r.Command == 0x05;
    });
    ASSERT_NE(written, requests.end());
    EXPECT_EQ(testsupport::toHex(written->Data), "10 27 3C 00");
    // A successful write clears the timing edit, so the read below has to fill it again.
    EXPECT_TRUE(Edit(dialog, 1131)->text().isEmpty());

    // Read back.
    Click(dialog, 1066);
    ASSERT_TRUE(rig.Said(QStringLiteral("Read success!")));
    EXPECT_EQ(Edit(dialog, 1131)->text(), "10000");
    EXPECT_EQ(Edit(dialog, 1132)->text(), "60");
    dialog.reject();
}

TEST(GammaSetupDialog, SamplingIntervalChecksThenSendsTheWholeSeconds)
{
    probetest::Rig rig(GammaScript(), 1);
    ASSERT_TRUE(rig.ok);
    CGammaSetup dialog(rig.app);
    dialog.show();
    rig.messages.Clear(); // the job file's absence, said on opening
    // 11 and 61 lie just outside 12 ~ 60, so neither may send command 0x08.
    for (const char* refused : {"11", "61"}) {
        Edit(dialog, 1133)->setText(QString::fromLatin1(refused));
        Click(dialog, 1067);
    }
    // Lets any queued request go out before the 0x08 writes are counted.
    PumpEventsFor(100);
    EXPECT_EQ(Requests(rig, 0x08), 0);
    // 30.7 is cut to 30, not rounded to 31. Both the app's interval and the sent byte 1E carry 30.
    Edit(dialog, 1133)->setText(QStringLiteral("30.7"));
    Click(dialog, 1067);
    ASSERT_TRUE(rig.Said(QStringLiteral("Sapling time interval setting success!")));
    EXPECT_EQ(rig.app.m_nGammaSampleInterval, 30);
    const auto requests = rig.sim.Requests();
    const auto written = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
        return r.SubAddress == kSubGamma && r.Command == 0x08;
    });
    ASSERT_NE(written, requests.end());
    EXPECT_EQ(testsupport::toHex(written->Data), "1E");

    // 1070 reads the interval back. WaitUntil is needed because the answer arrives asynchronously.
    Click(dialog, 1070);
    ASSERT_TRUE(WaitUntil([&] { return !Edit(dialog, 1133)->text().isEmpty(); }));
    EXPECT_EQ(Edit(dialog, 1133)->text(), "30");
    dialog.reject();
}

TEST(GammaSetupDialog, ClockReadRepeatsUntilOkOrCancelAndShowsTheFullYear)
{
    // Both ways of closing, OK and Cancel, must end the repeating clock read.
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        DeviceSimulator::Script script = GammaScript();
        script.GammaClock = ClockFields{2013, 4, 9, 8, 7, 6};
        probetest::Rig rig(script, 1);
        ASSERT_TRUE(rig.ok);
        CGammaSetup dialog(rig.app);
        dialog.show();
    rig.messages.Clear(); // the job file's absence, said on opening
        Click(dialog, 1064);
        // The timing write button stays disabled while the clock read repeats.
        EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("1065"))->isEnabled());
        ASSERT_TRUE(WaitUntil([&] { return Requests(rig, 0x21) >= 3; })) << "the read repeats";
        // The year is shown in four digits and the other fields are zero-padded, so 2013, 4, 9
        // appears as 2013/04/09.
        EXPECT_EQ(Label(dialog, 1186), "2013/04/09");
        EXPECT_EQ(Label(dialog, 1187), "08:07:06");
        if (ok)
            Click(dialog, 1);
        else
            Click(dialog, 2);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(rig.app.m_link.m_bRepeatGammaClock.load(), 0);
        // The first pump lets a read already in flight finish. After that, the second pump must
        // add none.
        PumpEventsFor(150);
        const int after = Requests(rig, 0x21);
        PumpEventsFor(300);
        EXPECT_EQ(Requests(rig, 0x21), after) << "no read after closing";
    }
}

TEST(GammaSetupDialog, AnswerAfterClosingReachesNothing)
{
    DeviceSimulator::Script script = GammaScript();
    // The 300 ms delay lets the dialog close before the answer to the 1070 read arrives. The
    // simulator's 45 must then reach neither the edit nor the app.
    script.AnswerDelayMs = 300;
    script.GammaSampleSeconds = 45;
    probetest::Rig rig(script, 1);
    ASSERT_TRUE(rig.ok);
    CGammaSetup dialog(rig.app);
    dialog.show();
    rig.messages.Clear(); // the job file's absence, said on opening
    Edit(dialog, 1133)->setText(QStringLiteral("20"));
    Click(dialog, 1070);
    dialog.reject();
    // Waits until the single 0x09 request has been answered, then pumps so that any late delivery
    // would have shown.
    ASSERT_TRUE(WaitUntil([&] { return rig.sim.AnswerCount() > 0 && Requests(rig, 0x09) == 1; }));
    PumpEventsFor(600);
    EXPECT_EQ(Edit(dialog, 1133)->text(), "20");
    EXPECT_NE(rig.app.m_nGammaSampleInterval, 45);
}

TEST(GammaSetupDialog, LookUpButtonShowsTheTableCoefficient)
{
    probetest::Rig rig(GammaScript(), 0);
    ASSERT_TRUE(rig.ok);
    CGammaSetup dialog(rig.app);
    dialog.show();
    rig.messages.Clear(); // the job file's absence, said on opening
    // The table opens modally: take its first cell with OK.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* table = qobject_cast<CCheckTable*>(w); table && table->isVisible())
                table->accept();
    });
    const float before = rig.app.m_fGammaScaleDiv;
    Click(dialog, 1180);
    // With nothing chosen, OK takes the table's first cell, which is 1.05.
    EXPECT_EQ(Edit(dialog, 1129)->text(), "1.05");
    // Only the edit holds it until OK: Cancel drops it with the other fields.
    EXPECT_FLOAT_EQ(rig.app.m_fGammaScaleDiv, before);
    dialog.reject();
    EXPECT_FLOAT_EQ(rig.app.m_fGammaScaleDiv, before);
}

TEST(GammaInfoDialog, ReadShowsTheProbeNumberAndDate)
{
    probetest::Rig rig(GammaScript(), 1);
    ASSERT_TRUE(rig.ok);
    CGammaInfo dialog(rig.app);
    dialog.show();
    rig.messages.Clear(); // the job file's absence, said on opening
    // Button 1 here reads the probe information and leaves the dialog open.
    Click(dialog, 1);
    ASSERT_TRUE(WaitUntil([&] { return !Edit(dialog, 1243)->text().isEmpty(); }));
    EXPECT_EQ(Edit(dialog, 1243)->text(), "G0815");
    EXPECT_FALSE(Edit(dialog, 1242)->text().isEmpty());
    EXPECT_TRUE(dialog.isVisible());
}

} // namespace

namespace {

// A reply window that keeps the gamma answers it was sent while it is open.
class GammaTarget : public QObject, public KoraMessageTarget {
public:
    // Records every message. The normalisation is read through wParam and the gamma count from the
    // record behind lParam.
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override
    {
        messages.push_back(msg);
        if (msg == WM_GAMMA_NORMALIZATION)
            normalization = *KoraWParam<WM_GAMMA_NORMALIZATION>(wParam);
        if (msg == WM_SURVEY_RECORD)
            count = KoraLParam<WM_SURVEY_RECORD>(lParam)->GammaCount;
        return 0;
    }
    // Setting open to false makes this target report itself closed, which the test below uses as a
    // closed window.
    bool IsKoraTargetOpen() const override { return open; }
    bool Got(unsigned msg) const { return std::count(messages.begin(), messages.end(), msg) > 0; }

    bool open = true;
    std::vector<unsigned> messages;
    float normalization = 0;
    // Starts at -1, outside the scripted 123.6, until a record arrives.
    float count = -1;
};

TEST(GammaRequests, NormalisationCalibrationInfoAndRealTimeRoundTrips)
{
    DeviceSimulator::Script script = GammaScript();
    script.RealTime.GammaCount = 123.6f;
    script.GammaPacketType = 4;
    probetest::Rig rig(script, 1);
    ASSERT_TRUE(rig.ok);
    GammaTarget t;
    // 0.8125 is 13/16 and is exact in a float, so EXPECT_EQ on the read-back value is exact.
    rig.app.m_link.WriteGammaNormalization(&t, 0.8125f);
    ASSERT_TRUE(WaitUntil([&] { return t.Got(WM_GAMMA_NORMALIZATION_SET); }));
    rig.app.m_link.ReadGammaNormalization(&t);
    ASSERT_TRUE(WaitUntil([&] { return t.Got(WM_GAMMA_NORMALIZATION); }));
    EXPECT_EQ(t.normalization, 0.8125f);

    rig.app.m_strGammaProbeNumber = QStringLiteral("4321");
    rig.app.m_link.WriteGammaCalibrationInfo(&t);
    ASSERT_TRUE(WaitUntil([&] { return t.Got(WM_GAMMA_CALIBRATION_WRITTEN); }));
    // Clearing the number means only the read can restore 4321.
    rig.app.m_strGammaProbeNumber.clear();
    rig.app.m_link.ReadGammaCalibrationInfo(&t);
    ASSERT_TRUE(WaitUntil([&] { return t.Got(WM_GAMMA_CALIBRATION_INFO); }));
    EXPECT_EQ(rig.app.m_strGammaProbeNumber, "4321");
    const QDate today = QDate::currentDate();
    // The date is built from ints as year-month-day, so it has no leading zeros, and it must be
    // today.
    EXPECT_EQ(rig.app.m_strGammaCalibDate,
              QStringLiteral("%1-%2-%3").arg(today.year()).arg(today.month()).arg(today.day()));

    rig.app.m_link.RequestGammaRealTime(&t);
    ASSERT_TRUE(WaitUntil([&] { return t.Got(WM_SURVEY_RECORD); }));
    EXPECT_FLOAT_EQ(t.count, 123.6f);
}

TEST(GammaRequests, AnswersForAClosedWindowReachNothing)
{
    DeviceSimulator::Script script = GammaScript();
    script.AnswerDelayMs = 200;
    probetest::Rig rig(script, 1);
    ASSERT_TRUE(rig.ok);
    GammaTarget t;
    rig.app.m_link.ReadGammaNormalization(&t);
    rig.app.m_link.WriteGammaCalibrationInfo(&t);
    // The target is marked closed before either 200 ms answer arrives.
    t.open = false;
    // Waits until both answers are sent, then pumps so that any delivery would have happened.
    ASSERT_TRUE(WaitUntil([&] { return rig.sim.AnswerCount() >= 2; }));
    PumpEventsFor(300);
    EXPECT_TRUE(t.messages.empty());
}

} // namespace
