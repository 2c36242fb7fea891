/*
 * Each On... method acts only in the state it belongs to and is ignored in any other, so a late or
 * repeated answer does not move the machine. The driver reads GetState after each call to know
 * what to ask next.
 */
#include "kora/jobfilechoice.h"

JobFileChoice::JobFileChoice(bool firstRun, bool registeredFileExists)
    : m_state(!firstRun && registeredFileExists ? State::AskContinue : State::ChooseFile), m_firstRun(firstRun)
{
}

void JobFileChoice::OnContinueAnswer(bool ok)
{
    if (m_state == State::AskContinue)
        m_state = ok ? State::Done : State::ChooseFile;
}

void JobFileChoice::OnFileChosen(const std::optional<QString>& path)
{
    if (m_state != State::ChooseFile)
        return;
    // A missing path and an empty path both count as cancel and end in Exit.
    if (!path || path->isEmpty()) {
        m_state = State::Exit;
        return;
    }
    m_path = *path;
    m_state = State::CreateFile;
}

void JobFileChoice::OnCreated(bool ok)
{
    if (m_state != State::CreateFile)
        return;
    if (ok) {
        m_state = State::AskClear;
    } else {
        // The refused path moves to NotTaken and m_path is emptied, so NewPath holds nothing until
        // another file is chosen.
        m_notTaken = m_path;
        m_path.clear();
        m_state = State::ChooseFile;
    }
}

void JobFileChoice::OnExistingKept()
{
    if (m_state != State::CreateFile)
        return;
    // This leads to the same state as a successful creation, but KeepsExistingFile then reports
    // true.
    m_keepExisting = true;
    m_state = State::AskClear;
}

void JobFileChoice::OnClearAnswer(bool yes)
{
    if (m_state != State::AskClear)
        return;
    m_clear = yes;
    m_state = State::Done;
}
