#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "corvane/agent/runtime/account_scope.h"
#include "corvane/agent/environment/command_admin_policy.h"
#include "corvane/agent/model/command_event.h"
#include "corvane/agent/environment/command_remember.h"
#include "corvane/agent/model/desktop_command.h"
#include "corvane/agent/environment/sandbox_info.h"
#include "corvane/commands/command_environment.h"
#include "corvane/commands/command_planning.h"
#include "corvane/commands/command_request.h"
#include "corvane/commands/command_sandbox.h"
#include "corvane/commands/command_settings_store.h"
#include "corvane/core/clock.h"

namespace corvane::agent {
class ApprovalCenter;
class RuntimeStore;
}  // namespace corvane::agent

namespace corvane::commands {

// A one-shot signal that threads wait for.
class Signal {
 public:
  void fire();
  // False when `stop` ended the wait first.
  bool wait(std::stop_token stop = {});
  bool fired() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  bool fired_ = false;
};

// The one place where the agent runs programs on the user's machine. It
// registers each command's record, waits for the user's approval when the
// plan asks for it (single-use, with a time-out on the injected clock),
// runs commands of one work folder one after the other, launches the
// program (in the sandbox when planned), streams and limits its output,
// enforces its time limit and keeps local servers running after their tool
// call returned. One per process; safe from any thread.
class CommandManager {
 public:
  using EmitFunction = std::function<void(const agent::CommandEvent&)>;
  using PrepareFunction = std::function<void()>;
  using RememberFunction = std::function<void(const CommandChoice&)>;
  using Observer = std::function<void(const agent::ChatScope&, const agent::CommandEvent&)>;

  static constexpr int kMaxServers = 4;
  static constexpr std::size_t kOutputByteLimit = 65536;
  static constexpr std::size_t kOutputTail = 65536;

  struct FolderSettings {
    agent::CommandWorkspaceSettings settings;
    agent::SandboxInfo sandbox;
  };

  explicit CommandManager(CommandManagerConfiguration configuration, core::Clock& clock = core::Clock::system());
  // Stops everything and waits until every command and server has ended.
  ~CommandManager();
  CommandManager(const CommandManager&) = delete;
  CommandManager& operator=(const CommandManager&) = delete;

  const CommandManagerConfiguration& configuration() const noexcept { return configuration_; }
  void setObserver(Observer observer);
  agent::SandboxInfo sandboxInfo();

  // Runs one command to its end (a server: until it is ready) and returns
  // its record. Throws ToolFailure when shutting down, at the server limit
  // or for an invalid command or time limit, core::CancelledError when
  // `stop` was requested before registration. A stop request later cancels
  // the command (a detached server keeps running).
  agent::DesktopCommand run(const CommandRequest& request, const CommandRunPlan& plan,
                            agent::ApprovalCenter& approvals, EmitFunction emit, PrepareFunction prepare,
                            RememberFunction remember, bool server, std::optional<BuiltinTask> builtin,
                            std::stop_token stop = {});

  bool resolveApproval(const std::string& id, const agent::ChatScope& scope, bool approved,
                       std::optional<agent::CommandRemember> remember);
  bool cancel(const std::string& id, const agent::ChatScope& scope);
  std::vector<agent::DesktopCommand> servers(const agent::ChatScope& scope) const;
  std::vector<std::pair<agent::ChatScope, agent::DesktopCommand>> allServers() const;
  std::optional<agent::DesktopCommand> server(const std::string& id, const agent::ChatScope& scope) const;
  std::vector<agent::DesktopCommand> allCommands() const;
  void shutdown();

  // The command-settings screen's operations; throw CommandSettingsError.
  FolderSettings folderSettings(const agent::AccountScope& scope, const std::string& folder,
                                agent::RuntimeStore& store);
  FolderSettings updateFolderSettings(const agent::AccountScope& scope, const std::string& folder,
                                      const CommandSettingsPatch& patch, const agent::CommandAdminPolicy& policy,
                                      agent::RuntimeStore& store);
  FolderSettings deleteFolderRule(const agent::AccountScope& scope, const std::string& folder,
                                  const std::string& id, agent::RuntimeStore& store);
  std::string approvedWorkspace(const std::string& folder, agent::RuntimeStore& store);

  struct Active;

 private:
  void execute(Active& command, const CommandRequest& request, const CommandRunPlan& plan, const PrepareFunction& prepare,
               bool server, std::optional<BuiltinTask> builtin, std::stop_token stop);
  bool waitForApproval(Active& command, std::stop_token stop);
  bool applyRemember(Active& command, bool approved, std::optional<agent::CommandRemember> remember);
  void launch(Active& command, const CommandRequest& request, const CommandRunPlan& plan, bool server);
  void startBuiltin(Active& command, BuiltinTask task, bool server, std::int64_t timeoutSeconds);
  void cancelCommand(Active& command);
  Environment commandEnvironment(const CommandRequest& request, const CommandRunPlan& plan);

  const CommandManagerConfiguration configuration_;
  core::Clock& clock_;
  SandboxDetector sandboxDetector_;
  CommandSearchPath searchPath_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::shared_ptr<Active>> active_;
  std::map<std::string, std::pair<agent::ChatScope, agent::DesktopCommand>> endedServers_;
  bool stopping_ = false;
  Observer observer_{};
  std::vector<std::jthread> serverWatchers_;
};

}  // namespace corvane::commands
