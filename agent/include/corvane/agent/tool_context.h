#pragma once

#include <functional>

#include "corvane/agent/agent_event.h"

namespace corvane::agent {

// The object handed to every tool call of one run. One instance is shared by
// all calls, which may run in parallel. This base carries only the event
// callback; the runtime extends it (by deriving) with the run's other state,
// which it guards with a lock of its own.
class ToolContext {
 public:
  // Must not block and may be called from any thread; the run coordinator
  // puts each event into an unbounded stream.
  using EmitFunction = std::function<void(AgentEvent)>;

  explicit ToolContext(EmitFunction emit);
  virtual ~ToolContext();

  // Shared by reference: copying would split state that must stay one.
  ToolContext(const ToolContext&) = delete;
  ToolContext& operator=(const ToolContext&) = delete;

  // Fire and forget. A callback that throws loses that one event; the
  // error never reaches the tool that sent it.
  void emit(AgentEvent event) const noexcept;

 private:
  const EmitFunction emit_;
};

}  // namespace corvane::agent
