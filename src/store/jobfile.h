#pragma once
// The job data file: fixed sections at fixed offsets, no header. Each section's
// fields are listed once in its layout (store/fieldlayout.h); encoders give a
// section's exact bytes; decoders read whatever part of a section the file
// holds (a field the file does not reach keeps its value), check counts, modes
// and finite values, and change nothing when the section is out of range.
#include "base/bilingualtext.h"
#include "base/records.h"
#include "store/fieldlayout.h"

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace JobFileLayout {
constexpr qint64 kProbeModeOffset = 0x0000;
constexpr std::size_t kProbeModeSize = 2228;
constexpr qint64 kSystemSettingsOffset = 0x1400;
constexpr std::size_t kSystemSettingsSize = 48;
constexpr qint64 kPressureOffset = 0x1C00;
constexpr std::size_t kPressureSize = 24;
constexpr qint64 kGammaParamsOffset = 0x2C00;
constexpr std::size_t kGammaParamsSize = 36;
constexpr qint64 kDepthInitOffset = 0x3C00;
constexpr std::size_t kDepthInitSize = 44;
constexpr qint64 kHookLoadOffset = 0x4C00;   // 68 + 8 x n, at most 4096 bytes
constexpr std::size_t kHookLoadHeaderSize = 68;
constexpr std::size_t kHookLoadPointSize = 8;
// Points that fit before the drawworks section: 68 + 8 x 503 = 4092 bytes.
constexpr std::size_t kHookLoadMaxPoints = (0x5C00 - kHookLoadOffset - kHookLoadHeaderSize) / kHookLoadPointSize;
constexpr qint64 kWinchOffset = 0x5C00;
constexpr std::size_t kWinchSize = 112;
constexpr qint64 kCompensationOffset = 0x6C00;
constexpr std::size_t kCompensationSize = 8;
constexpr qint64 kGammaFitOffset = 0x7C00;
constexpr std::size_t kGammaFitSize = 16;
constexpr qint64 kHistoryOffset = 0xC800;    // int n, then n records of 192 bytes
constexpr qint64 kHistoryRecordSize = 192;
constexpr std::size_t kHistoryCapacity = 90000; // records the history viewer's tables hold
} // namespace JobFileLayout

// Pump-pressure sensor calibration, section 0x1C00.
struct PressureParams {
    float Offset = 0.0f;          // MPa
    std::int32_t Calibrated = 0;  // 0 or 1
    std::int32_t PressureHigh = 0; // MPa
    std::int32_t PressureLow = 0;
    std::int32_t VoltageHigh = 0; // V
    std::int32_t VoltageLow = 0;
};

// Gamma parameters, section 0x2C00.
struct GammaParams {
    float Calibration = 0.0f;     // API per count
    float ScaleDiv = 0.0f;
    float ScaleMul = 0.0f;
    std::int32_t ProbeNumber = 0; // the gamma probe number text as an integer
    float SensorOffset = 0.0f;    // m
    std::int32_t Base = 0;        // counts
    float ProbeToBit = 0.0f;      // m
    std::int32_t SampleInterval = 0; // s
    std::int32_t DelayMinutes = 0;
};

// Depth set-up, section 0x3C00.
struct DepthInitParams {
    float SaveInterval = 0.0f;    // m
    std::int32_t Spare = 0;
    float InitHookLoadA = 0.0f;   // kN
    float InitHookLoadB = 0.0f;
    float KellyLength = 0.0f;     // m
    float HookLoadPerMeter = 0.0f; // kN/m
    float SpareA = 0.0f;
    float SpareB = 0.0f;
    float WobThreshold = 0.0f;    // kN
    float SlipsThreshold = 0.0f;  // kN
    std::int32_t WinchCalibMethod = 0; // 1 parameters, 2 tape
};

// Measured-depth compensation coefficients, section 0x6C00.
struct CompensationDepth {
    float Param = 0.0f; // k1, parameter method
    float Tape = 0.0f;  // k2, tape method
};

// Cubic fit of the gamma calibration, section 0x7C00: constant term first.
struct GammaFitCoefficients {
    std::array<float, 4> C{};
};

// Result of decoding one section into a record.
struct SectionLoad {
    bool Ok = true;          // false: rejected, the record is unchanged
    BilingualText Message;  // why it was rejected
};

