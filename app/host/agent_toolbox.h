#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/model/agent_tool.h"
#include "corvane/agent/environment/command_admin_policy.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/environment/tool_services.h"
#include "corvane/core/json_value.h"

namespace corvane::app {

// The description of one agent turn the chat run coordinator hands to the
// tool builders.
struct ToolSelection {
  bool planMode = false;
  bool goalActive = false;
  bool offline = false;
  bool hasWorkspace = false;
  bool commandsEnabled = false;
  core::JSONValue toolSettings = core::JSONValue::object();
  std::vector<std::string> cloudFileNames;
  agent::CommandAdminPolicy commandPolicy;
  bool modelSeesImages = false;
  std::string threadID;
};

using AgentToolList = std::vector<std::shared_ptr<const agent::AgentTool>>;

// The tool families of a turn and in which form each is offered; what the
// eight builders decide, as a plain value so the rules can be tested
// whichever tool modules are linked.
struct ToolFamilies {
  enum class Form { off, full, planSubset, readOnly, offline };
  Form files = Form::full;         // full: all eight; planSubset: the six basic ones
  Form integrations = Form::off;   // planSubset: the plan-mode allow list
  Form commands = Form::off;
  Form git = Form::off;            // offline: the local git tools only
  Form office = Form::off;
  Form browserPages = Form::off;
  Form localMCP = Form::off;       // readOnly in plan mode
  bool planning = true;            // always offered

  friend bool operator==(const ToolFamilies&, const ToolFamilies&) = default;
};

// A turn's tools are switched off when its settings are a non-empty object
// whose every member is "disabled" or "hidden" (exact spelling).
bool toolsSwitchedOff(const core::JSONValue& toolSettings);
ToolFamilies selectToolFamilies(const ToolSelection& selection);

// The plan-mode allow list of the integration tools.
inline constexpr std::string_view kPlanModeIntegrationTools[] = {
    "app_help_search", "search_documents", "internet_search", "search_images", "get_weather",
    "wolfram_alpha",   "slo_search",       "wikipedia_search", "wikiwijs_search"};

// Picks the agent's tools for each turn: builders run in order and the first
// tool of a name wins. One per workspace.
class AgentToolbox {
 public:
  using Builder = std::function<AgentToolList(const agent::ToolContext*, const ToolSelection&)>;

  agent::ToolServices services;
  std::vector<Builder> builders;

  AgentToolList tools(const agent::ToolContext* context, const ToolSelection& selection) const;
};

// The standard builders whose tool modules this build has (the file tools
// today); the others join here as their modules land, in the fixed order.
void installStandardBuilders(AgentToolbox& toolbox);

}  // namespace corvane::app
