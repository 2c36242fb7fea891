#pragma once
// Scripted answers of headless and test messengers: questions take the
// answers in order, then their default (yes; no for a default-no question);
// other messages take none.
#include "base/messenger.h"

#include <deque>

class AnswerScript {
public:
    void Add(bool yes) { m_answers.push_back(yes); }
    bool Answer(MessageKind kind)
    {
        if (!IsQuestion(kind))
            return true;
        if (m_answers.empty())
            return kind != MessageKind::YesNoDefaultNo;
        const bool yes = m_answers.front();
        m_answers.pop_front();
        return yes;
    }

private:
    std::deque<bool> m_answers;
};
