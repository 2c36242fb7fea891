// The joint correction and the next joint: the records rescaled and moved to the
// gamma sensor, the drilling records written to Depth.dat, the newer gamma
// records re-stamped in memory and in table Gamma, the drill-string matching,
// and the engine's opening from the job file, the snapshot and the table.
#include "base/typednumber.h"
#include "depthfixture.h"
#include "store/depthrecords.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>

using namespace depthtest;

namespace {
const QDateTime kT0(QDate(2026, 3, 1), QTime(8, 0));

KoraDateTime At(int seconds)
{
    return KoraDateTime::FromQDateTime(kT0.addSecs(seconds));
}

class DepthCorrection : public DepthFixture {
protected:
    void SetUp() override
    {
        DepthFixture::SetUp();
        m_app.m_depthState = ExampleJoint();
        m_engine.m_fLastJointDepth = 1000.0f;
        m_app.m_fGammaSensorOffset = 0.5f;
        m_app.m_vecDepthData = {{At(0), 1000.0f, 0.0f, 1}, {At(5), 1005.0f, 0.0f, 2}, {At(10), 1009.3f, 0.0f, 1}};
        // The remaining length as the engine shows it: 0.2 m.
        m_engine.View().SetControlText(DepthControl::kRemaining, DepthEngine::Number(m_engine.RemainingLength()));

        m_panel.forward = [this](unsigned msg) {
            if (msg == WM_FLUSH_DEPTH_RECORDS)
                m_engine.OnFlushDepthRecords();
        };
        m_app.m_hDepthCtrlWnd = &m_panel;
        m_engine.SetGammaListPane([this] { return &m_gammaList; });
    }

    // Gamma records in memory and in table Gamma; the first existed at the last correction.
    void AddGamma()
    {
        ASSERT_TRUE(m_app.OpenGammaDatabase());
        const struct {
            int seconds;
            float depth;
        } rows[] = {{10, 7.0f}, {1, 0.0f}, {9, 0.0f}, {100, 3.0f}};
        for (const auto& r : rows) {
            GammaData g;
            g.Time = At(r.seconds);
            g.Depth = r.depth;
            g.Validate = 1;
            g.RowId = m_app.InsertGammaRecord(g.Time.Format("%Y-%m-%d %H:%M:%S"), r.depth, 10.0f, 20.0f, 16,
                                              QStringLiteral("钻进"), 1);
            ASSERT_NE(g.RowId, 0);
            m_app.m_vecGammaData.push_back(g);
        }
        m_app.m_nGammaDepthCount = 1;
    }

