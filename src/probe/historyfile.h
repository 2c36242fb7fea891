#pragma once
// The two binary forms of the probe history: the job file's section at 0xC800
// (a count, then 192-byte records) and the multi-point data file (a 10,240-byte
// head that is never written nor read, a count, then 200-byte records). Counts
// are checked against the table's capacity and the bytes that follow them
// before anything is read; a reader that refuses changes nothing.
#include "base/bilingualtext.h"
#include "base/bytecodec.h"
#include "base/records.h"
#include "store/jobfile.h"
#include "store/storestatus.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace HistoryFileLayout {
constexpr std::size_t kRecordSize = static_cast<std::size_t>(JobFileLayout::kHistoryRecordSize); // 192
constexpr std::size_t kPumpWidth = 3;
constexpr std::size_t kTimeWidth = 30;
constexpr std::size_t kTimeEnd = 40; // the value block starts here
constexpr std::size_t kValueCount = 19;
constexpr std::size_t kMultiPointRecordSize = 200; // byte 192 is Selected
constexpr qint64 kMultiPointCountOffset = 10240;
} // namespace HistoryFileLayout

// The nineteen values of a record in their file order.
std::array<double, HistoryFileLayout::kValueCount> HistoryValues(const HistoRecord& rec);

// One record of the job-file section: pump (first 3 GBK bytes, no terminator
// when they are all used), time text, seven zeros, the nineteen values.
void WriteHistoryFileRecord(ByteWriter& w, const HistoRecord& rec);
// Unmarked; the texts up to their first zero byte.
HistoRecord ReadHistoryFileRecord(ByteReader& r);
// The section's bytes: count, then the records.
std::vector<std::uint8_t> EncodeHistorySection(std::span<const HistoRecord> records);
// `bytes`: what the job file holds from 0xC800 on. Nullopt when the count is
// missing, negative, above `capacity` or more than the bytes hold.
std::optional<std::vector<HistoRecord>> ParseHistorySection(std::span<const std::uint8_t> bytes,
                                                            std::size_t capacity);

// 192 bytes as above, then Selected (1 marked, 0 not) and seven zeros.
void WriteMultiPointFileRecord(ByteWriter& w, const HistoRecord& rec);
HistoRecord ReadMultiPointFileRecord(ByteReader& r);
// The whole multi-point data file: a zero head, the count at 10240, the records.
std::vector<std::uint8_t> EncodeMultiPointFile(std::span<const HistoRecord> records);
// `bytes`: the whole file. Nullopt as for the section.
std::optional<std::vector<HistoRecord>> ParseMultiPointFile(std::span<const std::uint8_t> bytes,
                                                            std::size_t capacity);

// "读取文件异常!" / "Read file abnormal!".
BilingualText HistoryReadErrorText();

// Replaces the section, the file's tail, in the existing job file, never creating
// it: a kill leaves the old section or the new one whole and every byte before it
// as it was; an earlier, longer list leaves nothing behind the new one.
StoreStatus SaveHistorySection(const QString& jobFile, std::span<const HistoRecord> records);
// The records of the section; a job file that is not there: "找不到当前数据
// 文件!", one there that cannot be opened: why (UnreadableFileText); one that
// ends at or before the section: the read-error message. A damaged section
// (JobFileHistoryDamage) fails with the damage text when nothing of it is
// readable, else gives its whole records with the text as the notice.
// `out` is replaced only on success.
StoreStatus LoadHistorySection(const QString& jobFile, std::size_t capacity, std::vector<HistoRecord>& out);
// Creates or replaces the file whole.
StoreStatus SaveMultiPointFile(const QString& path, std::span<const HistoRecord> records);
StoreStatus LoadMultiPointFile(const QString& path, std::size_t capacity, std::vector<HistoRecord>& out);
