// The gamma history file read a piece at a time: every record whatever piece
// it falls in, the part record at the end said once, progress to the end, and
// a read that is no longer wanted stopping early.
#include "testsupport.h"
#include "gamma/gammahistfile.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Record k carries k in its count and interval, so a record out of place shows.
std::vector<GammaData> Numbered(int n)
{
    std::vector<GammaData> records(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        GammaData& g = records[static_cast<std::size_t>(k)];
        g.Validate = 1;
        g.Time = {40179.0 + k / 86400.0, 0};
        g.Depth = 100.0f + static_cast<float>(k) * 0.01f;
        g.Cnt = static_cast<float>(k);
        g.API = 1.5f;
        g.Sample = k;
    }
    return records;
}

} // namespace

TEST(GammaHistRead, AFileOfManyPiecesReadsWholeWithProgressToTheEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("GammaHistData.dat"));
    constexpr int kRecords = 100000; // 4 MB: pieces of 1 MiB split records
    const std::vector<GammaData> records = Numbered(kRecords);
    std::vector<std::uint8_t> bytes = GammaHistFile::Encode(records);
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6, 7});
    ASSERT_TRUE(testsupport::writeAll(path, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<qsizetype>(bytes.size()))));
    std::vector<int> shares;
    std::vector<GammaData> out;
    const StoreStatus status =
        GammaHistFile::Load(path, out, ReadProgress([&](int share) { shares.push_back(share); }, [] { return false; }));
    ASSERT_TRUE(status.ok);
    EXPECT_TRUE(status.notice.en.contains(QStringLiteral("last 7 bytes"))) << status.notice.en.toStdString();
    ASSERT_EQ(out.size(), records.size());
    for (int k = 0; k < kRecords; ++k) {
        GammaData expected = records[static_cast<std::size_t>(k)];
        expected.TVD = 0.0f;
        ASSERT_EQ(GammaHistFile::Encode(out[static_cast<std::size_t>(k)]), GammaHistFile::Encode(expected)) << k;
    }
    ASSERT_GE(shares.size(), 4u);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), ReadProgress::kRange);

    // A read that is no longer wanted stops after its first piece.
    std::vector<GammaData> part;
    int pieces = 0;
    GammaHistFile::Load(path, part, ReadProgress([&](int) { ++pieces; }, [&] { return pieces > 0; }));
    EXPECT_EQ(pieces, 1);
    EXPECT_LT(part.size(), records.size());
}
