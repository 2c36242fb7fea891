/*
 * Keeps the four fixed notice dialogs in one static table. Each entry holds its enum id, a name
 * string, a dialog number and a title and text in both languages. FixedNoticeTextOf finds an entry
 * by its id.
 */
#include "base/messages_text.h"

#include <array>

std::span<const FixedNoticeText> FixedNoticeTexts()
{
    static const std::array<FixedNoticeText, 4> texts{{
        {FixedNotice::My_Warnning, "My_Warnning", 205, {QStringLiteral("消息"), QStringLiteral("Message")},
         {QStringLiteral("消息发送成功"), QStringLiteral("Message sent successfully")}},
        {FixedNotice::My_FailInfo, "My_FailInfo", 213, {QStringLiteral("消息"), QStringLiteral("Message")},
         {QStringLiteral("发送失败"), QStringLiteral("Send failed")}},
        {FixedNotice::My_SetSuccess, "My_SetSuccess", 214, {QStringLiteral("设置"), QStringLiteral("Settings")},
         {QStringLiteral("司显设置成功"), QStringLiteral("Driller's display set successfully")}},
        {FixedNotice::My_SetFail, "My_SetFail", 215, {QStringLiteral("设置"), QStringLiteral("Settings")},
         {QStringLiteral("设置失败"), QStringLiteral("Setting failed")}},
    }};
    // The array is a function-local static, so the returned span stays valid for the life of the
    // program.
    return texts;
}

const FixedNoticeText& FixedNoticeTextOf(FixedNotice id)
{
    for (const FixedNoticeText& t : FixedNoticeTexts()) {
        if (t.id == id)
            return t;
    }
    // An id with no entry falls back to the first entry rather than failing.
    return FixedNoticeTexts().front();
}
