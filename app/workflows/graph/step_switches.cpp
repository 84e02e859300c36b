/*
 * Works out which of the workflow's tools, servers, files and images a step has switched on, and
 * stores that choice back in compact form. `StepSwitches::read` builds one map per kind from what
 * the workflow offers now, and `write` turns the maps back into config keys, leaving a key out
 * when it has nothing to say. Tools are stored as states by id, the other three kinds as lists of
 * what is off.
 */
#include "workflows/graph/json_entries.h"
#include "workflows/graph/step_switches.h"

#include <algorithm>
#include <set>

namespace corvane::workflows {

using core::JSONObject;
using core::JSONValue;

namespace {

// Any other state, an unknown word included, counts as off.
bool isOn(const std::string& state) { return state == "enabled" || state == "auto"; }

// A list of texts; empty when it is anything else.
std::set<std::string> disabledList(const JSONValue* value) {
  std::set<std::string> out;
  if (value == nullptr || !value->isArray()) return out;
  for (const JSONValue& entry : *value->arrayValue()) {
    // One entry that is not text voids the whole list: ["a", 3] disables nothing, not even "a".
    if (!entry.isString()) return {};
    out.insert(*entry.stringValue());
  }
  return out;
}

bool switchOn(const std::map<std::string, bool>& switches, const std::string& key) {
  const auto found = switches.find(key);
  return found == switches.end() || found->second;
}

// Only names the workflow still offers are looked at, so a stored name that no longer exists there
// drops out on save.
void writeOff(JSONObject& config, const char* key, const std::vector<std::string>& names,
              const std::map<std::string, bool>& switches) {
  JSONValue::Array off;
  for (const std::string& name : names)
    if (!switchOn(switches, name)) off.emplace_back(name);
  if (!off.empty()) config.set(key, JSONValue(std::move(off)));
}

}  // namespace

std::vector<std::string> StepResources::activeTools() const {
  std::vector<std::string> out;
  for (const auto& [id, state] : tools)
    if (isOn(state)) out.push_back(id);  // the map is ordered
  return out;
}

std::vector<JSONObject> StepResources::activeServers() const {
  std::vector<JSONObject> out;
  for (const JSONObject& server : servers) {
    const JSONValue* enabled = server.find("enabled");
    if (enabled != nullptr && enabled->isBool() && !*enabled->boolValue()) continue;
    out.push_back(server);
  }
  return out;
}

std::string serverId(const JSONObject& server) {
  const JSONValue* id = server.find("id");
  return id != nullptr && id->isString() ? *id->stringValue() : std::string();
}

StepSwitches StepSwitches::read(const JSONObject& config, const StepResources& workflow) {
  StepSwitches s;
  const auto settings = stringEntries(config.find("toolSettings"));
  for (const std::string& id : workflow.activeTools()) {
    const auto found = settings.find(id);
    // Once a step has settings, an active tool they do not mention is off: with {"a":"enabled"}
    // and active tools a and b, b reads as off.
    s.toolsOn[id] = settings.empty() || (found != settings.end() && isOn(found->second));
  }
  const auto servers = disabledList(config.find("disabledMcpServers"));
  for (const JSONObject& server : workflow.activeServers())
    if (const JSONValue* id = server.find("id"); id != nullptr && id->isString())
      s.serversOn[*id->stringValue()] = !servers.contains(*id->stringValue());
  const auto files = disabledList(config.find("disabledBestandsNamen"));
  for (const std::string& name : workflow.files) s.filesOn[name] = !files.contains(name);
  const auto images = disabledList(config.find("disabledAfbeeldingNamen"));
  for (const std::string& name : workflow.images) s.imagesOn[name] = !images.contains(name);
  return s;
}

void StepSwitches::write(JSONObject& config, const JSONObject& stored, const StepResources& workflow) const {
  const std::vector<std::string> active = workflow.activeTools();
  const auto settings = stringEntries(stored.find("toolSettings"));
  bool extra = false;
  // `extra` marks a tool the step has on while the workflow has it off or lacks it. The settings
  // are then written even if all active tools are on, so that choice is not lost.
  for (const auto& [id, state] : settings)
    if (std::find(active.begin(), active.end(), id) == active.end() && isOn(state)) extra = true;
  const bool allOn = std::all_of(active.begin(), active.end(), [&](const std::string& id) { return switchOn(toolsOn, id); });
  if (extra || !allOn) {
    JSONObject out;
    // Stored entries go in first, so those of inactive tools survive; the loop below then
    // overwrites the active ones.
    for (const auto& [id, state] : settings) out.set(id, state);
    for (const std::string& id : active) {
      // `at` finds each id, because `active` was taken from the same map.
      const std::string& workflowState = workflow.tools.at(id);
      out.set(id, !switchOn(toolsOn, id) ? "disabled" : workflowState == "auto" ? "auto" : "enabled");
    }
    config.set("toolSettings", JSONValue(std::move(out)));
  }
  std::vector<std::string> serverIds;
  // A server without a text id is skipped here as in `read`, so a step cannot switch it off.
  for (const JSONObject& server : workflow.activeServers())
    if (const JSONValue* id = server.find("id"); id != nullptr && id->isString()) serverIds.push_back(*id->stringValue());
  writeOff(config, "disabledMcpServers", serverIds, serversOn);
  writeOff(config, "disabledBestandsNamen", workflow.files, filesOn);
  writeOff(config, "disabledAfbeeldingNamen", workflow.images, imagesOn);
}

}  // namespace corvane::workflows
