#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// Whether the command sandbox is available on this computer.
struct SandboxInfo {
  bool available = false;
  std::optional<std::string> kind{};    // the kind of sandbox
  std::optional<std::string> reason{};  // why it is not available

  core::JSONValue toJSON() const;
  // "available" required; throws DecodeError.
  static SandboxInfo fromJSON(const core::JSONValue& value);

  friend bool operator==(const SandboxInfo&, const SandboxInfo&) = default;
  std::size_t hash() const noexcept;
};

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::SandboxInfo> {
  std::size_t operator()(const corvane::agent::SandboxInfo& s) const noexcept { return s.hash(); }
};