    QStringList GammaTable() const
    {
        const auto r = testsupport::runProgram(QStringLiteral("sqlite3"),
                                               {ComDat("GammaDecodeData.db"),
                                                QStringLiteral("SELECT Time, round(Depth, 2) FROM Gamma ORDER BY rowid")});
        return QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    std::vector<DepthData> DepthFile()
    {
        std::vector<DepthData> out;
        m_app.LoadDepthRecords(&out);
        return out;
    }

    const DepthState& S() const { return m_app.m_depthState; }
    static std::vector<float> Depths(const std::vector<DepthData>& records)
    {
        std::vector<float> out;
        for (const DepthData& d : records)
            out.push_back(d.Depth);
        return out;
    }

    MessageSink m_panel;
    MessageSink m_gammaList;
};
} // namespace

TEST_F(DepthCorrection, TheExampleCorrection)
{
    AddGamma();
    m_engine.CorrectJointDepth();

    EXPECT_NEAR(S().HoleDepth, 1009.5, 1e-4);
    EXPECT_EQ(S().BitDepth, S().HoleDepth);
    EXPECT_EQ(S().JointValue2, S().HoleDepth);
    EXPECT_EQ(m_engine.m_fLastJointDepth, S().HoleDepth);
    EXPECT_EQ(m_app.m_fHoleDepthMark, S().HoleDepth);
    EXPECT_EQ(m_engine.g_fLastRecordDepth, S().HoleDepth);
    EXPECT_EQ(S().JointLength, 0.0f);
    EXPECT_NEAR(S().BlockHeight, 4.8, 1e-5);
    EXPECT_FLOAT_EQ(S().KellyIn, m_app.m_fKellyLength - S().BlockHeight);
    EXPECT_EQ(m_engine.Readouts().ControlText(DepthControl::kRemaining), QStringLiteral("0.000"));
    // The joint length shown is the engine's, so the panel says why the next correction is refused.
    EXPECT_EQ(m_engine.Readouts().ControlText(DepthControl::kJointLength), QStringLiteral("0.000"));

    // The drilling records, stretched onto the corrected depth, then at the gamma sensor,
    // are in Depth.dat; the not-drilling one is dropped; the list is empty.
    const std::vector<DepthData> written = DepthFile();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_NEAR(written[0].Depth, 1000.0 - 0.5, 1e-4);
    EXPECT_NEAR(written[1].Depth, 1009.5 - 0.5, 1e-3);
    EXPECT_TRUE(m_app.m_vecDepthData.empty());

    // Gamma records from the count of the last correction on, by nearest time within
    // 25 s; one without a record near keeps its depth.
    ASSERT_EQ(m_app.m_vecGammaData.size(), 4u);
    EXPECT_EQ(m_app.m_vecGammaData[0].Depth, 7.0f);
    EXPECT_NEAR(m_app.m_vecGammaData[1].Depth, 999.5, 1e-4);
    EXPECT_NEAR(m_app.m_vecGammaData[2].Depth, 1009.0, 1e-3);
    EXPECT_EQ(m_app.m_vecGammaData[3].Depth, 3.0f);
    EXPECT_EQ(m_app.m_nGammaDepthCount, 4);
    EXPECT_EQ(GammaTable(), (QStringList{"2026-03-01 08:00:10|7.0", "2026-03-01 08:00:01|999.5",
                                         "2026-03-01 08:00:09|1009.0", "2026-03-01 08:01:40|3.0"}));

    EXPECT_EQ(m_panel.received, std::vector<unsigned>{WM_FLUSH_DEPTH_RECORDS});
    EXPECT_EQ(m_gammaList.received, std::vector<unsigned>{WM_REFRESH_GAMMA_LIST});
    EXPECT_TRUE(m_messages.Entries().empty());
}

// Each record ends within its joint, between the reference and the corrected hole:
// one kept above the reference (a snapshot of before the hole-entry state was kept)
// lands on the reference, not stretched 100 m up the hole.
TEST(CorrectedRecordDepth, EachRecordEndsBetweenTheReferenceAndTheCorrectedHole)
{
    const struct {
        double depth, reference, measuredHole, correctedHole, expected;
    } cases[] = {
        {1005.2, 1005.0, 1005.45, 1014.6, 1005.0 + 0.2 * 9.6 / 0.45}, // stretched
        {1005.45, 1005.0, 1005.45, 1014.6, 1014.6},                   // the last on the hole
        {1000.15, 1005.0, 1005.45, 1014.6, 1005.0},                   // above the reference
        {1000.45, 1005.0, 1005.0, 1014.6, 1005.0},                    // nothing measured
        {1006.0, 1005.0, 1005.45, 1014.6, 1014.6},                    // beyond the measured hole
        {1005.3, 1005.0, 1005.45, 1005.0, 1005.0},                    // corrected back onto the reference
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        EXPECT_NEAR(DepthEngine::CorrectedRecordDepth(c.depth, c.reference, c.measuredHole, c.correctedHole),
                    c.expected, 1e-9);
    }
}

// Records kept from 1000 m, then the hole depth typed to 1005 m with reading stopped,
// the gamma sensor 0.5 m up: the correction of the next joint writes them as the next
// start of reading would have, as measured; those kept after the entry go onto the
// corrected advance and to the sensor. The entry is in the snapshot at once, so a
// start on the files (after a kill) corrects the same.
TEST_F(DepthCorrection, RecordsKeptBeforeAHoleEntryGoAsMeasuredTheOthersAreCorrected)
{
    struct StoppedView final : IDepthView {
        void SetControlText(int id, const QString& text) override { readouts.SetControlText(id, text); }
        QString ControlText(int id) const override { return readouts.ControlText(id); }
        void EnableDrillingLocked(bool) override {}
        void Repaint() override {}
        bool ReadingRuns() const override { return false; }
        DepthReadouts readouts;
    };
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart);
        QFile::remove(ComDat("Depth.dat"));
        StoppedView view;
        m_engine.SetView(&view);
        m_engine.m_fLastJointDepth = 1000.0f;
        m_app.m_vecDepthData = {{At(0), 1000.15f, 0.0f, 1}, {At(5), 1000.3f, 0.0f, 2}, {At(10), 1000.45f, 0.0f, 1}};
        m_engine.EnterHoleDepth(1005.0f, QStringLiteral("1005"));
        EXPECT_FALSE(QFile::exists(ComDat("Depth.dat")));
        m_app.m_vecDepthData.push_back({At(20), 1005.2f, 0.0f, 1}); // a record kept by hand after the entry
        m_app.m_depthState.HoleDepth = 1005.45f;
        m_engine.WriteSnapshot();

        CKoraApp app;
        app.SetMessenger(&m_messages);
        app.m_dataRoot = m_app.m_dataRoot;
        app.m_fGammaSensorOffset = m_app.m_fGammaSensorOffset;
        DepthEngine engine(app, m_timers, m_clock, &view);
        DepthEngine& e = restart ? engine : m_engine;
        if (restart)
            e.Open();
        e.EnterJointLength(9.6f);
        EXPECT_EQ(view.ControlText(DepthControl::kRemaining), QStringLiteral("9.150"));
        ASSERT_TRUE(e.CorrectJointDepth());
        EXPECT_EQ(ShownDepths(ComDat("Depth.dat")),
                  (QStringList{"1000.150", "1000.450", DepthEngine::Number(1005.0 + 0.2 * 9.6 / 0.45 - 0.5)}));
        m_engine.SetView(nullptr);
    }
}

