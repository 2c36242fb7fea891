#pragma once
// Hook-load and drawworks calibrations: the records, their disk form (the same
// in the job file sections and in the history lists of com_dat) and the stores.
#include "base/datetime.h"
#include "store/fieldlayout.h"
#include "store/jobfile.h"
#include "store/recordfile.h"
#include "store/storestatus.h"

#include <QString>
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

// One hook-load calibration point (8 bytes on disk).
struct GouazaiData {
    float HookLoad = 0.0f;    // kN
    float SampleValue = 0.0f; // sensor reading at that load
    friend bool operator==(const GouazaiData&, const GouazaiData&) = default;
};

// A hook-load sensor calibration (68 + 8 x n bytes on disk).
struct HookLoadBiaoDing {
    QString TeamNo;
    QString WellNo;
    KoraDateTime Date;
    float Range = 0.0f;          // kN
    float UnderloadLimit = 0.0f; // kN
    float OverloadLimit = 0.0f;  // kN
    std::vector<GouazaiData> Points; // in the order of the grid's rows
    friend bool operator==(const HookLoadBiaoDing&, const HookLoadBiaoDing&) = default;
};

// A drawworks calibration by rope parameters (112 bytes on disk).
struct JCCSBDF {
    QString TeamNo;
    QString WellNo;
    KoraDateTime Date;
    float RopeDiameter = 0.0f;    // d, mm
    float FirstLayerTurns = 0.0f; // N less the entered outer-layer turns
    float TurnsPerLayer = 0.0f;   // N
    float Circumference = 0.0f;   // outer layer L1, mm
    float Lines = 0.0f;           // effective rope count K
    std::array<float, 10> LayerCircumference{}; // mm; [i] = L1 + i * sqrt(3) * pi * d
    friend bool operator==(const JCCSBDF&, const JCCSBDF&) = default;
};

struct GouazaiDataLayout {
    using Record = GouazaiData;
    static constexpr std::size_t kSize = JobFileLayout::kHookLoadPointSize;
    template <class V, class R> static void Visit(V& v, R& p)
    {
        v("HookLoad", p.HookLoad);
        v("SampleValue", p.SampleValue);
    }
};

// The disk form of a hook-load calibration: kSize bytes, then the points.
struct HookLoadBiaoDingLayout {
    using Record = HookLoadBiaoDing;
    static constexpr std::size_t kSize = JobFileLayout::kHookLoadHeaderSize;
    template <class V, class R> static void Visit(V& v, R& c)
    {
        v.Text("TeamNo", c.TeamNo, 20);
        v.Text("WellNo", c.WellNo, 20);
        v("Date", c.Date);
        v("Range", c.Range);
        v("UnderloadLimit", c.UnderloadLimit);
        v("OverloadLimit", c.OverloadLimit);
        // The list files have no limit; the job file section's bytes end after 503 points.
        v.List("Points", c.Points, std::numeric_limits<std::int32_t>::max(), GouazaiDataLayout::kSize,
               [&](auto& p) { GouazaiDataLayout::Visit(v, p); });
    }
};

struct JCCSBDFLayout {
    using Record = JCCSBDF;
    static constexpr std::size_t kSize = JobFileLayout::kWinchSize;
    template <class V, class R> static void Visit(V& v, R& c)
    {
        v.Text("TeamNo", c.TeamNo, 20);
        v.Text("WellNo", c.WellNo, 20);
        v("Date", c.Date);
        v("RopeDiameter", c.RopeDiameter);
        v("FirstLayerTurns", c.FirstLayerTurns);
        v("TurnsPerLayer", c.TurnsPerLayer);
        v("Circumference", c.Circumference);
        v("Lines", c.Lines);
        for (std::size_t i = 0; i < c.LayerCircumference.size(); ++i)
            v({"LayerCircumference", static_cast<int>(i)}, c.LayerCircumference[i]);
    }
};

