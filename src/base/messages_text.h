#pragma once
// The fixed notice dialogs of the driller's-display dialogs: a title and a
// text in both languages, one OK button.
#include "base/bilingualtext.h"

#include <span>

enum class FixedNotice {
    My_Warnning,   // message sent
    My_FailInfo,   // message not sent
    My_SetSuccess, // display settings applied
    My_SetFail,    // display settings not applied
};

struct FixedNoticeText {
    FixedNotice id;
    const char* name;
    int dialogId;
    BilingualText title;
    BilingualText text;
};

std::span<const FixedNoticeText> FixedNoticeTexts();
const FixedNoticeText& FixedNoticeTextOf(FixedNotice id);
