#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/clock.h"

namespace corvane::chatscreen {

// --- Run progress line -----------------------------------------------------
struct RunProgress {
  std::int64_t elapsedSeconds = 0;  // whole seconds since the run started, truncated
  bool longWait = false;            // no output for more than 8 s
  friend bool operator==(const RunProgress&, const RunProgress&) = default;
};
inline constexpr std::chrono::milliseconds kLongWaitAfter{8000};
RunProgress runProgressAt(core::Clock::SystemTime startedAt, core::Clock::SystemTime lastChunkAt,
                          core::Clock::SystemTime now);

// --- Message list of a long chat ------------------------------------------
// A chat opens on its newest exchanges; the older ones join the list in
// steps (in the background, or at once when the list is scrolled to its
// top), so opening a long chat makes only what its first frame shows.
inline constexpr std::size_t kFirstPageExchanges = 30;
inline constexpr std::size_t kOlderStepExchanges = 100;
// The index of the first exchange shown of `count`: `shownFrom` is the
// page's so far, none before its first messages.
std::size_t firstShownExchange(std::optional<std::size_t> shownFrom, std::size_t count);
// The first exchange shown after one more step towards the oldest.
std::size_t olderStepFrom(std::size_t shownFrom);

// --- Inspector split -------------------------------------------------------
// The width is remembered under this user preference, in points.
inline constexpr std::string_view kInspectorWidthKey = "native.inspectorWidth";
inline constexpr double kDefaultInspectorWidth = 520;
inline constexpr double kMinimumInspectorWidth = 320;
inline constexpr double kMinimumMessageColumn = 380;
inline constexpr double kHandleWidth = 1;

double inspectorMaximum(double availableWidth);
double inspectorShownWidth(double storedWidth, double availableWidth);
// One step of a drag: `start` is the shown width when the drag began.
double inspectorDragWidth(double start, double translation, double maximum);
// A double click on the grip.
double inspectorResetWidth(double maximum);

// --- Goal row --------------------------------------------------------------
enum class GoalStatus { active, paused, achieved };
struct GoalCriterion {
  std::string text;
  bool met = false;
  friend bool operator==(const GoalCriterion&, const GoalCriterion&) = default;
};
// "2/5"; empty for a goal without criteria.
std::string goalProgressText(const std::vector<GoalCriterion>& criteria);
// The icon follows the status alone.
std::string goalStatusSymbol(GoalStatus status);
std::optional<GoalStatus> parseGoalStatus(std::string_view raw);

// Trims the Unicode space separators and the tab from both ends; line breaks
// stay. The editors of goals and plans trim with it.
std::string trimmedSpaces(std::string_view text);

// The goal editor's save: the entries trimmed (line breaks kept), empty ones
// dropped; an unchanged text keeps its met flag wherever it now stands, a
// changed or new one starts unmet.
std::vector<GoalCriterion> editedGoalCriteria(const std::vector<GoalCriterion>& earlier,
                                              const std::vector<std::string>& entries);
// Save is possible once the text has more than spaces and tabs.
bool goalTextSavable(std::string_view text);

// --- The chat's folder -----------------------------------------------------
// One rule for every road that runs a request of an open chat (the page,
// submit, regenerate, resume from the recovery card, workflow replies): the
// project's primary folder, else the chat's own work folder, else the
// default work folder. Empty texts count as none.
std::optional<std::string> chatFolder(const std::optional<std::string>& projectPrimaryFolder,
                                      const std::optional<std::string>& chatWorkingDirectory,
                                      const std::optional<std::string>& defaultRoot);

// --- Window title ----------------------------------------------------------
inline constexpr std::string_view kOfflineChatPrefix = "offline-";
bool isOfflineChat(std::string_view chatId);

}  // namespace corvane::chatscreen
