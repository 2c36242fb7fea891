// The gamma calibration workbench against the simulated gamma probe: sampling
// once a second shows the count that "采集一次" collects, with the digits of a
// fraction; the calibration information and normalisation round trips reach
// the dialog, an untouched normalisation goes back as it came, and an empty
// probe number or a probe's own text read from it sends nothing.
#include "../../probe/ui/proberig.h"
#include "base/windowtimers.h"
#include "depth/ui/my_grid1.h"
#include "gamma/ui/gammabiaoding.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using linktest::PumpEventsFor;
using linktest::WaitUntil;

namespace {

DeviceSimulator::Script GammaScript()
{
    DeviceSimulator::Script s;
    s.GammaChannel = true;
    s.GammaPacketType = 4;
    s.RealTime.GammaCount = 123.6f;
    s.GammaNormalization = 0.123456f; // more digits than "%1.4f" shows
    return s;
}

template <class W> W* Find(QWidget& d, int id)
{
    return d.findChild<W*>(QString::number(id));
}

TEST(GammaBiaodingDialog, SamplingShowsTheCountThatCollectOnceAdds)
{
    probetest::Rig rig(GammaScript(), 1);
    ASSERT_TRUE(rig.ok);
    FakeTimerClock clock;
    CGammaBiaoding dialog(rig.app);
    dialog.SetTimerSource(clock);
    dialog.show();
    rig.messages.Clear(); // the job file's absence, said on opening
    auto* sample = Find<QPushButton>(dialog, 1066);
    sample->click();
    EXPECT_EQ(sample->text(), "Stop sampling");
    EXPECT_EQ(clock.ActiveCount(), 1u);
    clock.Advance(1000);
    ASSERT_TRUE(WaitUntil([&] { return Find<QLabel>(dialog, 1200)->text() == "123.6"; }));
    Find<QPushButton>(dialog, 1068)->click();
    auto* grid = Find<CMy_Grid1>(dialog, 1193);
    ASSERT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(grid->Text(0, 1), "123.600");
    sample->click();
    EXPECT_EQ(sample->text(), "Start sampling");
    EXPECT_EQ(clock.ActiveCount(), 0u);
    // What the template hides stays hidden; the equation and collect-once show.
    for (int hidden : {1191, 1064, 1065, 1190})
        EXPECT_FALSE(dialog.findChild<QWidget*>(QString::number(hidden))->isVisible()) << hidden;
    EXPECT_TRUE(Find<QLabel>(dialog, 1192)->isVisible());
    EXPECT_TRUE(Find<QPushButton>(dialog, 1068)->isVisible());
    dialog.reject();
}

TEST(GammaBiaodingDialog, InformationAndNormalisationRoundTrips)
{
    probetest::Rig rig(GammaScript(), 1);
    ASSERT_TRUE(rig.ok);
    CGammaBiaoding dialog(rig.app);
    dialog.show();
    rig.messages.Clear(); // the job file's absence, said on opening
    Find<QPushButton>(dialog, 1063)->click();
    EXPECT_EQ(rig.messages.Texts(), QStringList{"The probe number cannot be empty!"});
    PumpEventsFor(100);
    EXPECT_EQ(rig.sim.RequestCount(0x01, 0x47, 0x32), 0);

    Find<QLineEdit>(dialog, 1128)->setText(QStringLiteral("2468"));
    Find<QPushButton>(dialog, 1063)->click();
    ASSERT_TRUE(rig.Said(QStringLiteral("Calibration success!")));
    EXPECT_TRUE(Find<QLineEdit>(dialog, 1128)->text().isEmpty());
    Find<QPushButton>(dialog, 1188)->click();
    ASSERT_TRUE(WaitUntil([&] { return Find<QLineEdit>(dialog, 1128)->text() == "2468"; }));
    EXPECT_FALSE(Find<QLabel>(dialog, 1189)->text().isEmpty());

    Find<QPushButton>(dialog, 1195)->click();
    ASSERT_TRUE(WaitUntil([&] { return Find<QLineEdit>(dialog, 1216)->text() == "0.123456"; }));
    // Written back untouched, the probe keeps its coefficient.
    Find<QPushButton>(dialog, 1217)->click();
    ASSERT_TRUE(rig.Said(QStringLiteral("Standardized parameter setting success!")));
    Find<QPushButton>(dialog, 1195)->click();
    ASSERT_TRUE(WaitUntil([&] { return Find<QLineEdit>(dialog, 1216)->text() == "0.123456"; }));
    rig.messages.Clear();
    Find<QLineEdit>(dialog, 1216)->setText(QStringLiteral("1.25"));
    Find<QPushButton>(dialog, 1217)->click();
    ASSERT_TRUE(rig.Said(QStringLiteral("Standardized parameter setting success!")));
    EXPECT_TRUE(Find<QLineEdit>(dialog, 1216)->text().isEmpty());
    Find<QPushButton>(dialog, 1195)->click();
    ASSERT_TRUE(WaitUntil([&] { return Find<QLineEdit>(dialog, 1216)->text() == "1.2500"; }));
    dialog.reject();
}

// A probe whose own number is one no 16 bits hold, or none: read with its
// calibration, the job keeps its own, and the number is said to be no whole number
// from 0 to 65535, or empty, in the window's language; never "not a number".
TEST(GammaBiaodingDialog, AProbeNumberReadThatNoSixteenBitsHoldIsSaidForWhatItIs)
{
    const struct {
        const char* read;
        const char* zh;
        const char* en;
    } cases[] = {
        {"777.0", "探管的编号“777.0”不是0到65535之间的整数，作业的伽马管编号仍为777！",
         "The probe's number \"777.0\" is not a whole number from 0 to 65535; the job keeps its probe number 777!"},
        {"70000", "探管的编号“70000”不是0到65535之间的整数，作业的伽马管编号仍为777！",
         "The probe's number \"70000\" is not a whole number from 0 to 65535; the job keeps its probe number 777!"},
        {"-1", "探管的编号“-1”不是0到65535之间的整数，作业的伽马管编号仍为777！",
         "The probe's number \"-1\" is not a whole number from 0 to 65535; the job keeps its probe number 777!"},
        {"", "探管的编号为空，作业的伽马管编号仍为777！",
         "The probe's number is empty; the job keeps its probe number 777!"},
    };
    for (const auto& c : cases)
        for (const int language : {0, 1}) {
            SCOPED_TRACE(testing::Message() << '"' << c.read << "\", language " << language);
            DeviceSimulator::Script script = GammaScript();
            script.GammaProbeNumber = QString::fromUtf8(c.read);
            probetest::Rig rig(script, language);
            ASSERT_TRUE(rig.ok);
            rig.app.m_strGammaProbeNumber = QStringLiteral("777");
            CGammaBiaoding dialog(rig.app);
            dialog.show();
            rig.messages.Clear(); // the job file's absence, said on opening
            Find<QPushButton>(dialog, 1188)->click();
            ASSERT_TRUE(WaitUntil([&] { return !rig.messages.Texts().isEmpty(); }));
            EXPECT_EQ(rig.messages.Texts(), QStringList{QString::fromUtf8(language == 0 ? c.zh : c.en)});
            EXPECT_EQ(Find<QLineEdit>(dialog, 1128)->text(), QString::fromUtf8(c.read));
            EXPECT_EQ(rig.app.m_strGammaProbeNumber, QStringLiteral("777"));
            dialog.reject();
        }
}

// A probe that calls itself "G-77": read, it is shown and said to be no probe number,
// and the job keeps its own; written straight back, the write is refused naming
// the field and nothing reaches the probe, which would take the frame's number as 0.
TEST(GammaBiaodingDialog, AProbesOwnTextWrittenBackIsRefusedAndNotSentAsZero)
{
    DeviceSimulator::Script script = GammaScript();
    script.GammaProbeNumber = QStringLiteral("G-77");
    probetest::Rig rig(script, 1);
    ASSERT_TRUE(rig.ok);
    rig.app.m_strGammaProbeNumber = QStringLiteral("777");
    CGammaBiaoding dialog(rig.app);
    dialog.show();
    rig.messages.Clear(); // the job file's absence, said on opening
    Find<QPushButton>(dialog, 1188)->click();
    ASSERT_TRUE(WaitUntil([&] { return Find<QLineEdit>(dialog, 1128)->text() == "G-77"; }));
    EXPECT_EQ(rig.messages.Texts(),
              QStringList{QStringLiteral("The probe's number \"G-77\" is not a whole number from 0 to 65535; the job "
                                         "keeps its probe number 777!")});
    EXPECT_EQ(rig.app.m_strGammaProbeNumber, QStringLiteral("777"));
    rig.messages.Clear();
    Find<QPushButton>(dialog, 1063)->click();
    EXPECT_EQ(rig.messages.Texts(),
              QStringList{QStringLiteral("Probe number: \"G-77\" is not a number; please re-enter!")});
    PumpEventsFor(200);
    EXPECT_EQ(rig.sim.RequestCount(0x01, 0x47, 0x32), 1); // the read only
    EXPECT_EQ(rig.app.m_strGammaProbeNumber, QStringLiteral("777"));
    dialog.reject();
}

TEST(GammaBiaodingDialog, AnswerAfterClosingReachesNothing)
{
    DeviceSimulator::Script script = GammaScript();
    script.AnswerDelayMs = 300;
    probetest::Rig rig(script, 1);
    ASSERT_TRUE(rig.ok);
    CGammaBiaoding dialog(rig.app);
    dialog.show();
    rig.messages.Clear(); // the job file's absence, said on opening
    Find<QPushButton>(dialog, 1195)->click();
    dialog.reject();
    ASSERT_TRUE(WaitUntil([&] { return rig.sim.AnswerCount() > 0 && rig.sim.RequestCount(0x01, 0x47, 0x07) == 1; }));
    PumpEventsFor(700);
    EXPECT_TRUE(Find<QLineEdit>(dialog, 1216)->text().isEmpty());
}

} // namespace