// The section layouts: offset, size and the fields in disk order. Fields that
// are members of the application carry the member's name.
struct SystemSettingsLayout {
    using Record = SystemSettings;
    static constexpr qint64 kOffset = JobFileLayout::kSystemSettingsOffset;
    static constexpr std::size_t kSize = JobFileLayout::kSystemSettingsSize;
    template <class V, class R> static void Visit(V& v, R& s)
    {
        v("PumpThreshold", s.PumpThreshold);
        v("PumpStableTime", s.PumpStableTime);
        v("ProbeOffset", s.ProbeOffset);
        v("ToolOffset", s.ToolOffset);
        v("Declination", s.Declination);
        v("CompensateToolface", s.CompensateToolface);
        v("CompensateAzimuth", s.CompensateAzimuth);
    }
    // All zero when the file holds none of the section.
    static Record Start(const Record& s, std::span<const std::uint8_t> bytes) { return bytes.empty() ? Record{} : s; }
    static SectionLoad Check(const Record& s, std::span<const std::uint8_t> bytes);
};

struct PressureParamsLayout {
    using Record = PressureParams;
    static constexpr qint64 kOffset = JobFileLayout::kPressureOffset;
    static constexpr std::size_t kSize = JobFileLayout::kPressureSize;
    template <class V, class R> static void Visit(V& v, R& p)
    {
        v("m_fPressureOffset", p.Offset);
        v("m_bPressureCalibrated", p.Calibrated);
        v("m_nPressureHigh", p.PressureHigh);
        v("m_nPressureLow", p.PressureLow);
        v("m_nVoltageHigh", p.VoltageHigh);
        v("m_nVoltageLow", p.VoltageLow);
    }
    static SectionLoad Check(const Record& p, std::span<const std::uint8_t> bytes);
};

struct GammaParamsLayout {
    using Record = GammaParams;
    static constexpr qint64 kOffset = JobFileLayout::kGammaParamsOffset;
    static constexpr std::size_t kSize = JobFileLayout::kGammaParamsSize;
    template <class V, class R> static void Visit(V& v, R& g)
    {
        v("m_fGammaCalibration", g.Calibration);
        v("m_fGammaScaleDiv", g.ScaleDiv);
        v("m_fGammaScaleMul", g.ScaleMul);
        v("m_strGammaProbeNumber", g.ProbeNumber);
        v("m_fGammaSensorOffset", g.SensorOffset);
        v("m_nGammaBase", g.Base);
        v("m_fProbeToBit", g.ProbeToBit);
        v("m_nGammaSampleInterval", g.SampleInterval);
        v("m_nGammaDelayMinutes", g.DelayMinutes);
    }
    // The probe number reads as 0 when the file does not hold it.
    static Record Start(const Record& g, std::span<const std::uint8_t>)
    {
        Record r = g;
        r.ProbeNumber = 0;
        return r;
    }
};

struct DepthInitParamsLayout {
    using Record = DepthInitParams;
    static constexpr qint64 kOffset = JobFileLayout::kDepthInitOffset;
    static constexpr std::size_t kSize = JobFileLayout::kDepthInitSize;
    template <class V, class R> static void Visit(V& v, R& d)
    {
        v("m_fDepthSaveInterval", d.SaveInterval);
        v("m_nDepthInitSpare", d.Spare);
        v("m_fInitHookLoadA", d.InitHookLoadA);
        v("m_fInitHookLoadB", d.InitHookLoadB);
        v("m_fKellyLength", d.KellyLength);
        v("m_fHookLoadPerMeter", d.HookLoadPerMeter);
        v("m_fDepthInitSpareA", d.SpareA);
        v("m_fDepthInitSpareB", d.SpareB);
        v("m_fWobThreshold", d.WobThreshold);
        v("m_fSlipsThreshold", d.SlipsThreshold);
        v("m_nWinchCalibMethod", d.WinchCalibMethod);
    }
    static SectionLoad Check(const Record& d, std::span<const std::uint8_t> bytes);
};

struct CompensationDepthLayout {
    using Record = CompensationDepth;
    static constexpr qint64 kOffset = JobFileLayout::kCompensationOffset;
    static constexpr std::size_t kSize = JobFileLayout::kCompensationSize;
    template <class V, class R> static void Visit(V& v, R& c)
    {
        v("m_fDepthCompParam", c.Param);
        v("m_fDepthCompTape", c.Tape);
    }
};

struct GammaFitCoefficientsLayout {
    using Record = GammaFitCoefficients;
    static constexpr qint64 kOffset = JobFileLayout::kGammaFitOffset;
    static constexpr std::size_t kSize = JobFileLayout::kGammaFitSize;
    template <class V, class R> static void Visit(V& v, R& c)
    {
        static constexpr const char* kNames[] = {"c0", "c1", "c2", "c3"};
        for (std::size_t i = 0; i < c.C.size(); ++i)
            v(kNames[i], c.C[i]);
    }
};

