/*
 * Builds the default sequence tables, decode settings and gamma coefficients, and checks current
 * settings and tables against a preset. The default tables start from empty entries, then a list
 * of (table, entry) placements fills in names, codes looked up from those names, digits and
 * repeats, and a per-table count says how many entries are in use. InitSequenceTables seeds both
 * the working and saved copies from these defaults, which IsPresetDecodeConfig later compares.
 */
#include "base/defaulttables.h"

#include "base/paramcodes.h"

#include <algorithm>

namespace {

// One default entry, placed by its table index and entry index; digits and repeat are copied as
// they stand.
struct DefaultItem {
    int table;
    int entry;
    const char* name;
    int digits;
    int repeat;
};

constexpr DefaultItem kDefaultItems[] = {
    {0, 0, "工具面", 2, 6},   {1, 0, "工具面", 2, 8}, {2, 0, "井斜", 3, 1},
    {2, 1, "方位", 3, 1},     {2, 2, "地磁倾角", 3, 1}, {2, 3, "Gt", 2, 1},
    {2, 4, "Mt", 2, 1},       {2, 5, "电池电压", 2, 1},
};
// Entries in use per table, matching the item list above: tables 0 and 1 use entry 0 only, and
// table 2 uses entries 0 to 5, six in all.
constexpr std::array<int, kSequenceTableCount> kDefaultCounts{1, 1, 6};

// Clamps a stored count to 0..kSequenceEntries so that a bad count cannot index past the entry
// array; for example, a count of -3 gives 0.
int UsedCount(const SequenceTable& t) { return std::clamp<int>(t.Count, 0, kSequenceEntries); }

} // namespace

SequenceTables DefaultSequenceTables()
{
    SequenceTables tables{};
    for (auto& table : tables)
        for (auto& e : table.Entries)
            e.Verify = QStringLiteral("否");
    for (const auto& item : kDefaultItems) {
        auto& e = tables[static_cast<std::size_t>(item.table)].Entries[static_cast<std::size_t>(item.entry)];
        e.Name = QString::fromUtf8(item.name);
        // The code is not part of the item list; it is looked up from the name just set.
        e.Code = GetParamCodeCn(e.Name);
        e.Digits = item.digits;
        e.Repeat = item.repeat;
    }
    for (std::size_t t = 0; t < tables.size(); ++t)
        tables[t].Count = kDefaultCounts[t];
    return tables;
}

void InitSequenceTables(SequenceTables& working, SequenceTables& saved)
{
    working = DefaultSequenceTables();
    for (std::size_t t = 0; t < working.size(); ++t) {
        saved[t].Count = working[t].Count;
        const auto used = static_cast<std::size_t>(UsedCount(working[t]));
        std::copy_n(working[t].Entries.begin(), used, saved[t].Entries.begin());
    }
}

DecodeSettings DefaultDecodeSettings()
{
    DecodeSettings s;
    s.ConfigSet = 0;
    s.ProbeMode = 0;
    s.Performance = 0;
    s.PulseWidth = 1;
    s.PumpOnWait = 40;
    s.PumpOffWait = 30;
    s.RatioA = 1;
    s.RatioB = 1;
    s.SequenceA = 3;
    s.SequenceB = 4;
    s.SequenceOff = 5;
    s.ToolfaceThreshold = 8.0f;
    s.ToolfaceHysteresis = 1.0f;
    s.RotatingGyro = 0;
    s.FlowSwitch = 0;
    return s;
}

GammaCoefficients DefaultGammaCoefficients() { return GammaCoefficients{}; }

void CopySequenceTables(SequenceTables& destination, const SequenceTables& source)
{
    destination = source;
}

namespace {

// The check text by meaning: the English page writes "None" where the Chinese writes "否".
bool SameCheck(const QString& a, const QString& b)
{
    const auto meaning = [](const QString& t) { return t == QStringLiteral("None") ? QStringLiteral("否") : t; };
    return meaning(a) == meaning(b);
}

} // namespace

bool IsPresetDecodeConfig(const DecodeSettings& s, const SequenceTables& working, const SequenceTables& saved)
{
    // Every probe mode needs these shared timing values. Only ProbeMode 0 adds the ratio, sequence
    // and toolface checks, so any other mode passes on the common values and the table comparison
    // alone.
    const bool common = s.Performance == 0 && s.PulseWidth == 1 && s.PumpOffWait == 30 && s.PumpOnWait == 40
        && s.SequenceOff == 2;
    if (!common)
        return false;
    if (s.ProbeMode == 0) {
        const bool directional = s.RatioA == 5 && s.RatioB == 1 && s.SequenceA == 0 && s.SequenceB == 1
            && s.ToolfaceThreshold == 5.0f && s.ToolfaceHysteresis == 1.0f;
        if (!directional)
            return false;
    }
    for (std::size_t t = 0; t < working.size(); ++t) {
        if (working[t].Count != saved[t].Count)
            return false;
        // Entries past the clamped count are not compared, so differences in unused slots never
        // break the match.
        for (std::size_t i = 0; i < static_cast<std::size_t>(UsedCount(working[t])); ++i) {
            const auto& a = working[t].Entries[i];
            const auto& b = saved[t].Entries[i];
            if (a.Digits != b.Digits || !SameCheck(a.Verify, b.Verify) || a.Name != b.Name || a.Repeat != b.Repeat)
                return false;
        }
    }
    return true;
}
