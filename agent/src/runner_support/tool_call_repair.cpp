#include "corvane/agent/runner/tool_call_repair.h"

#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace corvane::agent::runner {

namespace {

// Where each tool call id is last answered. Keys view the messages' own ids.
std::unordered_map<std::string_view, std::size_t> lastAnswers(const std::vector<AgentMessage>& messages) {
  std::unordered_map<std::string_view, std::size_t> lastAnswer;
  lastAnswer.reserve(messages.size());
  for (std::size_t j = 0; j < messages.size(); ++j) {
    if (messages[j].toolCallID) lastAnswer[*messages[j].toolCallID] = j;
  }
  return lastAnswer;
}

bool isPending(const std::unordered_map<std::string_view, std::size_t>& lastAnswer, const ToolCall& call,
               std::size_t position) {
  const auto answer = lastAnswer.find(call.id);
  return answer == lastAnswer.end() || answer->second <= position;
}

}  // namespace

bool hasPendingToolCalls(const std::vector<AgentMessage>& messages) {
  const auto lastAnswer = lastAnswers(messages);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    for (const ToolCall& call : messages[i].toolCalls)
      if (messages[i].role == AgentMessage::Role::ai && isPending(lastAnswer, call, i)) return true;
  }
  return false;
}

std::vector<AgentMessage> cancelPendingToolCalls(const std::vector<AgentMessage>& messages,
                                                 core::UuidSource& ids) {
  // A call counts as answered by any later message that carries its id,
  // also beyond the block of tool messages right after the call.
  const auto lastAnswer = lastAnswers(messages);
  std::vector<AgentMessage> out;
  out.reserve(messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const AgentMessage& message = messages[i];
    out.push_back(message);
    if (message.role != AgentMessage::Role::ai || message.toolCalls.empty()) continue;

    for (const ToolCall& call : message.toolCalls) {
      if (!isPending(lastAnswer, call, i)) continue;
      AgentMessage cancelled;
      cancelled.id = ids.next();
      cancelled.role = AgentMessage::Role::tool;
      cancelled.content = core::JSONValue("Tool call " + call.name + " with id " + call.id +
                                          " was cancelled - another message came in before it "
                                          "could be completed.");
      cancelled.toolCallID = call.id;
      cancelled.name = call.name;
      cancelled.status = "error";
      out.push_back(std::move(cancelled));
    }
  }
  return out;
}

namespace {

// Gives the answer's calls ids that `isUsed` does not know and that are
// not repeated within the answer.
template <class IsUsed>
bool renameRepeatedCalls(AgentMessage& answer, core::UuidSource& ids, const IsUsed& isUsed) {
  // Views of the answer's kept ids (they do not change below) and of the
  // fresh ids, which `freshIDs` owns.
  std::unordered_set<std::string_view> used;
  const auto take = [&](std::string_view id) { return !isUsed(id) && used.insert(id).second; };
  std::deque<std::string> freshIDs;
  bool changed = false;
  for (ToolCall& call : answer.toolCalls) {
    if (!call.id.empty() && take(call.id)) continue;
    for (;;) {
      std::string uuid = ids.next();
      std::string hex;
      for (char c : uuid) {
        if (c != '-') hex.push_back(c);
      }
      freshIDs.push_back("call_" + hex);
      if (take(freshIDs.back())) break;
      freshIDs.pop_back();
    }
    call.id = freshIDs.back();
    changed = true;
  }
  return changed;
}

}  // namespace

void ToolCallIndex::add(const AgentMessage& message) {
  // As lastAnswers reads it: any message carrying a call's id after that
  // call answers it; a call in the same message is not answered by it.
  if (message.toolCallID) {
    used_.insert(*message.toolCallID);
    pending_.erase(*message.toolCallID);
  }
  for (const ToolCall& call : message.toolCalls) {
    used_.insert(call.id);
    if (message.role == AgentMessage::Role::ai) pending_.insert(call.id);
  }
}

void ToolCallIndex::update(const std::vector<AgentMessage>& messages, std::size_t unchanged) {
  const bool valid = unchanged >= seen_ && seen_ <= messages.size() &&
                     (seen_ == 0 || messages[seen_ - 1].id == lastID_);
  if (!valid) {
    seen_ = 0;
    used_.clear();
    pending_.clear();
  }
  for (std::size_t i = seen_; i < messages.size(); ++i) add(messages[i]);
  seen_ = messages.size();
  if (seen_ > 0) lastID_ = messages[seen_ - 1].id;
}

bool ToolCallIndex::ensureUnique(AgentMessage& answer, core::UuidSource& ids) const {
  return renameRepeatedCalls(answer, ids, [&](std::string_view id) {
    return used_.count(std::string(id)) != 0;
  });
}

bool ensureUniqueToolCallIDs(const std::vector<AgentMessage>& conversation, AgentMessage& answer,
                             core::UuidSource& ids) {
  // Views of the conversation's ids (they do not change below).
  std::unordered_set<std::string_view> used;
  for (const AgentMessage& m : conversation) {
    for (const ToolCall& call : m.toolCalls) used.insert(call.id);
    if (m.toolCallID) used.insert(*m.toolCallID);
  }
  return renameRepeatedCalls(answer, ids, [&](std::string_view id) { return used.count(id) != 0; });
}

}  // namespace corvane::agent::runner
