// The probe mode dialog's exchanges with the probe, one step per answer, and
// its 写入 over the application's settings.
#include "base/defaulttables.h"
#include "decode/pwmdecode.h"
#include "kora/koraapp.h"
#include "link/commandframes.h"
#include "probe/probemodechain.h"
#include "probe/probemodefile.h"
#include "probe/probemodesession.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Records each link call by name, in order, so tests compare the exact sequence sent.
// WriteSequences returns `refusal`. A filled refusal makes Start return false, as the refusal test
// below shows.
class FakeLink : public ProbeModeLink {
public:
    RequestResult WriteSequences() override
    {
        calls.push_back("sequences");
        return refusal;
    }
    void WriteWorkParameters() override { calls.push_back("work parameters"); }
    void WriteProbeMode() override { calls.push_back("probe mode"); }
    void ReadSequences() override { calls.push_back("read sequences"); }
    void ReadWorkParameters() override { calls.push_back("read work parameters"); }
    void NotifySettingsWritten() override { calls.push_back("frame told"); }

    std::vector<std::string> calls;
    RequestResult refusal;
};

using Calls = std::vector<std::string>;

// Walks a's tables and entries by a's sizes, so b must be at least as large. Entries past Count
// are compared as well.
bool SameTables(const SequenceTables& a, const SequenceTables& b)
{
    for (std::size_t t = 0; t < a.size(); ++t) {
        if (a[t].Count != b[t].Count)
            return false;
        for (std::size_t i = 0; i < a[t].Entries.size(); ++i) {
            const SequenceEntry &x = a[t].Entries[i], &y = b[t].Entries[i];
            if (x.Name != y.Name || x.Code != y.Code || x.Digits != y.Digits || x.Repeat != y.Repeat ||
                x.Verify != y.Verify)
                return false;
        }
    }
    return true;
}
using Outcome = ProbeWriteChain::Outcome;

// Start sends the sequences once. Three good sequence echoes are needed before the work parameters
// go out, that echo before the mode, and the mode echo before the frame is told. An echo at the
// wrong step is ignored, and OnProbeModeWritten returns Pending there.
TEST(ProbeWriteChain, EachStepStartsOnlyAfterThePreviousEcho)
{
    FakeLink link;
    ProbeWriteChain chain;
    ASSERT_TRUE(chain.Start(link));
    chain.OnSequenceWritten(link, true);
    chain.OnSequenceWritten(link, true);
    chain.OnWorkParametersWritten(link, true); // too early: ignored
    EXPECT_EQ(link.calls, Calls{"sequences"});
    chain.OnSequenceWritten(link, true);
    EXPECT_EQ(link.calls, (Calls{"sequences", "work parameters"}));
    EXPECT_EQ(chain.OnProbeModeWritten(link, true), Outcome::Pending); // too early
    chain.OnWorkParametersWritten(link, true);
    EXPECT_EQ(link.calls, (Calls{"sequences", "work parameters", "probe mode"}));
    EXPECT_EQ(chain.OnProbeModeWritten(link, true), Outcome::Written);
    EXPECT_EQ(link.calls, (Calls{"sequences", "work parameters", "probe mode", "frame told"}));
    EXPECT_EQ(chain.step(), ProbeWriteChain::Step::Idle);
    EXPECT_EQ(ProbeWriteChain::Message(Outcome::Written).zh, QStringLiteral("写入探管，并一致化成功!"));
}

