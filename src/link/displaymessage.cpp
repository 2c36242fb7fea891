/*
 * Decides what sending typed text to the display does with the saved list, and formats the display
 * clock's date and time texts.
 */
#include "link/displaymessage.h"
#include "base/gbk.h"

MessageSendPlan PlanMessageSend(const QString& typed, const QStringList& listed, int messageCount)
{
    using Kind = MessageSendPlan::Kind;
    if (typed.isEmpty())
        return {Kind::Empty, {}};
    QString text = typed;
    text.replace(QLatin1Char('\''), QLatin1Char('"'));
    // The list is checked after the quote swap, so a typed text matches a listed one once its
    // single quotes become double.
    if (listed.contains(text))
        return {Kind::Resend, text};
    // Only new texts are length-checked, so a listed text is resent whatever its length.
    if (GbkByteLength(text) > kMaxMessageBytes)
        return {Kind::TooLong, text};
    return {messageCount < kMaxSavedMessages ? Kind::SendAndSave : Kind::SendOnly, text};
}

QString DisplayClockDate(const QDateTime& t)
{
    const QDate d = t.date();
    return QStringLiteral("%1/%2/%3").arg(d.year()).arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString DisplayClockTime(const QDateTime& t)
{
    const QTime c = t.time();
    return QStringLiteral("%1:%2:%3")
        .arg(c.hour(), 2, 10, QLatin1Char('0'))
        .arg(c.minute(), 2, 10, QLatin1Char('0'))
        .arg(c.second(), 2, 10, QLatin1Char('0'));
}
