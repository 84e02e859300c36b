#include "host/agent_toolbox.h"

#include <set>

#include "corvane/files/file_tools.h"
#include "corvane/git/git_tools.h"

namespace corvane::app {

bool toolsSwitchedOff(const core::JSONValue& toolSettings) {
  const auto* members = toolSettings.objectValue();
  if (members == nullptr || members->empty()) return false;
  for (const auto& [name, value] : *members) {
    std::string state;
    if (const std::string* text = value.stringValue()) {
      state = *text;
    } else if (const core::JSONValue* enabled = value.member("enabled")) {
      if (const auto flag = enabled->boolValue()) {
        state = *flag ? "enabled" : "disabled";
      } else if (const std::string* named = enabled->stringValue()) {
        state = *named;
      }
    }
    if (state != "disabled" && state != "hidden") return false;
  }
  return true;
}

ToolFamilies selectToolFamilies(const ToolSelection& s) {
  using Form = ToolFamilies::Form;
  const bool off = toolsSwitchedOff(s.toolSettings);
  ToolFamilies f;
  f.files = s.hasWorkspace && !s.planMode && !off ? Form::full : Form::planSubset;
  if (!s.offline) f.integrations = s.planMode ? Form::planSubset : (off ? Form::off : Form::full);
  if (s.hasWorkspace && s.commandsEnabled && !s.planMode && !off) f.commands = Form::full;
  if (s.hasWorkspace && !s.planMode && !off) f.git = s.offline ? Form::offline : Form::full;
  if (s.hasWorkspace && !s.planMode && !off) f.office = Form::full;
  if (!s.planMode && !off) f.browserPages = Form::full;
  if (!s.offline) f.localMCP = s.planMode ? Form::readOnly : Form::full;
  f.planning = true;
  return f;
}

AgentToolList AgentToolbox::tools(const agent::ToolContext* context, const ToolSelection& selection) const {
  AgentToolList result;
  std::set<std::string, std::less<>> seen;
  for (const Builder& builder : builders) {
    for (auto& tool : builder(context, selection)) {
      if (tool && seen.insert(tool->name()).second) result.push_back(std::move(tool));
    }
  }
  return result;
}

void installStandardBuilders(AgentToolbox& toolbox) {
  // 1. Files.
  toolbox.builders.push_back([](const agent::ToolContext*, const ToolSelection& s) {
    return files::FileTools::tools(s.hasWorkspace, s.planMode, toolsSwitchedOff(s.toolSettings));
  });
  // 4. Git: with an approved folder outside plan mode, the ten git tools
  // (offline the five local ones). The signed-in account comes from the
  // run's agent host when it is a git::GitHubAccountSource.
  toolbox.builders.push_back([](const agent::ToolContext*, const ToolSelection& s) {
    const auto form = selectToolFamilies(s).git;
    if (form == ToolFamilies::Form::off) return AgentToolList{};
    return git::GitToolSet(git::GitToolOptions{}).tools(form == ToolFamilies::Form::offline);
  });
}

}  // namespace corvane::app