// 0.45 m drilled on a 9.6 m joint from 1000 m, the drum leaving 9.150 m: whatever
// remaining length is typed, the kept records go onto the corrected advance, none
// past the hole and none running backwards. Refused, with nothing changed: text
// that is no number (an empty edit too), a length beyond the joint either way (a
// hole depth typed beside ←), and one that would put the hole above the last joint.
TEST_F(DepthCorrection, ATypedRemainingLengthMapsTheRecordsOntoTheCorrectedAdvance)
{
    const QString beyond = QStringLiteral("The remaining length cannot be beyond the single length (9.600 m) either "
                                          "way; nothing corrected! To enter a hole depth press ←.");
    auto above = [](const char* hole) {
        return QStringLiteral("The remaining length would put the hole (%1 m) above the depth of the last "
                              "correction (1000.000 m); nothing corrected!")
            .arg(QLatin1String(hole));
    };
    auto noNumber = [](const char* typed) {
        return NotANumberText({QStringLiteral("剩余长度"), QStringLiteral("Remaining length")},
                              QString::fromLatin1(typed))
            .en;
    };
    const struct {
        const char* typed;
        double hole;     // 0: refused
        QString refusal; // when refused
    } cases[] = {
        {"9.150", 1009.6, {}},
        {"9.15", 1009.6, {}},
        {"9.0", 1009.45, {}},
        {"9.3", 1009.75, {}},
        {"9.6", 1010.05, {}},
        {" 9.3 ", 1009.75, {}},
        {"0", 1000.45, {}},
        {"-0.2", 1000.25, {}},
        {"-5", 0.0, above("995.450")},
        {"-9.6", 0.0, above("990.850")},
        {"1000", 0.0, beyond},
        {"-1000", 0.0, beyond},
        {"9.601", 0.0, beyond},
        {"-9.7", 0.0, beyond},
        {"", 0.0, noNumber("")},
        {"9,3", 0.0, noNumber("9,3")},
        {"abc", 0.0, noNumber("abc")},
        {"inf", 0.0, noNumber("inf")},
        {"9.3m", 0.0, noNumber("9.3m")},
        {"1e39", 0.0, noNumber("1e39")},
    };
    m_app.m_fGammaSensorOffset = 0.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QFile::remove(ComDat("Depth.dat"));
        m_messages.Clear();
        m_panel.received.clear();
        DepthState& s = m_app.m_depthState;
        s.JointLength = 9.6f;
        s.JointValue2 = 1000.0f;
        SetDepths(1000.45f, 1000.45f);
        m_engine.m_fLastJointDepth = 1000.0f;
        m_app.m_vecDepthData.clear();
        for (int i = 1; i <= 4; ++i)
            m_app.m_vecDepthData.push_back({At(i), 1000.0f + 0.1125f * static_cast<float>(i), 0.0f, 1});
        m_engine.View().SetControlText(DepthControl::kRemaining, QString::fromLatin1(c.typed));
        m_engine.WriteSnapshot();
        const QByteArray snapshot = testsupport::readAll(ComDat("DepthTempdata.dat"));
        const DepthState before = s;
        const std::vector<DepthData> kept = m_app.m_vecDepthData;

        m_engine.OnCorrectButton();
        if (c.hole == 0.0) {
            EXPECT_EQ(m_messages.Texts(), QStringList{c.refusal});
            EXPECT_EQ(s.HoleDepth, before.HoleDepth);
            EXPECT_EQ(s.BitDepth, before.BitDepth);
            EXPECT_EQ(s.BlockHeight, before.BlockHeight);
            EXPECT_EQ(s.JointLength, before.JointLength);
            EXPECT_EQ(s.JointValue2, before.JointValue2);
            EXPECT_EQ(m_engine.m_fLastJointDepth, 1000.0f);
            EXPECT_EQ(Depths(m_app.m_vecDepthData), Depths(kept));
            EXPECT_EQ(testsupport::readAll(ComDat("DepthTempdata.dat")), snapshot);
            EXPECT_FALSE(QFile::exists(ComDat("Depth.dat")));
            EXPECT_TRUE(m_panel.received.empty());
            EXPECT_EQ(m_engine.Readouts().ControlText(DepthControl::kRemaining), QString::fromLatin1(c.typed));
            continue;
        }
        EXPECT_TRUE(m_messages.Entries().empty());
        EXPECT_NEAR(s.HoleDepth, c.hole, 1e-4);
        const std::vector<DepthData> written = DepthFile();
        ASSERT_EQ(written.size(), 4u);
        // Stretched from the reference, or all at the hole when it went above the reference.
        const double scale = std::max(0.0, (c.hole - 1000.0) / 0.45);
        for (std::size_t i = 0; i < written.size(); ++i) {
            EXPECT_NEAR(written[i].Depth, std::min(c.hole, 1000.0 + 0.1125 * (i + 1) * scale), 1e-3) << i;
            EXPECT_LE(written[i].Depth, s.HoleDepth) << i;
            if (i > 0) {
                EXPECT_GE(written[i].Depth, written[i - 1].Depth) << i;
            }
        }
        EXPECT_EQ(written.back().Depth, s.HoleDepth);
    }
}

// The automatic next joint reads the same edit: a length beyond the joint leaves
// everything, the table included, as it was.
TEST_F(DepthCorrection, TheNextJointRefusesALengthBeyondTheJoint)
{
    m_app.m_depthState.BlockHeight = 4.7f; // block + bit = 1014.0
    m_app.m_vecZJTable = {{0, QStringLiteral("1"), 9.4f, 9.4f, 1014.0f}};
    m_app.m_fCallTolerance = 0.5f;
    m_engine.View().SetControlText(DepthControl::kRemaining, QStringLiteral("1009.5"));
    const std::vector<DepthData> kept = m_app.m_vecDepthData;
    m_engine.AddNextJoint();
    EXPECT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(Depths(m_app.m_vecDepthData), Depths(kept));
    EXPECT_FLOAT_EQ(S().HoleDepth, 1009.3f);
    EXPECT_FLOAT_EQ(S().JointLength, 9.5f);
    EXPECT_EQ(m_app.m_vecZJTable[0].Flag, 0);
    EXPECT_FALSE(QFile::exists(ComDat("Depth.dat")));
}

