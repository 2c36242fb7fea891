#pragma once
// ProbeModeBlock: the 2228-byte disk form of the decode settings and the three
// telemetry sequence tables at offset 0 of the job data file and a wave file.
//   0     56 bytes  DecodeSettings (fields, then two zero bytes)
//   56    724 bytes sequence table 1: 20 entries of 36 bytes, then int Count
//   780   724 bytes sequence table 2
//   1504  724 bytes sequence table 3
// Entry: Name 20 bytes GBK, Code, Digits, Repeat (int), Verify 4 bytes GBK; a
// text filling its field has no NUL.
// The layouts below list the fields once for the encoder, the decoder and the tool.
#include "base/defaulttables.h"
#include "base/records.h"
#include "store/fieldlayout.h"
#include "store/jobfile.h"

#include <cstdint>
#include <span>
#include <vector>

struct DecodeSettingsLayout {
    using Record = DecodeSettings;
    static constexpr std::size_t kSize = 56;
    template <class V, class R> static void Visit(V& v, R& s)
    {
        v("ConfigSet", s.ConfigSet);
        v("ProbeMode", s.ProbeMode);
        v("Performance", s.Performance);
        v("PulseWidth", s.PulseWidth);
        v("PumpOnWait", s.PumpOnWait);
        v("PumpOffWait", s.PumpOffWait);
        v("RatioA", s.RatioA);
        v("RatioB", s.RatioB);
        v("SequenceA", s.SequenceA);
        v("SequenceB", s.SequenceB);
        v("SequenceOff", s.SequenceOff);
        v("ToolfaceThreshold", s.ToolfaceThreshold);
        v("ToolfaceHysteresis", s.ToolfaceHysteresis);
        v("RotatingGyro", s.RotatingGyro);
        v("FlowSwitch", s.FlowSwitch);
        v.Pad(2);
    }
};

struct SequenceEntryLayout {
    using Record = SequenceEntry;
    static constexpr std::size_t kSize = 36;
    template <class V, class R> static void Visit(V& v, R& e)
    {
        v.Text("Name", e.Name, 20);
        v("Code", e.Code);
        v("Digits", e.Digits);
        v("Repeat", e.Repeat);
        v.Text("Verify", e.Verify, 4); // Encode writes both texts to their full width
    }
};

// All twenty entries, in use or not, then the count.
struct SequenceTableLayout {
    using Record = SequenceTable;
    static constexpr std::size_t kSize = kSequenceEntries * SequenceEntryLayout::kSize + 4;
    template <class V, class R> static void Visit(V& v, R& t)
    {
        for (std::size_t i = 0; i < t.Entries.size(); ++i)
            v.Group({"Entries", static_cast<int>(i)}, [&] { SequenceEntryLayout::Visit(v, t.Entries[i]); });
        v("Count", t.Count);
    }
};

struct ProbeModeBlock;

struct ProbeModeBlockLayout {
    using Record = ProbeModeBlock;
    static constexpr std::size_t kSize = DecodeSettingsLayout::kSize + 3 * SequenceTableLayout::kSize;
    template <class V, class R> static void Visit(V& v, R& b)
    {
        v.Group("m_decodeSettings", [&] { DecodeSettingsLayout::Visit(v, b.Settings); });
        for (std::size_t t = 0; t < b.Tables.size(); ++t)
            v.Group({"m_seqTables", static_cast<int>(t)}, [&] { SequenceTableLayout::Visit(v, b.Tables[t]); });
    }
};

struct ProbeModeBlock {
    DecodeSettings Settings;
    SequenceTables Tables{};

    static constexpr std::size_t kSettingsSize = DecodeSettingsLayout::kSize;
    static constexpr std::size_t kEntrySize = SequenceEntryLayout::kSize;
    static constexpr std::size_t kTableSize = SequenceTableLayout::kSize;
    static constexpr std::size_t kSize = ProbeModeBlockLayout::kSize;

    enum class Status {
        Loaded,   // settings and all three tables were read
        NotHeld,  // a table's count is 0: the file does not hold the set-up
        Rejected, // a count, code or mode out of range, or a float not finite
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
