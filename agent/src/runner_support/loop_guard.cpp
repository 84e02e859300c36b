/*
 * Notices when the model is stuck within the current turn: the same failure again, the same
 * results again, or nearly the same text again. walkStep does the counting for one AI message;
 * evaluate runs it over the whole turn, and Tracker::update does so incrementally, keeping
 * finished steps between calls. The resulting State is turned into a hint for the model by nudge,
 * or into a closing message for the user by stopMessage and stopText. A turn begins after the
 * latest human message that is not requestOnly.
 */
#include "corvane/agent/runner/loop_guard.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_map>

#include "support_text.h"
#include "text_units.h"

namespace corvane::agent::runner {

namespace {

using Role = AgentMessage::Role;

// When no signature can be made, the name stands in, so such calls of one tool share a single
// entry in lastResult whatever their arguments.
std::string fingerprint(const ToolCall& call) {
  try {
    return call.signature();
  } catch (...) {
    return call.name;
  }
}

// The text of a failed call begins with the word Error or Fout ("Error
// invoking tool" included), in any case.
bool failed(const AgentMessage& result, const std::string& text) {
  // The status settles it first; the word test covers results whose status is absent or says
  // something else.
  if (result.status && *result.status == "error") return true;
  return detail::startsWithWord(text, "error") || detail::startsWithWord(text, "fout");
}

// A missing or non-string text becomes empty, and stopText leaves out paragraphs that end up
// empty.
std::string stopString(const core::JSONValue& texts, std::string_view key) {
  const core::JSONValue* value = texts.member(key);
  return value != nullptr && value->isString() ? *value->stringValue() : std::string();
}

}  // namespace

// Treats one AI message and the answers to its calls as one step. Progress means that at least one
// call succeeded with a text different from the last one for the same fingerprint. Progress clears
// the three counters; without it each counter is updated by its own rule. Calls without an answer
// are skipped, and a step with no answers at all, such as plain text, changes nothing.
void LoopGuard::walkStep(Walk& walk, const AgentMessage& message, const AnswerOf& answerOf) {
  if (message.role != Role::ai) return;
  State& state = walk.state;
  bool answeredAny = false;
  bool progress = false;
  bool allSame = true;
  struct Failure {
    std::string signature, tool, text;
  };
  std::optional<Failure> stepFailure;

  for (const ToolCall& call : message.toolCalls) {
    const AgentMessage* answer = answerOf(call.id);
    if (answer == nullptr) continue;
    answeredAny = true;
    const AgentMessage& result = *answer;
    const std::string tool = result.name.value_or(call.name);
    const std::string text = result.text();
    const std::string print = fingerprint(call);
    // Read before the entry is overwritten. Two equal calls within one step are compared as well,
    // so the second can already be a repeat of the first.
    std::optional<std::string> previous;
    if (const auto found = walk.lastResult.find(print); found != walk.lastResult.end()) {
      previous = found->second;
    }
    walk.lastResult[print] = text;

    if (failed(result, text)) {
      // The first failure stands for the whole step. Its signature uses the normalized error, so
      // the same complaint about other arguments still matches.
      if (!stepFailure) stepFailure = Failure{tool + "\n" + normalizedError(text), tool, text};
      // Compares the raw text, unlike the signature: a failure that differs only in a number adds
      // to failures but not to repeats.
      if (!(previous && *previous == text)) allSame = false;
    } else {
      state.succeeded.push_back(tool);
      if (tool == "query_spreadsheet") {
        state.results.emplace_back(detail::firstCharacters(text, 1500));
      }
      // If a call returns "5 rows" twice, the second is no progress; "6 rows" the third time is
      // progress again.
      if (!previous || *previous != text) {
        progress = true;
        allSame = false;
      }
    }
  }
  if (!answeredAny) return;

  // The lists of succeeded tools and results stay, since stopText reports on the whole turn.
  // lastResult stays too, so an old answer does not pass as new after a reset.
  if (progress) {
    state.failures = 0;
    state.repeats = 0;
    state.repeatedText = 0;
    walk.storedSignature.reset();
    walk.lastStepText.reset();
    return;
  }
  if (stepFailure) {
    // The same signature in three failing steps counts 1, 2, 3, and another signature starts again
    // at 1. A step without failure or progress leaves the count alone.
    state.failures = (walk.storedSignature && *walk.storedSignature == stepFailure->signature)
                         ? state.failures + 1
                         : 1;
    walk.storedSignature = stepFailure->signature;
    state.failingTool = stepFailure->tool;
    state.lastError = stepFailure->text;
  }
  // The first occurrence has nothing to compare with, so three identical steps in a row give 2. A
  // step that is only partly the same neither adds nor resets.
  if (allSame) state.repeats += 1;
  const std::string stepText(detail::trimWhitespaceAndNewlines(message.text()));
  // Texts under 30 characters leave both the count and the remembered text alone. The first longer
  // text counts as 1, so three similar ones give 3, one more than repeats would.
  if (detail::characterCount(stepText) >= 30) {
    state.repeatedText =
        (walk.lastStepText && similar(*walk.lastStepText, stepText)) ? state.repeatedText + 1 : 1;
    walk.lastStepText = stepText;
  }
}

namespace {

// A human message marked requestOnly does not open a turn, so the counters run on past it.
bool startsTurn(const AgentMessage& message) {
  return message.role == Role::human && !message.requestOnly;
}

}  // namespace

LoopGuard::State LoopGuard::evaluate(const std::vector<AgentMessage>& conversation) {
  // Stays 0 when no message starts a turn; the whole conversation is then walked.
  std::size_t turnStart = 0;
  for (std::size_t i = conversation.size(); i-- > 0;) {
    if (startsTurn(conversation[i])) {
      turnStart = i + 1;
      break;
    }
  }

  std::unordered_map<std::string, const AgentMessage*> answers;
  for (std::size_t i = turnStart; i < conversation.size(); ++i) {
    const AgentMessage& m = conversation[i];
    if (m.role == Role::tool && m.toolCallID) answers[*m.toolCallID] = &m;  // the last counts
  }
  const AnswerOf answerOf = [&](const std::string& id) -> const AgentMessage* {
    const auto found = answers.find(id);
    return found == answers.end() ? nullptr : found->second;
  };

  Walk walk;
  for (std::size_t i = turnStart; i < conversation.size(); ++i) walkStep(walk, conversation[i], answerOf);
  return std::move(walk.state);
}

// Clears what belongs to the turn. seen_ and lastID_ describe the conversation as a whole and are
// left to update.
void LoopGuard::Tracker::restartTurn(std::size_t start) {
  turnStart_ = start;
  next_ = start;
  answers_.clear();
  committedCalls_.clear();
  committed_ = Walk{};
}

// Continues from the previous call only if `unchanged` covers the messages seen then, the
// conversation has not become shorter, and the last seen message still has the same id; otherwise
// it starts from zero. The returned reference points into the tracker, and a later update may
// change what it refers to.
const LoopGuard::State& LoopGuard::Tracker::update(const std::vector<AgentMessage>& conversation,
                                                   std::size_t unchanged) {
  const bool valid = unchanged >= seen_ && seen_ <= conversation.size() &&
                     (seen_ == 0 || conversation[seen_ - 1].id == lastID_);
  if (!valid) {
    seen_ = 0;
    restartTurn(0);
  }
  bool again = false;
  for (std::size_t i = seen_; i < conversation.size(); ++i) {
    const AgentMessage& m = conversation[i];
    if (startsTurn(m)) {
      restartTurn(i + 1);
      // A second result found earlier in this loop belonged to the turn that has just ended.
      again = false;
    } else if (m.role == Role::tool && m.toolCallID) {
      // A second result for a call already taken in changes what that
      // answer counted as: the turn is walked again.
      if (committedCalls_.count(*m.toolCallID) != 0) again = true;
      // Holds a position and not a pointer, because the vector may have moved its messages by the
      // next call.
      answers_[*m.toolCallID] = i;
    }
  }
  seen_ = conversation.size();
  if (seen_ > 0) lastID_ = conversation[seen_ - 1].id;
  // Restarts the walk but keeps answers_, which by now holds the newest result for each call.
  if (again) {
    next_ = turnStart_;
    committedCalls_.clear();
    committed_ = Walk{};
  }

  const AnswerOf answerOf = [&](const std::string& id) -> const AgentMessage* {
    const auto found = answers_.find(id);
    return found == answers_.end() ? nullptr : &conversation[found->second];
  };
  // Answers whose calls all have a result can no longer change (short of a
  // second result, handled above): they are taken in for good.
  while (next_ < conversation.size()) {
    const AgentMessage& m = conversation[next_];
    if (m.role == Role::ai) {
      // An answer without calls is complete by definition, since all_of is true for an empty list.
      // The first answer with an open call ends the loop, so steps are committed strictly in
      // order.
      const bool complete = std::all_of(m.toolCalls.begin(), m.toolCalls.end(),
                                        [&](const ToolCall& call) { return answers_.count(call.id) != 0; });
      if (!complete) break;
      walkStep(committed_, m, answerOf);
      for (const ToolCall& call : m.toolCalls) committedCalls_.insert(call.id);
    }
    ++next_;
  }
  if (next_ == conversation.size()) return committed_.state;
  // An answer still waiting for results: the rest is walked on a copy.
  Walk walk = committed_;
  for (std::size_t i = next_; i < conversation.size(); ++i) walkStep(walk, conversation[i], answerOf);
  // committed_ must not contain the unfinished step, or the next update would count it twice.
  // tail_ keeps the provisional state alive for the returned reference.
  tail_ = std::move(walk.state);
  return tail_;
}

std::optional<std::string> LoopGuard::nudge(const std::vector<AgentMessage>& conversation,
                                            bool localModel) {
  return nudge(evaluate(conversation), localModel);
}

std::optional<std::string> LoopGuard::nudge(const State& state, bool localModel) {
  // Failures are tested first because this hint can quote the error. Repeated text counts only for
  // a local model, here and in stopReason.
  if (state.failures >= kNudgeThreshold) {
    return "The tool " + state.failingTool.value_or("") + " has now failed " +
           std::to_string(state.failures) + " times in a row with the same error:\n" +
           std::string(detail::firstCharacters(state.lastError.value_or(""), 600)) +
           "\nDo not send the same call again. Either change the arguments exactly as the error "
           "says (copy the example shape from the tool description), or do the task another "
           "way, or stop and tell the user honestly what worked and what did not.";
  }
  if (state.repeats >= kNudgeThreshold || (localModel && state.repeatedText >= kNudgeThreshold)) {
    return std::string(
        "You are repeating the same step without making progress. Do not repeat it. Take a "
        "different, concrete next step, or stop and tell the user honestly what worked and what "
        "did not.");
  }
  return std::nullopt;
}

// Failing takes precedence when both limits are reached, and that choice also decides whether
// stopText adds the error paragraph.
std::optional<LoopGuard::Reason> LoopGuard::stopReason(const State& state, bool localModel) {
  if (state.failures >= kStopThreshold) return Reason::failing;
  if (state.repeats >= kStopThreshold || (localModel && state.repeatedText >= kStopThreshold)) {
    return Reason::repeating;
  }
  return std::nullopt;
}

std::optional<std::string> LoopGuard::stopMessage(const std::vector<AgentMessage>& conversation,
                                                  std::string_view language, bool offline,
                                                  bool localModel, const RuntimeCatalog& catalog) {
  return stopMessage(evaluate(conversation), language, offline, localModel, catalog);
}

std::optional<std::string> LoopGuard::stopMessage(const State& state, std::string_view language,
                                                  bool offline, bool localModel,
                                                  const RuntimeCatalog& catalog) {
  const auto reason = stopReason(state, localModel);
  if (!reason) return std::nullopt;
  return stopText(state, *reason, language, offline, localModel, catalog);
}

std::string LoopGuard::stopText(const State& state, Reason reason, std::string_view language,
                                bool offline, bool localModel, const RuntimeCatalog& catalog) {
  const core::JSONValue texts = catalog.stopTexts(language);
  std::vector<std::string> paragraphs;
  paragraphs.push_back(
      stopString(texts, reason == Reason::failing ? "stoppedFailing" : "stoppedRepeating"));

  if (state.succeeded.empty()) {
    paragraphs.push_back(stopString(texts, "nothing"));
  } else {
    std::vector<std::string> labels;
    for (const std::string& name : state.succeeded) {
      std::string label = catalog.action(name, language);
      // Compared by label and not by tool name, so two tools with the same label appear once, in
      // the order of first use.
      if (std::find(labels.begin(), labels.end(), label) == labels.end()) {
        labels.push_back(std::move(label));
      }
    }
    paragraphs.push_back(stopString(texts, "worked") + " " + detail::joined(labels, ", "));
  }

  // Shows the last two results: with five, from is 3. The size test keeps the unsigned subtraction
  // from wrapping.
  const std::size_t from = state.results.size() > 2 ? state.results.size() - 2 : 0;
  for (std::size_t i = from; i < state.results.size(); ++i) paragraphs.push_back(state.results[i]);

  if (reason == Reason::failing) {
    // "Error: no such file" followed by more lines ends up as "no such file". The prefix goes
    // first, so that the 300 characters are spent on the message itself.
    std::string line = detail::regexReplaceAll(state.lastError.value_or(""), "^\\s*Error:\\s*",
                                               "", true);
    if (const auto cut = line.find_first_of("\r\n"); cut != std::string::npos) line.resize(cut);
    line = std::string(detail::firstCharacters(line, 300));
    std::string failedText = stopString(texts, "failed");
    // The error goes in last, so an "{action}" that happens to be in its text is not replaced.
    detail::replaceAll(failedText, "{action}", catalog.action(state.failingTool, language));
    detail::replaceAll(failedText, "{error}", line);
    paragraphs.push_back(std::move(failedText));
  }

  paragraphs.push_back(stopString(
      texts, offline ? "suggestOffline" : (localModel ? "suggestLocal" : "suggestCloud")));

  std::vector<std::string> kept;
  for (auto& p : paragraphs) {
    if (!p.empty()) kept.push_back(std::move(p));
  }
  return detail::joined(kept, "\n\n");
}

// Strips what varies between attempts, so that equal mistakes compare equal. Both 'Row 12 of
// "Sales" not found' and 'Row 15 of "Costs" not found' become 'row # of "…" not found'. The cut to
// 160 comes last; otherwise long arguments could push the actual error out.
std::string LoopGuard::normalizedError(std::string_view text) {
  std::string out = detail::regexReplaceAll(text, "with kwargs \\{[\\s\\S]*?\\} with error:",
                                            "with error:");
  out = detail::regexReplaceAll(out, "\"[^\"]*\"|'[^']*'|`[^`]*`", "\"\u2026\"");
  out = detail::regexReplaceAll(out, "\\d+([.,]\\d+)?", "#");
  out = detail::regexReplaceAll(out, "\\s+", " ");
  out = detail::lowercased(detail::trimWhitespaceAndNewlines(out));
  return std::string(detail::firstCharacters(out, 160));
}

// Words are runs of ASCII letters and digits, at least three long; other bytes end a word. "Go to
// page 12 again" gives "page" and "again".
std::set<std::string> LoopGuard::wordSet(std::string_view text) {
  const std::string folded = detail::foldedLower(text);
  std::set<std::string> words;
  std::string current;
  auto flush = [&] {
    if (current.size() > 2) words.insert(current);
    current.clear();
  };
  for (char c : folded) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && std::isalnum(byte)) {
      current.push_back(c);
    } else {
      flush();
    }
  }
  // Takes in a word that runs up to the end of the text.
  flush();
  return words;
}

// Shared words divided by all distinct words. Two sets of nine with eight in common give 8 / 10
// and are similar; with seven in common, 7 / 11 is not. Empty sets are never similar, which also
// avoids dividing by zero.
bool LoopGuard::similar(std::string_view a, std::string_view b) {
  const auto wa = wordSet(a);
  const auto wb = wordSet(b);
  if (wa.empty() || wb.empty()) return false;
  std::size_t common = 0;
  for (const auto& w : wa) common += wb.contains(w) ? 1 : 0;
  const std::size_t all = wa.size() + wb.size() - common;
  return static_cast<double>(common) / static_cast<double>(all) >= 0.8;
}

}  // namespace corvane::agent::runner
