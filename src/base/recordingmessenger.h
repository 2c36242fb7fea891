#pragma once
// A messenger for tests: records every message and answers questions from a
// script (then yes). Install it in the application object under test.
#include "base/answerscript.h"
#include "base/messenger.h"

#include <QStringList>
#include <vector>

class RecordingMessenger final : public IMessenger {
public:
    struct Entry {
        MessageKind kind;
        int language;
        QString text;
        QString caption;
    };

    explicit RecordingMessenger(std::initializer_list<bool> answers = {});
    RecordingMessenger(const RecordingMessenger&) = delete;
    RecordingMessenger& operator=(const RecordingMessenger&) = delete;

    bool Show(MessageKind kind, int language, const QString& text, const QString& caption) override;

    void AddAnswer(bool yes) { m_answers.Add(yes); }
    const std::vector<Entry>& Entries() const { return m_entries; }
    QStringList Texts() const;
    void Clear() { m_entries.clear(); }

private:
    AnswerScript m_answers;
    std::vector<Entry> m_entries;
};
