#include "corvane/agent/runner/tool_call_repair.h"

#include <set>
#include <unordered_map>

namespace corvane::agent::runner {

std::vector<AgentMessage> cancelPendingToolCalls(const std::vector<AgentMessage>& messages,
                                                 core::UuidSource& ids) {
  // A call counts as answered by any later message that carries its id,
  // also beyond the block of tool messages right after the call.
  std::unordered_map<std::string, std::size_t> lastAnswer;
  for (std::size_t j = 0; j < messages.size(); ++j) {
    if (messages[j].toolCallID) lastAnswer[*messages[j].toolCallID] = j;
  }
  std::vector<AgentMessage> out;
  out.reserve(messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const AgentMessage& message = messages[i];
    out.push_back(message);
    if (message.role != AgentMessage::Role::ai || message.toolCalls.empty()) continue;

    for (const ToolCall& call : message.toolCalls) {
      const auto answer = lastAnswer.find(call.id);
      if (answer != lastAnswer.end() && answer->second > i) continue;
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

bool ensureUniqueToolCallIDs(const std::vector<AgentMessage>& conversation, AgentMessage& answer,
                             core::UuidSource& ids) {
  std::set<std::string> used;
  for (const AgentMessage& m : conversation) {
    for (const ToolCall& call : m.toolCalls) used.insert(call.id);
    if (m.toolCallID) used.insert(*m.toolCallID);
  }
  bool changed = false;
  for (ToolCall& call : answer.toolCalls) {
    if (!call.id.empty() && used.insert(call.id).second) continue;
    std::string fresh;
    do {
      std::string uuid = ids.next();
      std::string hex;
      for (char c : uuid) {
        if (c != '-') hex.push_back(c);
      }
      fresh = "call_" + hex;
    } while (!used.insert(fresh).second);
    call.id = std::move(fresh);
    changed = true;
  }
  return changed;
}

}  // namespace corvane::agent::runner
