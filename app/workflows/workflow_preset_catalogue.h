#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workflows/graph/workflow_preset.h"

namespace corvane::workflows {

// The presets of the application's "WorkflowPresets" resource, read once
// per process; empty when the resource is missing or malformed.
const std::vector<WorkflowPreset>& presetCatalogue();
// The presets the running edition offers, in catalogue order.
std::vector<WorkflowPreset> presetsInCurrentEdition();
// The preset of that id in the running edition, if it offers one.
std::optional<WorkflowPreset> presetInCurrentEdition(std::string_view id);

}  // namespace corvane::workflows
