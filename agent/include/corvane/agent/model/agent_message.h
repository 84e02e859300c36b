#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/model/tool_call.h"
#include "corvane/core/json_value.h"
#include "corvane/core/uuid.h"

namespace corvane::agent {

// One message of an agent conversation: the system prompt, a user prompt, a
// model answer with the tool calls it asks for, or the result of one call.
//
// Two serialised forms: the message JSON form {"type", "data"} with
// snake_case members (toJSON / fromJSON; what the backend and old checkpoints
// speak), and the record form with camelCase keys (toRecord / fromRecord;
// what our own stored records hold).
struct AgentMessage {
  enum class Role { system, human, ai, tool };

  std::string id{};
  Role role = Role::human;
  core::JSONValue content = core::JSONValue(std::string());  // a string or an array of parts
  std::vector<ToolCall> toolCalls{};
  std::optional<std::string> toolCallID{};  // tool: the call it answers
  std::optional<std::string> name{};        // tool: the tool that ran
  std::optional<std::string> status{};      // tool: "success" or "error"
  std::optional<core::JSONValue> additionalKwargs{};
  std::optional<core::JSONValue> responseMetadata{};
  std::optional<core::JSONValue> usageMetadata{};
  bool requestOnly = false;

  // "system", "human", "ai", "tool".
  static std::string_view rawText(Role role) noexcept;
  // Exact, case-sensitive; nullopt for any other text.
  static std::optional<Role> parseRole(std::string_view text) noexcept;
  // The role alone in record form: its raw text. fromRecord throws
  // DecodeError for anything else.
  static core::JSONValue roleToRecord(Role role);
  static Role roleFromRecord(const core::JSONValue& value);

  // Constructors that make up an id take it from `ids` (36-character
  // lower-case UUID text).
  static AgentMessage system(std::string text, core::UuidSource& ids = core::UuidSource::random());
  static AgentMessage human(std::string text, std::string id);
  static AgentMessage human(std::string text, core::UuidSource& ids = core::UuidSource::random());
  static AgentMessage ai(std::string text, std::vector<ToolCall> toolCalls = {},
                         core::UuidSource& ids = core::UuidSource::random());
  static AgentMessage tool(std::string content, std::string toolCallID, std::string name,
                           bool isError, core::UuidSource& ids = core::UuidSource::random());

  // The plain text: string content, or the text parts of array content that
  // are not reasoning ("thought": true); empty for any other content.
  std::string text() const;
  // Addresses of the image parts, in part order.
  std::vector<std::string> imageURLs() const;
  // A tool message reporting a failed run: status "error", or a text that
  // begins (after white space, any case) with the word Error or Fout.
  bool isErrorResult() const;
  // Removes `prefix` from the start of the content when the plain text
  // begins with it; counts user-perceived characters, never removes parts.
  void removeLeadingText(std::string_view prefix);

  // The message JSON form; never fails.
  core::JSONValue toJSON() const;
  // Reads the message JSON form leniently: nullopt only for a missing or
  // non-string "type", a missing "data" or an unknown type; every other
  // defect falls back to defaults. Missing ids are made from `ids`: a message
  // id is a whole UUID, a tool-call id "call_" + its first 8 characters.
  static std::optional<AgentMessage> fromJSON(const core::JSONValue& value,
                                              core::UuidSource& ids = core::UuidSource::random());

  // The record form; fromRecord is strict and throws DecodeError.
  core::JSONValue toRecord() const;
  static AgentMessage fromRecord(const core::JSONValue& value);

  friend bool operator==(const AgentMessage&, const AgentMessage&) = default;
  std::size_t hash() const noexcept;
};

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::AgentMessage> {
  std::size_t operator()(const corvane::agent::AgentMessage& v) const noexcept { return v.hash(); }
};
