#pragma once
// ProbeModeBlock: the 2228-byte disk form of the decode settings and the three
// telemetry sequence tables at offset 0 of the job data file and a wave file.
//   0     56 bytes  DecodeSettings (fields, then two zero bytes)
//   56    724 bytes sequence table 1: 20 entries of 36 bytes, then int Count
//   780   724 bytes sequence table 2
//   1504  724 bytes sequence table 3
// Entry: Name 20 bytes GBK, Code, Digits, Repeat (int), Verify 4 bytes GBK.
#include "base/defaulttables.h"
#include "store/jobfile.h"
#include "base/records.h"

#include <cstdint>
#include <span>
#include <vector>

struct ProbeModeBlock {
    DecodeSettings Settings;
    SequenceTables Tables{};

    static constexpr std::size_t kSettingsSize = 56;
    static constexpr std::size_t kEntrySize = 36;
    static constexpr std::size_t kTableSize = 724;
    static constexpr std::size_t kSize = kSettingsSize + 3 * kTableSize;

    enum class Status {
        Loaded,   // settings and all three tables were read
        NotHeld,  // a table's count is 0: the file does not hold the set-up
        Rejected, // a count, code or mode out of range
    };
    struct Decoded {
        Status status = Status::NotHeld;
        BilingualText Message; // when rejected
    };

    std::vector<std::uint8_t> Encode() const;
    // Reads what the file holds from offset 0 (a short block reads as zero-padded);
    // this block changes only when the status is Loaded.
    Decoded Decode(std::span<const std::uint8_t> bytes);
    // The probe mode byte of the mode commands: 2 for an applied user configuration.
    int ActiveLayout() const { return Settings.ConfigSet == 1 ? 2 : Settings.ProbeMode; }
};

std::vector<std::uint8_t> EncodeDecodeSettings(const DecodeSettings& s);
