#pragma once
// Runs the main frame's command handlers, each only while its rule enables it:
// the rule is asked again right before the handler, so a command that became
// disabled since the last update (or is triggered from code) does nothing.
#include "mainframe/commandstate.h"

#include <functional>
#include <map>

class CommandDispatch
{
  public:
    using Handler = std::function<void()>;

    void SetHandler(unsigned id, Handler handler) { m_handlers[id] = std::move(handler); }
    bool HasHandler(unsigned id) const { return m_handlers.count(id) != 0; }
    // True when the handler ran: it exists and the rule enables it for `state`.
    bool Run(unsigned id, const RunState& state) const;

  private:
    std::map<unsigned, Handler> m_handlers;
};
