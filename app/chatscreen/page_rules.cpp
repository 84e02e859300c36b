#include "chatscreen/page_rules.h"

#include <algorithm>

namespace corvane::chatscreen {

RunProgress runProgressAt(core::Clock::SystemTime startedAt, core::Clock::SystemTime lastChunkAt,
                          core::Clock::SystemTime now) {
  RunProgress progress;
  // duration_cast truncates toward zero: 9.99 s shows 9.
  progress.elapsedSeconds = std::chrono::duration_cast<std::chrono::seconds>(now - startedAt).count();
  progress.longWait = now - lastChunkAt > kLongWaitAfter;
  return progress;
}

double inspectorMaximum(double availableWidth) {
  return std::max(availableWidth - kMinimumMessageColumn - kHandleWidth, kMinimumInspectorWidth);
}

double inspectorShownWidth(double storedWidth, double availableWidth) {
  return std::min(storedWidth, inspectorMaximum(availableWidth));
}

double inspectorDragWidth(double start, double translation, double maximum) {
  return std::min(maximum, std::max(kMinimumInspectorWidth, start - translation));
}

double inspectorResetWidth(double maximum) { return std::min(maximum, kDefaultInspectorWidth); }

std::string goalProgressText(const std::vector<GoalCriterion>& criteria) {
  if (criteria.empty()) return {};
  const auto met = std::count_if(criteria.begin(), criteria.end(), [](const auto& c) { return c.met; });
  return std::to_string(met) + "/" + std::to_string(criteria.size());
}

std::string goalStatusSymbol(GoalStatus status) {
  switch (status) {
    case GoalStatus::active:
      return "flag";
    case GoalStatus::paused:
      return "pause.circle";
    case GoalStatus::achieved:
      return "flag.checkered";
  }
  return "flag";
}

std::optional<GoalStatus> parseGoalStatus(std::string_view raw) {
  if (raw == "active") return GoalStatus::active;
  if (raw == "paused") return GoalStatus::paused;
  if (raw == "achieved") return GoalStatus::achieved;
  return std::nullopt;
}

namespace {

bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

std::string trimmedSpaces(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isSpaceOrTab(text[begin])) ++begin;
  while (end > begin && isSpaceOrTab(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

std::vector<GoalCriterion> editedGoalCriteria(const std::vector<GoalCriterion>& earlier,
                                              const std::vector<std::string>& entries) {
  std::vector<GoalCriterion> out;
  for (const auto& entry : entries) {
    std::string text = trimmedSpaces(entry);
    if (text.empty()) continue;
    // The first earlier criterion of the same text lends its flag.
    auto it = std::find_if(earlier.begin(), earlier.end(), [&](const auto& c) { return c.text == text; });
    const bool met = it != earlier.end() && it->met;
    out.push_back({std::move(text), met});
  }
  return out;
}

bool goalTextSavable(std::string_view text) { return !trimmedSpaces(text).empty(); }

std::optional<std::string> chatFolder(const std::optional<std::string>& projectPrimaryFolder,
                                      const std::optional<std::string>& chatWorkingDirectory,
                                      const std::optional<std::string>& defaultRoot) {
  for (const auto* candidate : {&projectPrimaryFolder, &chatWorkingDirectory, &defaultRoot}) {
    if (*candidate && !(*candidate)->empty()) return **candidate;
  }
  return std::nullopt;
}

bool isOfflineChat(std::string_view chatId) { return chatId.starts_with(kOfflineChatPrefix); }

}  // namespace corvane::chatscreen
