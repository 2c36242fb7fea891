// The snapshot at the engine's opening: one that a clear emptied is the new
// job's start, taken without a word and without anything of the old job; one
// cut short is still refused and said, in the panel's language.
#include "depthfixture.h"
#include "store/siderecords.h"
#include "testsupport.h"

using namespace depthtest;

namespace
{
const QDateTime kT0(QDate(2026, 3, 1), QTime(8, 0));

class DepthOpening : public DepthFixture
{
  protected:
    void SetUp() override
    {
        DepthFixture::SetUp();
        UseExampleJob();
        ASSERT_TRUE(m_app.SaveDrillToolTable({}, 0.0f, 0.5f));
        ASSERT_TRUE(m_app.OpenGammaDatabase());
    }

    // A snapshot of an old job: its depths, a record and one Depth.dat could not take.
    void WriteOldJobsSnapshot()
    {
        m_app.m_depthState.HoleDepth = 1009.3f;
        m_app.m_depthState.BitDepth = 1000.0f;
        m_app.m_depthState.RefHookLoad = 150.0f;
        m_engine.m_dPrevTravel = -3.25;
        const KoraDateTime t = KoraDateTime::FromQDateTime(kT0);
        m_app.m_vecDepthData = {{t, 1009.0f, 0.0f, 1}};
        m_engine.m_unwrittenRecords = {{t, 1008.0f, 0.0f, 1}};
        m_engine.WriteSnapshot();
        m_engine.m_unwrittenRecords.clear();
    }
    QString Snapshot() const { return ComDat("DepthTempdata.dat"); }
};
} // namespace

TEST_F(DepthOpening, AClearedSnapshotStartsTheNewJobSilentlyACutOneIsSaid)
{
    const BilingualText readError{QStringLiteral("读文件异常！"), QStringLiteral("Read file abnormal!")};
    const QByteArray whole = [this] {
        WriteOldJobsSnapshot();
        return testsupport::readAll(Snapshot());
    }();
    ASSERT_EQ(whole.size(), 48 + 24 + 4 + 24);
    QByteArray fewer = whole.left(48 + 24);
    fewer[44] = 2; // two records counted, one there
    const struct {
        const char* name;
        std::function<bool()> make;
        bool taken; // the old job's state is there after the opening
        bool said;
    } cases[] = {
        {"emptied by the clear of a new job",
         [this] {
             m_app.ClearHistoryFiles();
             return true;
         },
         false, false},
        {"whole", [&] { return testsupport::writeAll(Snapshot(), whole); }, true, false},
        {"cut inside its leading values", [&] { return testsupport::writeAll(Snapshot(), whole.left(30)); },
         false, true},
        {"cut inside its count", [&] { return testsupport::writeAll(Snapshot(), whole.left(46)); }, false,
         true},
        {"fewer records than its count", [&] { return testsupport::writeAll(Snapshot(), fewer); }, false,
         true},
    };
    for (const auto& c : cases) {
        for (const int language : {0, 1}) {
            // Whatever the engine held before stands in for the old job's state.
            WriteOldJobsSnapshot();
            m_engine.m_unwrittenRecords = {{KoraDateTime::FromQDateTime(kT0), 1007.0f, 0.0f, 1}};
            m_app.m_nLanguage = language;
            ASSERT_TRUE(c.make()) << c.name;
            m_messages.Clear();
            m_engine.Open();
            const QStringList expected = c.said ? QStringList{readError.For(language)} : QStringList{};
            EXPECT_EQ(m_messages.Texts(), expected) << c.name << ", language " << language;
            const DepthState& s = m_app.m_depthState;
            if (c.taken) {
                EXPECT_EQ(s.HoleDepth, 1009.3f) << c.name;
                EXPECT_EQ(m_app.m_vecDepthData.size(), 1u) << c.name;
                ASSERT_EQ(m_engine.m_unwrittenRecords.size(), 1u) << c.name;
                EXPECT_EQ(m_engine.m_unwrittenRecords[0].Depth, 1008.0f) << c.name;
            } else {
                // The start values: the job's total hook load, nothing of the old job's depths.
                EXPECT_EQ(s.HoleDepth, 0.0f) << c.name;
                EXPECT_EQ(s.BitDepth, 0.0f) << c.name;
                EXPECT_EQ(s.RefHookLoad, 300.0f) << c.name;
                EXPECT_EQ(m_engine.m_dPrevTravel, 0.0) << c.name;
                EXPECT_TRUE(m_app.m_vecDepthData.empty()) << c.name;
            }
            // A cleared job keeps no record of the old one to write; a refused file keeps what was held.
            if (!c.taken) {
                EXPECT_EQ(m_engine.m_unwrittenRecords.size(), c.said ? 1u : 0u) << c.name;
            }
        }
    }
}
