#pragma once

#include <memory>
#include <string>
#include <vector>

#include "corvane/agent/model/agent_tool.h"
#include "corvane/core/json_value.h"
#include "corvane/integrations/tools/server_bridged_tools.h"

namespace corvane::integrations {

class LocalMCPManager;

// What one run may hold of the integration and planning tools.
struct IntegrationToolOptions {
  bool offline = false;
  bool planMode = false;
  bool goalActive = false;
  core::JSONValue toolSettings = core::JSONValue::object();
  std::vector<std::string> cloudFileNames{};
  ImageGenerationSources imageSources{};
  bool includeSubagentAndTodos = false;
};

// The tools of this module for one run, built fresh on every call.
class IntegrationTools {
 public:
  using Tool = std::shared_ptr<const agent::AgentTool>;
  // [propose_plan in plan mode, else update_goal when a goal is active],
  // then write_todos and task (step limit 100) when asked for.
  // Nothing when offline; else search_documents (when cloud files are
  // attached), app_help_search (unless every setting is off) and the
  // switched-on server-bridged tools.
  static std::vector<Tool> tools(const IntegrationToolOptions& options);
  static std::vector<Tool> planningTools(const IntegrationToolOptions& options);
  // The tools of the listed local servers that run, as the manager names
  // them (server prefix, "__", tool name); their calls go to the server and
  // their answers are cut to size. Nothing, without asking the manager,
  // when `offline` is set or there is no manager.
  static std::vector<Tool> localMCPTools(const std::shared_ptr<LocalMCPManager>& manager,
                                         const std::vector<std::string>& serverIDs, bool offline);
  // A tool setting is off when it is "disabled" or "hidden", or an object
  // whose "enabled" is one of these texts or false; anything else is on.
  static bool settingIsOff(const core::JSONValue& setting);
};

}  // namespace corvane::integrations
