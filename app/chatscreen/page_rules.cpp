/*
 * Pure rules behind the chat page: each result follows from the arguments alone and no state is
 * kept between calls. The shown inspector width is capped by inspectorMaximum, while drag and
 * reset take their maximum as an argument. The goal functions share trimmedSpaces, so the save
 * check and the saved criteria agree on what counts as empty. The list functions return indexes
 * counted from the oldest exchange, so a smaller index shows more.
 */
#include "chatscreen/page_rules.h"

#include <algorithm>

namespace corvane::chatscreen {

RunProgress runProgressAt(core::Clock::SystemTime startedAt, core::Clock::SystemTime lastChunkAt,
                          core::Clock::SystemTime now) {
  RunProgress progress;
  // duration_cast truncates toward zero: 9.99 s shows 9.
  progress.elapsedSeconds = std::chrono::duration_cast<std::chrono::seconds>(now - startedAt).count();
  // Strictly more than the limit: a gap of exactly 8000 ms is not yet a long wait.
  progress.longWait = now - lastChunkAt > kLongWaitAfter;
  return progress;
}

// The message column and the handle are served first: 1000 points leave 1000 - 380 - 1 = 619. The
// result never falls below 320, so in a narrow window the message column gives way instead: 600
// points would leave 219 and yield 320.
double inspectorMaximum(double availableWidth) {
  return std::max(availableWidth - kMinimumMessageColumn - kHandleWidth, kMinimumInspectorWidth);
}

// Only the shown width shrinks, the stored one is untouched: 520 stored shows as 419 in 800 points
// and as 520 again in 1000.
double inspectorShownWidth(double storedWidth, double availableWidth) {
  return std::min(storedWidth, inspectorMaximum(availableWidth));
}

// A positive translation narrows the inspector: from 520, +100 gives 420 and +300 stops at 320.
// The maximum is applied last, so it wins over the minimum should the two ever conflict.
double inspectorDragWidth(double start, double translation, double maximum) {
  return std::min(maximum, std::max(kMinimumInspectorWidth, start - translation));
}

double inspectorResetWidth(double maximum) { return std::min(maximum, kDefaultInspectorWidth); }

std::string goalProgressText(const std::vector<GoalCriterion>& criteria) {
  if (criteria.empty()) return {};
  const auto met = std::count_if(criteria.begin(), criteria.end(), [](const auto& c) { return c.met; });
  return std::to_string(met) + "/" + std::to_string(criteria.size());
}

// The switch has no default, so a compiler can warn when a new status is left out; the last return
// covers values outside the enum.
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

// Matches exactly and case-sensitively; other text yields no status rather than a default one.
std::optional<GoalStatus> parseGoalStatus(std::string_view raw) {
  if (raw == "active") return GoalStatus::active;
  if (raw == "paused") return GoalStatus::paused;
  if (raw == "achieved") return GoalStatus::achieved;
  return std::nullopt;
}

namespace {

// The length of the space separator (Unicode category Zs) or tab that
// starts `text`, 0 when it starts with anything else. Line breaks are not
// spaces here: a goal of line breaks alone still counts as text.
std::size_t leadingSpaceLength(std::string_view text) {
  // Plain char may be signed, and then a byte such as 0xC2 would be negative and never equal the
  // constants below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.empty()) return 0;
  if (text[0] == ' ' || text[0] == '\t') return 1;
  if (text.size() >= 2 && byte(0) == 0xC2 && byte(1) == 0xA0) return 2;  // U+00A0
  if (text.size() < 3) return 0;
  // Joins the payload bits of a three-byte UTF-8 sequence: E2 80 83 gives 0x2000 | 0 | 0x03 =
  // 0x2003. The value counts only if the next line finds a three-byte lead.
  const unsigned code = ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
  if ((byte(0) & 0xF0u) != 0xE0u) return 0;
  const bool zs = code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x202F || code == 0x205F || code == 0x3000;
  return zs ? 3 : 0;
}

std::size_t trailingSpaceLength(std::string_view text) {
  for (std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
    if (text.size() < n) break;
    const std::string_view tail = text.substr(text.size() - n);
    // The separator must fill the whole tail. In "a b" the two-byte tail " b" starts with a space
    // of length 1, not 2, so nothing is cut.
    if (leadingSpaceLength(tail) == n) return n;
  }
  return 0;
}

}  // namespace

// Each pass removes one whole separator, so mixed runs of one-, two- and three-byte spaces go too.
// Both loops end on an empty view, as its length is 0.
std::string trimmedSpaces(std::string_view text) {
  while (const std::size_t n = leadingSpaceLength(text)) text.remove_prefix(n);
  while (const std::size_t n = trailingSpaceLength(text)) text.remove_suffix(n);
  return std::string(text);
}

// Order follows the entries, not the earlier list: with "a" met and "b" unmet, the entries " b ",
// "a" and "" give "b" unmet, then "a" met. Two entries of the same text both take the flag of the
// first match.
std::vector<GoalCriterion> editedGoalCriteria(const std::vector<GoalCriterion>& earlier,
                                              const std::vector<std::string>& entries) {
  std::vector<GoalCriterion> out;
  for (const auto& entry : entries) {
    std::string text = trimmedSpaces(entry);
    if (text.empty()) continue;
    // The first earlier criterion of the same text lends its flag.
    auto it = std::find_if(earlier.begin(), earlier.end(), [&](const auto& c) { return c.text == text; });
    // Read the flag before the text is moved out on the next line.
    const bool met = it != earlier.end() && it->met;
    out.push_back({std::move(text), met});
  }
  return out;
}

bool goalTextSavable(std::string_view text) { return !trimmedSpaces(text).empty(); }

std::optional<std::string> chatFolder(const std::optional<std::string>& projectPrimaryFolder,
                                      const std::optional<std::string>& chatWorkingDirectory,
                                      const std::optional<std::string>& defaultRoot) {
  // The order of this list is the order of precedence; pointers avoid copying the optionals.
  for (const auto* candidate : {&projectPrimaryFolder, &chatWorkingDirectory, &defaultRoot}) {
    if (*candidate && !(*candidate)->empty()) return **candidate;
  }
  return std::nullopt;
}

bool isOfflineChat(std::string_view chatId) { return chatId.starts_with(kOfflineChatPrefix); }

// With no start yet, 45 exchanges open at index 15 and 30 or fewer at 0; the comparison keeps the
// unsigned subtraction from wrapping. A given start stays put as the chat grows: 15 of 50 is still
// 15.
std::size_t firstShownExchange(std::optional<std::size_t> shownFrom, std::size_t count) {
  if (!shownFrom) return count > kFirstPageExchanges ? count - kFirstPageExchanges : 0;
  // Fewer messages than before (a restore removed the latest): what is left
  // of the shown part stays shown.
  return std::min(*shownFrom, count);
}

// Steps down by 100 and stops at the oldest: 250, 150, 50, 0. The check prevents unsigned
// wrap-around.
std::size_t olderStepFrom(std::size_t shownFrom) {
  return shownFrom > kOlderStepExchanges ? shownFrom - kOlderStepExchanges : 0;
}

}  // namespace corvane::chatscreen