class CalibrationRecords {
public:
    static constexpr qint64 kHookLoadSection = JobFileLayout::kHookLoadOffset;
    static constexpr qint64 kWinchSection = JobFileLayout::kWinchOffset;
    static constexpr std::size_t kHookLoadHeaderSize = HookLoadBiaoDingLayout::kSize;
    static constexpr std::size_t kPointSize = GouazaiDataLayout::kSize;
    static constexpr std::size_t kWinchRecordSize = JCCSBDFLayout::kSize;
    static constexpr int kMaxSectionPoints = static_cast<int>(JobFileLayout::kHookLoadMaxPoints);
    // The largest hook-load history: each record saved by hand after sampling the
    // sensor under known loads, ten thousand of them (one a day for 27 years), each
    // at most as large as the job file's section holds. A larger file is refused unread.
    static constexpr qint64 kMaxHookLoadListRecords = 10'000;
    static constexpr qint64 kMaxHookLoadListBytes =
        kMaxHookLoadListRecords * static_cast<qint64>(kHookLoadHeaderSize + kPointSize * kMaxSectionPoints);
    // The drawworks history likewise: ten thousand records.
    static constexpr qint64 kMaxWinchListBytes = kMaxHookLoadListRecords * static_cast<qint64>(kWinchRecordSize);

    static std::vector<std::uint8_t> Encode(const HookLoadBiaoDing& calib);
    static std::vector<std::uint8_t> Encode(const JCCSBDF& calib);

    // Job file sections. The loaders change `calib` only when the whole record was read and
    // every number in it is finite; a section beyond the end of the file fails silently.
    static StoreStatus SaveHookLoadSection(const QString& jobFile, const HookLoadBiaoDing& calib);
    static StoreStatus LoadHookLoadSection(const QString& jobFile, HookLoadBiaoDing& calib);
    static StoreStatus SaveWinchSection(const QString& jobFile, const JCCSBDF& calib);
    static StoreStatus LoadWinchSection(const QString& jobFile, JCCSBDF& calib);
    // The section loaders over what the file holds from the section's offset on.
    static StoreStatus DecodeHookLoadSection(std::span<const std::uint8_t> bytes, HookLoadBiaoDing& calib);
    static StoreStatus DecodeWinchSection(std::span<const std::uint8_t> bytes, JCCSBDF& calib);

    // History lists (GouzaiBiaoding.dat, JCCSBDF.dat): Create makes the file hold one record,
    // Append adds one at the end, Load appends every whole record to `out` (a hook-load
    // list larger than kMaxHookLoadListBytes, a drawworks list larger than kMaxWinchListBytes, is refused
    // unread).
    static StoreStatus CreateHookLoadList(const QString& path, const HookLoadBiaoDing& calib);
    static StoreStatus AppendHookLoadList(const QString& path, const HookLoadBiaoDing& calib);
    static StoreStatus LoadHookLoadList(const QString& path, std::vector<HookLoadBiaoDing>& out);
    static StoreStatus CreateWinchList(const QString& path, const JCCSBDF& calib);
    static StoreStatus AppendWinchList(const QString& path, const JCCSBDF& calib);
    static StoreStatus LoadWinchList(const QString& path, std::vector<JCCSBDF>& out);
    // Replaces the whole list at once (temporary file and rename): a write that fails
    // leaves the old list whole. An empty list leaves an empty file.
    static StoreStatus RewriteHookLoadList(const QString& path, std::span<const HookLoadBiaoDing> list);
    static StoreStatus RewriteWinchList(const QString& path, std::span<const JCCSBDF> list);

    // The list readers over the file's bytes; they tell how many bytes at the end they ignored.
    static RecordParse ParseHookLoadList(std::span<const std::uint8_t> bytes, std::vector<HookLoadBiaoDing>& out);
    static std::size_t ParseWinchList(std::span<const std::uint8_t> bytes, std::vector<JCCSBDF>& out);
};
