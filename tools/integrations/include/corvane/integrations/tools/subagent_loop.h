#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/chat_model.h"

namespace corvane::integrations {

// A short agent loop with a fresh conversation, started by the task tool.
// It uses the main run's model, tools and context (so its tool calls work
// and report as the main agent's would) but never the task and write_todos
// tools, keeps no checkpoints and hands back only its final report. It stops
// at the next check once the main run's stop token is triggered.
class SubagentLoop {
 public:
  // A step limit below 1 is stored as 1.
  SubagentLoop(std::shared_ptr<agent::ChatModel> model, std::int64_t maxSteps);

  std::int64_t maxSteps() const noexcept { return maxSteps_; }

  // The report. Throws core::CancelledError when the run is stopped,
  // ToolFailure at the step limit, and passes the model's errors on.
  std::string run(const std::string& description, agent::ToolContext& context) const;

  static const std::string& systemText();

 private:
  std::shared_ptr<agent::ChatModel> model_;
  std::int64_t maxSteps_;
};

}  // namespace corvane::integrations
