#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/model/chat_model.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/data_protection.h"

namespace corvane::integrations::testing {

// Replays fixed answers and remembers every request.
class ScriptedModel final : public agent::ChatModel {
 public:
  struct Turn {
    std::string text;
    std::vector<agent::ToolCall> calls{};
  };
  explicit ScriptedModel(std::vector<Turn> turns) : turns_(std::move(turns)) {}
  std::string identifier() const override { return "scripted"; }
  std::string provider() const override { return "Scripted"; }
  bool isLocal() const override { return true; }
  std::optional<int> maxInputTokens() const override { return std::nullopt; }
  void stream(const agent::ModelRequest& request, const agent::ModelEventSink& onEvent,
              std::stop_token) const override {
    Turn turn;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      if (next_ >= turns_.size()) throw agent::AgentError::model("script ran out");
      turn = turns_[next_++];
    }
    onEvent(agent::ModelEvent::finalMessage(agent::AgentMessage::ai(turn.text, turn.calls)));
  }
  std::vector<agent::ModelRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::vector<Turn> turns_;
  mutable std::mutex mutex_;
  mutable std::vector<agent::ModelRequest> requests_;
  mutable std::size_t next_ = 0;
};

// One run's context over an in-memory runtime store, recording every event.
class ContextFixture {
 public:
  ContextFixture() : store_(std::nullopt, core::DataProtection{}) {
    scope_.account = agent::AccountScope{"user-1", "tenant-1", "production"};
    scope_.chatId = "chat-1";
    context_ = std::make_unique<agent::ToolContext>(
        scope_, "message-1", "en", false, std::nullopt, store_, nullptr, std::nullopt,
        agent::CommandAdminPolicy(), approvals_, agent::ThreadState{}, [this](agent::AgentEvent e) {
          std::lock_guard lock(mutex_);
          events_.push_back(std::move(e));
        });
  }
  agent::ToolContext& context() { return *context_; }
  agent::RuntimeStore& store() { return store_; }
  const agent::ChatScope& scope() const { return scope_; }
  std::vector<agent::AgentEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  agent::ChatScope scope_;
  agent::RuntimeStore store_;
  agent::ApprovalCenter approvals_;
  mutable std::mutex mutex_;
  std::vector<agent::AgentEvent> events_;
  std::unique_ptr<agent::ToolContext> context_;
};

}  // namespace corvane::integrations::testing
