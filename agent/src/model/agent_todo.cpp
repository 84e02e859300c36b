#include "corvane/agent/model/agent_todo.h"

#include "json_read.h"

namespace corvane::agent {

using core::JSONValue;

std::string_view AgentTodo::rawText(Status status) noexcept {
  switch (status) {
    case Status::pending: return "pending";
    case Status::inProgress: return "in_progress";
    case Status::completed: return "completed";
  }
  return "pending";
}

std::optional<AgentTodo::Status> AgentTodo::parseStatus(std::string_view text) noexcept {
  for (Status s : {Status::pending, Status::inProgress, Status::completed}) {
    if (rawText(s) == text) return s;
  }
  return std::nullopt;
}

JSONValue AgentTodo::toJSON() const {
  return JSONValue::object({{"content", content}, {"status", rawText(status)}});
}

AgentTodo AgentTodo::fromJSON(const JSONValue& value) {
  const detail::RecordReader r(value, "AgentTodo");
  AgentTodo todo;
  todo.content = r.string("content");
  const std::string statusText = r.string("status");
  const auto status = parseStatus(statusText);
  if (!status) r.fail(DecodeErrorCode::invalidValue, "status", "unknown status \"" + statusText + "\"");
  todo.status = *status;
  return todo;
}

}  // namespace corvane::agent
