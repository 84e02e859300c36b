#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// One entry of a run's work log. An entry is sent again under the same id
// when its state changes ("tool:<call id>" for a tool call, "note-<suffix>"
// for text the model wrote before its tool calls).
struct AgentTimelineStep {
  enum class Status { running, completed, error };
  enum class Kind { tool, agent, memory, status, note };

  std::string id{};
  std::string label{};
  Status status = Status::running;
  Kind kind = Kind::tool;
  std::optional<std::string> detail{};
  std::optional<std::string> filePath{};

  static std::string_view rawText(Status status) noexcept;
  static std::string_view rawText(Kind kind) noexcept;
  // Exact, case-sensitive; nullopt for any other text.
  static std::optional<Status> parseStatus(std::string_view text) noexcept;
  static std::optional<Kind> parseKind(std::string_view text) noexcept;

  // Absent detail and file path are left out.
  core::JSONValue toJSON() const;
  // Lenient where old records may be sloppy: an unreadable status reads as
  // completed and an unreadable kind as tool. Throws DecodeError when "id"
  // is not a string, or "label", "detail" or "filePath" hold a non-string.
  static AgentTimelineStep fromJSON(const core::JSONValue& value);

  friend bool operator==(const AgentTimelineStep&, const AgentTimelineStep&) = default;
  std::size_t hash() const noexcept;
};

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::AgentTimelineStep> {
  std::size_t operator()(const corvane::agent::AgentTimelineStep& v) const noexcept { return v.hash(); }
};
