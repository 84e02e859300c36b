/*
 * Shortens a long conversation by having the model summarise its older part. Once the token
 * estimate passes a threshold, or when forced, the messages are split at a turn boundary and those
 * before it are rendered as a transcript and sent in an auxiliary request. The thread state
 * changes after a non-empty reply has arrived: the summary is replaced and the summarised messages
 * are erased. Progress is reported as one timeline step that goes from running to completed or
 * error.
 */
#include "corvane/agent/runner/summariser.h"

#include <cctype>
#include <utility>

#include "corvane/agent/runner/token_estimates.h"
#include "compact_json.h"
#include "text_units.h"

namespace corvane::agent::runner {

namespace {

using Role = AgentMessage::Role;

// With an input limit of 100000 tokens, summarising starts above 85000 and the kept tail must
// exceed 10000.
constexpr double kThresholdFraction = 0.85;
constexpr std::int64_t kThresholdWithoutLimit = 170000;
constexpr std::int64_t kKeepWithoutLimit = 30000;
constexpr std::size_t kLineMaxCharacters = 4000;
constexpr std::size_t kArgumentMaxCharacters = 400;

constexpr std::string_view kInstructions =
    "You are a conversation summarizer. Summarize the conversation below so an assistant can "
    "continue the task without it. Keep the user's goals and requests, the decisions that were "
    "made, the file paths that were read or changed, the results of tools, open problems and the "
    "next steps. Be concise but complete. Write in the language of the conversation.\n";

std::string stepID(core::UuidSource& ids) {
  std::string id = "memory-";
  for (char c : ids.next().substr(0, 8)) {
    // The cast matters: toupper is undefined for a negative char.
    id.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return id;
}

// Both reports of one summary carry the same id, which ties the outcome to the step announced as
// running.
AgentTimelineStep summaryStep(const std::string& id, AgentTimelineStep::Status status) {
  AgentTimelineStep step;
  step.id = id;
  step.label = std::string(kSummaryStepLabel);
  step.status = status;
  step.kind = AgentTimelineStep::Kind::memory;
  return step;
}

}  // namespace

std::string transcriptLine(const AgentMessage& message) {
  std::string label;
  switch (message.role) {
    case Role::human: label = "User"; break;
    case Role::ai: label = "Assistant"; break;
    case Role::tool: label = "Tool " + message.name.value_or(""); break;
    case Role::system: label = "System"; break;
  }
  std::string line = label + ": ";
  // The caps, here and on the arguments below, keep one huge message or tool call from filling the
  // transcript.
  line += detail::firstCharacters(message.text(), kLineMaxCharacters);
  for (const ToolCall& call : message.toolCalls) {
    line += "\n\u2192 " + call.name + "(";
    line += detail::firstCharacters(compactJSON(call.args), kArgumentMaxCharacters);
    line += ")";
  }
  return line;
}

// Cuts from the front, so the newest text survives: first to the character cap, then to half the
// input limit in estimated tokens. A limit that is missing or not positive skips the second cut.
std::string transcriptTail(std::string_view transcript, std::optional<int> inputLimit) {
  const std::size_t count = detail::characterCount(transcript);
  std::size_t drop = count > kTranscriptMaxCharacters ? count - kTranscriptMaxCharacters : 0;
  std::string_view tail = detail::dropCharacters(transcript, drop);
  if (!inputLimit || *inputLimit <= 0) return std::string(tail);
  // Half the window for the transcript leaves room for the instructions,
  // the earlier summary and the answer.
  const std::int64_t budget = *inputLimit / 2;
  std::size_t remaining = count - drop;
  for (int round = 0; round < 64 && remaining > 0; ++round) {
    const std::int64_t tokens = TokenEstimate::text(tail);
    if (tokens <= budget) break;
    const double ratio = static_cast<double>(budget) / static_cast<double>(tokens);
    // Shrinks in proportion, with 3% extra as the estimate need not be linear. For a budget of
    // 4000, 10000 characters estimated at 5000 tokens are cut to 7760 and then measured again.
    std::size_t keep = static_cast<std::size_t>(static_cast<double>(remaining) * ratio * 0.97);
    // Each round must drop at least one character, or the loop would repeat the same estimate.
    if (keep >= remaining) keep = remaining - 1;
    tail = detail::dropCharacters(tail, remaining - keep);
    remaining = keep;
  }
  return std::string(tail);
}

AgentMessage summaryMessage(const std::string& summary, core::UuidSource& ids) {
  AgentMessage message =
      AgentMessage::human("<conversation_summary>\n" + summary + "\n</conversation_summary>", ids.next());
  // Marks the message as request-only, so answerText does not take it for a user instruction and
  // RequestHistory::update skips it.
  message.requestOnly = true;
  return message;
}

bool summarizeIfNeeded(ThreadState& state, const ChatModel& model, const EmitFunction& emit,
                       bool force, std::stop_token stop, core::UuidSource& ids) {
  return summarizeIfNeeded(state, TokenEstimate::messages(state.messages), model, emit, force,
                           std::move(stop), ids);
}

bool summarizeIfNeeded(ThreadState& state, std::int64_t estimate, const ChatModel& model,
                       const EmitFunction& emit, bool force, std::stop_token stop,
                       core::UuidSource& ids) {
  const auto& messages = state.messages;
  const std::int64_t total = estimate;
  const std::optional<int> limit = model.maxInputTokens();
  if (!force) {
    const std::int64_t threshold =
        limit ? static_cast<std::int64_t>(static_cast<double>(*limit) * kThresholdFraction)
              : kThresholdWithoutLimit;
    if (total <= threshold) return false;
  }
  if (messages.size() < 2) return false;
  std::int64_t keep = limit ? *limit / 10 : kKeepWithoutLimit;
  // A forced run may come on a short conversation, so the tail is also held to a quarter of the
  // total: 20000 tokens give at most 5000.
  if (force) keep = std::min(total / 4, keep);

  std::size_t split = 0;
  bool found = false;
  std::int64_t tail = 0;
  // Walks back from the newest message until the tail exceeds keep at a boundary. With keep 100,
  // an ai message of 60 at index 4 and a human one of 50 at index 3 give split 3: messages 0 to 2
  // are summarised, 3 and 4 stay.
  for (std::size_t i = messages.size() - 1;; --i) {
    tail += TokenEstimate::message(messages[i]);
    // A tail opening with a tool message would part that result from its call, so tool messages
    // are no boundary. Forcing also allows ai messages, which helps within one long turn.
    const bool boundary = messages[i].role == Role::human || (force && messages[i].role == Role::ai);
    if (tail > keep && boundary) {
      split = i;
      found = true;
      break;
    }
    if (i <= 1) break;
  }
  // At least two messages must go, since a summary takes the place of what is removed.
  if (!found || split < 2) return false;

  const std::string id = stepID(ids);
  if (emit) emit(AgentEvent::step(summaryStep(id, AgentTimelineStep::Status::running)));

  std::string transcript;
  for (std::size_t i = 0; i < split; ++i) {
    if (i > 0) transcript += "\n\n";
    transcript += transcriptLine(messages[i]);
  }
  std::string prompt(kInstructions);
  // The new summary replaces the old one, so the old text has to go into the prompt or its content
  // would be lost.
  if (state.summary) prompt += "\nEarlier summary:\n" + *state.summary + "\n";
  prompt += "\n<conversation>\n";
  prompt += transcriptTail(transcript, limit);
  prompt += "\n</conversation>";

  ModelRequest request;
  request.messages.push_back(AgentMessage::human(std::move(prompt), ids.next()));
  request.role = ModelRequest::Role::auxiliary;
  const AgentMessage reply = model.complete(request, std::move(stop));
  const std::string summary = reply.text();
  if (emit) {
    emit(AgentEvent::step(summaryStep(id, summary.empty() ? AgentTimelineStep::Status::error
                                                          : AgentTimelineStep::Status::completed)));
  }
  // An empty reply leaves the messages and the earlier summary as they were.
  if (summary.empty()) return false;
  state.summary = summary;
  // Adds up over successive summaries, because the erased messages no longer count in
  // state.messages.
  state.summarizedCount += static_cast<std::int64_t>(split);
  state.messages.erase(state.messages.begin(),
                       state.messages.begin() + static_cast<std::ptrdiff_t>(split));
  return true;
}

}  // namespace corvane::agent::runner
