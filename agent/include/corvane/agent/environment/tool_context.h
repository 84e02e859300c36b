#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "corvane/agent/runtime/account_scope.h"
#include "corvane/agent/model/agent_event.h"
#include "corvane/agent/model/agent_todo.h"
#include "corvane/agent/environment/command_admin_policy.h"
#include "corvane/agent/model/generated_image.h"
#include "corvane/agent/model/provider_bridge.h"
#include "corvane/agent/runtime/thread_state.h"
#include "corvane/agent/environment/tool_services.h"
#include "corvane/agent/environment/workspace.h"
#include "corvane/core/json_value.h"

namespace corvane::agent {

class AgentHost;
class AgentTool;
class ApprovalCenter;
class ChatModel;
class RuntimeStore;

// The object handed to every tool call of one run: the run's identity, its
// approved folder, the services tools reach, and the small state the tools
// share. One instance per run, shared by reference by the runner and every
// tool, which may run on several threads.
//
// The fixed fields never change after construction. The variable fields
// (model, services, thread id, tools, native tools, stop token, side-effect
// handler) are set by the coordinator and the runner before the tools that
// read them run. Only the virtual files, the to-do list and the generated
// images are changed while tools run; one lock guards those three.
class ToolContext final {
 public:
  // Must not block and may be called from any thread; the run coordinator
  // puts each event into an unbounded stream.
  using EmitFunction = std::function<void(AgentEvent)>;
  // Called immediately before a tool changes anything; may throw.
  using SideEffectHandler = std::function<void()>;


  // A context that only streams events (no store, no folder, the default
  // command policy).
  explicit ToolContext(EmitFunction emit);

  // The full context of one run. The virtual files and to-dos start from
  // `state`; its messages and summary are not kept.
  ToolContext(ChatScope scope, std::string chatberichtId, std::string language, bool offline,
              std::optional<Workspace> workspace, RuntimeStore& store,
              std::shared_ptr<AgentHost> host, std::optional<ProviderBridge> bridge,
              CommandAdminPolicy commandPolicy, ApprovalCenter& approvals,
              const ThreadState& state, EmitFunction emit);

  ~ToolContext();

  // Shared by reference: copying would split state that must stay one.
  ToolContext(const ToolContext&) = delete;
  ToolContext& operator=(const ToolContext&) = delete;

  // Fire and forget. A callback that throws loses that one event; the
  // error never reaches the tool that sent it.
  void emitEvent(AgentEvent event) const noexcept;

  // ---- Fixed fields
  const ChatScope& scope() const noexcept { return scope_; }
  const std::string& chatberichtId() const noexcept { return chatberichtId_; }
  const std::string& language() const noexcept { return language_; }
  bool offline() const noexcept { return offline_; }
  const std::optional<Workspace>& workspace() const noexcept { return workspace_; }
  // Null only for an events-only context.
  RuntimeStore* store() const noexcept { return store_; }
  const std::shared_ptr<AgentHost>& host() const noexcept { return host_; }
  const std::optional<ProviderBridge>& bridge() const noexcept { return bridge_; }
  const CommandAdminPolicy& commandPolicy() const noexcept { return commandPolicy_; }
  // Null only for an events-only context.
  ApprovalCenter* approvals() const noexcept { return approvals_; }

  // ---- Variable fields, set before the tools that read them run
  const std::shared_ptr<ChatModel>& model() const noexcept { return model_; }
  void setModel(std::shared_ptr<ChatModel> model) { model_ = std::move(model); }
  const ToolServices& services() const noexcept { return services_; }
  void setServices(ToolServices services) { services_ = std::move(services); }
  const std::optional<std::string>& threadID() const noexcept { return threadID_; }
  void setThreadID(std::optional<std::string> threadID) { threadID_ = std::move(threadID); }
  const std::vector<std::shared_ptr<const AgentTool>>& tools() const noexcept { return tools_; }
  void setTools(std::vector<std::shared_ptr<const AgentTool>> tools) { tools_ = std::move(tools); }
  const std::vector<core::JSONValue>& nativeTools() const noexcept { return nativeTools_; }
  void setNativeTools(std::vector<core::JSONValue> tools) { nativeTools_ = std::move(tools); }
  // The run's cancellation; prepareSideEffect() refuses once it is stopped.
  const std::stop_token& stopToken() const noexcept { return stopToken_; }
  void setStopToken(std::stop_token stop) { stopToken_ = std::move(stop); }
  const SideEffectHandler& sideEffectHandler() const noexcept { return sideEffectHandler_; }
  void setSideEffectHandler(SideEffectHandler handler) { sideEffectHandler_ = std::move(handler); }
  // Installs the handler the runner puts around one tool call: it records in
  // the call's receipt that its effect has started. Needs the store and the
  // thread id.
  void setReceiptEffectHandler(const std::string& callID);

  // ---- Shared state: each read is a copy and each write a whole
  // replacement, under the context's lock.
  std::map<std::string, std::string> virtualFiles() const;
  void setVirtualFiles(std::map<std::string, std::string> files);
  // Read-change-store of one virtual file as one step under the context's
  // lock, so concurrent tool calls never drop each other's changes.
  // `change` gets the current text (null when there is no such file) and
  // returns the new text, or nothing to leave the files as they are; it
  // must not call back into the context. Returns whether a text was stored.
  // What `change` throws propagates and stores nothing.
  using VirtualFileChange = std::function<std::optional<std::string>(const std::string* current)>;
  bool updateVirtualFile(const std::string& path, const VirtualFileChange& change);
  std::vector<AgentTodo> todoList() const;
  void setTodoList(std::vector<AgentTodo> todos);
  // Replaces an image of the same file name.
  void setGeneratedImage(GeneratedImage image);
  std::optional<GeneratedImage> generatedImage(const std::string& fileName) const;

  // Every tool calls this immediately before it changes anything outside
  // the run. Throws core::CancelledError when the run is stopped (nothing
  // else happens then), and passes on the side-effect handler's error.
  void prepareSideEffect() const;

 private:
  const EmitFunction emit_;

  const ChatScope scope_{};
  const std::string chatberichtId_{};
  const std::string language_{};
  const bool offline_ = false;
  const std::optional<Workspace> workspace_{};
  RuntimeStore* const store_ = nullptr;
  const std::shared_ptr<AgentHost> host_{};
  const std::optional<ProviderBridge> bridge_{};
  const CommandAdminPolicy commandPolicy_{};
  ApprovalCenter* const approvals_ = nullptr;

  std::shared_ptr<ChatModel> model_{};
  ToolServices services_{};
  std::optional<std::string> threadID_{};
  std::vector<std::shared_ptr<const AgentTool>> tools_{};
  std::vector<core::JSONValue> nativeTools_{};
  std::stop_token stopToken_{};
  SideEffectHandler sideEffectHandler_{};

  mutable std::mutex lock_;
  std::map<std::string, std::string> virtualFiles_{};
  std::vector<AgentTodo> todoList_{};
  std::map<std::string, GeneratedImage> generated_{};
};

}  // namespace corvane::agent