TEST(ProbeWriteChain, WrongEchoes)
{
    // A false sequence or work-parameter echo ends the chain at Idle with nothing more sent and a
    // Pending result. Only a false mode echo returns Failed.
    const struct {
        const char* name;
        int goodSequences;        // correct echoes before the wrong one (3: none wrong)
        bool workParametersEqual;
        bool modeEqual;
        Calls calls;
        Outcome outcome;
    } cases[] = {
        {"wrong sequence 5 echo ends silently", 1, true, true, {"sequences"}, Outcome::Pending},
        {"wrong work-parameter echo ends silently", 3, false, true, {"sequences", "work parameters"},
         Outcome::Pending},
        {"wrong mode echo fails aloud", 3, true, false, {"sequences", "work parameters", "probe mode"},
         Outcome::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLink link;
        ProbeWriteChain chain;
        ASSERT_TRUE(chain.Start(link));
        for (int i = 0; i < c.goodSequences; ++i)
            chain.OnSequenceWritten(link, true);
        if (c.goodSequences < ProbeWriteChain::kSequenceFrames)
            chain.OnSequenceWritten(link, false);
        chain.OnWorkParametersWritten(link, c.workParametersEqual);
        EXPECT_EQ(chain.OnProbeModeWritten(link, c.modeEqual), c.outcome);
        EXPECT_EQ(link.calls, c.calls);
        EXPECT_EQ(chain.step(), ProbeWriteChain::Step::Idle);
    }
    EXPECT_EQ(ProbeWriteChain::Message(Outcome::Failed).en, QStringLiteral("Write probe failed and cannot be consistent!"));
}

// A new Start resets acknowledged to 0, so two echoes left from an unanswered write do not count.
// After the restart one echo sends nothing, and three send the work parameters.
TEST(ProbeWriteChain, EveryWriteCountsTheEchoesFromZero)
{
    FakeLink link;
    ProbeWriteChain chain;
    ASSERT_TRUE(chain.Start(link));
    chain.OnSequenceWritten(link, true);
    chain.OnSequenceWritten(link, true); // then no answer at all
    ASSERT_TRUE(chain.Start(link));
    EXPECT_EQ(chain.acknowledged(), 0);
    chain.OnSequenceWritten(link, true);
    EXPECT_EQ(link.calls, (Calls{"sequences", "sequences"})); // one echo is not three
    chain.OnSequenceWritten(link, true);
    chain.OnSequenceWritten(link, true);
    EXPECT_EQ(link.calls.back(), "work parameters");
}

// When WriteSequences comes back refused, Start returns false and the chain stays idle, so the
// three echoes that follow send nothing.
TEST(ProbeWriteChain, ARefusedWriteSendsNothingAndStaysIdle)
{
    FakeLink link;
    link.refusal.refusal = {QStringLiteral("不"), QStringLiteral("no")};
    ProbeWriteChain chain;
    EXPECT_FALSE(chain.Start(link));
    chain.OnSequenceWritten(link, true);
    chain.OnSequenceWritten(link, true);
    chain.OnSequenceWritten(link, true);
    EXPECT_EQ(link.calls, Calls{"sequences"});
}

// Start asks for the sequences. Only OnSequencesRead with 1 asks for the work parameters.
// OnWorkParametersRead returns true just once, for 1 after that request, and false before Start,
// for 0, and after it has succeeded.
TEST(ProbeReadChain, SequencesThenWorkParameters)
{
    FakeLink link;
    ProbeReadChain chain;
    EXPECT_FALSE(chain.OnWorkParametersRead(1)); // nothing asked
    chain.Start(link);
    chain.OnSequencesRead(link, 0); // ignored
    EXPECT_FALSE(chain.OnWorkParametersRead(1));
    chain.OnSequencesRead(link, 1);
    EXPECT_EQ(link.calls, (Calls{"read sequences", "read work parameters"}));
    EXPECT_FALSE(chain.OnWorkParametersRead(0));
    EXPECT_TRUE(chain.OnWorkParametersRead(1));
    EXPECT_FALSE(chain.OnWorkParametersRead(1)); // once
    EXPECT_EQ(ProbeReadChain::DoneMessage().zh, QStringLiteral("读取探管成功!"));
}

class ProbeModeWrite : public ::testing::Test {
protected:
    // Gives each test a job file of 4096 zero bytes, the app's default tables and decode settings,
    // a session editing a copy of those tables, and default directional page values.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_app.m_strDataFilePath = m_dir.filePath(QStringLiteral("job.dat"));
        ASSERT_TRUE(testsupport::writeAll(m_app.m_strDataFilePath, QByteArray(4096, '\0')));
        m_app.InitSequenceTables();
        m_app.InitDecodeSettings();
        m_session.EditingTables = m_app.m_seqTables;
        m_pages.Directional.SetDefaults();
    }

    // The first 2228 bytes of the job file. Tests compare them with zeros to tell whether a write
    // stored anything.
    QByteArray Section0() const { return testsupport::readAll(m_app.m_strDataFilePath).first(2228); }

    QTemporaryDir m_dir;
    CKoraApp m_app;
    ProbeModeSession m_session;
    ProbeModePages m_pages;
};

