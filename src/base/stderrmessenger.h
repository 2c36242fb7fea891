#pragma once
// Headless message boxes (HXMWD_MESSAGES=stderr): each message is one line
//   MSG<TAB>zh|en<TAB>kind<TAB>text
// on the output (stderr unless told), with backslash, tab and line breaks
// written as \\, \t and \n. Questions take the answers of HXMWD_ANSWERS
// (comma-separated yes/no, ok/cancel, 1/0) in order; past the list each
// question gets its default (no for a question whose default is no, else yes).
#include "base/answerscript.h"
#include "base/messenger.h"

#include <QStringList>
#include <cstdio>

class StderrMessenger final : public IMessenger {
public:
    // Answers from HXMWD_ANSWERS.
    StderrMessenger();
    StderrMessenger(const QStringList& answers, std::FILE* out);

    bool Show(MessageKind kind, int language, const QString& text, const QString& caption) override;

    // The line printed for a message, without its line end.
    static QByteArray FormatLine(MessageKind kind, int language, const QString& text);
    // True for "yes", "ok", "1", "true" (any case); an unknown word is no.
    static bool IsYes(const QString& answer);

private:
    AnswerScript m_answers;
    std::FILE* m_out;
};
