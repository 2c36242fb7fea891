/*
 * Runs a registered, non-empty handler only when EvaluateCommand enables its id.
 */
#include "mainframe/commanddispatch.h"

bool CommandDispatch::Run(unsigned id, const RunState& state) const
{
    const auto it = m_handlers.find(id);
    if (it == m_handlers.end() || !it->second || !EvaluateCommand(id, state).enabled)
        return false;
    it->second();
    return true;
}