TEST_F(ProbeModeWrite, StoresTheTablesAndTheDecoderBuildsItsLayoutsFromThem)
{
    // Cells are name, precision, repeat count and verify, as the refusal texts below name them.
    // Writing to table 0 stores both rows and sets the active layout to 2.
    std::vector<SequenceGridRow> rows{{"Gamma", "4", "2", "否"}, {"工具面", "2", "3", "否"}};
    FakeLink link;
    const auto r = m_session.Write(m_app, m_pages, rows, 0, &link);
    EXPECT_TRUE(r.Stored);
    EXPECT_EQ(r.StoreMessage.zh, QStringLiteral("写入PC机成功!"));
    EXPECT_TRUE(r.ProbeWriteStarted);
    EXPECT_EQ(m_app.m_nActiveLayout, 2);
    EXPECT_EQ(m_app.m_seqTables[0].Count, 2);

    DecodeSettings s{};
    SequenceTables t{};
    ASSERT_EQ(LoadProbeModeBlock(m_app.m_strDataFilePath, s, t).result, ProbeModeLoad::Result::Loaded);
    EXPECT_EQ(t[0].Entries[0].Name, QStringLiteral("Gamma"));
    EXPECT_EQ(s.SequenceA, 3);

    // The decoder builds its layout from the stored settings and tables. Precision 4 of the first
    // row and repeat count 3 of the second come through from the cells.
    pwmDecode decoder;
    ASSERT_TRUE(decoder.LoadFrameLayouts(m_app.m_decodeSettings, m_app.m_seqTables));
    EXPECT_EQ(decoder.m_nTypeA, 4);
    EXPECT_EQ(decoder.m_nCountA, 2);
    EXPECT_EQ(decoder.m_itemsA[0].Code, 19);
    EXPECT_EQ(decoder.m_itemsA[0].Digits, 4);
    EXPECT_EQ(decoder.m_itemsA[1].Code, 7);
    EXPECT_EQ(decoder.m_itemsA[1].Repeat, 3);
}

TEST_F(ProbeModeWrite, WithoutTheDirectionalChannelOnlyTheJobFile)
{
    // With a null link the tables are still stored, but nothing is sent.
    const auto r = m_session.Write(m_app, m_pages, m_session.RowsOf(0, 0), 0, nullptr);
    EXPECT_TRUE(r.Stored);
    EXPECT_FALSE(r.ProbeWriteStarted);
    EXPECT_NE(Section0(), QByteArray(2228, '\0'));
}

