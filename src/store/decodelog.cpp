/*
 * Builds records for the decoded-value log and stores them as fixed-size records through
 * FixedRecordFile. The builders stamp the local time, and for azimuth, toolface and high-side
 * values they apply the corrections that the settings turn on.
 */
#include "store/decodelog.h"

#include "base/paramcodes.h"
#include "store/recordfile.h"

#include <cmath>

namespace {
using LogFile = FixedRecordFile<DecodeRecordLayout>;

// Append reports this same status both when the log is missing and when the write fails.
const StoreStatus kLogNotWritten = StoreStatus::Fail(QStringLiteral("写解码记录文件失败!"),
                                                     QStringLiteral("Can not write the decoded-value log!"));
} // namespace

QString DecodeLog::TimeText(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    // Month, day and time fields are zero-padded to two digits.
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
    // The family comes from the code that the Chinese name maps to; any other family keeps the raw
    // value and a correction of 0.
    const ParamFamily family = ParamFamilyOf(ParamCodeOfValueName(nameCn));
    if (family == ParamFamily::Azimuth) {
        if (settings.CompensateAzimuth == 1)
            r.Value = std::fmod(value + settings.Declination + 3600.0, 360.0);
        // The correction is recorded even when compensation is off.
        r.Correction = settings.Declination;
    } else if (family == ParamFamily::ToolfaceOrHighSide) {
        const double offset = settings.ProbeOffset + settings.ToolOffset;
        if (settings.CompensateToolface == 1) {
            // The offset is reduced to under 360 in magnitude before subtracting. For example,
            // value 10 with offset 30 gives 10 - 30 + 3600 = 3580, and 3580 mod 360 = 340.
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
    // Stick-slip records always carry resolution 0.2 and a correction of 0.
    r.Resolution = 0.2;
    r.PulseError = pulseError ? 1.0 : 0.0;
    return r;
}

std::vector<std::uint8_t> DecodeLog::Encode(const DecodeRecord& record)
{
    return LogFile::Encode(record);
}

StoreStatus DecodeLog::Append(const QString& path, const DecodeRecord& record)
{
    return LogFile::Append(path, record, kLogNotWritten, kLogNotWritten);
}

StoreStatus DecodeLog::Load(const QString& path, std::vector<DecodeRecord>& out)
{
    // A log that cannot be opened gives a silent failure; logs over kMaxFileBytes are refused.
    return LogFile::Load(path, out, StoreStatus::Silent(), kMaxFileBytes);
}

StoreStatus DecodeLog::LoadBytes(const QString& path, std::vector<std::uint8_t>& out,
                                 const StoreStatus& cannotOpen)
{
    // Only whole records' bytes are placed in `out`; a record cut short at the end is left out.
    return LoadWholeRecords(path, cannotOpen, kRecordSize, kMaxFileBytes, out);
}

std::size_t DecodeLog::Parse(std::span<const std::uint8_t> bytes, std::vector<DecodeRecord>& out)
{
    return LogFile::Parse(bytes, out);
}
