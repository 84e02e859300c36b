#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "corvane/agent/runner/agent_run_request.h"
#include "corvane/agent/model/agent_tool.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/model/tool_call.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/tool_output.h"

// Running one tool call of a model turn: the plan-mode gate, the tool
// receipt that makes the call safe to recover after a crash, and the mapping
// of every outcome to a ToolOutput the model reads.
namespace corvane::agent::runner {

using ToolList = AgentRunRequest::ToolList;
using ToolIndex = std::unordered_map<std::string, std::shared_ptr<const AgentTool>>;

// The loop's answer to each write_todos call of a turn that holds two or more.
inline constexpr std::string_view kParallelWriteTodosText =
    "Error: The `write_todos` tool should never be called multiple times in parallel. Please "
    "call it only once per model invocation to update the todo list.";
// The whole tool message of a failed MCP tool call (no "Error: " prefix).
inline constexpr std::string_view kMCPToolFailureText =
    "The MCP server returned an error for this tool call. No usable result was received. Tell "
    "the user this tool failed; do not invent results or automatically repeat an action that "
    "may have changed data.";
inline constexpr std::string_view kStoppedMessage = "Stopped.";

// Tools that plan mode always allows, whatever their kind.
const std::set<std::string, std::less<>>& planModeToolNames();
// False for "update_goal"; true for the plan-mode names; otherwise true
// exactly for read-only tools.
bool allowedInPlanMode(const AgentTool& tool);

// Name -> tool; of two tools with one name the first is kept.
ToolIndex toolsByName(const ToolList& tools);
// The calls named "write_todos", in order.
std::vector<ToolCall> writeTodosCalls(const std::vector<ToolCall>& calls);

// The texts of the refusals made before any receipt is touched.
std::string unknownToolText(std::string_view name);
std::string planModeRefusalText(std::string_view name);
std::string invalidArgumentsText();

// What the loop commits together with a call's receipt, so that a call
// costs two durable commits and the loop's own saves ride along with them.
struct ReceiptCompanion {
  // Runs inside the durable commit that records the call as started, before
  // the tool runs; a throw rolls back that commit and fails the call.
  std::function<void()> writeWithStart;
  // Called once that commit has landed.
  std::function<void()> startCommitted;
  // When set, a call whose tool returned hands its result here instead of
  // completing its receipt at once: the caller completes it in its next
  // durable commit, before any other tool runs.
  std::function<void(const std::string& callID, RuntimeStore::StoredToolResult)> holdResult;
};

// Runs one call (the loop awaits each before the next). `tool` is what the
// loop found under the call's name, or null. Reads the request's
// chatberichtId (the receipt's message id) and planMode. Installs the
// receipt's side-effect handler on `context` for the length of the call and
// clears it afterwards. Cancellation is the context's stop token. Never
// throws: every failure becomes an error output.
ToolOutput runToolCall(const ToolCall& call, const AgentTool* tool, const AgentRunRequest& request,
                       ToolContext& context, RuntimeStore& store,
                       const std::string& threadID,
                       const ReceiptCompanion* companion = nullptr) noexcept;

}  // namespace corvane::agent::runner
