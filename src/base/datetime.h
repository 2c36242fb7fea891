#pragma once
// The date-time value of the files and records: a day count since
// 1899-12-30 00:00 (fraction = time of day) and a status word, 12 bytes on disk.
#include <QDateTime>
#include <QString>
#include <cstdint>

struct KoraDateTime {
    enum Status : std::int32_t { Valid = 0, Invalid = 1, Null = 2 };

    double m_dt = 0.0;
    std::int32_t m_status = Valid;

    static KoraDateTime FromQDateTime(const QDateTime& t);
    static KoraDateTime FromParts(int year, int month, int day, int hour, int minute, int second);
    // Local calendar time; an invalid or out-of-range value gives an invalid QDateTime.
    QDateTime ToQDateTime() const;
    bool IsValid() const { return m_status == Valid; }
    // strftime-like format with %Y %m %d %H %M %S; empty text for an invalid value.
    QString Format(const char* format) const;

    friend bool operator==(const KoraDateTime&, const KoraDateTime&) = default;
};

// Seconds between two values (b - a), to the millisecond.
double SecondsBetween(const KoraDateTime& a, const KoraDateTime& b);
