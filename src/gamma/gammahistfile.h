#pragma once
// The gamma history file com_dat/GammaHistData.dat: a plain array of 40-byte
// GammaData records, little-endian, no header; the count is the length / 40.
#include "base/records.h"
#include "store/fieldlayout.h"
#include "store/readprogress.h"
#include "store/storestatus.h"

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

// Validity, time (double at offset 4, status at 12), MD, TVD, state, CPS, API, interval.
struct GammaHistLayout {
    using Record = GammaData;
    static constexpr std::size_t kSize = 40;
    template <class V, class R> static void Visit(V& v, R& g)
    {
        v("Validate", g.Validate);
        v("Time", g.Time);
        v("Depth", g.Depth);
        v("TVD", g.TVD);
        v("State", g.State);
        v("Cnt", g.Cnt);
        v("API", g.API);
        v("Sample", g.Sample);
    }
};

// What the reader made of a file's bytes.
struct GammaHistParse {
    std::size_t restBytes = 0; // after the last whole record: ignored
    std::size_t damaged = 0;   // whole records skipped as damaged
};

class GammaHistFile {
public:
    static constexpr std::size_t kRecordSize = GammaHistLayout::kSize;
    // The TVD as the file holds it (the report by vertical depth), or 0 (a merge fills it again).
    enum class Tvd { Zeroed, Kept };

    static std::vector<std::uint8_t> Encode(const GammaData& record);
    static std::vector<std::uint8_t> Encode(std::span<const GammaData> records);
    // Appends every whole record that is not damaged. A record whose time, MD, TVD,
    // count or API is no finite number is damaged (no read-out writes one): it is
    // skipped and counted, so that no NaN reaches a merge, a grid or a page.
    static GammaHistParse Parse(std::span<const std::uint8_t> bytes, std::vector<GammaData>& out,
                                Tvd tvd = Tvd::Zeroed);
    // Adds to the status's notice, first, that `damaged` records were skipped. Short, with
    // no path: the English message box has room for two lines.
    static void NoteDamaged(StoreStatus& status, std::size_t damaged);

    // LoadHistFile: appends the file's records to `out`. A missing file, one that is
    // not a regular file or a read error gives its message and leaves `out` as it was;
    // damaged records and ignored trailing bytes are the notice. Read a piece at a
    // time, saying how far it got.
    static StoreStatus Load(const QString& path, std::vector<GammaData>& out, const ReadProgress& progress = {});
    // The largest file a read-out can make (the table's capacity, and a partial record).
    static qint64 MaxFileBytes();
    // AppendHistFile: appends the records to an existing file; a missing file is not created.
    static StoreStatus Append(const QString& path, std::span<const GammaData> records);
    // Replaces the whole file with the records at once: readers see the old file or the new one.
    static StoreStatus Replace(const QString& path, std::span<const GammaData> records);
};
