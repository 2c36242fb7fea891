#pragma once
// How the program shows a message box and takes the answer. The program shows
// Qt boxes; headless runs print to stderr; tests record and script answers.
#include <QString>

enum class MessageKind {
    Info,     // OK only
    Error,    // OK only: a failure, shown as every notice (no icon); headless runs print "error"
    YesNo,    // question: Yes is the yes (English box: OK)
    YesNoDefaultNo, // question before something that cannot be undone: No is the default, Yes/No in both languages
    OkCancel, // question: OK is the yes
    OwnBoxQuestion, // question in the program's own box (OK and Cancel) in both languages: OK is the yes
    Notice,   // one of the fixed notice dialogs: its own title, OK only
    Critical, // OK only with the error icon: kept for the main frame's one error report
};

// "info", "error", "yesno", "okcancel", "ownbox", "notice", "critical": the kind as headless runs print it.
const char* MessageKindName(MessageKind kind);

// A question of any kind.
inline bool IsQuestion(MessageKind kind)
{
    return kind == MessageKind::YesNo || kind == MessageKind::OkCancel || kind == MessageKind::YesNoDefaultNo ||
           kind == MessageKind::OwnBoxQuestion;
}

// Caption of every program message box.
inline QString DefaultMessageCaption() { return QStringLiteral("HXMWD"); }

class IMessenger {
public:
    virtual ~IMessenger() = default;
    // Shows text in language (0 Chinese, 1 English) and waits for the answer.
    // Returns true for the yes of a question; notices return true.
    virtual bool Show(MessageKind kind, int language, const QString& text, const QString& caption) = 0;
};