// The remaining length is shown to the millimetre; left as shown, the records
// drilled since the last joint still end exactly on the corrected depth.
TEST_F(DepthCorrection, TheRecordsEndOnTheCorrectedDepthWhateverTheShownRounding)
{
    const struct {
        float joint;
        float from;
        int counts; // a reading, the block going down
        int readings;
    } cases[] = {
        {9.6f, 1000.0f, 22, 8},     // "8.867": from the text 4.8 mm past the hole
        {9.6f, 1000.0f, 29, 10},    // "8.391": 3.5 mm short of it
        {28.81f, 2999.37f, 41, 25}, // a triple
        {9.5f, 87.3f, 31, 20},
    };
    m_app.m_fGammaSensorOffset = 0.0f;
    m_engine.SetDrillOverride(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counts);
        QFile::remove(ComDat("Depth.dat"));
        m_app.m_vecDepthData.clear();
        m_app.m_depthState.JointLength = c.joint;
        m_app.m_depthState.JointValue2 = c.from;
        SetDepths(c.from, c.from);
        m_engine.m_fLastJointDepth = c.from;
        m_engine.g_fLastRecordDepth = c.from;
        m_engine.ResetEncoderReference();
        for (int i = 1; i <= c.readings; ++i)
            m_engine.OnDepthSensors(DepthEngine::kCountAtTurnZero - i * c.counts, RawFor(200.0));
        ASSERT_EQ(m_app.m_vecDepthData.size(), static_cast<std::size_t>(c.readings));

        m_engine.CorrectJointDepth();
        EXPECT_NEAR(S().HoleDepth, c.from + c.joint, 1e-3);
        const std::vector<DepthData> written = DepthFile();
        ASSERT_EQ(written.size(), static_cast<std::size_t>(c.readings));
        EXPECT_EQ(written.back().Depth, S().HoleDepth);
        for (const DepthData& d : written)
            EXPECT_LE(d.Depth, S().HoleDepth);
    }
}

// The hole carries the float rounding of the readings' sum, a quarter millimetre at
// 3000 m. With the readouts showing 0.450 m drilled since the last correction, for
// every hole they show so, −0.450 puts the hole back on that correction as shown,
// never below it, and −0.451 is refused as above it, at every depth.
TEST_F(DepthCorrection, ALengthIsJudgedAtTheReadoutsResolution)
{
    m_app.m_fGammaSensorOffset = 0.0f;
    for (const double from : {1000.0, 2999.5, 3000.0, 4000.0, 4567.891}) {
        const float last = static_cast<float>(from);
        const QString shown = DepthEngine::Number(static_cast<double>(last) + 0.45);
        // The lowest, the nearest and the highest float the hole readout shows as 0.450 m on.
        float low = static_cast<float>(from + 0.45);
        float high = low;
        while (DepthEngine::Number(std::nextafter(low, 0.0f)) == shown)
            low = std::nextafter(low, 0.0f);
        while (DepthEngine::Number(std::nextafter(high, 1e9f)) == shown)
            high = std::nextafter(high, 1e9f);
        for (const float hole : {low, static_cast<float>(from + 0.45), high}) {
            for (const char* typed : {"-0.450", "-0.451"}) {
                SCOPED_TRACE(QStringLiteral("%1 m, hole %2, %3").arg(from).arg(hole, 0, 'f', 6).arg(typed).toStdString());
                ASSERT_EQ(DepthEngine::Number(hole), shown);
                QFile::remove(ComDat("Depth.dat"));
                m_messages.Clear();
                DepthState& s = m_app.m_depthState;
                s.JointLength = 9.6f;
                s.JointValue2 = last;
                SetDepths(hole, hole);
                m_engine.m_fLastJointDepth = last;
                m_app.m_vecDepthData = {{At(1), hole, 0.0f, 1}};
                m_engine.View().SetControlText(DepthControl::kRemaining, QString::fromLatin1(typed));

                const bool taken = m_engine.CorrectJointDepth();
                if (typed == std::string("-0.450")) {
                    EXPECT_TRUE(taken);
                    EXPECT_TRUE(m_messages.Entries().empty());
                    // On it as shown, never a hair below it.
                    EXPECT_EQ(DepthEngine::Number(s.HoleDepth), DepthEngine::Number(last));
                    EXPECT_GE(s.HoleDepth, last);
                    const std::vector<DepthData> written = DepthFile();
                    ASSERT_EQ(written.size(), 1u);
                    EXPECT_EQ(written[0].Depth, s.HoleDepth);
                } else {
                    EXPECT_FALSE(taken);
                    EXPECT_EQ(m_messages.Texts(),
                              QStringList{QStringLiteral("The remaining length would put the hole (%1 m) above the "
                                                         "depth of the last correction (%2 m); nothing corrected!")
                                              .arg(DepthEngine::Number(static_cast<double>(last) - 0.001),
                                                   DepthEngine::Number(last))});
                    EXPECT_EQ(s.HoleDepth, hole);
                    EXPECT_FALSE(QFile::exists(ComDat("Depth.dat")));
                }
            }
        }
    }
}

