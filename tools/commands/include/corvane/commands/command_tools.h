#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvane/agent/model/agent_tool.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/tool_output.h"
#include "corvane/commands/command_manager.h"
#include "corvane/core/json_value.h"

namespace corvane::commands {

// The agent tools that run commands and local servers in the approved
// work folder, and the pieces their bodies share.
struct CommandTools {
  CommandTools() = delete;

  using ToolList = std::vector<std::shared_ptr<const agent::AgentTool>>;

  // run_local_command, start_local_server, serve_folder, check_local_server,
  // stop_local_server, open_in_browser.
  static ToolList commandTools(CommandManager& manager);
  // view_browser_page, use_browser_page.
  static ToolList browserPageTools(CommandManager& manager);
  static ToolList allTools(CommandManager& manager);

  // A whole number in [minimum, maximum]; absent or null gives the default.
  // ToolFailure "'<name>' must be a whole number from <min> to <max>.".
  static std::int64_t integerArgument(const std::string& name, const core::JSONValue& arguments,
                                      std::int64_t minimum, std::int64_t maximum, std::int64_t fallback);
  // A string as it is, a number in decimal, a boolean as "true"/"false".
  static std::optional<std::string> stringArgument(const std::string& name, const core::JSONValue& arguments);

  static CommandRunPlan planCommand(const std::string& command, const std::string& workspace,
                                    agent::ToolContext& context, CommandManager& manager);
  // ToolFailure "Workspace permission is no longer available." unless the
  // folder is still approved and still the same real folder.
  static void checkWorkspacePermission(const std::string& workspace, agent::RuntimeStore& store);

  static core::JSONValue serverResult(const agent::DesktopCommand& command);
  // Compact JSON text with sorted keys; absent values left out.
  static agent::ToolOutput encodeResult(const std::map<std::string, std::optional<core::JSONValue>>& result);
};

}  // namespace corvane::commands
