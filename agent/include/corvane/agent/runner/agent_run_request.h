#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "corvane/agent/runtime/account_scope.h"
#include "corvane/agent/model/agent_message.h"
#include "corvane/agent/model/agent_tool.h"
#include "corvane/core/json_value.h"

namespace corvane::agent {

// The input of one agent run, built by the chat run coordinator for each
// local run. Tools are shared: one tool object may serve several runs.
struct AgentRunRequest {
  using ToolList = std::vector<std::shared_ptr<const AgentTool>>;
  // Chooses the tools of one model call from the conversation (request-only
  // messages left out).
  using ToolSelector = std::function<ToolList(const std::vector<AgentMessage>&)>;

  ChatScope scope{};
  std::string chatberichtId{};  // the chat message this run answers
  std::string prompt{};
  std::vector<std::pair<std::string, std::string>> images{};  // (name, data URI)
  std::vector<AgentMessage> history{};
  std::string systemPrompt{};
  std::optional<std::string> compactSystemPrompt{};
  ToolList tools{};
  std::vector<core::JSONValue> nativeTools{};
  std::string threadID{};
  std::optional<std::string> checkpointID{};
  // A fresh run that starts from no messages at all, as the thread's first
  // run did (the regeneration of that run's answer): checkpointID is not
  // read, and the run's input checkpoint is none again.
  bool fromEmptyThread = false;
  // Absent: keep the stored expiry; a held nullopt: no expiry.
  std::optional<std::optional<std::int64_t>> expiresAtMillis{};
  std::vector<std::string> retainedCheckpointIDs{};
  std::int64_t recursionLimit = 400;
  std::int64_t recursionApprovalCount = 0;
  bool resumeFromCheckpoint = false;
  bool recoverInterruptedRun = false;
  std::set<std::string> acceptUncertainCallIDs{};
  bool planMode = false;
  std::vector<std::string> seedTodos{};
  std::optional<std::string> reasoningEffort{};
  std::optional<int> maxOutputTokens{};
  std::string language = "nl";
  std::optional<std::int64_t> retentionDays{};
  ToolSelector toolSelector{};

  // The short form: the six fields every run needs, defaults elsewhere.
  static AgentRunRequest make(ChatScope scope, std::string chatberichtId, std::string prompt,
                              std::string systemPrompt, ToolList tools, std::string threadID) {
    AgentRunRequest request;
    request.scope = std::move(scope);
    request.chatberichtId = std::move(chatberichtId);
    request.prompt = std::move(prompt);
    request.systemPrompt = std::move(systemPrompt);
    request.tools = std::move(tools);
    request.threadID = std::move(threadID);
    return request;
  }
};

}  // namespace corvane::agent
