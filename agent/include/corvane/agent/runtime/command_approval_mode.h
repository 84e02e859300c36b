#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// How commands of one work folder are allowed to run.
enum class CommandApprovalMode {
  ask,          // "ask": wait for the user unless a saved rule allows it
  trusted,      // "trusted": the folder's project is trusted
  sandboxAuto,  // "sandbox_auto": run automatically inside the sandbox
};

// In the order the settings screen offers them.
inline constexpr std::array<CommandApprovalMode, 3> kCommandApprovalModeAllCases = {
    CommandApprovalMode::ask, CommandApprovalMode::trusted, CommandApprovalMode::sandboxAuto};

std::string_view rawText(CommandApprovalMode mode) noexcept;
// Exact, case-sensitive; nullopt for any other text.
std::optional<CommandApprovalMode> parseCommandApprovalMode(std::string_view text) noexcept;
core::JSONValue toJSON(CommandApprovalMode mode);
// Throws DecodeError unless the value is one of the raw texts.
CommandApprovalMode commandApprovalModeFromJSON(const core::JSONValue& value);

}  // namespace corvane::agent

template <>
struct std::hash<corvane::agent::CommandApprovalMode> {
  std::size_t operator()(corvane::agent::CommandApprovalMode m) const noexcept {
    return std::hash<std::string_view>{}(corvane::agent::rawText(m));
  }
};
