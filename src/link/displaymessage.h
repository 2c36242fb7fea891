#pragma once
// What sending a text to the driller's display does with the typed text and
// the saved list, and the clock texts of the display's clock dialog.
#include <QDateTime>
#include <QString>
#include <QStringList>

inline constexpr int kMaxSavedMessages = 30;
inline constexpr int kMaxMessageBytes = 48; // GBK: a Chinese character counts two

struct MessageSendPlan {
    enum class Kind {
        Empty,       // nothing typed: say so
        TooLong,     // a new text over 48 bytes: say so, keep the edit box
        Resend,      // a listed text: send it again, change nothing else
        SendAndSave, // a new text: add it to the list and the table, then send
        SendOnly,    // a new text with the list full: send, do not save
    };
    Kind kind = Kind::Empty;
    QString text; // single quotes replaced by double quotes
};

MessageSendPlan PlanMessageSend(const QString& typed, const QStringList& listed, int messageCount);

// "2012/03/05" and "09:05:07".
QString DisplayClockDate(const QDateTime& t);
QString DisplayClockTime(const QDateTime& t);
