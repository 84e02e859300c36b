/*
 * Works out what is reported about a run: its answer text, the result and events of a failure, and
 * the file path a tool call names. An answer is read from the messages by index range, scanning
 * each range from its end so that the newest ai message wins. Instructions sent while the run was
 * going cut its messages into segments, which are joined again with the instructions quoted
 * between them.
 */
#include "corvane/agent/runner/run_reporting.h"

#include <algorithm>
#include <map>

#include "text_units.h"

namespace corvane::agent::runner {

namespace {

// Request-only human messages, such as the one summaryMessage builds, do not split an answer.
bool isLiveInstruction(const AgentMessage& message) {
  return message.role == AgentMessage::Role::human && !message.requestOnly;
}

// The answer of messages[from, to) (no user message among them): the newest
// ai message without tool calls, else the newest ai message, else empty.
std::string segmentAnswer(const std::vector<AgentMessage>& messages, std::size_t from, std::size_t to) {
  // Visits to - 1 down to from; the test comes before the decrement, so an empty range ends at
  // once and the unsigned index is not used after wrapping.
  for (std::size_t i = to; i-- > from;) {
    if (messages[i].role == AgentMessage::Role::ai && messages[i].toolCalls.empty()) return messages[i].text();
  }
  for (std::size_t i = to; i-- > from;) {
    if (messages[i].role == AgentMessage::Role::ai) return messages[i].text();
  }
  return {};
}

// The finished answer of messages[from, to): its newest ai message without
// tool calls (text written before a tool call was moved out of the answer).
std::string finishedAnswer(const std::vector<AgentMessage>& messages, std::size_t from, std::size_t to) {
  for (std::size_t i = to; i-- > from;) {
    if (messages[i].role == AgentMessage::Role::ai && messages[i].toolCalls.empty()) return messages[i].text();
  }
  return {};
}

// An empty part adds no blank line, so segments without an answer leave no gap.
void appendPart(std::string& answer, std::string_view part) {
  if (part.empty()) return;
  if (!answer.empty()) answer += "\n\n";
  answer += part;
}

}  // namespace

// Quotes line by line: "a\nb" becomes "> a\n> b". The loop runs while at <= size, so an empty text
// still gives one "> " line, and so does the end of a text that closes with a newline.
std::string instructionQuote(std::string_view instruction) {
  std::string quote;
  std::size_t at = 0;
  while (at <= instruction.size()) {
    const std::size_t end = std::min(instruction.find('\n', at), instruction.size());
    if (!quote.empty()) quote += '\n';
    quote += "> ";
    quote += instruction.substr(at, end - at);
    at = end + 1;
  }
  return quote;
}

// With lowerBound 2 and messages 2 to 4 being ai "A", human "B" and ai "C", the result is "A", the
// quote "> B" and "C", separated by blank lines. A lowerBound of 0, or one at or past the end,
// takes the search from the last user message instead.
std::string answerText(const std::vector<AgentMessage>& messages, std::size_t lowerBound) {
  if (lowerBound > 0 && lowerBound < messages.size()) {
    // The run's own turn: instructions sent during it split it.
    std::string answer;
    std::size_t from = lowerBound;
    for (std::size_t i = lowerBound; i < messages.size(); ++i) {
      if (!isLiveInstruction(messages[i])) continue;
      // A segment closed by an instruction counts only with a finished answer; the last segment
      // may fall back to an ai message that still has tool calls.
      appendPart(answer, finishedAnswer(messages, from, i));
      appendPart(answer, instructionQuote(messages[i].text()));
      from = i + 1;
    }
    if (from == lowerBound) return segmentAnswer(messages, from, messages.size());
    appendPart(answer, segmentAnswer(messages, from, messages.size()));
    return answer;
  }
  std::size_t start = 0;
  for (std::size_t i = messages.size(); i-- > 0;) {
    if (isLiveInstruction(messages[i])) {
      start = i + 1;
      break;
    }
  }
  const std::size_t lower = std::max(start, lowerBound);
  if (lower < messages.size()) return segmentAnswer(messages, lower, messages.size());
  // Nothing follows the last user message, so the newest ai message anywhere is used.
  for (std::size_t i = messages.size(); i-- > 0;) {
    if (messages[i].role == AgentMessage::Role::ai) return messages[i].text();
  }
  return {};
}

AgentRunResult failedResult(CheckpointMetadata metadata, const EmitFunction& emit,
                            std::string message) {
  metadata.status = "error";
  if (emit) {
    // The status is set before this, so the event and the returned checkpoint both carry "error".
    // The metadata is moved into the result after the event has used it.
    emit(AgentEvent::checkpoint(metadata));
    emit(AgentEvent::status(RunStatus::error));
  }
  AgentRunResult result;
  result.success = false;
  result.message = std::move(message);
  result.status = RunStatus::error;
  result.checkpoint = std::move(metadata);
  return result;
}

std::optional<std::string> toolFilePath(std::string_view name, const core::JSONValue& arguments) {
  static const std::map<std::string, std::string, std::less<>> kArgument{
      {"write_file", "file_path"},          {"edit_file", "file_path"},
      {"create_local_document", "path"},    {"edit_local_document", "path"},
      {"create_local_spreadsheet", "path"}, {"edit_local_spreadsheet", "path"},
      {"render_local_document", "path"}};
  const auto entry = kArgument.find(name);
  if (entry == kArgument.end()) return std::nullopt;
  const core::JSONValue* value = arguments.member(entry->second);
  // "source" stands in when the tool's own argument is missing or not a string; an empty string
  // does not fall back and is refused below.
  if (value == nullptr || !value->isString()) value = arguments.member("source");
  if (value == nullptr || !value->isString()) return std::nullopt;
  const std::string& path = *value->stringValue();
  // The ".." test is on the whole text, not on path pieces, so "/a..b" is refused as well.
  if (path.empty() || path.front() != '/' || detail::characterCount(path) > 1024 ||
      path.find("..") != std::string::npos || path.find('\\') != std::string::npos) {
    return std::nullopt;
  }
  std::string out;
  std::size_t pos = 0;
  // Rebuilds the path without empty and "." pieces: "/a//./b/" becomes "/a/b". A path of slashes
  // alone leaves nothing, hence the "/" at the end.
  while (pos <= path.size()) {
    const std::size_t next = std::min(path.find('/', pos), path.size());
    const std::string_view piece(path.data() + pos, next - pos);
    if (!piece.empty() && piece != ".") {
      out.push_back('/');
      out.append(piece);
    }
    pos = next + 1;
  }
  return out.empty() ? std::string("/") : out;
}

}  // namespace corvane::agent::runner
