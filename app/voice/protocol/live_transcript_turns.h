#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace corvane::voice {

// The running user and assistant text of one turn of a live-turn session,
// which decides when a new user utterance closes the previous turn.
struct LiveTranscriptTurns {
  using Time = std::chrono::steady_clock::time_point;
  using Turn = std::pair<std::string, std::string>;  // user text, assistant text

  std::string userText;
  std::string assistantText;
  int pendingTasks = 0;  // responses created and not yet ended
  std::optional<double> answerStartMs;
  Time lastOutputAt = Time::min();

  // Closes the previous turn first when the assistant had answered (text
  // that is not blank, said before this speech began) and has been quiet
  // for 1.5 s; returns that turn.
  std::optional<Turn> appendUserText(const std::string& delta, std::optional<double> startMs, Time now);
  void appendAssistantText(const std::string& delta, std::optional<double> startMs, Time now);
  // The trimmed texts of the current turn (none when both are blank); the
  // texts are emptied either way.
  std::optional<Turn> takeTurn();
  void trackResponseEvent(const std::optional<std::string>& type);
};

// `text` without leading and trailing white space and line breaks.
std::string trimmedText(const std::string& text);

}  // namespace corvane::voice
