#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/environment/command_admin_policy.h"
#include "corvane/agent/runtime/command_approval_mode.h"
#include "corvane/agent/runtime/command_rule_option.h"
#include "corvane/agent/runtime/command_workspace_settings.h"
#include "corvane/agent/model/desktop_command.h"
#include "corvane/agent/environment/sandbox_info.h"

namespace corvane::commands {

// How one command may run: its approval mode, sandbox, network, automatic
// approval and what the approval card offers.
struct CommandRunPlan {
  agent::CommandApprovalMode effectiveMode = agent::CommandApprovalMode::ask;
  bool sandboxed = false;
  bool network = true;
  std::optional<agent::DesktopCommand::Approval> autoApproval{};
  std::optional<std::vector<agent::CommandRuleOption>> ruleOptions{};
  std::optional<bool> offerSandboxAuto{};
  std::optional<agent::DesktopCommand::TrustOffer> trustOffer{};
  std::optional<std::map<std::string, std::string>> env{};
  std::optional<bool> networkRequested{};
  std::optional<bool> offlineNetworkWarning{};

  static CommandRunPlan askDefault();
  static CommandRunPlan builtinDefault();

  friend bool operator==(const CommandRunPlan&, const CommandRunPlan&) = default;
};

enum class PackageInstallKind { npm, pip };

// The pure decision of how a command runs.
struct CommandPlanning {
  CommandPlanning() = delete;

  // `policy` with the device mode already applied.
  static CommandRunPlan plan(std::string_view command, const agent::CommandWorkspaceSettings& settings,
                             const agent::CommandAdminPolicy& policy, const agent::SandboxInfo& sandbox);
  static CommandRunPlan applyTrustOffer(CommandRunPlan plan, const agent::CommandWorkspaceSettings& settings,
                                        const agent::CommandAdminPolicy& policy,
                                        const agent::SandboxInfo& sandbox, std::string_view deviceMode);

  static bool needsNetwork(std::string_view command);
  // Whether the text reads as a run of the app's Python helper on a script
  // ("velmora-python <name>.py"). Only a description of the text: planning
  // never approves a command for it.
  static bool isAppPythonScript(std::string_view command);

  // Harmless listing/reading commands whose operands stay inside the folder.
  static bool isWorkspaceSafe(std::string_view command, const std::optional<std::string>& workspace);
  static std::optional<std::vector<std::string>> expandBraces(std::string_view command);
  static std::optional<std::string> resolveInside(const std::string& root, const std::string& operand);

  static std::optional<PackageInstallKind> packageInstallKind(std::string_view command);
  static std::map<std::string, std::string> installEnvironment(PackageInstallKind kind);
};

}  // namespace corvane::commands
