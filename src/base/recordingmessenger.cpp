/*
 * Records each shown message in order and answers it from the script that the constructor and
 * AddAnswer fill.
 */
#include "base/recordingmessenger.h"

RecordingMessenger::RecordingMessenger(std::initializer_list<bool> answers)
{
    for (bool a : answers)
        m_answers.Add(a);
}

bool RecordingMessenger::Show(MessageKind kind, int language, const QString& text, const QString& caption)
{
    // Recorded before answering, so every call leaves an entry.
    m_entries.push_back({kind, language, text, caption});
    return m_answers.Answer(kind);
}

QStringList RecordingMessenger::Texts() const
{
    QStringList texts;
    for (const Entry& e : m_entries)
        texts << e.text;
    return texts;
}
