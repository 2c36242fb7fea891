/*
 * Turns the history viewer's clicks and combo choices into changes on HistoViewerState and three
 * caller-owned tables, and reports each change as a HistoViewStep for the window to apply.
 * Choosing a start row on the full list copies that row and every row after it into the view
 * table, with each time rewritten as elapsed "HH:MM:SS". Clicks on the view then mark or unmark
 * rows. Showing the selection copies the marked rows after the start into the points table, which
 * can be reversed in place. Times are parsed by hand and counted on a day count in UTC, so the
 * locale and daylight saving play no part.
 */
#include "probe/histoview.h"

#include <QTimeZone>
#include <algorithm>

namespace {
// The leading digits of a piece as an int; no digits read as 0.
int LeadingInt(QStringView piece)
{
    int v = 0;
    qsizetype i = 0;
    const bool negative = !piece.isEmpty() && piece[0] == u'-';
    if (negative || (!piece.isEmpty() && piece[0] == u'+'))
        i = 1;
    // The sign is taken off first, and reading stops at the first non-digit. Once the value
    // reaches 100000 no further digits are read, so it cannot overflow: "-12x" gives -12 and
    // "2024" gives 2024.
    for (; i < piece.size() && piece[i].isDigit() && v < 100000; ++i)
        v = v * 10 + piece[i].digitValue();
    return negative ? -v : v;
}

// Shown when a start row is chosen and some row from it onward has no usable time or lies before
// it.
BilingualText TimeAnomalyMessage()
{
    return {QStringLiteral("历史数据时间有异常，请重新选择计时起点!"),
            QStringLiteral("Time of unusual historical data, please re-select the starting time!")};
}
} // namespace

