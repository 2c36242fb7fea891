// The snapshot at the engine's opening: one that a clear emptied is the new
// job's start, taken without a word and without anything of the old job; one
// cut short or too large is refused, kept aside under a new name and said, in the
// panel's language, before any snapshot is written.
#include "depthfixture.h"
#include "sidefilecases.h"
#include "store/recordfile.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
        m_engine.m_pending.unwritten = {{t, 1008.0f, 0.0f, 1}};
        m_engine.WriteSnapshot();
        m_engine.m_pending.unwritten.clear();
    }
    QString Snapshot() const { return ComDat("DepthTempdata.dat"); }
};
} // namespace

TEST_F(DepthOpening, AClearedSnapshotStartsTheNewJobSilentlyACutOneIsSaid)
{
    const QString kept = Snapshot() + QStringLiteral(".damaged");
    const BilingualText refused{DamagedFileText(Snapshot()).zh + SnapshotKeptText(kept).zh,
                                DamagedFileText(Snapshot()).en + SnapshotKeptText(kept).en};
    const QByteArray whole = [this] {
        WriteOldJobsSnapshot();
        return testsupport::readAll(Snapshot());
    }();
    ASSERT_EQ(whole.size(), 48 + 24 + 8 + 12 + 24);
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
            m_engine.m_pending.unwritten = {{KoraDateTime::FromQDateTime(kT0), 1007.0f, 0.0f, 1}};
            m_app.m_nLanguage = language;
            ASSERT_TRUE(c.make()) << c.name;
            const QByteArray made = testsupport::readAll(Snapshot());
            QFile::remove(kept);
            m_messages.Clear();
            m_engine.Open();
            const QStringList expected = c.said ? QStringList{refused.For(language)} : QStringList{};
            EXPECT_EQ(m_messages.Texts(), expected) << c.name << ", language " << language;
            // The refused file is kept as it was, under its new name.
            EXPECT_EQ(QFileInfo::exists(kept), c.said) << c.name;
            if (c.said) {
                EXPECT_EQ(testsupport::readAll(kept), made) << c.name;
            }
            const DepthState& s = m_app.m_depthState;
            if (c.taken) {
                EXPECT_EQ(s.HoleDepth, 1009.3f) << c.name;
                EXPECT_EQ(m_app.m_vecDepthData.size(), 1u) << c.name;
                ASSERT_EQ(m_engine.m_pending.unwritten.size(), 1u) << c.name;
                EXPECT_EQ(m_engine.m_pending.unwritten[0].Depth, 1008.0f) << c.name;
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
                EXPECT_EQ(m_engine.m_pending.unwritten.size(), c.said ? 1u : 0u) << c.name;
            }
        }
    }
}

// A snapshot too large to read holds the depth records not yet in Depth.dat: it is
// renamed before the engine writes one; where no new name can be had, no snapshot
// is written over it in this run.
TEST_F(DepthOpening, ASnapshotTooLargeToReadIsKeptAsideBeforeAnyIsWritten)
{
    const qint64 size = SideRecords::kMaxSnapshotBytes + 1;
    const QString kept = Snapshot() + QStringLiteral(".damaged");
    const auto makeTooLarge = [&] {
        QFile f(Snapshot());
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.resize(size); // sparse
    };
    for (const int language : {0, 1}) {
        m_app.m_nLanguage = language;
        QFile::remove(kept);
        ASSERT_TRUE(makeTooLarge());
        m_messages.Clear();
        m_engine.Open();
        const BilingualText tooLarge =
            TooLargeStatus(Snapshot(), size, SideRecords::kMaxSnapshotBytes).message;
        EXPECT_EQ(m_messages.Texts(),
                  QStringList{tooLarge.For(language) + SnapshotKeptText(kept).For(language)});
        EXPECT_EQ(QFileInfo(kept).size(), size);
        m_engine.WriteSnapshot();
        EXPECT_EQ(QFileInfo(Snapshot()).size(), 48);
        EXPECT_EQ(QFileInfo(kept).size(), size);
    }

    // Every name taken: said, and nothing written over it until the panel opens again.
    QFile::remove(kept);
    ASSERT_TRUE(makeTooLarge());
    for (int n = 1; n <= 100; ++n)
        ASSERT_TRUE(testsupport::writeAll(kept + (n == 1 ? QString() : QString::number(n)), {}));
    m_app.m_nLanguage = 1;
    m_messages.Clear();
    m_engine.Open();
    ASSERT_EQ(m_messages.Texts().size(), 1);
    EXPECT_TRUE(m_messages.Texts()[0].endsWith(
        QStringLiteral(" It can not be renamed, and no depth temporary data file is written in this run.")));
    m_engine.WriteSnapshot();
    EXPECT_EQ(QFileInfo(Snapshot()).size(), size);
    // Once it is gone, the next opening writes again.
    ASSERT_TRUE(QFile::remove(Snapshot()));
    m_engine.Open();
    m_engine.WriteSnapshot();
    EXPECT_EQ(QFileInfo(Snapshot()).size(), 48);
}