TEST_F(DepthCorrection, TheButtonWantsAJointLength)
{
    m_app.m_depthState.JointLength = 0.0f;
    const DepthState before = m_app.m_depthState;
    m_engine.OnCorrectButton();
    EXPECT_EQ(m_messages.Texts(), QStringList{"Please input single long after calibration error again !"});
    EXPECT_EQ(m_app.m_depthState.HoleDepth, before.HoleDepth);
    EXPECT_EQ(m_app.m_vecDepthData.size(), 3u);
    EXPECT_TRUE(m_panel.received.empty());
}

TEST_F(DepthCorrection, TheNextJointMatchesASingleADoubleOrNothing)
{
    // Used, invalid, then two waiting singles; block + bit = 1014.3 m.
    const std::vector<ZJTableCell> table{{1, QStringLiteral("1"), 9.5f, 9.5f, 1000.0f},
                                         {2, QStringLiteral("2"), 9.0f, 18.5f, 1009.0f},
                                         {0, QStringLiteral("3"), 4.8f, 23.3f, 1005.0f},
                                         {0, QStringLiteral("4"), 9.4f, 32.7f, 1014.4f},
                                         {0, QStringLiteral("5"), 9.4f, 42.1f, 1023.8f}};
    m_app.m_fCallTolerance = 0.5f;
    m_app.m_fHookLoadPerMeter = 0.26f;

    // The row after the first waiting one matches: a double of both, marked used.
    m_app.m_vecZJTable = table;
    m_engine.m_nSlipsPhase = 2;
    m_engine.AddNextJoint();
    EXPECT_EQ(m_engine.m_nSlipsPhase, 0);
    EXPECT_NEAR(S().HoleDepth, 1009.5, 1e-4); // the correction ran
    EXPECT_FLOAT_EQ(S().JointLength, 4.8f + 9.4f);
    EXPECT_NEAR(S().RefHookLoad, 300.0 + 14.2 * 0.26, 1e-4);
    EXPECT_EQ(m_app.m_vecZJTable[2].Flag, 1);
    EXPECT_EQ(m_app.m_vecZJTable[3].Flag, 1);
    EXPECT_EQ(m_app.m_vecZJTable[4].Flag, 0);
    std::vector<ZJTableCell> saved;
    float bha = 0.0f;
    float tolerance = 0.0f;
    ASSERT_TRUE(m_app.LoadDrillToolTable(&saved, &bha, &tolerance));
    EXPECT_EQ(saved, m_app.m_vecZJTable);
    EXPECT_EQ(m_engine.Readouts().ControlText(DepthControl::kJointLength), QStringLiteral("14.200"));
    EXPECT_NEAR(m_engine.RemainingLength(), 14.2, 1e-4);

    // Nothing within the tolerance of the next three rows: nothing happens.
    m_app.m_vecZJTable = table;
    m_app.m_vecZJTable[3].Depth = 1030.0f;
    const DepthState before = m_app.m_depthState;
    m_engine.AddNextJoint();
    EXPECT_EQ(m_app.m_depthState.HoleDepth, before.HoleDepth);
    EXPECT_EQ(m_app.m_depthState.JointLength, before.JointLength);
    EXPECT_EQ(m_app.m_vecZJTable, [&] { auto t = table; t[3].Depth = 1030.0f; return t; }());

    // Every row used or invalid: the message, no change.
    m_app.m_vecZJTable = {table[0], table[1]};
    m_engine.AddNextJoint();
    EXPECT_EQ(m_messages.Texts(), QStringList{"All single is over!"});
    EXPECT_EQ(m_app.m_depthState.HoleDepth, before.HoleDepth);
}

TEST_F(DepthCorrection, AZeroLengthAutomaticJointKeepsTheRecords)
{
    m_app.m_depthState.JointLength = 0.0f;
    m_app.m_depthState.BlockHeight = 4.7f; // block + bit = 1014.0
    m_app.m_vecZJTable = {{0, QStringLiteral("1"), 9.4f, 9.4f, 1014.0f}};
    m_app.m_fCallTolerance = 0.5f;
    const std::vector<DepthData> kept = m_app.m_vecDepthData;
    m_engine.AddNextJoint();
    ASSERT_EQ(m_app.m_vecDepthData.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(m_app.m_vecDepthData[i].Depth, kept[i].Depth);
    EXPECT_FLOAT_EQ(S().HoleDepth, 1009.3f);
    EXPECT_FLOAT_EQ(S().JointLength, 9.4f); // the new single is taken
    EXPECT_EQ(m_app.m_vecZJTable[0].Flag, 1);
    EXPECT_FALSE(QFile::exists(ComDat("Depth.dat")));
}

// A snapshot that took the next joint with its rows, as a kill before the end of
// the next joint leaves it: the opening marks the rows used in ZJDATA.dat where they
// are not yet, and lets them go. A table whose rows no longer add up to the joint
// (replaced since) is left as it is.
TEST_F(DepthCorrection, OpeningMarksTheRowsOfANextJointTheTableDoesNotHoldYet)
{
    const std::vector<ZJTableCell> waiting{{1, QStringLiteral("1"), 9.5f, 9.5f, 1000.0f},
                                           {0, QStringLiteral("2"), 4.8f, 14.3f, 1005.0f},
                                           {0, QStringLiteral("3"), 9.4f, 23.7f, 1014.4f},
                                           {0, QStringLiteral("4"), 9.4f, 33.1f, 1023.8f}};
    std::vector<ZJTableCell> marked = waiting;
    marked[1].Flag = marked[2].Flag = 1;
    std::vector<ZJTableCell> replaced = waiting;
    replaced[2].SingleLength = 9.0f;
    const struct {
        const char* name;
        std::vector<ZJTableCell> table;
        std::vector<ZJTableCell> after;
    } cases[] = {
        {"killed before ZJDATA.dat took the rows", waiting, marked},
        {"killed after", marked, marked},
        {"a table replaced since", replaced, replaced},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_app.SaveDrillToolTable(c.table, 30.0f, 0.5f));
        DepthSnapshot snap = MakeDepthSnapshot(m_app.m_depthState, 0.0, 1000.0f, {});
        snap.JointLength = 4.8f + 9.4f;
        snap.NextJointRow = 1;
        snap.NextJointRows = 2;
        ASSERT_TRUE(m_app.SaveDepthTempData(snap));

        m_engine.Open();
        EXPECT_EQ(m_app.m_vecZJTable, c.after);
        std::vector<ZJTableCell> saved;
        float bha = 0.0f;
        float tolerance = 0.0f;
        ASSERT_TRUE(m_app.LoadDrillToolTable(&saved, &bha, &tolerance));
        EXPECT_EQ(saved, c.after);
        DepthSnapshot left;
        ASSERT_TRUE(m_app.LoadDepthTempData(&left));
        EXPECT_EQ(left.NextJointRows, 0);
        EXPECT_EQ(left.JointLength, snap.JointLength);
        EXPECT_EQ(m_app.m_depthState.JointLength, snap.JointLength);
    }
}

