/*
 * Works out the texts and counts for the step-limit and restore alerts, the text for the
 * read-aloud sheet, and whether the composer is blank. The functions keep no state: numbers are
 * passed to the text lookup as named values, and the caller supplies the lookup.
 */
#include "chatscreen/dialog_rules.h"

#include <algorithm>

namespace corvane::chatscreen {

std::string stepLimitMessage(const std::optional<StepLimitRequest>& request, const TextLookup& texts) {
  if (!request) return {};
  return textFor(texts, "AGENT_PROGRESS.RECURSION_APPROVAL_MESSAGE",
                 {{"steps", std::to_string(request->completedSteps)},
                  {"additionalSteps", std::to_string(request->additionalSteps)}});
}

std::int64_t restoreRemovedCount(std::int64_t messageCount, std::optional<std::int64_t> restoreIndex) {
  // An index outside the list removes nothing: the restore is refused, so
  // the alert never promises a negative or too large count.
  const std::int64_t index = restoreIndex.value_or(0);
  if (index < 0 || index >= messageCount) return 0;
  // Index 7 of 10 messages gives 3, for messages 7, 8 and 9. Index 10 is already outside the list
  // and gave 0 above.
  return messageCount - index;
}

std::string restoreConfirmMessage(std::int64_t messageCount, std::optional<std::int64_t> restoreIndex,
                                  const TextLookup& texts) {
  return textFor(texts, "MESSAGE.RESTORE_CONFIRM_MESSAGE",
                 {{"count", std::to_string(restoreRemovedCount(messageCount, restoreIndex))}});
}

std::string readAloudText(const std::string& response, const TextLookup& texts) {
  return response.empty() ? textFor(texts, "MESSAGE.NO_RESPONSE_AVAILABLE") : response;
}

bool composerBlank(const std::string& text) {
  // Empty text is blank too, as all_of holds for an empty range.
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

}  // namespace corvane::chatscreen
