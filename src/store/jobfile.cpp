#include "store/jobfile.h"

#include "base/bytecodec.h"

#include <algorithm>
#include <limits>

namespace {

// Takes one field when the bytes hold it whole; otherwise the field keeps its value.
class FieldReader {
public:
    explicit FieldReader(std::span<const std::uint8_t> bytes) : m_reader(bytes) {}
    void take(float& v)
    {
        if (m_reader.remaining() >= sizeof(float))
            v = m_reader.f32();
    }
    void take(double& v)
    {
        if (m_reader.remaining() >= sizeof(double))
            v = m_reader.f64();
    }
    void take(std::int32_t& v)
    {
        if (m_reader.remaining() >= sizeof(std::int32_t))
            v = m_reader.i32();
    }

private:
    ByteReader m_reader;
};

bool AllZero(std::span<const std::uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

SectionLoad Rejected(const QString& section, const QString& whatCn, const QString& whatEn)
{
    return {false,
            {QStringLiteral("数据文件%1段的%2超出范围，保留当前设置！").arg(section, whatCn),
             QStringLiteral("The %1 of data file section %2 is out of range; the current settings are kept!")
                 .arg(whatEn, section)}};
}

bool IsFlag(std::int32_t v) { return v == 0 || v == 1; }

} // namespace

std::vector<std::uint8_t> EncodeSystemSettings(const SystemSettings& s)
{
    ByteWriter w(JobFileLayout::kSystemSettingsSize);
    w.f64(s.PumpThreshold);
    w.f64(s.PumpStableTime);
    w.f64(s.ProbeOffset);
    w.f64(s.ToolOffset);
    w.f64(s.Declination);
    w.i32(s.CompensateToolface);
    w.i32(s.CompensateAzimuth);
    return w.take();
}

std::vector<std::uint8_t> EncodePressureParams(const PressureParams& p)
{
    ByteWriter w(JobFileLayout::kPressureSize);
    w.f32(p.Offset);
    w.i32(p.Calibrated);
    w.i32(p.PressureHigh);
    w.i32(p.PressureLow);
    w.i32(p.VoltageHigh);
    w.i32(p.VoltageLow);
    return w.take();
}

std::vector<std::uint8_t> EncodeGammaParams(const GammaParams& g)
{
    ByteWriter w(JobFileLayout::kGammaParamsSize);
    w.f32(g.Calibration);
    w.f32(g.ScaleDiv);
    w.f32(g.ScaleMul);
    w.i32(g.ProbeNumber);
    w.f32(g.SensorOffset);
    w.i32(g.Base);
    w.f32(g.ProbeToBit);
    w.i32(g.SampleInterval);
    w.i32(g.DelayMinutes);
    return w.take();
}

std::vector<std::uint8_t> EncodeDepthInitParams(const DepthInitParams& d)
{
    ByteWriter w(JobFileLayout::kDepthInitSize);
    w.f32(d.SaveInterval);
    w.i32(d.Spare);
    w.f32(d.InitHookLoadA);
    w.f32(d.InitHookLoadB);
    w.f32(d.KellyLength);
    w.f32(d.HookLoadPerMeter);
    w.f32(d.SpareA);
    w.f32(d.SpareB);
    w.f32(d.WobThreshold);
    w.f32(d.SlipsThreshold);
    w.i32(d.WinchCalibMethod);
    return w.take();
}

std::vector<std::uint8_t> EncodeCompensationDepth(const CompensationDepth& c)
{
    ByteWriter w(JobFileLayout::kCompensationSize);
    w.f32(c.Param);
    w.f32(c.Tape);
    return w.take();
}

std::vector<std::uint8_t> EncodeGammaFitCoefficients(const GammaFitCoefficients& c)
{
    ByteWriter w(JobFileLayout::kGammaFitSize);
    for (float v : c.C)
        w.f32(v);
    return w.take();
}

SectionLoad DecodeSystemSettings(std::span<const std::uint8_t> bytes, SystemSettings& s)
{
    bytes = bytes.first(std::min(bytes.size(), JobFileLayout::kSystemSettingsSize));
    SystemSettings r = bytes.empty() ? SystemSettings{} : s;
    FieldReader f(bytes);
    f.take(r.PumpThreshold);
    f.take(r.PumpStableTime);
    f.take(r.ProbeOffset);
    f.take(r.ToolOffset);
    f.take(r.Declination);
    f.take(r.CompensateToolface);
    f.take(r.CompensateAzimuth);
    if (!IsFlag(r.CompensateToolface) || !IsFlag(r.CompensateAzimuth))
        return Rejected(QStringLiteral("0x1400"), QStringLiteral("补偿开关"), QStringLiteral("compensation switch"));
    s = r;
    return {};
}

SectionLoad DecodePressureParams(std::span<const std::uint8_t> bytes, PressureParams& p)
{
    bytes = bytes.first(std::min(bytes.size(), JobFileLayout::kPressureSize));
    PressureParams r = p;
    FieldReader f(bytes);
    f.take(r.Offset);
    f.take(r.Calibrated);
    f.take(r.PressureHigh);
    f.take(r.PressureLow);
    f.take(r.VoltageHigh);
    f.take(r.VoltageLow);
    if (!IsFlag(r.Calibrated))
        return Rejected(QStringLiteral("0x1C00"), QStringLiteral("标定开关"), QStringLiteral("calibration switch"));
    p = r;
    return {};
}

SectionLoad DecodeGammaParams(std::span<const std::uint8_t> bytes, GammaParams& g)
{
    bytes = bytes.first(std::min(bytes.size(), JobFileLayout::kGammaParamsSize));
    GammaParams r = g;
    r.ProbeNumber = 0;
    FieldReader f(bytes);
    f.take(r.Calibration);
    f.take(r.ScaleDiv);
    f.take(r.ScaleMul);
    f.take(r.ProbeNumber);
    f.take(r.SensorOffset);
    f.take(r.Base);
    f.take(r.ProbeToBit);
    f.take(r.SampleInterval);
    f.take(r.DelayMinutes);
    g = r;
    return {};
}

SectionLoad DecodeDepthInitParams(std::span<const std::uint8_t> bytes, DepthInitParams& d)
{
    bytes = bytes.first(std::min(bytes.size(), JobFileLayout::kDepthInitSize));
    DepthInitParams r = d;
    FieldReader f(bytes);
    f.take(r.SaveInterval);
    f.take(r.Spare);
    f.take(r.InitHookLoadA);
    f.take(r.InitHookLoadB);
    f.take(r.KellyLength);
    f.take(r.HookLoadPerMeter);
    f.take(r.SpareA);
    f.take(r.SpareB);
    f.take(r.WobThreshold);
    f.take(r.SlipsThreshold);
    f.take(r.WinchCalibMethod);
    // An all-zero section is one never written: start-up gives it the defaults.
    const bool methodOk = r.WinchCalibMethod == 1 || r.WinchCalibMethod == 2 || AllZero(bytes);
    if (!methodOk)
        return Rejected(QStringLiteral("0x3C00"), QStringLiteral("绞车标定方法"),
                        QStringLiteral("drawworks calibration method"));
    d = r;
    return {};
}

SectionLoad DecodeCompensationDepth(std::span<const std::uint8_t> bytes, CompensationDepth& c)
{
    FieldReader f(bytes.first(std::min(bytes.size(), JobFileLayout::kCompensationSize)));
    f.take(c.Param);
    f.take(c.Tape);
    return {};
}

SectionLoad DecodeGammaFitCoefficients(std::span<const std::uint8_t> bytes, GammaFitCoefficients& c)
{
    FieldReader f(bytes.first(std::min(bytes.size(), JobFileLayout::kGammaFitSize)));
    for (float& v : c.C)
        f.take(v);
    return {};
}

std::int32_t LeadingInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || (text[i] >= QLatin1Char('\t') && text[i] <= QLatin1Char('\r'))))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        value = std::min(limit, value * 10 + (text[i].unicode() - u'0'));
    if (negative)
        return static_cast<std::int32_t>(std::max(-value, std::int64_t{std::numeric_limits<std::int32_t>::min()}));
    return static_cast<std::int32_t>(std::min(value, std::int64_t{std::numeric_limits<std::int32_t>::max()}));
}