TEST_F(DepthCorrection, OpeningTakesTheJobFileTheSnapshotAndTheTableOnce)
{
    const QString job = m_app.m_dataRoot.Data(QStringLiteral("job.dat"));
    ASSERT_TRUE(testsupport::writeAll(job, QByteArray(0x8000, '\0')));
    m_app.SetDataFilePath(job);
    m_app.m_fKellyLength = 12.0f;
    m_app.m_fInitHookLoadA = 100.0f;
    m_app.m_fInitHookLoadB = 20.0f;
    ASSERT_TRUE(m_app.SaveDepthInitParams());
    ASSERT_TRUE(m_app.SaveHookLoadCalibration());
    ASSERT_TRUE(m_app.SaveWinchCalibration());
    ASSERT_TRUE(m_app.SaveDrillToolTable({{0, QStringLiteral("1"), 9.4f, 9.4f, 1014.0f}}, 30.0f, 0.5f));

    // No snapshot yet: the start values, with the initial hook loads.
    m_app.m_hookLoadCalib = {};
    m_app.m_fKellyLength = 10.0f;
    m_engine.Open();
    EXPECT_EQ(m_app.m_hookLoadCalib, StraightLoadLine());
    EXPECT_EQ(m_app.m_fKellyLength, 12.0f);
    EXPECT_EQ(S().RefHookLoad, 120.0f);
    EXPECT_EQ(S().HoleDepth, 0.0f);
    EXPECT_EQ(m_app.m_nDrillState, 1);
    EXPECT_EQ(m_app.m_vecZJTable.size(), 1u);
    EXPECT_EQ(m_messages.Texts(), QStringList{"Can not find the depth temporary data file!"});

    // With a snapshot: its values and records; the table is not doubled.
    SetDepths(1000.0f, 1009.3f);
    m_app.m_vecDepthData = {{At(0), 1000.0f, 0.0f, 1}};
    m_engine.m_fLastJointDepth = 1000.0f;
    m_engine.m_dPrevTravel = -3.25;
    m_app.m_nDrillStateOverride = 2;
    Read(-3.25, 200.0); // writes the snapshot
    m_engine.Open();
    EXPECT_EQ(S().HoleDepth, 1009.3f);
    EXPECT_EQ(S().BitDepth, 1000.0f);
    EXPECT_EQ(m_engine.m_fLastJointDepth, 1000.0f);
    EXPECT_EQ(m_engine.g_fLastRecordDepth, 1009.3f);
    EXPECT_DOUBLE_EQ(m_engine.m_dPrevTravel, -3.25);
    EXPECT_EQ(m_app.m_vecDepthData.size(), 1u);
    EXPECT_EQ(m_app.m_nDrillStateOverride, 0);
    EXPECT_EQ(m_app.m_vecZJTable.size(), 1u);
}

