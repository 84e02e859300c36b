#include "corvane/agent/tool_context.h"

namespace corvane::agent {

ToolContext::ToolContext(EmitFunction emit) : emit_(std::move(emit)) {}

ToolContext::~ToolContext() = default;

void ToolContext::emit(AgentEvent event) const noexcept {
  if (!emit_) return;
  try {
    emit_(std::move(event));
  } catch (...) {
    // Reporting progress must never fail the tool call that reports it.
  }
}

}  // namespace corvane::agent
