#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "chatrun/chat_run_coordinator.h"
#include "corvane/agent/runner/active_runs.h"
#include "corvane/agent/runner/agent_runner.h"
#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/model/ollama_client.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/backend/local_backend.h"
#include "corvane/commands/command_manager.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/temp_dir.h"
#include "ui/ui_thread_poster.h"

namespace corvane::chatrun::testing {

// A workspace that records what the coordinator tells it.
class RecordingWorkspace final : public ChatRunWorkspace {
 public:
  bool offline = false;
  std::vector<std::pair<std::string, bool>> ended;
  std::vector<std::string> notifications;
  std::vector<std::pair<std::string, TrackerEnd>> tracker;  // message id, end
  std::vector<std::string> started;
  std::optional<bool> offlineAllowed;

  bool offlineMode() const override { return offline; }
  void setOfflineModeAllowed(bool allowed) override { offlineAllowed = allowed; }
  void runDidEnd(const std::string& chatId, bool success) override { ended.emplace_back(chatId, success); }
  void trackerStart(const std::string& messageId, const std::string&, const std::optional<std::string>&) override {
    started.push_back(messageId);
  }
  void trackerFinish(const std::string&, const std::string& messageId, TrackerEnd state) override {
    tracker.emplace_back(messageId, state);
  }
  void trackerRemove(const std::string& chatId) override { tracker.emplace_back(chatId, TrackerEnd::removed); }
  std::vector<std::pair<std::string, bool>> waiting;  // chat id, waits
  void trackerUpdate(const std::string& chatId, bool waits) override { waiting.emplace_back(chatId, waits); }
  void notify(const std::string& kind, const std::string&) override { notifications.push_back(kind); }
  std::vector<std::pair<std::string, agent::DesktopGoal>> goals;  // chat id, goal
  void updateGoal(const std::string& chatId, const agent::DesktopGoal& goal) override { goals.emplace_back(chatId, goal); }
};

// One model turn of the scripted local model server.
struct ScriptedTurn {
  std::string text{};
  std::optional<core::JSONValue> toolCall{};  // {"name", "arguments"}
  bool stall = false;                         // hold the answer until the client leaves
  bool held = false;                          // hold the answer until the test releases it

  static ScriptedTurn answer(std::string text) { return ScriptedTurn{std::move(text), std::nullopt, false}; }
  static ScriptedTurn tool(core::JSONValue call) { return ScriptedTurn{"", std::move(call), false}; }
  static ScriptedTurn stalling() { return ScriptedTurn{"", std::nullopt, true}; }
  ScriptedTurn heldBack() && {
    held = true;
    return std::move(*this);
  }
};

// A scripted turn that writes "hallo" into /notes.txt of the run's folder.
ScriptedTurn writeNotes();

// The text under `key` of a record; "<missing>" when absent or not a text,
// so a check names what it found.
std::string stringAt(const backend::DocumentData& data, const char* key);

// The whole road of a chat run on real parts: the embedded local backend
// with its local handlers (signed in as "u-1" of tenant "school-a"), a
// runtime store, the agent runner and the file tools in an approved
// temporary folder, and a scripted Ollama-compatible loopback server.
class ChatRunHarness {
 public:
  static constexpr const char* kUid = "u-1";
  static constexpr const char* kTenant = "school-a";
  static constexpr const char* kModel = "qwen3:8b";

  // `localised`: texts from the catalogues (Dutch) instead of the bare keys.
  // `tools`: the runs' tool source (the file tools without one);
  // `withCommands`: a command manager behind the coordinator's decisions.
  // `stepLimit`: the step limit of every run (the runner's rule without).
  // `modelServerDown`: the model client points at a closed port, as when no
  // local model server runs.
  // The user's text of every failed backend call of the runs.
  static constexpr const char* kFriendlyError = "De dienst is nu niet bereikbaar.";

  explicit ChatRunHarness(bool localised = false, decltype(ChatRunCoordinator::Services::tools) tools = {},
                          bool withCommands = false, std::optional<std::int64_t> stepLimit = std::nullopt,
                          bool modelServerDown = false);
  ~ChatRunHarness();

  void script(std::vector<ScriptedTurn> turns);
  // Lets every held turn answer.
  void release();
  std::size_t chatRequests() const;
  std::vector<core::JSONValue> chatRequestBodies() const;

  // A cloud chat record.
  void createChat(const std::string& chatId);
  backend::DocumentData chatRecord(const std::string& chatId);
  std::optional<backend::DocumentData> message(const std::string& messageId);
  std::vector<backend::DocumentData> messagesOfChat(const std::string& chatId);
  // The id of the chat's message when it has exactly one; "" otherwise.
  std::string onlyMessageId(const std::string& chatId);
  void putLimits(const core::JSONValue& fields);

  chatmodel::DesktopModel model() const { return chatmodel::DesktopModel::local(kModel); }
  std::string folder() const { return work_.string(); }

  // Waits until the coordinator reports `count` ended runs in all.
  bool waitForRuns(int count, int timeoutMs = 20000);

  ChatRunCoordinator& coordinator() { return *coordinator_; }
  RecordingWorkspace& workspace() { return workspace_; }
  // The library items of the coordinator's chats.
  AssistantChats& assistantChats() { return assistantChats_; }
  agent::RuntimeStore& store() { return *store_; }
  agent::ApprovalCenter& approvals() { return approvals_; }
  foundation::FunctionGateway& functions() { return *gateway_; }
  // Null unless made with commands.
  commands::CommandManager* commands() { return commands_.get(); }
  foundation::FlamelinkStore& records() { return *records_; }
  backend::LocalBackend& backend() { return *backend_; }
  corvane::testing::LoopbackServer& server() { return server_; }
  int endedRuns() const { return ended_; }

 private:
  corvane::testing::TempDir dir_;
  std::filesystem::path work_;
  std::unique_ptr<foundation::TranslationCatalogs> catalogs_;
  app::UiThreadPoster poster_;
  corvane::testing::LoopbackServer server_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<foundation::FunctionGateway> gateway_;
  std::unique_ptr<foundation::FlamelinkStore> records_;
  std::unique_ptr<agent::RuntimeStore> store_;
  agent::ActiveRuns active_;
  std::unique_ptr<agent::AgentRunner> runner_;
  agent::ApprovalCenter approvals_;
  std::unique_ptr<commands::CommandManager> commands_;
  std::shared_ptr<agent::OllamaClient> ollama_;
  RecordingWorkspace workspace_;
  AssistantChats assistantChats_;
  std::unique_ptr<ChatRunCoordinator> coordinator_;
  int ended_ = 0;

  mutable std::mutex scriptMutex_;
  std::vector<ScriptedTurn> turns_;
  std::size_t nextTurn_ = 0;
  std::condition_variable releasedChanged_;
  bool released_ = false;
};

// The system message of a chat request body, or "" when it has none.
inline std::string systemText(const core::JSONValue& body) {
  const auto* messages = body.member("messages");
  if (messages == nullptr || !messages->isArray()) return {};
  for (const auto& message : *messages->arrayValue()) {
    if (message.string("role") == "system") return message.string("content").value_or("");
  }
  return {};
}

}  // namespace corvane::chatrun::testing