// The records a flush noted as not yet written count as written only when
// Depth.dat holds their bytes where the flush put them: a kill after the append
// (whole or cut short) leaves them there, an import in between does not. The
// records kept since the correction were never written: they all stay, whatever
// the times of Depth.dat's records (an import from a machine whose clock ran
// ahead, a clock set back). The next flush then writes each record once, in order.
// A snapshot from before the place was noted counts them written only when they
// end the file. A flush with the panel open after an append whose take-back failed
// looks at Depth.dat the same way.
TEST_F(DepthCorrection, OpeningAndFlushTellTheWrittenRecordsByDepthFilesBytesNeverByTime)
{
    const std::vector<DepthData> joint = {{At(1), 1000.5f, 0.0f, 1}, {At(2), 1001.0f, 0.0f, 1}, {At(3), 1001.5f, 0.0f, 1}};
    const DepthData before{At(-10), 990.0f, 0.0f, 1}; // Depth.dat's record before the flush
    const DepthData kept{At(4), 1001.6f, 0.0f, 1};
    // An import's records, their clock a day, an hour or a minute ahead of the joint's.
    const std::vector<DepthData> imported = {{At(86400), 980.0f, 0.0f, 1}, {At(3600), 985.0f, 0.0f, 1},
                                             {At(60), 990.0f, 0.0f, 1}, {At(3601), 995.0f, 0.0f, 1}};
    UseExampleJob();
    const auto with = [&](std::vector<DepthData> file, int joints) {
        file.insert(file.end(), joint.begin(), joint.begin() + joints);
        return file;
    };
    const struct {
        const char* name;
        std::vector<DepthData> file; // Depth.dat when the program died
        int cutBytes;                // of a further record, cut short
        bool placeNoted;             // false: a snapshot from before the place was noted
        int written;                 // of the joint's records
        bool said;
    } cases[] = {
        {"the append never ran", with({before}, 0), 0, true, 0, false},
        {"the append ran", with({before}, 3), 0, true, 3, false},
        {"the append was cut after two records", with({before}, 2), 10, true, 2, false},
        {"the append ran after a record an hour ahead", with({{At(3600), 990.0f, 0.0f, 1}}, 3), 0, true, 3, false},
        {"an import replaced it, its records ahead of the joint's", imported, 0, true, 0, true},
        {"an import left fewer records", {}, 0, true, 0, true},
        {"an older snapshot, the file ends with them", with({before}, 3), 0, false, 3, false},
        {"an older snapshot, the file ends with two", with({before}, 2), 7, false, 2, false},
        {"an older snapshot, an import ahead of them", imported, 0, false, 0, false},
    };
    for (const auto& c : cases) {
        for (const auto& [reopened, language] : {std::pair{true, 0}, {true, 1}, {false, 0}, {false, 1}}) {
            SCOPED_TRACE(std::string(c.name) + (language == 0 ? ", zh" : ", en")
                         + (reopened ? ", the opening" : ", the next flush, the panel open"));
            m_app.m_nLanguage = language;
            // The flush noted the joint's records at Depth.dat's size before the append.
            ASSERT_TRUE(DepthRecords::Rewrite(ComDat("Depth.dat"), std::vector<DepthData>{before}).ok);
            m_engine.m_pending.unwritten = joint;
            m_engine.m_pending.unwrittenAt = DepthRecords::WholeRecordsEnd(ComDat("Depth.dat"));
            m_app.m_vecDepthData = {kept};
            m_engine.WriteSnapshot();
            m_engine.m_pending.unwritten.clear();
            if (!c.placeNoted && reopened) {
                // The older form: after the records, their count and them, no place, nothing after.
                QByteArray bytes = testsupport::readAll(ComDat("DepthTempdata.dat"));
                const int records = 48 + 24;
                bytes = bytes.left(records) + bytes.mid(records + 16, 4 + 3 * 24);
                ASSERT_TRUE(testsupport::writeAll(ComDat("DepthTempdata.dat"), bytes));
                DepthSnapshot old;
                ASSERT_TRUE(SideRecords::LoadDepthSnapshot(ComDat("DepthTempdata.dat"), old).ok);
                ASSERT_EQ(old.Unwritten.size(), 3u);
                ASSERT_FALSE(old.UnwrittenAt.has_value());
            }
            ASSERT_TRUE(DepthRecords::Rewrite(ComDat("Depth.dat"), c.file).ok);
            if (c.cutBytes > 0) {
                QFile f(ComDat("Depth.dat"));
                ASSERT_TRUE(f.open(QIODevice::Append));
                f.write(QByteArray(c.cutBytes, '\x7f'));
            }

            m_messages.Clear();
            if (reopened) {
                m_engine.Open();
            } else {
                // An append whose take-back failed left them there with the panel open: the
                // next flush looks where Depth.dat ends, as the opening does.
                m_engine.m_pending.unwritten = joint;
                if (!c.placeNoted)
                    m_engine.m_pending.unwrittenAt.reset();
                m_app.m_vecDepthData = {kept};
                m_engine.OnFlushDepthRecords();
            }
            const QString path = ComDat("Depth.dat");
            const int stay = 3 - c.written;
            const QString changed =
                language == 0
                    ? QStringLiteral("%1在上次写入后已被更改（可能被导入替换），其中没有待写入的%2条深度记录；"
                                     "这些记录已保留，将在下次校正时写入。")
                          .arg(path)
                          .arg(stay)
                    : QStringLiteral("%1 has changed since it was last written (an import may have replaced it) "
                                     "and does not hold the %2 depth records waiting to be written; they are kept "
                                     "and will be written at the next correction.")
                          .arg(path)
                          .arg(stay);
            EXPECT_EQ(m_messages.Texts(), c.said ? QStringList{changed} : QStringList{});
            if (reopened) {
                EXPECT_EQ(Depths(m_engine.m_pending.unwritten),
                          Depths(std::vector<DepthData>(joint.begin() + c.written, joint.end())));
                EXPECT_EQ(Depths(m_app.m_vecDepthData), std::vector<float>{1001.6f});
                // The next flush: what the file held, then the joint's records once and the kept one.
                m_engine.OnFlushDepthRecords();
            }
            std::vector<DepthData> expected = c.file;
            expected.insert(expected.end(), joint.begin() + c.written, joint.end());
            expected.push_back(kept);
            const std::vector<DepthData> written = DepthFile();
            EXPECT_EQ(Depths(written), Depths(expected));
            ASSERT_EQ(written.size(), expected.size());
            for (std::size_t i = 0; i < written.size(); ++i)
                EXPECT_EQ(written[i].Time, expected[i].Time) << i;
            EXPECT_TRUE(m_engine.m_pending.unwritten.empty());
        }
    }
}

