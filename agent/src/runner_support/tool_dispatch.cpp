/*
 * Runs a single tool call and turns every outcome into a tool output, so that a failure reaches
 * the model as text and not as an exception. A call is first checked against the available tools,
 * plan mode and its arguments, then against the stored receipts, and only then executed. The
 * receipt is started before the tool runs and completed afterwards, which lets a repeated call
 * return its stored result instead of acting twice.
 */
#include "corvane/agent/runner/tool_dispatch.h"

#include <exception>

#include "corvane/agent/model/agent_error.h"
#include "corvane/agent/model/agent_texts.h"
#include "corvane/agent/runner/mcp_tool_error.h"

namespace corvane::agent::runner {

namespace {

using core::JSONValue;

// Marks the output as an error that does not end the run, so the model can react to it.
ToolOutput errorOutput(std::string text) { return ToolOutput{JSONValue(std::move(text)), true, false}; }

std::string describe(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error.";
  }
}

// Clears the call's side-effect handler on every way out, so an
// announcement made outside the call can never mark this call's receipt.
class HandlerScope {
 public:
  explicit HandlerScope(ToolContext& context) : context_(context) {}
  ~HandlerScope() { context_.setSideEffectHandler({}); }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

 private:
  ToolContext& context_;
};

RuntimeStore::StoredToolResult stored(const ToolOutput& output) {
  return {output.content, output.isError, output.endsRun};
}

}  // namespace

// Built on the first call and shared afterwards. The transparent comparison allows lookups by
// string view without making a string.
const std::set<std::string, std::less<>>& planModeToolNames() {
  static const std::set<std::string, std::less<>> names{
      "propose_plan",     "chat_history_search", "get_math_instructions", "get_weather",
      "internet_search",  "search_images",       "slo_search",            "wikipedia_search",
      "wikiwijs_search",  "wolfram_alpha",       "app_help_search",       "search_documents",
      "search_installed_tools"};
  return names;
}

// The order matters: update_goal is refused whatever its kind, the listed names are allowed
// whatever their kind, and other tools must be read-only.
bool allowedInPlanMode(const AgentTool& tool) {
  const std::string& name = tool.name();
  if (name == "update_goal") return false;
  if (planModeToolNames().contains(name)) return true;
  return tool.kind() == ToolKind::readOnly;
}

ToolIndex toolsByName(const ToolList& tools) {
  ToolIndex index;
  for (const auto& tool : tools) {
    // Empty entries are skipped, so a found tool can be used without a null check.
    if (tool) index.emplace(tool->name(), tool);  // emplace keeps the first
  }
  return index;
}

std::vector<ToolCall> writeTodosCalls(const std::vector<ToolCall>& calls) {
  std::vector<ToolCall> out;
  for (const ToolCall& call : calls) {
    if (call.name == "write_todos") out.push_back(call);
  }
  return out;
}

std::string unknownToolText(std::string_view name) {
  return ToolOutput::errorText("Tool '" + std::string(name) +
                               "' does not exist. Use one of the available tools.");
}

std::string planModeRefusalText(std::string_view name) {
  return "Refused: " + std::string(name) +
         " is not available in plan mode, which is read-only. Nothing was changed. Describe the "
         "change as a step in the plan instead.";
}

std::string invalidArgumentsText() {
  return ToolOutput::errorText(
      "The arguments of this call were not valid JSON. Send the call again with valid JSON "
      "arguments.");
}

// Must not throw, hence the outer catch around everything. A null tool means that the name was not
// found.
ToolOutput runToolCall(const ToolCall& call, const AgentTool* tool, const AgentRunRequest& request,
                       ToolContext& context, RuntimeStore& store,
                       const std::string& threadID, const ReceiptCompanion* companion) noexcept {
  try {
    if (tool == nullptr) return errorOutput(unknownToolText(call.name));
    if (request.planMode && !allowedInPlanMode(*tool)) {
      return errorOutput(planModeRefusalText(call.name));
    }
    // This key in the arguments marks a call whose JSON could not be parsed; running the tool with
    // it would hand over meaningless input.
    if (call.args.isObject() && call.args.member(texts::kRawArgumentsKey) != nullptr) {
      return errorOutput(invalidArgumentsText());
    }

    const std::string& message = request.chatberichtId;
    try {
      const auto decision = store.checkToolReceipt(threadID, message, call);
      switch (decision.kind) {
        case RuntimeStore::ReceiptCheck::Kind::stored: {
          const auto& result = *decision.result;
          // The call already finished earlier, so its result is returned and the tool does not run
          // again.
          return ToolOutput{result.content, result.isError, result.endsRun};
        }
        case RuntimeStore::ReceiptCheck::Kind::uncertain:
          // Caught just below, so the model receives this as an error text and the tool is not
          // run.
          throw AgentError::recoveryUncertain(store.uncertainToolCalls(threadID, message));
        case RuntimeStore::ReceiptCheck::Kind::none:
        case RuntimeStore::ReceiptCheck::Kind::rerun:
          break;
      }
      if (companion && companion->writeWithStart) {
        // The companion's write and the start of the receipt go through one durable step;
        // startCommitted follows only once that step has returned.
        store.durably([&] {
          companion->writeWithStart();
          store.startToolReceipt(threadID, message, call, tool->kind());
        });
        if (companion->startCommitted) companion->startCommitted();
      } else {
        store.startToolReceipt(threadID, message, call, tool->kind());
      }
    } catch (...) {
      // If the receipt cannot be checked or started, the tool must not run, because its effects
      // would go unrecorded.
      return ToolOutput::error(describe(std::current_exception()));
    }

    HandlerScope handlerScope(context);
    // The ids are copied into the handler; the store is held by reference, and handlerScope
    // removes the handler before this function returns.
    context.setSideEffectHandler([&store, threadID, message, id = call.id] {
      store.markToolReceiptEffect(threadID, message, id);
    });

    std::exception_ptr failure;
    try {
      ToolOutput output = tool->run(call.args, context);
      // A companion that holds results takes over the finished result, and the receipt is not
      // completed here.
      if (companion && companion->holdResult) {
        companion->holdResult(call.id, stored(output));
      } else {
        store.completeToolReceipt(threadID, message, call.id, stored(output));
      }
      return output;
    } catch (...) {
      failure = std::current_exception();
    }

    // The receipt stays as it is, so a later recovery finds the call
    // unfinished and decides by its kind.
    if (context.stopToken().stop_requested()) {
      return ToolOutput::error(kStoppedMessage);
    }

    std::string text;
    try {
      std::rethrow_exception(failure);
    } catch (const MCPToolError&) {
      // MCP failures get a fixed text; the exception's own message is not passed on.
      text = std::string(kMCPToolFailureText);
    } catch (...) {
      text = ToolOutput::errorText(describe(failure));
    }
    const ToolOutput error = errorOutput(std::move(text));
    // Both store steps have their own try, so a failure in one neither skips the other nor
    // replaces the error the model should see.
    try {
      store.discardReplayableReceipt(threadID, message, call.id);
    } catch (...) {
    }
    try {
      store.completeToolReceipt(threadID, message, call.id, stored(error));
    } catch (...) {
    }
    return error;
  } catch (...) {
    // Only reachable when building an error text itself fails.
    return ToolOutput{JSONValue("Error: Unknown error."), true, false};
  }
}

}  // namespace corvane::agent::runner
