#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "chatscreen/texts.h"

namespace corvane::chatscreen {

// The step-limit request of a paused agent run, as the alert shows it.
struct StepLimitRequest {
  std::int64_t completedSteps = 0;
  std::int64_t additionalSteps = 0;
  friend bool operator==(const StepLimitRequest&, const StepLimitRequest&) = default;
};
std::string stepLimitMessage(const std::optional<StepLimitRequest>& request, const TextLookup& texts);

// How many messages a restore to `restoreIndex` removes: that one and all
// after it; none for an unset or out-of-range index.
std::int64_t restoreRemovedCount(std::int64_t messageCount, std::optional<std::int64_t> restoreIndex);
std::string restoreConfirmMessage(std::int64_t messageCount, std::optional<std::int64_t> restoreIndex,
                                  const TextLookup& texts);

// What the read-aloud sheet reads: the answer as it stands (spaces too),
// else the "no answer" text.
std::string readAloudText(const std::string& response, const TextLookup& texts);

// A composer counts as blank when only spaces, tabs and line breaks remain.
bool composerBlank(const std::string& text);

}  // namespace corvane::chatscreen