TEST_F(DepthCorrection, AGammaDatabaseThatIsGoneIsShownOnceAndMemoryIsRestamped)
{
    AddGamma();
    m_app.m_pGammaConn->Close();
    m_engine.CorrectJointDepth();
    EXPECT_NEAR(m_app.m_vecGammaData[1].Depth, 999.5, 1e-4);
    EXPECT_NEAR(m_app.m_vecGammaData[2].Depth, 1009.0, 1e-3);
    // Kept for the database's return, and said so.
    const QString said = QStringLiteral("Can't find the gamma decode database! The corrected gamma depths are kept "
                                        "and will be written once the gamma decode database can be written again.");
    EXPECT_EQ(m_messages.Texts(), QStringList{said});
    EXPECT_EQ(m_app.m_strStoreStatusText, said);
}

// Records Depth.dat could not take stay, in memory and in the snapshot, and go
// into the file once, in order, at the next flush that succeeds; each run of
// failures is said once.
TEST_F(DepthCorrection, AnUnwritableDepthFileKeepsItsRecordsUntilTheNextFlushThatWrites)
{
    ASSERT_TRUE(QDir().mkpath(ComDat("Depth.dat"))); // a folder where the file should be
    for (int i = 0; i < 2; ++i) {
        m_app.m_vecDepthData = {{At(i), 1000.0f + static_cast<float>(i), 0.0f, 1}, {At(i), 5.0f, 0.0f, 2}};
        m_engine.OnFlushDepthRecords();
        EXPECT_TRUE(m_app.m_vecDepthData.empty());
    }
    ASSERT_EQ(m_messages.Entries().size(), 1u);
    EXPECT_EQ(m_app.m_strStoreStatusText, m_messages.Entries()[0].text);
    ASSERT_EQ(m_engine.m_pending.unwritten.size(), 2u);

    // The snapshot holds them: a panel opened later still has them to write.
    DepthSnapshot snap;
    ASSERT_TRUE(SideRecords::LoadDepthSnapshot(ComDat("DepthTempdata.dat"), snap).ok);
    ASSERT_EQ(snap.Unwritten.size(), 2u);
    EXPECT_EQ(snap.Unwritten[1].Depth, 1001.0f);
    m_engine.m_pending.unwritten.clear();
    m_engine.Open();
    ASSERT_EQ(m_engine.m_pending.unwritten.size(), 2u);
    m_messages.Clear(); // the opening's own word on the missing job file

    ASSERT_TRUE(QDir().rmdir(ComDat("Depth.dat")));
    m_app.m_vecDepthData = {{At(2), 1002.0f, 0.0f, 1}};
    m_engine.OnFlushDepthRecords();
    std::vector<DepthData> written;
    ASSERT_TRUE(DepthRecords::Load(ComDat("Depth.dat"), written).ok);
    ASSERT_EQ(written.size(), 3u);
    for (std::size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(written[i].Depth, 1000.0f + static_cast<float>(i));
    EXPECT_TRUE(m_engine.m_pending.unwritten.empty());

    // A new run of failures is said again.
    ASSERT_TRUE(QFile::remove(ComDat("Depth.dat")));
    ASSERT_TRUE(QDir().mkpath(ComDat("Depth.dat")));
    m_app.m_vecDepthData = {{At(3), 1003.0f, 0.0f, 1}};
    m_engine.OnFlushDepthRecords();
    EXPECT_EQ(m_messages.Entries().size(), 1u);
}

TEST_F(DepthCorrection, TheGammaTransactionKeepsAllOrNothing)
{
    AddGamma();
    GammaDatabase& db = *m_app.m_pGammaConn;
    ASSERT_TRUE(db.Begin().ok);
    ASSERT_TRUE(db.UpdateDepth(m_app.m_vecGammaData[1].RowId, 42.0f).ok);
    db.Rollback();
    EXPECT_EQ(GammaTable()[1], QStringLiteral("2026-03-01 08:00:01|0.0"));
    ASSERT_TRUE(db.Begin().ok);
    ASSERT_TRUE(db.UpdateDepth(m_app.m_vecGammaData[1].RowId, 42.0f).ok);
    ASSERT_TRUE(db.Commit().ok);
    EXPECT_EQ(GammaTable()[1], QStringLiteral("2026-03-01 08:00:01|42.0"));
    db.Close();
    EXPECT_FALSE(db.Begin().ok);
}

TEST_F(DepthCorrection, ClosingThePanelStopsTheNextJointTimer)
{
    m_engine.m_bAutoTrack = 1;
    m_engine.Timers().StartSingleShot(DepthEngine::kNextJointTimer, DepthEngine::kNextJointMs);
    m_engine.Close();
    m_timers.Advance(DepthEngine::kNextJointMs);
    EXPECT_TRUE(m_messages.Entries().empty()); // no next-joint run ("All single is over!")
}