namespace {
// Seconds of the fixed form "yyyy-MM-dd HH:mm:ss" on a plain count (no zone,
// no daylight-saving gap); none when it is not that form or no such time.
// Read by hand: the time rebuild reads up to 90,000 of them at a click.
std::optional<qint64> HistoSeconds(const QString& text)
{
    // Only a trimmed length of 19 with all five separators in place is accepted, so "2020-1-5
    // 7:08:09" is refused here even though the piece check passes it.
    const QStringView t = QStringView(text).trimmed();
    if (t.size() != 19 || t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':' || t[16] != u':')
        return std::nullopt;
    bool digits = true;
    auto number = [&](int pos, int len) {
        int v = 0;
        for (int i = pos; i < pos + len; ++i) {
            // All 14 digit positions must be '0'..'9'. The value at a bad position is still
            // summed, but the shared flag makes the caller throw the result away.
            digits = digits && t[i] >= u'0' && t[i] <= u'9';
            v = v * 10 + (t[i].unicode() - u'0');
        }
        return v;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // QTime::isValid refuses hour 24 and minute or second 60, which the piece check lets through.
    if (!digits || !QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return std::nullopt;
    // The Julian day times 86400, plus the time of day, gives one linear count, so the difference
    // between two records is their span in seconds across month and year ends.
    return QDate(year, month, day).toJulianDay() * 86400 + hour * 3600 + minute * 60 + second;
}

// "HH:MM:SS" of a span, whole days dropped; none when any part is negative.
std::optional<QString> SpanText(qint64 span)
{
    // Division truncates toward zero, so a negative span gives negative parts and no text, except
    // when it is a whole number of days back. For example, -86400 gives "00:00:00", while -1 gives
    // seconds -1 and none. In the other direction, 90061 (1 day, 1 h, 1 min, 1 s) gives hours 25 %
    // 24 = 1 and "01:01:01".
    const qint64 hours = (span / 3600) % 24;
    const qint64 minutes = (span / 60) % 60;
    const qint64 seconds = span % 60;
    if (hours < 0 || minutes < 0 || seconds < 0)
        return std::nullopt;
    // The colons prefilled at indexes 2 and 5 stay; each part writes its tens and units digits
    // into the other six places.
    QString text(8, u':');
    const qint64 parts[] = {hours, minutes, seconds};
    for (int i = 0; i < 3; ++i) {
        text[i * 3] = QChar(u'0' + static_cast<char16_t>(parts[i] / 10));
        text[i * 3 + 1] = QChar(u'0' + static_cast<char16_t>(parts[i] % 10));
    }
    return text;
}
} // namespace

QDateTime ParseHistoTime(const QString& text)
{
    const std::optional<qint64> seconds = HistoSeconds(text);
    if (!seconds)
        return {};
    const QDate date = QDate::fromJulianDay(*seconds / 86400);
    return QDateTime(date, QTime(0, 0).addSecs(static_cast<int>(*seconds % 86400)), QTimeZone::utc());
}

bool HistoTimePiecesValid(const QString& text)
{
    const QStringView s(text);
    qsizetype pos = 0;
    // The text up to the next separator, or the rest when it is the last piece;
    // a missing separator leaves the pieces after it empty.
    auto next = [&](QChar sep, bool last) {
        // Once the last piece or a missing separator has pushed pos past the end, every later call
        // returns an empty piece, which LeadingInt reads as 0.
        if (pos > s.size())
            return QStringView();
        if (last) {
            const QStringView rest = s.mid(pos);
            pos = s.size() + 1;
            return rest;
        }
        const qsizetype end = s.indexOf(sep, pos);
        if (end < 0) {
            const QStringView rest = s.mid(pos);
            pos = s.size() + 1;
            return rest;
        }
        const QStringView piece = s.mid(pos, end - pos);
        pos = end + 1;
        return piece;
    };
    const int year = LeadingInt(next(u'-', false));
    const int month = LeadingInt(next(u'-', false));
    const int day = LeadingInt(next(u' ', false));
    const int hour = LeadingInt(next(u':', false));
    const int minute = LeadingInt(next(u':', false));
    const int second = LeadingInt(next(u':', true));
    // A missing month or day therefore fails, while a missing hour, minute or second passes as 0.
    return year >= 2008 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 && hour <= 24
        && minute >= 0 && minute <= 60 && second >= 0 && second <= 60;
}

std::optional<QString> ElapsedText(const QDateTime& start, const QString& recordTime)
{
    const QDateTime t = ParseHistoTime(recordTime);
    if (!start.isValid() || !t.isValid())
        return std::nullopt;
    return SpanText(start.secsTo(t));
}

HistoViews::HistoViews(HistoViewerState& state, FixedTable<HistoRecord>& full, FixedTable<HistoRecord>& view,
                       FixedTable<HistoRecord>& points)
    : m_state(state), m_full(full), m_view(view), m_points(points)
{
}

HistoViewStep HistoViews::OnRowSelected(int a)
{
    // Source 1 ignores clicks while the marked points are shown. With no start row, a click
    // chooses one. In view state 3 (source 1) or 5 (source 2), a click toggles a mark. Any other
    // combination does nothing.
    if (m_state.m_nSource == 1 && m_state.m_nViewState == 2)
        return {};
    if (m_state.m_nSource == 1 && m_state.m_nStartRow == -1)
        return ChooseStart(a);
    if ((m_state.m_nSource == 1 && m_state.m_nViewState == 3) || (m_state.m_nSource == 2 && m_state.m_nViewState == 5))
        return ToggleMark(a);
    return {};
}

HistoViewStep HistoViews::ChooseStart(int a)
{
    // A row at or past m_nTotal, or one the table does not hold, gives a step with changed left
    // false.
    const HistoRecord* startRec = a < 0 || a >= m_state.m_nTotal ? nullptr : m_full.At(static_cast<std::size_t>(a));
    if (!startRec)
        return {}; // a blank row past the list
    HistoViewStep step;
    step.changed = true;
    m_state.m_nViewState = 3;
    m_state.m_nStartRow = a;
    // The start row counts as the first point and is marked at the end.
    m_state.m_nPointCount = 1;
    m_state.m_nViewCount = 0;
    m_view.Clear();
    const std::optional<qint64> start = HistoSeconds(startRec->TimeText);
    const int end = std::min(m_state.m_nTotal, static_cast<int>(m_full.Size()));
    bool anomaly = false;
    for (int i = a; i < end && !anomaly; ++i) {
        HistoRecord rec = *m_full.At(static_cast<std::size_t>(i));
        // A row must pass both the loose piece check and the fixed-form parse. A start time that
        // cannot be parsed makes the very first row, the start itself, fail.
        const std::optional<qint64> at = HistoTimePiecesValid(rec.TimeText) ? HistoSeconds(rec.TimeText) : std::nullopt;
        // Example: a start of "2020-01-01 10:00:00" and a row of "2020-01-01 11:02:05" give 3725 s
        // and "01:02:05". A row one second before the start gives none.
        const std::optional<QString> elapsed = start && at ? SpanText(*at - *start) : std::nullopt;
        if (!elapsed) {
            anomaly = true;
            break;
        }
        rec.TimeText = *elapsed;
        m_view.Append(std::move(rec)); // the view table is as large as the full one
        m_state.m_nViewCount += 1;
    }
    // One bad row undoes the whole choice: the state returns to 1 with no start row and no counts,
    // the view is emptied and the full list is shown again.
    if (anomaly) {
        m_state.m_nViewState = 1;
        m_state.m_nStartRow = -1;
        m_state.m_nViewCount = 0;
        m_state.m_nPointCount = 0;
        m_view.Clear();
        step.event = HistoEvent::TimeAnomaly;
        step.message = TimeAnomalyMessage();
        step.grid = HistoGridMode::All;
        step.rows = m_state.m_nTotal;
        return step;
    }
    m_view.At(0)->Selected = 1;
    step.event = HistoEvent::StartChosen;
    step.grid = HistoGridMode::View;
    step.rows = m_state.m_nViewCount;
    return step;
}

HistoViewStep HistoViews::ToggleMark(int a)
{
    HistoRecord* rec = a < 0 || a >= m_state.m_nViewCount ? nullptr : m_view.At(static_cast<std::size_t>(a));
    if (!rec)
        return {};
    HistoViewStep step;
    if (rec->Selected == 0) {
        rec->Selected = 1;
        m_state.m_nPointCount += 1;
        step.changed = true;
    } else if (a != 0) {
        rec->Selected = 0;
        m_state.m_nPointCount -= 1;
        step.changed = true;
    }
    step.grid = HistoGridMode::View;
    step.rows = m_state.m_nViewCount;
    return step;
}

HistoViewStep HistoViews::ShowSelected()
{
    HistoViewStep step;
    step.changed = true;
    m_state.m_bNormalOrder = 1;
    m_state.m_nViewState = 2;
    m_points.Clear();
    std::size_t marked = 0;
    // The loop starts at 1 so the start row is not copied into the points. m_nPointCount is then
    // reset to the number actually copied.
    for (int i = 1; i < m_state.m_nViewCount; ++i) {
        const HistoRecord* rec = m_view.At(static_cast<std::size_t>(i));
        if (rec && rec->Selected != 0) {
            ++marked;
            m_points.Append(*rec);
        }
    }
    m_state.m_nPointCount = static_cast<int>(m_points.Size());
    // Refused appends mean more rows were marked than the points table holds; the message gives
    // the marked, kept and refused counts.
    if (m_points.RefusedCount() > 0) {
        const auto kept = m_points.Size();
        const auto dropped = m_points.RefusedCount();
        step.message = {QStringLiteral("选中%1个点，超出容量，只保留前%2个，%3个未保存!").arg(marked).arg(kept).arg(dropped),
                        QStringLiteral("%1 points are marked, more than fit: the first %2 are kept, %3 are not!")
                            .arg(marked).arg(kept).arg(dropped)};
    }
    step.event = m_state.m_nSource == 2 ? HistoEvent::ShowSelectedPointsFile : HistoEvent::ShowSelected;
    step.grid = HistoGridMode::Selected;
    step.rows = m_state.m_nPointCount;
    return step;
}

HistoViewStep HistoViews::OnViewCombo(int item)
{
    if (m_state.m_nSource != 1 && m_state.m_nSource != 2)
        return {};
    HistoViewStep step;
    switch (item) {
    case 0:
        step.changed = true;
        // For source 1, showing all forgets the start row and the view and returns to the full
        // list. For source 2, it only returns to view state 5 with the view list unchanged.
        if (m_state.m_nSource == 1) {
            m_state.m_nViewState = 1;
            m_state.m_nStartRow = -1;
            m_state.m_nViewCount = 0;
            m_state.m_nPointCount = 0;
            step.event = HistoEvent::ShowAllFullList;
            step.grid = HistoGridMode::All;
            step.rows = m_state.m_nTotal;
        } else {
            m_state.m_nViewState = 5;
            step.event = HistoEvent::ShowAllPointsFile;
            step.grid = HistoGridMode::View;
            step.rows = m_state.m_nViewCount;
        }
        return step;
    case 1:
        return ShowSelected();
    case 2:
        step.changed = true;
        step.event = HistoEvent::Reverse;
        // The Reverse event is reported in any state, but the points are flipped, and
        // m_bNormalOrder toggled between 1 and 0, only while they are shown.
        if (m_state.m_nViewState == 2) {
            m_state.m_bNormalOrder = 1 - m_state.m_bNormalOrder;
            const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(m_state.m_nPointCount, 0)), m_points.Size());
            std::reverse(m_points.begin(), m_points.begin() + static_cast<std::ptrdiff_t>(n));
            step.grid = HistoGridMode::Selected;
            step.rows = m_state.m_nPointCount;
        }
        return step;
    default:
        return {};
    }
}

HistoViewStep HistoViews::OnViewCheck(const HistoDisplaySwitches& switches)
{
    m_state.Switches = switches;
    HistoViewStep step;
    step.changed = true;
    // The switches are always stored, but only the full list (state 1) is redrawn: with m_nTotal
    // rows when FullListMode names a grid, and with 0 rows otherwise.
    if (m_state.m_nViewState == 1) {
        step.grid = FullListMode(switches.ShowPumpOn, switches.ShowPumpOff);
        step.rows = step.grid ? m_state.m_nTotal : 0;
    }
    return step;
}

bool HistoViews::CanEnterPointDepth(int a) const
{
    if (m_state.m_nViewState != 2 || a < 0 || a >= m_state.m_nPointCount)
        return false;
    const HistoRecord* rec = m_points.At(static_cast<std::size_t>(a));
    return rec && rec->Selected != 0;
}
