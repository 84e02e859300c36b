/*
 * Shared helpers for the runner tests: scripted tools, an in-memory store, an event recorder and
 * short ways to build messages. Ids and time come from deterministic sources, so results can be
 * repeated.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvane/agent/model/agent_event.h"
#include "corvane/agent/model/agent_message.h"
#include "corvane/agent/model/agent_tool.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/clock.h"
#include "corvane/core/uuid.h"

namespace corvane::agent::runner::testing {

// A message content part that shows the image at `url` (a data URL or a link).
inline core::JSONValue imagePart(const std::string& url) {
  return core::JSONValue::object(
      {{"type", "image_url"}, {"image_url", core::JSONValue::object({{"url", url}})}});
}

// A tool whose body is a lambda.
class FakeTool final : public AgentTool {
 public:
  using Body = std::function<ToolOutput(const core::JSONValue&, ToolContext&)>;
  FakeTool(std::string name, ToolKind kind, Body body = {})
      : definition_{std::move(name), "test tool", core::JSONValue::object()},
        kind_(kind),
        body_(std::move(body)) {}
  const ToolDefinition& definition() const override { return definition_; }
  ToolKind kind() const override { return kind_; }
  ToolOutput run(const core::JSONValue& args, ToolContext& context) const override {
    // Counted before the body runs, so a body that throws still counts as a run. Without a body
    // the tool answers "ok".
    ++runs;
    return body_ ? body_(args, context) : ToolOutput::text("ok");
  }
  mutable int runs = 0;

 private:
  ToolDefinition definition_;
  ToolKind kind_;
  Body body_;
};

// A keyless in-memory runtime store with one open thread.
struct MemoryStore {
  // Members are initialised in the order they are declared: the store is built from the clock and
  // the ids, and the thread id from the scope, so keep this order.
  core::ManualClock clock;
  core::SequenceUuidSource ids;
  RuntimeStore store{std::nullopt, core::DataProtection::keyless(), clock, ids};
  ChatScope scope{AccountScope{"user-1", "tenant-1", "production"}, "chat-1"};
  std::string thread = scope.threadID();
  MemoryStore() { store.openThread(thread, scope); }
};

struct EventLog {
  std::vector<AgentEvent> events;
  std::function<void(AgentEvent)> sink() {
    // The sink holds a pointer to this log, so the log must outlive it and stay where it is.
    return [this](AgentEvent e) { events.push_back(std::move(e)); };
  }
};

inline AgentMessage aiCall(std::string text, std::vector<ToolCall> calls) {
  // One source serves every call in the test program, so the id a message gets depends on how many
  // were built before it.
  static core::SequenceUuidSource ids;
  return AgentMessage::ai(std::move(text), std::move(calls), ids);
}
inline AgentMessage toolResult(std::string id, std::string name, std::string text,
                               bool isError = false) {
  static core::SequenceUuidSource ids;
  return AgentMessage::tool(std::move(text), std::move(id), std::move(name), isError, ids);
}

}  // namespace corvane::agent::runner::testing
