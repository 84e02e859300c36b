/*
 * Gathers the built-in, planning and local MCP tools that a run may use, according to its options.
 * Each of the three lists is built independently and comes back empty when nothing applies.
 * Offline mode empties the built-in and local MCP lists but does not affect the planning tools.
 */
#include "corvane/integrations/tools/integration_tools.h"

#include "corvane/integrations/mcp/local_mcp_manager.h"
#include "corvane/integrations/tools/planning_tools.h"
#include "corvane/integrations/tools/universal_tools.h"

namespace corvane::integrations {
namespace {

bool offText(const core::JSONValue& value) {
  const std::string* text = value.stringValue();
  return text != nullptr && (*text == "disabled" || *text == "hidden");
}

}  // namespace

// Accepts a bare text or an object with "enabled": "hidden", {"enabled": false} and {"enabled":
// "disabled"} are all off. Anything else, including a missing "enabled", counts as not off.
bool IntegrationTools::settingIsOff(const core::JSONValue& setting) {
  if (offText(setting)) return true;
  if (const auto* enabled = setting.member("enabled")) {
    return offText(*enabled) || enabled->boolValue() == std::optional<bool>(false);
  }
  return false;
}

std::vector<IntegrationTools::Tool> IntegrationTools::tools(const IntegrationToolOptions& options) {
  std::vector<Tool> out;
  if (options.offline) return out;
  if (!options.cloudFileNames.empty()) out.push_back(ServerBridgedTools::searchDocumentsTool(options.cloudFileNames));
  if (!ServerBridgedTools::allDisabled(options.toolSettings)) out.push_back(ServerBridgedTools::appHelpSearchTool());
  for (auto& tool : ServerBridgedTools::tools(options.toolSettings, options.imageSources)) out.push_back(std::move(tool));
  // Created on the first call that gets this far and then shared by all later ones; initialization
  // of a local static is thread-safe.
  static const auto sharedClient = std::make_shared<core::HttpClient>();
  for (auto& tool : UniversalTools::tools(options.toolSettings, sharedClient)) out.push_back(std::move(tool));
  return out;
}

std::vector<IntegrationTools::Tool> IntegrationTools::planningTools(const IntegrationToolOptions& options) {
  std::vector<Tool> out;
  // Plan mode wins when a goal is active too, so the two tools are never offered together.
  if (options.planMode) {
    out.push_back(PlanningTools::proposePlan());
  } else if (options.goalActive) {
    out.push_back(PlanningTools::updateGoal());
  }
  if (options.includeSubagentAndTodos) {
    out.push_back(PlanningTools::writeTodos());
    out.push_back(PlanningTools::task(100));
  }
  return out;
}

std::vector<IntegrationTools::Tool> IntegrationTools::localMCPTools(const std::shared_ptr<LocalMCPManager>& manager,
                                                                    const std::vector<std::string>& serverIDs,
                                                                    bool offline) {
  std::vector<Tool> out;
  // A missing manager is allowed and means no local tools, just like offline mode.
  if (offline || !manager) return out;
  for (auto& tool : manager->tools(serverIDs)) out.push_back(std::move(tool));
  return out;
}

}  // namespace corvane::integrations
