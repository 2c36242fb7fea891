// The depth snapshot's state block (the hole entry's records, the next joint's
// rows): written only when it holds anything, read back after the records and
// after a block of unwritten records; a snapshot of before it reads as it did,
// its values 0; a block of another size gives the values it holds, one of a tag
// not known is skipped.
#include "base/bytecodec.h"
#include "store/siderecords.h"

#include <gtest/gtest.h>

namespace {

// Builds a snapshot holding two records, with hole depth 1005 and joint length 9.6. When
// `unwritten` is set it also holds one unwritten record. The three state values are set last, so
// calls differ only in them and in the unwritten record.
DepthSnapshot Sample(bool unwritten, std::int32_t entry, std::int32_t row, std::int32_t rows)
{
    DepthState s;
    s.HoleDepth = 1005.0f;
    s.JointLength = 9.6f;
    DepthSnapshot snap = MakeDepthSnapshot(s, -0.45, 1005.0f, {{{}, 1000.15f, 0.0f, 1}, {{}, 1000.3f, 0.0f, 1}});
    if (unwritten)
        snap.Unwritten = {{{}, 990.0f, 0.0f, 1}};
    snap.RecordsBeforeHoleEntry = entry;
    snap.NextJointRow = row;
    snap.NextJointRows = rows;
    return snap;
}

// Hand-builds a state block: the layout's tag, then `size` exactly as given, then each value as a
// 32-bit integer. The stated size can disagree with the values that follow; for example, Block({4,
// 1, 2}, 16) is 20 bytes but claims 16 bytes of values.
std::vector<std::uint8_t> Block(std::initializer_list<std::int32_t> values, std::int32_t size)
{
    // Reserves 8 bytes for the tag and size, plus 4 for each value.
    ByteWriter w(8 + 4 * values.size());
    w.i32(DepthSnapshotStateLayout::kTag);
    w.i32(size);
    for (std::int32_t v : values)
        w.i32(v);
    return w.take();
}

TEST(DepthSnapshotState, WrittenOnlyWhenItHoldsAnythingAndReadBackWithTheUnwrittenRecords)
{
    // Runs each form with and without an unwritten block, since the state block must be found
    // after either.
    for (const bool unwritten : {false, true}) {
        SCOPED_TRACE(unwritten);
        const DepthSnapshot without = Sample(unwritten, 0, 0, 0);
        // All three state values are 0 here, so this size is the encoding with no state block.
        const std::size_t plain = SideRecords::EncodeDepthSnapshot(without).size();
        EXPECT_EQ(plain, SideRecords::kSnapshotHeaderSize + 2 * SideRecords::kSnapshotRecordSize +
                             (unwritten ? SideRecords::kUnwrittenBlockOverhead + SideRecords::kSnapshotRecordSize : 0));
        // Covers all values 0 (no block), only the hole entry's records set, and only the next
        // joint's row and rows set.
        for (const DepthSnapshot& written : {without, Sample(unwritten, 2, 0, 0), Sample(unwritten, 0, 3, 2)}) {
            const std::vector<std::uint8_t> bytes = SideRecords::EncodeDepthSnapshot(written);
            // The test expects a block exactly when the entry count or the rows count is nonzero.
            const bool block = written.RecordsBeforeHoleEntry != 0 || written.NextJointRows != 0;
            EXPECT_EQ(bytes.size(), plain + (block ? SideRecords::kSnapshotStateBlockSize : 0));
            // Starting from 7s shows the parser overwrites every value: a snapshot without the
            // block must read back as 0, not keep what was there.
            DepthSnapshot read = Sample(false, 7, 7, 7); // every value replaced
            // The optional holds the count of bytes left unread; 0 means the whole input was
            // consumed.
            ASSERT_EQ(SideRecords::ParseDepthSnapshot(bytes, read), std::optional<std::size_t>(0));
            EXPECT_EQ(read.Records.size(), 2u);
            EXPECT_EQ(read.Unwritten.size(), unwritten ? 1u : 0u);
            EXPECT_EQ(read.RecordsBeforeHoleEntry, written.RecordsBeforeHoleEntry);
            EXPECT_EQ(read.NextJointRow, written.NextJointRow);
            EXPECT_EQ(read.NextJointRows, written.NextJointRows);
        }
    }
}

TEST(DepthSnapshotState, ABlockOfAnotherSizeGivesWhatItHoldsAnythingElseIsAnIgnoredTail)
{
    // This encoding has no state block, so each case's tail starts right after the records.
    const std::vector<std::uint8_t> plain = SideRecords::EncodeDepthSnapshot(Sample(false, 0, 0, 0));
    // Traced: size 4 holds only the first value, so entry is 4. Size 16 reads three values and
    // skips 99. A size of 16 or -12 over 12 written bytes leaves the whole 20-byte tail unread
    // with values 0. A tag with its first byte flipped is skipped as a 12-byte block. Eight bytes
    // that form no block stay unread.
    const struct {
        const char* name;
        std::vector<std::uint8_t> tail;
        std::size_t rest; // bytes left unread
        std::int32_t entry, row, rows;
    } cases[] = {
        {"shorter: the first value", Block({4}, 4), 0, 4, 0, 0},
        {"longer: a value added later", Block({4, 1, 2, 99}, 16), 0, 4, 1, 2},
        {"a size beyond the file", Block({4, 1, 2}, 16), 20, 0, 0, 0},
        {"a negative size", Block({4, 1, 2}, -12), 20, 0, 0, 0},
        {"a tag this build does not know: skipped", [] { auto b = Block({4, 1, 2}, 12); b[0] ^= 1; return b; }(), 0, 0, 0, 0},
        {"no block at all", {1, 2, 3, 4, 5, 6, 7, 8}, 8, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy of the plain bytes for each case, so tails never pile up.
        std::vector<std::uint8_t> bytes = plain;
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        DepthSnapshot read;
        const std::optional<std::size_t> rest = SideRecords::ParseDepthSnapshot(bytes, read);
        // No tail in this table makes the parse fail; only the unread count and the values differ.
        ASSERT_TRUE(rest);
        EXPECT_EQ(*rest, c.rest);
        EXPECT_EQ(read.Records.size(), 2u);
        EXPECT_EQ(read.RecordsBeforeHoleEntry, c.entry);
        EXPECT_EQ(read.NextJointRow, c.row);
        EXPECT_EQ(read.NextJointRows, c.rows);
    }
}

TEST(DepthSnapshotState, TheRowsLengthIsKnownOnlyFromABlockThatHoldsIt)
{
    const std::vector<std::uint8_t> plain = SideRecords::EncodeDepthSnapshot(Sample(false, 0, 0, 0));
    // Block sizes 12, 16 and 20 over the values 0, 1, 2, 0, 0. Only a block of 16 or more bytes
    // reaches the fourth value.
    for (const auto& [size, known] : {std::pair{12, false}, std::pair{16, true}, std::pair{20, true}}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> bytes = plain;
        const std::vector<std::uint8_t> block = Block({0, 1, 2, 0, 0}, size);
        // Appends exactly 8 + size bytes (20, 24 or 28 of the 28 built), so each block ends where
        // its size says.
        bytes.insert(bytes.end(), block.begin(), block.begin() + 8 + size);
        DepthSnapshot read;
        ASSERT_EQ(SideRecords::ParseDepthSnapshot(bytes, read), std::optional<std::size_t>(0));
        EXPECT_EQ(read.NextJointRows, 2);
        EXPECT_EQ(read.NextJointLengthKnown, known);
    }
}

// What is pending and whose: read back whole; a reader that knows no such block
// (its tag unknown) reads the rest as before.
TEST(DepthSnapshotState, ThePendingBlockIsReadBackAndSkippedByAReaderThatDoesNotKnowIt)
{
    // Pending cases: whether a next joint is due, its optional correction, and the job path. The
    // first path holds non-ASCII text.
    const struct {
        const char* name;
        bool due;
        std::optional<float> correction;
        const char* job;
    } cases[] = {{"nothing pending: no block", false, std::nullopt, ""},
                 {"a due next joint with its correction, and its job", true, 0.2f, "/data/井A/job.dat"},
                 {"a due next joint after a correction (joint length 0)", true, std::nullopt, "/data/job.dat"},
                 {"work of a job, no joint due", false, std::nullopt, "/data/job.dat"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Entry 2, row 3, rows 2 and one unwritten record, so both the state block and the
        // unwritten block come before the pending block.
        DepthSnapshot written = Sample(true, 2, 3, 2);
        written.NextJointDue = c.due;
        written.NextJointCorrection = c.correction;
        // The gamma rows stamped when the joint was refused go with it.
        const std::optional<std::int32_t> gammaFrom = c.due ? std::optional<std::int32_t>(7) : std::nullopt;
        written.NextJointGammaFrom = gammaFrom;
        written.Job = QString::fromUtf8(c.job);
        const std::vector<std::uint8_t> bytes = SideRecords::EncodeDepthSnapshot(written);
        // The same snapshot with no pending fields set. The test expects the encoding to grow only
        // when a joint is due or a job is named.
        const std::size_t bare = SideRecords::EncodeDepthSnapshot(Sample(true, 2, 3, 2)).size();
        EXPECT_EQ(bytes.size() > bare, c.due || !written.Job.isEmpty());
        // Stale pending values in `read` show that parsing clears fields a snapshot does not hold,
        // such as a missing correction.
        DepthSnapshot read = Sample(false, 7, 7, 7);
        read.NextJointDue = true;
        read.NextJointCorrection = 1.0f;
        read.NextJointGammaFrom = 3;
        read.Job = QStringLiteral("stale");
        ASSERT_EQ(SideRecords::ParseDepthSnapshot(bytes, read), std::optional<std::size_t>(0));
        EXPECT_EQ(read.NextJointDue, c.due);
        EXPECT_EQ(read.NextJointCorrection, c.correction);
        EXPECT_EQ(read.NextJointGammaFrom, gammaFrom);
        EXPECT_EQ(read.Job, written.Job);
        EXPECT_EQ(read.NextJointRows, 2);
        EXPECT_EQ(read.Unwritten.size(), 1u);
        // No pending block was written, so there is nothing to make unknown.
        if (bytes.size() == bare)
            continue;
        // The pending block is the last: its tag made one no reader knows.
        std::vector<std::uint8_t> older = bytes;
        // Offset `bare` is the first byte of the pending block's tag, because everything before it
        // is the bare encoding.
        older[bare] ^= 1;
        DepthSnapshot skipped;
        ASSERT_EQ(SideRecords::ParseDepthSnapshot(older, skipped), std::optional<std::size_t>(0));
        // A reader that skips the block keeps the defaults for all four pending fields. It still
        // reads the state block and the unwritten record before it.
        EXPECT_FALSE(skipped.NextJointDue);
        EXPECT_FALSE(skipped.NextJointCorrection);
        EXPECT_FALSE(skipped.NextJointGammaFrom);
        EXPECT_TRUE(skipped.Job.isEmpty());
        EXPECT_EQ(skipped.NextJointRows, 2);
        EXPECT_EQ(skipped.Unwritten.size(), 1u);
    }
}

} // namespace
