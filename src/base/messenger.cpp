/*
 * Maps each MessageKind to the short lowercase name that headless runs print.
 */
#include "base/messenger.h"

const char* MessageKindName(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Info:
        return "info";
    case MessageKind::Error:
        return "error";
    case MessageKind::YesNo:
        return "yesno";
    case MessageKind::YesNoDefaultNo:
        return "yesno-default-no";
    case MessageKind::OkCancel:
        return "okcancel";
    case MessageKind::OwnBoxQuestion:
        return "ownbox";
    case MessageKind::Notice:
        return "notice";
    case MessageKind::Critical:
        return "critical";
    }
    // A value that is not one of the enumerators falls out of the switch and prints as "info".
    return "info";
}
