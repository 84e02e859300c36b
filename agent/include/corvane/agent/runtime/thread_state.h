#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corvane/agent/model/agent_message.h"
#include "corvane/agent/model/agent_todo.h"
#include "corvane/core/json_value.h"

namespace corvane::agent {

// The saved state of a runtime thread: what one checkpoint holds.
struct ThreadState {
  std::vector<AgentMessage> messages{};
  std::vector<AgentTodo> todos{};
  std::map<std::string, std::string> files{};  // virtual path -> content
  std::optional<std::string> summary{};
  std::int64_t summarizedCount = 0;

  // {"messages", "todos", "files", "summary" (only when present), "summarizedCount"}.
  core::JSONValue toJSON() const;
  // Every key but "summary" is required; throws DecodeError otherwise.
  // To-dos are read leniently (readStoredTodo).
  static ThreadState fromJSON(const core::JSONValue& value);

  friend bool operator==(const ThreadState&, const ThreadState&) = default;
};

// Reads a stored to-do the forgiving way older states and models wrote them:
// a bare text, or an object with the content under "content", "task",
// "title" or "description" and a loosely spelled status. Throws DecodeError
// for any other JSON kind.
AgentTodo readStoredTodo(const core::JSONValue& value);

}  // namespace corvane::agent
