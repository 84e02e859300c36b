/*
 * Supplies what the tool tests run against: a model and a transport that replay scripted replies,
 * and a tool context with a fixed identity. Both fakes record a request before they take the next
 * script entry and throw when none is left, so failed attempts are counted too. A transport
 * wrapped by bridgeOver goes into a ContextFixture, which builds the ToolContext and collects the
 * events that tools emit. The recorded lists are returned as copies made under the lock, so a list
 * already fetched does not grow with later calls.
 */
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/model/agent_tool.h"
#include "corvane/agent/model/chat_model.h"
#include "corvane/agent/model/provider_bridge.h"
#include "corvane/agent/model/provider_transport.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/data_protection.h"

namespace corvane::integrations::testing {

// The names of the tools, in order.
inline std::vector<std::string> names(const std::vector<std::shared_ptr<const agent::AgentTool>>& tools) {
  std::vector<std::string> out;
  for (const auto& t : tools) out.push_back(t->name());
  return out;
}

// Replays fixed answers and remembers every request.
class ScriptedModel final : public agent::ChatModel {
 public:
  struct Turn {
    std::string text;
    // The empty default lets a test write a turn as text alone, which is a final answer.
    std::vector<agent::ToolCall> calls{};
  };
  explicit ScriptedModel(std::vector<Turn> turns) : turns_(std::move(turns)) {}
  std::string identifier() const override { return "scripted"; }
  std::string provider() const override { return "Scripted"; }
  bool isLocal() const override { return true; }
  std::optional<int> maxInputTokens() const override { return std::nullopt; }
  // The stop token is ignored, so a stop has to be noticed by the code that calls the model.
  void stream(const agent::ModelRequest& request, const agent::ModelEventSink& onEvent,
              std::stop_token) const override {
    // The turn is copied out under the lock and delivered after its release. A sink that calls
    // requests() would otherwise lock the same mutex twice.
    Turn turn;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      if (next_ >= turns_.size()) throw agent::AgentError::model("script ran out");
      turn = turns_[next_++];
    }
    // The whole turn arrives as one final message, without partial text before it.
    onEvent(agent::ModelEvent::finalMessage(agent::AgentMessage::ai(turn.text, turn.calls)));
  }
  std::vector<agent::ModelRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::vector<Turn> turns_;
  // Mutable, like the two members below, because stream is const in the interface and yet has to
  // record the request and move the script on.
  mutable std::mutex mutex_;
  mutable std::vector<agent::ModelRequest> requests_;
  mutable std::size_t next_ = 0;
};

// The backend's AI function: answers each call with the next scripted
// answer (streaming its elements first) or failure, and keeps the calls.
class FakeTransport final : public agent::ProviderTransport {
 public:
  // With failure set, the answer is not used, but the elements are still delivered first.
  struct Reply {
    core::JSONValue answer = core::JSONValue::object();
    std::vector<core::JSONValue> elements{};
    std::optional<agent::AgentError> failure{};
  };
  struct Call {
    std::string mode;
    core::JSONValue payload;
  };
  explicit FakeTransport(std::vector<Reply> replies) : replies_(std::move(replies)) {}
  core::JSONValue stream(const std::string& mode, const core::JSONValue& payload, const ElementHandler& onElement,
                         std::stop_token) override {
    Reply reply;
    {
      std::lock_guard lock(mutex_);
      calls_.push_back({mode, payload});
      if (next_ >= replies_.size()) throw agent::AgentError::model("script ran out");
      reply = replies_[next_++];
    }
    // Runs outside the lock, so the handler may call back into the transport. Elements followed by
    // a failure imitate a stream that breaks off halfway.
    for (const auto& element : reply.elements) onElement(element);
    if (reply.failure) throw *reply.failure;
    return reply.answer;
  }
  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  std::vector<Reply> replies_;
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::size_t next_ = 0;
};

// The chat, message, tenant and environment values equal those in ContextFixture, so the bridge
// and the context describe the same run. Tests compare against them, for example chat-1.
inline agent::ProviderBridge bridgeOver(std::shared_ptr<agent::ProviderTransport> transport) {
  return agent::ProviderBridge(std::move(transport), agent::ProviderTurn{"chat-1", "message-1", "i-1", "tenant-1",
                                                                         "production", "nl", false});
}

// One run's context over an in-memory runtime store, recording every event.
class ContextFixture {
 public:
  // Without a bridge the context has no connection, which is how tests reach the failures for that
  // case.
  explicit ContextFixture(std::optional<agent::ProviderBridge> bridge = std::nullopt)
      : store_(std::nullopt, core::DataProtection{}) {
    scope_.account = agent::AccountScope{"user-1", "tenant-1", "production"};
    scope_.chatId = "chat-1";
    // Built in the body because the scope has to be filled in first. The callback captures this,
    // so the fixture must stay where it is; its mutex already rules out copying and moving.
    context_ = std::make_unique<agent::ToolContext>(
        scope_, "message-1", "en", false, std::nullopt, store_, nullptr, std::move(bridge),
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
  // Declared last and so destroyed first, while the store, the approvals and the event list it was
  // given still exist.
  std::unique_ptr<agent::ToolContext> context_;
};

}  // namespace corvane::integrations::testing
