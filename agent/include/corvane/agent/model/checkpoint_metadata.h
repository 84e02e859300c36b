#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// The runtime that writes our checkpoints, and the only one the runner uses.
inline constexpr std::string_view kDefaultAgentRuntime = "deep-agent";

// The reference to the checkpoints of one run, kept with the chat message so
// the chat can continue where the run ended.
struct CheckpointMetadata {
  std::string threadId{};  // "desktop:<env>:<hashed account>:<chat id>"
  std::optional<std::string> inputCheckpointId{};
  std::optional<std::string> outputCheckpointId{};
  std::string runId{};  // a new lower-case UUID per run
  std::string modelIdentifier{};
  std::string agentRuntime = std::string(kDefaultAgentRuntime);
  std::string status{};  // a RunStatus raw text

  // Absent checkpoint ids are left out.
  core::JSONValue toJSON() const;
  // Strict except for the two checkpoint ids (missing or null allowed);
  // throws DecodeError.
  static CheckpointMetadata fromJSON(const core::JSONValue& value);

  friend bool operator==(const CheckpointMetadata&, const CheckpointMetadata&) = default;
  std::size_t hash() const noexcept;
};

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::CheckpointMetadata> {
  std::size_t operator()(const corvane::agent::CheckpointMetadata& v) const noexcept { return v.hash(); }
};
