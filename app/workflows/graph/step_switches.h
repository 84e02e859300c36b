#pragma once

#include <map>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::workflows {

// What one agent step ("llm" or "subagent") may use of the workflow's
// tools, MCP servers, files and images: the workflow decides what exists,
// a step only switches some of it off. Stored in the step's config as
// "toolSettings" (tool id to "enabled", "auto" or "disabled"),
// "disabledMcpServers", "disabledBestandsNamen" and
// "disabledAfbeeldingNamen"; a key is absent while nothing of its kind is
// off. Plain values.
struct StepResources {
  std::map<std::string, std::string> tools;  // the workflow's tool settings
  std::vector<core::JSONObject> servers;     // the workflow's MCP servers
  std::vector<std::string> files;
  std::vector<std::string> images;

  // The ids of the tools that are on ("enabled" or "auto"), ascending.
  std::vector<std::string> activeTools() const;
  // The servers whose "enabled" is not the Boolean false, in order.
  std::vector<core::JSONObject> activeServers() const;
};

// A server's "id" when it is text, else empty.
std::string serverId(const core::JSONObject& server);

struct StepSwitches {
  std::map<std::string, bool> toolsOn;
  std::map<std::string, bool> serversOn;
  std::map<std::string, bool> filesOn;
  std::map<std::string, bool> imagesOn;

  // The switches as a stored config has them: every tool on while the
  // step has no tool settings, else the tools it sets "enabled" or "auto";
  // servers, files and images on unless listed as disabled.
  static StepSwitches read(const core::JSONObject& config, const StepResources& workflow);
  // Writes the four keys into `config` (from which they were removed),
  // `stored` being the config the sheet was opened with. A missing entry
  // counts as on.
  void write(core::JSONObject& config, const core::JSONObject& stored, const StepResources& workflow) const;
};

}  // namespace corvane::workflows
