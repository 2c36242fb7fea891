#include "store/decodelog.h"

#include "base/binaryfile.h"
#include "base/bytecodec.h"
#include "base/paramcodes.h"
#include "store/storefiles.h"

#include <cmath>

namespace {
constexpr std::size_t kTimeWidth = 30;
constexpr std::size_t kNameWidth = 20;

const StoreStatus kLogNotWritten = StoreStatus::Fail(QStringLiteral("写解码记录文件失败!"),
                                                     QStringLiteral("Can not write the decoded-value log!"));
} // namespace

QString DecodeLog::TimeText(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    return QString::asprintf("%d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), h.hour(), h.minute(),
                             h.second());
}

DecodeRecord DecodeLog::BuildRecord(const QString& nameCn, float value, float resolution, bool pulseError,
                                    const SystemSettings& settings, const QDateTime& now)
{
    DecodeRecord r;
    r.TimeText = TimeText(now);
    r.Name = nameCn;
    r.Value = value;
    const ParamFamily family = ParamFamilyOf(ParamCodeOfValueName(nameCn));
    if (family == ParamFamily::Azimuth) {
        if (settings.CompensateAzimuth == 1)
            r.Value = std::fmod(value + settings.Declination + 3600.0, 360.0);
        r.Correction = settings.Declination;
    } else if (family == ParamFamily::ToolfaceOrHighSide) {
        const double offset = settings.ProbeOffset + settings.ToolOffset;
        if (settings.CompensateToolface == 1) {
            const float c = static_cast<float>(std::fmod(offset, 360.0));
            r.Value = std::fmod(value - c + 3600.0f, 360.0f);
        }
        r.Correction = offset;
    }
    r.Resolution = resolution;
    r.PulseError = pulseError ? 1.0 : 0.0;
    return r;
}

DecodeRecord DecodeLog::BuildStickSlipRecord(float seconds, bool pulseError, const QDateTime& now)
{
    DecodeRecord r;
    r.TimeText = TimeText(now);
    r.Name = QStringLiteral("蹩钻时间");
    r.Value = seconds;
    r.Resolution = 0.2;
    r.PulseError = pulseError ? 1.0 : 0.0;
    return r;
}

std::vector<std::uint8_t> DecodeLog::Encode(const DecodeRecord& record)
{
    ByteWriter w(kRecordSize);
    w.fixedText(record.TimeText, kTimeWidth);
    w.zeros(2);
    w.f64(record.Depth);
    w.fixedText(record.Name, kNameWidth);
    w.zeros(4);
    w.f64(record.Value);
    w.f64(record.Correction);
    w.f64(record.Resolution);
    w.f64(record.PulseError);
    return w.take();
}

StoreStatus DecodeLog::Append(const QString& path, const DecodeRecord& record)
{
    return StoreFiles::Append(path, Encode(record), kLogNotWritten, kLogNotWritten);
}

StoreStatus DecodeLog::Load(const QString& path, std::vector<DecodeRecord>& out)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return StoreStatus::Silent();
    Parse(*bytes, out);
    return StoreStatus::Ok();
}

void DecodeLog::Parse(std::span<const std::uint8_t> bytes, std::vector<DecodeRecord>& out)
{
    ByteReader r(bytes);
    while (r.remaining() >= kRecordSize) {
        DecodeRecord d;
        d.TimeText = r.fixedText(kTimeWidth);
        r.skip(2);
        d.Depth = r.f64();
        d.Name = r.fixedText(kNameWidth);
        r.skip(4);
        d.Value = r.f64();
        d.Correction = r.f64();
        d.Resolution = r.f64();
        d.PulseError = r.f64();
        out.push_back(std::move(d));
    }
}
