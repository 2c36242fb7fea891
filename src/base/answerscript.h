#pragma once
// Scripted answers of headless and test messengers: questions take the
// answers in order, then yes; other messages take none.
#include "base/messenger.h"

#include <deque>

class AnswerScript {
public:
    void Add(bool yes) { m_answers.push_back(yes); }
    bool Answer(MessageKind kind)
    {
        if (kind != MessageKind::YesNo && kind != MessageKind::OkCancel)
            return true;
        if (m_answers.empty())
            return true;
        const bool yes = m_answers.front();
        m_answers.pop_front();
        return yes;
    }

private:
    std::deque<bool> m_answers;
};
