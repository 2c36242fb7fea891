#include "mainframe/commandstate.h"

#include "mainframe/commandids.h"

CommandState EvaluateCommand(unsigned id, const RunState& state)
{
    (void)state;
    switch (id) {
    case ID_VIEW_DIAL:
    case ID_VIEW_GAMMA:
        return {true, false, std::nullopt};
    default:
        // Present but not runnable until its handler is built.
        return {};
    }
}