TEST_F(ProbeModeWrite, BadInputGivesItsMessageAndNoFrame)
{
    // frames keeps the current sequence frame so the end can check that no new frame was built.
    InstrumentProbeModeLink link(m_app.m_link, nullptr, nullptr);
    const auto frames = m_app.m_pCommandFrames->m_frmSequence;

    // A 21st row: nothing stored, nothing sent.
    const std::vector<SequenceGridRow> rows(kSequenceEntries + 1, DefaultSequenceRow(0));
    // One row over kSequenceEntries is refused before anything is stored.
    const auto tooLong = m_session.Write(m_app, m_pages, rows, 0, &link);
    EXPECT_TRUE(tooLong.Refused);
    EXPECT_EQ(tooLong.StoreMessage.en, TooManyRowsMessage().en);
    EXPECT_EQ(Section0(), QByteArray(2228, '\0'));

    // A cell that is no whole number: refused naming its cell, nothing taken of any row.
    const struct {
        SequenceGridRow bad;
        const char* said;
    } cells[] = {
        {{"井斜", "abc", "1", "否"}, "Precision of No. 1: \"abc\" is not a whole number; please re-enter!"},
        {{"井斜", "", "1", "否"}, "Precision of No. 1: no number was entered; please re-enter!"},
        {{"井斜", "2.5", "1", "否"}, "Precision of No. 1: \"2.5\" is not a whole number; please re-enter!"},
        {{"井斜", "3", "1,5", "否"},
         "Repeat count of No. 1: \"1,5\" is not a whole number; please re-enter!"},
        {{"井斜", "3", "inf", "否"},
         "Repeat count of No. 1: \"inf\" is not a whole number; please re-enter!"},
    };
    const SequenceTables working = m_app.m_seqTables;
    const SequenceTables editing = m_session.EditingTables;
    const DecodeSettings settings = m_app.m_decodeSettings;
    // Each bad cell refuses the whole write, even with a valid row before it. The tables, the
    // editing tables, the decode settings (compared byte by byte), the file section and the
    // request flag all stay unchanged.
    for (const auto& c : cells) {
        const std::vector<SequenceGridRow> withBad{{"Gamma", "4", "2", "否"}, c.bad};
        const auto refused = m_session.Write(m_app, m_pages, withBad, 0, &link);
        EXPECT_TRUE(refused.Refused) << c.said;
        EXPECT_EQ(refused.StoreMessage.en, QString::fromUtf8(c.said));
        EXPECT_FALSE(refused.StoreMessage.zh.isEmpty());
        EXPECT_TRUE(SameTables(m_app.m_seqTables, working) && SameTables(m_session.EditingTables, editing))
            << c.said;
        EXPECT_EQ(std::memcmp(&m_app.m_decodeSettings, &settings, sizeof settings), 0) << c.said;
        EXPECT_EQ(Section0(), QByteArray(2228, '\0')) << c.said;
        EXPECT_EQ(m_app.m_link.m_bReqWriteSequences, 0) << c.said;
    }

    // Seventeen items: the job file keeps the tables, the probe gets nothing.
    const std::vector<SequenceGridRow> seventeen(17, SequenceGridRow{"Gx", "2", "1", "否"});
    // Seventeen rows into table 2 are stored in the job file, but the probe write is refused with
    // a two-language text. No request flag is set, the frame is unchanged and the chain stays
    // idle.
    const auto tooMany = m_session.Write(m_app, m_pages, seventeen, 2, &link);
    EXPECT_TRUE(tooMany.Stored);
    EXPECT_FALSE(tooMany.ProbeWriteStarted);
    EXPECT_FALSE(tooMany.ProbeRefusal.zh.isEmpty());
    EXPECT_NE(tooMany.ProbeRefusal.zh, tooMany.ProbeRefusal.en);
    EXPECT_EQ(m_app.m_link.m_bReqWriteSequences, 0);
    EXPECT_EQ(m_app.m_pCommandFrames->m_frmSequence, frames);
    EXPECT_EQ(m_session.Writer.step(), ProbeWriteChain::Step::Idle);
}

TEST_F(ProbeModeWrite, AFailedStoreShowsTheStoresErrorAndTheProbeWriteStillFollows)
{
    // The data file does not exist, so the store fails with its own message while the probe write
    // still starts.
    m_app.m_strDataFilePath = m_dir.filePath(QStringLiteral("gone.dat"));
    FakeLink link;
    const auto r = m_session.Write(m_app, m_pages, m_session.RowsOf(0, 0), 0, &link);
    EXPECT_FALSE(r.Stored);
    EXPECT_EQ(r.StoreMessage.zh, QStringLiteral("找不到当前数据文件!"));
    EXPECT_TRUE(r.ProbeWriteStarted);
}

TEST_F(ProbeModeWrite, AReadShowsWhatTheLinkStored)
{
    FakeLink link;
    // StartRead sets layout 2. The lines below put the values a read would leave in the app's
    // tables and settings. ShowRead then builds the grid rows and page values from them.
    m_session.StartRead(m_app, link);
    EXPECT_EQ(m_app.m_nActiveLayout, 2);
    m_app.m_decodeSettings.FlowSwitch = 0;
    m_app.m_decodeSettings.RotatingGyro = 0;
    m_app.m_decodeSettings.PumpOnWait = 99;
    m_app.m_seqTables[0].Count = 1;
    m_app.m_seqTables[0].Entries[0] = {QStringLiteral("方位"), 3, 2, 1, QStringLiteral("是")};
    m_session.Reader.OnSequencesRead(link, 1);
    ASSERT_TRUE(m_session.Reader.OnWorkParametersRead(1));
    // The row takes its cells from the stored entry. PumpOnWait goes to the page as is, and
    // RotatingGyro 0 turns GyroEnabled off.
    const auto rows = m_session.ShowRead(m_app, m_pages);
    EXPECT_EQ(rows, (std::vector<SequenceGridRow>{{"方位", "2", "1", "否"}}));
    EXPECT_EQ(m_pages.Directional.PumpOnWait, 99);
    EXPECT_FALSE(m_pages.Directional.GyroEnabled);
    EXPECT_EQ(m_session.EditingTables[0].Count, 1);
}

} // namespace
