#include "base/datetime.h"

#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
// The day counts the files can hold sensibly: years 100 to 9999.
constexpr double kMinDays = -657434.0;
constexpr double kMaxDays = 2958465.99999;
} // namespace

KoraDateTime KoraDateTime::FromQDateTime(const QDateTime& t)
{
    KoraDateTime r;
    if (!t.isValid()) {
        r.m_status = Invalid;
        return r;
    }
    const qint64 days = kEpoch.daysTo(t.date());
    const double ms = t.time().msecsSinceStartOfDay();
    // Before the epoch the fraction counts forwards from the (negative) day, as the format has it.
    const double frac = ms / kMsPerDay;
    r.m_dt = days >= 0 ? days + frac : days - frac;
    return r;
}

KoraDateTime KoraDateTime::FromParts(int year, int month, int day, int hour, int minute, int second)
{
    QDate d(year, month, day);
    QTime t(hour, minute, second);
    if (!d.isValid() || !t.isValid())
        return KoraDateTime{0.0, Invalid};
    return FromQDateTime(QDateTime(d, t));
}

QDateTime KoraDateTime::ToQDateTime() const
{
    if (m_status != Valid || !std::isfinite(m_dt) || m_dt < kMinDays || m_dt > kMaxDays)
        return {};
    const double whole = std::trunc(m_dt);
    double frac = std::fabs(m_dt - whole);
    qint64 ms = std::llround(frac * kMsPerDay);
    qint64 days = static_cast<qint64>(whole);
    if (ms >= static_cast<qint64>(kMsPerDay)) {
        ms -= static_cast<qint64>(kMsPerDay);
        days += m_dt >= 0 ? 1 : -1;
    }
    return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QString KoraDateTime::Format(const char* format) const
{
    const QDateTime t = ToQDateTime();
    if (!t.isValid())
        return {};
    QString out;
    for (const char* p = format; *p; ++p) {
        if (*p != '%' || !p[1]) {
            out += QLatin1Char(*p);
            continue;
        }
        switch (*++p) {
        case 'Y': out += QString::number(t.date().year()); break;
        case 'm': out += QString::asprintf("%02d", t.date().month()); break;
        case 'd': out += QString::asprintf("%02d", t.date().day()); break;
        case 'H': out += QString::asprintf("%02d", t.time().hour()); break;
        case 'M': out += QString::asprintf("%02d", t.time().minute()); break;
        case 'S': out += QString::asprintf("%02d", t.time().second()); break;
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
