/*
 * Collects the streamed text of user and assistant into one turn and decides when new user speech
 * starts the next. Both append methods feed shared text fields; appendUserText reads the time and
 * start left by appendAssistantText and ends a turn through takeTurn. The response count runs
 * apart from the texts.
 */
#include "voice/protocol/live_transcript_turns.h"

#include <algorithm>

namespace corvane::voice {

std::string trimmedText(const std::string& text) {
  static constexpr const char* kBlank = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(kBlank);
  return text.substr(first, last - first + 1);
}

std::optional<LiveTranscriptTurns::Turn> LiveTranscriptTurns::appendUserText(const std::string& delta,
                                                                             std::optional<double> startMs, Time now) {
  // A missing time on either side counts as answered. With an answer starting at 4200 ms and
  // speech at 3900 ms, the speech came first, so its late transcript joins the open turn.
  const bool answered = !startMs || !answerStartMs || *answerStartMs <= *startMs;
  const double quiet = lastOutputAt == Time::min()
                           ? 1e18
                           : std::chrono::duration<double>(now - lastOutputAt).count();
  std::optional<Turn> closed;
  // The turn is taken before the delta is added, so the delta opens the new turn.
  if (!trimmedText(assistantText).empty() && answered && quiet >= 1.5) closed = takeTurn();
  userText += delta;
  return closed;
}

void LiveTranscriptTurns::appendAssistantText(const std::string& delta, std::optional<double> startMs, Time now) {
  lastOutputAt = now;
  if (assistantText.empty() && startMs) answerStartMs = startMs;
  assistantText += delta;
}

std::optional<LiveTranscriptTurns::Turn> LiveTranscriptTurns::takeTurn() {
  Turn turn{trimmedText(userText), trimmedText(assistantText)};
  userText.clear();
  assistantText.clear();
  answerStartMs.reset();
  if (turn.first.empty() && turn.second.empty()) return std::nullopt;
  return turn;
}

void LiveTranscriptTurns::trackResponseEvent(const std::optional<std::string>& type) {
  if (!type) return;
  if (*type == "response.created") {
    ++pendingTasks;
  } else if (*type == "response.completed" || *type == "response.done" || *type == "response.failed" ||
             *type == "response.incomplete" || *type == "response.cancelled") {
    // Stays at zero when an end arrives without a counted start.
    pendingTasks = std::max(0, pendingTasks - 1);
  }
}

}  // namespace corvane::voice
