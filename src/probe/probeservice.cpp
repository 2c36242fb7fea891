/*
 * Pure helpers behind the probe's service windows: checking the recording delay and interval
 * texts, counting flow-switch time and picking its texts and tones, formatting clock and
 * working-time values, and turning coefficient-file block numbers into progress positions with a
 * stall watchdog. No window is touched; callers pass in texts, bytes and ticks and show what comes
 * back. Stopwatch and CompensationProgress keep counters between calls, the free functions keep
 * none.
 */
#include "probe/probeservice.h"

#include "base/typednumber.h"

#include <algorithm>

namespace {

// An empty text passes because all_of over no characters is true; signs, spaces and decimal points
// fail.
bool DigitsOnly(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

QString TwoDigits(int n)
{
    // Pads only up to two digits; 100 or more keeps all its digits, so hours past 99 widen the
    // text.
    return n < 10 ? QStringLiteral("0%1").arg(n) : QString::number(n);
}

} // namespace

RecordTimingCheck CheckRecordTiming(const QString& delay, const QString& interval)
{
    RecordTimingCheck check;
    // Any non-digit leaves the default NotInteger verdict with stored false.
    if (!DigitsOnly(delay) || !DigitsOnly(interval))
        return check;
    // An empty text stands for 0; a run of digits too long for an int is out of
    // range and is not stored as the 0 its conversion would give.
    const auto digits = [](const QString& text) {
        return text.isEmpty() ? std::optional<int>(0) : TypedInteger(text);
    };
    const std::optional<int> minutes = digits(delay);
    const std::optional<int> seconds = digits(interval);
    // Delay overflow is reported before interval overflow, and in neither case is anything stored.
    if (!minutes) {
        check.verdict = RecordTimingVerdict::DelayOutOfRange;
        return check;
    }
    if (!seconds) {
        check.verdict = RecordTimingVerdict::IntervalOutOfRange;
        return check;
    }
    check.stored = true;
    check.delayMinutes = *minutes;
    check.intervalSeconds = *seconds;
    // The ranges are checked in the same order: delay 0 with interval 500 gives DelayOutOfRange,
    // yet stored is true and both numbers are kept.
    if (check.delayMinutes < 1 || check.delayMinutes > kMaxRecordDelayMinutes)
        check.verdict = RecordTimingVerdict::DelayOutOfRange;
    else if (check.intervalSeconds < 1 || check.intervalSeconds > kMaxRecordIntervalSeconds)
        check.verdict = RecordTimingVerdict::IntervalOutOfRange;
    else
        check.verdict = RecordTimingVerdict::Accepted;
    return check;
}

BilingualText RecordTimingMessage(RecordTimingVerdict verdict)
{
    switch (verdict) {
    case RecordTimingVerdict::NotInteger:
        return {QStringLiteral("请输入整数!"), QStringLiteral("Please enter an integer!")};
    case RecordTimingVerdict::DelayOutOfRange:
        return {QStringLiteral("记录延时设置在 1 - 14400 分钟, 请检查您的设置!"),
                QStringLiteral("Recording delay setting in the 1 - 14,400 minutes, please check your settings!")};
    case RecordTimingVerdict::IntervalOutOfRange:
        return {QStringLiteral("间隔时间只能在1 ~ 240秒, 请检查您的设置!"),
                QStringLiteral("Interval time setting in the 1 - 240 second, please check your settings!")};
    case RecordTimingVerdict::Accepted:
        break;
    }
    return {};
}

void Stopwatch::Tick()
{
    // Seconds and minutes roll over at 60, so a tick at 00:59:59 gives 01:00:00; hours grow
    // without limit.
    if (++m_seconds < 60)
        return;
    m_seconds = 0;
    if (++m_minutes < 60)
        return;
    m_minutes = 0;
    ++m_hours;
}

QString Stopwatch::Text() const
{
    return TwoDigits(m_hours) + QLatin1Char(':') + TwoDigits(m_minutes) + QLatin1Char(':') + TwoDigits(m_seconds);
}

FlowSwitchStep ApplyFlowSwitch(int& on, unsigned byte)
{
    // Any other byte leaves `on` untouched and reports known false.
    if (byte != kFlowSwitchOn && byte != kFlowSwitchOff)
        return {};
    const int now = byte == kFlowSwitchOn ? 1 : 0;
    // Taken before `on` is overwritten, so the same byte twice reports no change the second time.
    const bool changed = on != now;
    on = now;
    return {true, changed};
}

BilingualText FlowSwitchText(bool on)
{
    return on ? BilingualText{QStringLiteral("流量开关：开"), QStringLiteral("Flow switch：ON")}
              : BilingualText{QStringLiteral("流量开关：关"), QStringLiteral("Flow switch：OFF")};
}

Tone FlowSwitchTone(bool on)
{
    // 700 Hz for 100 ms while on, 500 Hz for 500 ms while off.
    return on ? Tone{700, 100} : Tone{500, 500};
}

QString ClockDateText(const ClockFields& c)
{
    return QString::number(c.Year) + QLatin1Char('/') + TwoDigits(c.Month) + QLatin1Char('/') + TwoDigits(c.Day);
}

QString ClockTimeText(const ClockFields& c)
{
    return TwoDigits(c.Hour) + QLatin1Char(':') + TwoDigits(c.Minute) + QLatin1Char(':') + TwoDigits(c.Second);
}

QString WorkingTimeText(qint32 minutes, int language)
{
    // Only the minutes within the hour are padded to two places; 125 minutes give 2小时05分钟.
    const QString mins = QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return language == 0 ? QStringLiteral("%1小时%2分钟").arg(minutes / 60).arg(mins)
                         : QStringLiteral("%1Hour%2Min").arg(minutes / 60).arg(mins);
}

int CompensationProgress::OnBlock(int index)
{
    m_last = index;
    // Block 31 returns -1 instead of a position, telling the caller the read is done.
    if (index == kLastBlock)
        return -1;
    // Floating division keeps the fraction until the cast truncates: block 5 gives 5 / 32 * 200 =
    // 31.25, so 31.
    return static_cast<int>(index / 32.0 * kRange);
}

bool CompensationProgress::OnTick()
{
    // A tick with no new block resets m_last to 0; later ticks then compare 0 with 0 and stay
    // stalled until a block other than 0 arrives.
    const bool stalled = m_last == m_previous;
    if (stalled)
        m_last = 0;
    m_previous = m_last;
    return stalled;
}
