// The probe history readers and the decoded-value log viewer over arbitrary
// bytes: a section or multi-point file is either refused or read with a count
// that fits both the table and the bytes, each record's values coming back bit
// for bit; the log's whole records are shown and exported without fault.
#include "probe/decodedview.h"
#include "probe/historyfile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {
constexpr std::size_t kCapacity = 90000;

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

std::int32_t CountAt(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    std::int32_t n = 0;
    std::memcpy(&n, bytes.data() + offset, 4);
    return n;
}

// The value block of each record read equals the bytes it came from.
void CheckValues(const std::vector<HistoRecord>& records, std::span<const std::uint8_t> first, std::size_t stride)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        ByteWriter w;
        WriteHistoryFileRecord(w, records[i]);
        Check(std::memcmp(w.data().data() + 40, first.data() + i * stride + 40, 152) == 0);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);

    if (const auto section = ParseHistorySection(bytes, kCapacity)) {
        Check(size >= 4);
        const std::int32_t n = CountAt(bytes, 0);
        Check(n >= 0 && static_cast<std::size_t>(n) == section->size() && section->size() <= kCapacity);
        Check(4 + section->size() * 192 <= size);
        CheckValues(*section, bytes.subspan(4), 192);
        for (const HistoRecord& r : *section)
            Check(r.Selected == 0);
    }

    // The same bytes as the part of a multi-point file after its head.
    std::vector<std::uint8_t> file(10240, 0);
    file.insert(file.end(), bytes.begin(), bytes.end());
    if (const auto points = ParseMultiPointFile(file, kCapacity)) {
        Check(4 + points->size() * 200 <= size);
        CheckValues(*points, bytes.subspan(4), 200);
        for (std::size_t i = 0; i < points->size(); ++i)
            Check((*points)[i].Selected == (bytes[4 + i * 200 + 192] != 0 ? 1 : 0));
    }

    std::vector<DecodeRecord> log;
    const std::size_t rest = DecodeLog::Parse(bytes, log);
    Check(log.size() == size / DecodeLog::kRecordSize && rest == size % DecodeLog::kRecordSize);
    for (DecodeRecord& r : log)
        r.Value = DecodedValueKept(r.Name, r.Value);
    for (int language : {0, 1}) {
        for (std::size_t row = 0; row < log.size(); ++row)
            for (int column = 0; column < kDecodedColumnCount; ++column)
                DecodedCellText(log[row], static_cast<int>(row), column, language);
        const std::vector<std::uint8_t> text = DecodedExportText(QStringLiteral("/x.txt"), log, language);
        Check(text.size() >= 6 + 104);
    }
    return 0;
}