// The section's text in messages: "0x1C00".
QString SectionName(qint64 offset);
SectionLoad RejectedSection(qint64 offset, const QString& whatCn, const QString& whatEn);
// Rejects a record that holds a float or double that is NaN or infinite.
SectionLoad RejectNonFinite(qint64 offset, const std::optional<QString>& field);

template <class L> std::vector<std::uint8_t> EncodeSection(const typename L::Record& record)
{
    return EncodeFields<L>(record);
}

// `bytes` is what the file holds from the section's offset on (possibly fewer
// bytes than the section, possibly none). A field the bytes do not hold whole
// keeps its value; a record with a value out of range or not finite is
// rejected and `record` is unchanged.
template <class L> SectionLoad DecodeSection(std::span<const std::uint8_t> bytes, typename L::Record& record)
{
    bytes = bytes.first(std::min(bytes.size(), L::kSize));
    typename L::Record r = record;
    if constexpr (requires { L::Start(record, bytes); })
        r = L::Start(record, bytes);
    ByteReader reader(bytes);
    DecodeFields<L>(reader, r);
    if (SectionLoad s = RejectNonFinite(L::kOffset, FirstNonFinite<L>(r)); !s.Ok)
        return s;
    if constexpr (requires { L::Check(r, bytes); })
        if (SectionLoad s = L::Check(r, bytes); !s.Ok)
            return s;
    record = std::move(r);
    return {};
}

std::vector<std::uint8_t> EncodeSystemSettings(const SystemSettings& s);
std::vector<std::uint8_t> EncodePressureParams(const PressureParams& p);
std::vector<std::uint8_t> EncodeGammaParams(const GammaParams& g);
std::vector<std::uint8_t> EncodeDepthInitParams(const DepthInitParams& d);
std::vector<std::uint8_t> EncodeCompensationDepth(const CompensationDepth& c);
std::vector<std::uint8_t> EncodeGammaFitCoefficients(const GammaFitCoefficients& c);

// System settings become all zero when the file holds none of them.
SectionLoad DecodeSystemSettings(std::span<const std::uint8_t> bytes, SystemSettings& s);
SectionLoad DecodePressureParams(std::span<const std::uint8_t> bytes, PressureParams& p);
// The probe number reads as 0 when the file does not hold it.
SectionLoad DecodeGammaParams(std::span<const std::uint8_t> bytes, GammaParams& g);
SectionLoad DecodeDepthInitParams(std::span<const std::uint8_t> bytes, DepthInitParams& d);
SectionLoad DecodeCompensationDepth(std::span<const std::uint8_t> bytes, CompensationDepth& c);
SectionLoad DecodeGammaFitCoefficients(std::span<const std::uint8_t> bytes, GammaFitCoefficients& c);

// "找不到当前数据文件!" / "Can not find the current data file!" for a job file that
// is not there; for one that is, why it cannot be opened (UnreadableFileText).
BilingualText CannotOpenJobFileText(const QString& path);

// Why a file cannot be a job data file: it ends inside one of its fixed sections
// (or it cannot be opened). nullopt for the shape of a job file; an empty file is
// a new job file. The history section is not judged here: a damaged history does
// not make the settings before it unusable (JobFileHistoryDamage).
std::optional<BilingualText> JobFileShapeProblem(const QString& path);

// A history section whose count does not fit: what of it can be read and why.
struct HistorySectionDamage {
    std::size_t readable = 0; // whole records that can be read from the start of the section
    BilingualText text;       // what is wrong and what is read
};
// `fileSize`: of the job file; `count`: the section's count, nullopt when the file
// ends inside it. nullopt for a section that is absent or whole. A count that is
// negative, above `capacity` or unreadable leaves nothing readable; one that runs
// past the file's end leaves the whole records before the end.
std::optional<HistorySectionDamage> HistorySectionDamageOf(qint64 fileSize, std::optional<std::int32_t> count,
                                                           std::size_t capacity);
// The same for a job file on disk; nullopt too when it cannot be opened.
std::optional<HistorySectionDamage> JobFileHistoryDamage(const QString& path,
                                                         std::size_t capacity = JobFileLayout::kHistoryCapacity);

// A text's leading integer, as the gamma probe number is kept in the file and
// "LastLang" is read: leading blanks and a sign, then digits up to the first
// non-digit; 0 when no digit comes first; limited to the int range.
std::int32_t LeadingInt(const QString& text);
