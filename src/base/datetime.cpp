#include "base/datetime.h"

#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
// The day counts the files can hold sensibly: years 100 to 9999.
constexpr double kMinDays = -657434.0;
constexpr double kMaxDays = 2958465.99999;
} // namespace

namespace {
// The day count of a calendar date and time of day; no time zone is consulted
// (a local QDateTime reads the zone database on every construction).
KoraDateTime FromDateAndTime(const QDate& date, const QTime& time)
{
    const qint64 days = kEpoch.daysTo(date);
    // Before the epoch the fraction counts forwards from the (negative) day, as the format has it.
    const double frac = time.msecsSinceStartOfDay() / kMsPerDay;
    return {days >= 0 ? days + frac : days - frac, KoraDateTime::Valid};
}

// The calendar date and time of day of a valid value in range.
bool ToDateAndTime(const KoraDateTime& v, QDate* date, QTime* time)
{
    if (v.m_status != KoraDateTime::Valid || !std::isfinite(v.m_dt) || v.m_dt < kMinDays || v.m_dt > kMaxDays)
        return false;
    const double whole = std::trunc(v.m_dt);
    double frac = std::fabs(v.m_dt - whole);
    qint64 ms = std::llround(frac * kMsPerDay);
    qint64 days = static_cast<qint64>(whole);
    if (ms >= static_cast<qint64>(kMsPerDay)) {
        ms -= static_cast<qint64>(kMsPerDay);
        days += v.m_dt >= 0 ? 1 : -1;
    }
    *date = kEpoch.addDays(days);
    *time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
    return true;
}

void AppendTwoDigits(QString& out, int v)
{
    out += QLatin1Char(static_cast<char>('0' + v / 10 % 10));
    out += QLatin1Char(static_cast<char>('0' + v % 10));
}
} // namespace

KoraDateTime KoraDateTime::FromQDateTime(const QDateTime& t)
{
    if (!t.isValid())
        return KoraDateTime{0.0, Invalid};
    return FromDateAndTime(t.date(), t.time());
}

KoraDateTime KoraDateTime::FromParts(int year, int month, int day, int hour, int minute, int second)
{
    QDate d(year, month, day);
    QTime t(hour, minute, second);
    if (!d.isValid() || !t.isValid())
        return KoraDateTime{0.0, Invalid};
    return FromDateAndTime(d, t);
}

QDateTime KoraDateTime::ToQDateTime() const
{
    QDate date;
    QTime time;
    if (!ToDateAndTime(*this, &date, &time))
        return {};
    return QDateTime(date, time);
}

QString KoraDateTime::Format(const char* format) const
{
    QDate date;
    QTime time;
    if (!ToDateAndTime(*this, &date, &time))
        return {};
    QString out;
    out.reserve(20);
    for (const char* p = format; *p; ++p) {
        if (*p != '%' || !p[1]) {
            out += QLatin1Char(*p);
            continue;
        }
        switch (*++p) {
        case 'Y': out += QString::number(date.year()); break;
        case 'm': AppendTwoDigits(out, date.month()); break;
        case 'd': AppendTwoDigits(out, date.day()); break;
        case 'H': AppendTwoDigits(out, time.hour()); break;
        case 'M': AppendTwoDigits(out, time.minute()); break;
        case 'S': AppendTwoDigits(out, time.second()); break;
        case '%': out += QLatin1Char('%'); break;
        default: out += QLatin1Char('%'); out += QLatin1Char(*p); break;
        }
    }
    return out;
}

double SecondsBetween(const KoraDateTime& a, const KoraDateTime& b)
{
    const QDateTime ta = a.ToQDateTime();
    const QDateTime tb = b.ToQDateTime();
    if (!ta.isValid() || !tb.isValid())
        return 0.0;
    return ta.msecsTo(tb) / 1000.0;
}
