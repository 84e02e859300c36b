#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/model/agent_tool.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/tool_output.h"
#include "corvane/core/json_value.h"
#include "corvane/files/glob_pattern.h"

namespace corvane::agent {
class ActiveRuns;
class AgentHost;
class FileChangeJournaling;
class RuntimeStore;
}  // namespace corvane::agent

namespace corvane::files {
class FileChangeReview;
}

namespace corvane::files::FileTools {

// The file tools as the model sees them (`ls`, `read_file`, `write_file`,
// `edit_file`, `glob`, `grep`) and the catalogue of one turn's file tools.
// A body reads its arguments, calls one route of FileBackend and words the
// answer; where a path may reach and how it is read, written and journaled
// is the backend's.

// Answers of `ls`, `glob`, `grep` (whole lines) and `read_file` (code units)
// are capped at this many UTF-16 code units.
inline constexpr std::size_t kAnswerCap = 80'000;
inline constexpr std::int64_t kDefaultLineCount = 100;
// `read_file` rows hold at most this many UTF-16 code units of a line.
inline constexpr std::size_t kLongLineSplit = 5'000;
inline constexpr std::size_t kLineNumberWidth = 6;
inline constexpr std::string_view kListTruncationLine =
    "... [results truncated, try being more specific with your parameters]";
// "{file_path}" is replaced by the path the model gave.
inline constexpr std::string_view kReadTruncationNotice =
    "\n\n[Output was truncated due to size limits. The file content is very large. Consider "
    "reformatting the file to make it easier to navigate. For example, if this is JSON, use "
    "execute(command='jq . {file_path}') to pretty-print it with line breaks. For other formats, "
    "you can use appropriate formatting tools to split long lines.]";

// ---- Schema builders
// {"type", "description"} and "default" only when given.
core::JSONValue propertySchema(std::string_view type, std::string_view description,
                               std::optional<core::JSONValue> defaultValue = std::nullopt);
// {"type": "object", "properties", "additionalProperties": false} and
// "required" only when the list is not empty.
core::JSONValue objectSchema(core::JSONValue::Object properties, const std::vector<std::string>& required);

// ---- Helpers of the bodies
// A finite number, or a string (spaces and tabs trimmed) that is wholly a
// decimal floating-point number, truncated toward zero; absent otherwise.
// Values beyond the 64-bit range saturate.
std::optional<std::int64_t> integerArgument(std::string_view name, const core::JSONValue& arguments);
// Lines numbered from `firstLine`: the number right-aligned to 6, a tab,
// the line; lines over 5,000 code units go on rows labelled n, n.1, n.2, ...
std::string numberLines(std::string_view text, std::int64_t firstLine);
// The lines joined by "\n"; over the answer cap, a proportional share of
// them followed by kListTruncationLine.
std::string joinOutputLines(const std::vector<std::string>& lines);
// The text the model is shown for a backend failure; a PathNotFound is
// worded with `path`, the path the tool was given.
std::string errorText(const std::exception& error, std::string_view path);
// "file_path" taken from "path" when only the latter is present.
core::JSONValue aliasedArguments(const core::JSONValue& arguments);

// ---- Bodies
agent::ToolOutput runLs(const core::JSONValue& arguments, agent::ToolContext& context);
agent::ToolOutput runReadFile(const core::JSONValue& arguments, agent::ToolContext& context);
agent::ToolOutput runWriteFile(const core::JSONValue& arguments, agent::ToolContext& context);
agent::ToolOutput runEditFile(const core::JSONValue& arguments, agent::ToolContext& context);
agent::ToolOutput runGlob(const core::JSONValue& arguments, agent::ToolContext& context);
agent::ToolOutput runGrep(const core::JSONValue& arguments, agent::ToolContext& context);

// ---- Catalogue
using ToolList = std::vector<std::shared_ptr<const agent::AgentTool>>;

// The six tools, built once: ls, read_file, write_file, edit_file, glob,
// grep.
const ToolList& baseTools();
const std::shared_ptr<const agent::AgentTool>& moveFilesTool();
const std::shared_ptr<const agent::AgentTool>& trashFileTool();

// The file tools of one turn: the six, and move_files then trash_file when
// the turn has a work folder, is not in plan mode and its tools are not all
// switched off.
ToolList tools(bool hasWorkspace, bool planMode, bool toolsDisabled);

// The `toolsDisabled` of a turn's tool settings: true only for a non-empty
// object every member of which is "disabled" or "hidden", or an object whose
// "enabled" is false, "disabled" or "hidden".
bool toolsDisabled(const core::JSONValue& toolSettings);

// The journal of a thread of the runtime store (without a thread id, each
// call journals under the thread of the context's chat).
std::shared_ptr<agent::FileChangeJournaling> journal(agent::RuntimeStore& store,
                                                     std::optional<std::string> threadID);

// The change review of the store, marking reverted threads in `active` (may
// be null), whose trash step is the host's trashItem with its error passed
// on. Without a host every trash step fails with agent::TrashError.
FileChangeReview review(agent::RuntimeStore& store, agent::ActiveRuns* active,
                        std::shared_ptr<agent::AgentHost> host);

}  // namespace corvane::files::FileTools
