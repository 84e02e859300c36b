#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::chatmodel {

// What the school's closed mode leaves open for the user.
struct NativeAccessPolicy {
  bool geslotenModus = false;
  bool transcriptionAllowed = false;
  bool fileUploadAllowed = false;
  bool assistantsAllowed = false;
  bool supportAllowed = false;

  // Strict: all five Booleans required; throws agent::DecodeError.
  static NativeAccessPolicy fromJSON(const core::JSONValue& value);

  friend bool operator==(const NativeAccessPolicy&, const NativeAccessPolicy&) = default;
};

// The date stored data expires under a retention choice ("summer" or a whole
// number of months), in the system's time zone. "summer" is the next
// 1 August at 00:00; n months keep the day and time of day, a day the target
// month lacks running on into the next month (31 January + 1 = 3 March).
// None for no choice or one that does not read.
std::optional<std::chrono::system_clock::time_point> retentionEndDate(
    const std::optional<std::string_view>& choice, std::chrono::system_clock::time_point reference);

}  // namespace corvane::chatmodel