// The compensation (hidden in the template, its handler reachable) and the
// normalisation take only a number: anything else is said naming the field,
// nothing is stored or sent, and the edit keeps what was typed.
TEST(GammaBiaodingDialog, EntriesThatAreNoNumberAreRefusedAndNothingIsSent)
{
    probetest::Rig rig(GammaScript(), 1);
    ASSERT_TRUE(rig.ok);
    rig.app.m_fGammaCalibration = 1.5f;
    CGammaBiaoding dialog(rig.app);
    dialog.show();
    rig.messages.Clear();
    const struct {
        int edit;
        void (CGammaBiaoding::*write)();
        const char* field;
    } entries[] = {{1191, &CGammaBiaoding::OnWriteCompensation, "Coefficient (API/CNT)"},
                   {1216, &CGammaBiaoding::OnWriteNormalization, "Count normalisation coefficient"}};
    for (const auto& e : entries) {
        for (const char* typed : {"abc", "9,3", "", "inf", "9.3m", "1e39"}) {
            SCOPED_TRACE(std::string(e.field) + " = \"" + typed + "\"");
            Find<QLineEdit>(dialog, e.edit)->setText(QString::fromLatin1(typed));
            (dialog.*e.write)();
            ASSERT_EQ(rig.messages.Texts().size(), 1);
            EXPECT_TRUE(rig.messages.Texts()[0].startsWith(QString::fromLatin1(e.field)))
                << rig.messages.Texts()[0].toStdString();
            rig.messages.Clear();
            EXPECT_EQ(Find<QLineEdit>(dialog, e.edit)->text(), QString::fromLatin1(typed));
        }
    }
    PumpEventsFor(200);
    EXPECT_EQ(rig.sim.RequestCount(0x01, 0x47, 0x06), 0);
    EXPECT_EQ(rig.app.m_fGammaCalibration, 1.5f);
    dialog.reject();
}
