/*
 * Stands in for the app's messenger while it lives: each message shown is kept as an entry and
 * answered from the list given at construction, by kind; destruction reinstalls the messenger
 * installed before.
 */
#include "kora/recordingmessenger.h"

#include "kora/koraapp.h"

RecordingMessenger::RecordingMessenger(std::initializer_list<bool> answers)
    : m_previous(theApp.InstalledMessenger())
{
    for (bool a : answers)
        m_answers.Add(a);
    theApp.SetMessenger(this);
}

RecordingMessenger::~RecordingMessenger() { theApp.SetMessenger(m_previous); }

bool RecordingMessenger::Show(MessageKind kind, int language, const QString& text, const QString& caption)
{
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
