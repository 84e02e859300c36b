#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/tool_definition.h"
#include "corvane/agent/model/tool_output.h"
#include "corvane/core/json_value.h"

// `trash_file`: moves one file or folder of the work folder to the system
// trash through the host's trashItem. No approval, no folder lock, no
// journal; the path rules of the work folder apply.
namespace corvane::files::FileTools {

// The fixed texts of the tool; the Dutch ones reach the model unchanged.
namespace trash_text {
inline constexpr std::string_view kNoWorkFolder = "trash_file needs an approved work folder.";
inline constexpr std::string_view kDesktopOnly = "De systeemprullenbak is alleen beschikbaar in de desktopapp.";
inline constexpr std::string_view kUseWorkspacePath = "Gebruik een absoluut werkmappad, bijvoorbeeld /document.txt.";
inline constexpr std::string_view kStayInside = "Het pad moet binnen de actieve werkmap blijven.";
inline constexpr std::string_view kWorkFolderItself = "De actieve werkmap zelf mag niet naar de prullenbak.";
}  // namespace trash_text

const agent::ToolDefinition& trashFileDefinition();

agent::ToolOutput runTrashFile(const core::JSONValue& arguments, agent::ToolContext& context);

// The real host path of the item the model named, inside the work folder
// `root`. Throws agent::ToolFailure with the texts above or the root
// policy's refusals.
std::string resolveTrashTarget(std::string_view path, const std::filesystem::path& root);

}  // namespace corvane::files::FileTools
