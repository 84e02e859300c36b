#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// One success criterion of a chat's goal.
struct DesktopGoalCriterion {
  std::string text{};
  bool met = false;

  friend bool operator==(const DesktopGoalCriterion&, const DesktopGoalCriterion&) = default;
};

// The chat's goal, as the goal tool keeps it.
struct DesktopGoal {
  enum class Status { active, paused, achieved };

  std::string chatId{};
  std::string text{};
  std::vector<DesktopGoalCriterion> criteria{};
  Status status = Status::active;
  std::optional<std::string> blockedReason{};
  std::optional<std::int64_t> updatedAt{};

  static std::string_view rawText(Status status) noexcept;
  static std::optional<Status> parseStatus(std::string_view text) noexcept;

  // Keys are the field names; absent optionals are left out.
  core::JSONValue toJSON() const;
  // Strict except for the optional fields (missing or null); throws
  // DecodeError.
  static DesktopGoal fromJSON(const core::JSONValue& value);

  friend bool operator==(const DesktopGoal&, const DesktopGoal&) = default;
};

}  // namespace corvane::agent
