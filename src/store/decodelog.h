#pragma once
// The decoded-value log DeCode.dat: one 96-byte record per decoded value and per
// stick-slip time, appended in arrival order, no header.
#include "base/records.h"
#include "store/fieldlayout.h"
#include "store/storestatus.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

struct DecodeRecord {
    QString TimeText;        // YYYY-MM-DD HH:MM:SS, local clock
    double Depth = 0.0;      // always 0.0
    QString Name;            // Chinese parameter name
    double Value = 0.0;      // after correction
    double Correction = 0.0; // declination, or probe + tool offset, or 0
    double Resolution = 0.0;
    double PulseError = 0.0; // 1.0 when the value carried a pulse error
    friend bool operator==(const DecodeRecord&, const DecodeRecord&) = default;
};

struct DecodeRecordLayout {
    using Record = DecodeRecord;
    static constexpr std::size_t kSize = 96;
    template <class V, class R> static void Visit(V& v, R& d)
    {
        v.Text("TimeText", d.TimeText, 30);
        v.Pad(2);
        v("Depth", d.Depth);
        v.Text("Name", d.Name, 20);
        v.Pad(4);
        v("Value", d.Value);
        v("Correction", d.Correction);
        v("Resolution", d.Resolution);
        v("PulseError", d.PulseError);
    }
};

class DecodeLog {
public:
    static constexpr std::size_t kRecordSize = DecodeRecordLayout::kSize;
    // The most records a job keeps: at most one a block of live pressure samples
    // (ten samples, one second), a decoded value or a stick-slip time, without a
    // pause for half a year, longer than any job runs. A larger log is refused unread.
    static constexpr qint64 kMaxRecords = 180LL * 24 * 3600;
    // Those records and a record cut short at the end (ignored).
    static constexpr qint64 kMaxFileBytes = kMaxRecords * static_cast<qint64>(kRecordSize) + kRecordSize - 1;

    // The record of one decoded value: azimuth corrected by the declination and the
    // toolfaces and high sides by the tool offsets when the settings ask for it.
    static DecodeRecord BuildRecord(const QString& nameCn, float value, float resolution, bool pulseError,
                                    const SystemSettings& settings, const QDateTime& now);
    static DecodeRecord BuildStickSlipRecord(float seconds, bool pulseError, const QDateTime& now);
    static QString TimeText(const QDateTime& t);

    static std::vector<std::uint8_t> Encode(const DecodeRecord& record);
    // Appends one record, creating a missing log.
    static StoreStatus Append(const QString& path, const DecodeRecord& record);
    // Appends every whole record of the log to `out`; fails silently when it cannot be opened.
    // A log larger than kMaxFileBytes is refused unread, with a message that says the limit.
    static StoreStatus Load(const QString& path, std::vector<DecodeRecord>& out);
    // The log's whole records as bytes, refused as Load; `cannotOpen` when it cannot be read.
    static StoreStatus LoadBytes(const QString& path, std::vector<std::uint8_t>& out,
                                 const StoreStatus& cannotOpen);
    // Returns the bytes after the last whole record.
    static std::size_t Parse(std::span<const std::uint8_t> bytes, std::vector<DecodeRecord>& out);
};
