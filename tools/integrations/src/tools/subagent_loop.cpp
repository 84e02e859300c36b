/*
 * Runs a subagent: a model and tool loop that turns one task description into one text report.
 * Each round sends the system text and the whole conversation so far to the model, runs the tool
 * calls in its answer one after another, and appends one tool message per call. The loop ends when
 * an answer holds no tool calls, or with a ToolFailure at the step limit. Tool failures become
 * messages the model can read, while cancellation leaves the loop as an exception.
 */
#include "corvane/integrations/tools/subagent_loop.h"

#include <map>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/agent/runner/mcp_tool_error.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/uuid.h"
#include "corvane/integrations/tools/dynamic_tool_selection.h"
#include "corvane/integrations/tools/text_cut.h"

namespace corvane::integrations {
namespace {

using agent::AgentTimelineStep;
using agent::ToolOutput;

// Stands in for the server's own error text when an MCP tool throws, so the model reads these
// instructions instead of the exception's message.
constexpr std::string_view kMCPFailureText =
    "The MCP server returned an error for this tool call. No usable result was received. Tell the user "
    "this tool failed; do not invent results or automatically repeat an action that may have changed data.";

void checkCancelled(const agent::ToolContext& context) {
  if (context.stopToken().stop_requested()) throw core::CancelledError();
}

// The id is built from the call id, so the running step and the later completed or error step of
// one call carry the same id.
AgentTimelineStep step(const agent::ToolCall& call, AgentTimelineStep::Status status) {
  AgentTimelineStep out;
  out.id = "subagent-tool:" + call.id;
  out.label = call.name;
  out.status = status;
  out.kind = AgentTimelineStep::Kind::tool;
  return out;
}

// toolCallID ties this answer to the call it belongs to. An answer may hold several calls to the
// same tool, so the name alone would not tell them apart.
agent::AgentMessage toolMessage(const agent::ToolCall& call, const ToolOutput& output) {
  agent::AgentMessage message;
  message.id = core::randomUuid();
  message.role = agent::AgentMessage::Role::tool;
  message.content = output.content;
  message.toolCallID = call.id;
  message.name = call.name;
  message.status = output.isError ? "error" : "success";
  return message;
}

}  // namespace

// A limit below 1 is raised to 1, so a value of 0 or -5 still allows one round of tool calls
// before the limit is reported.
SubagentLoop::SubagentLoop(std::shared_ptr<agent::ChatModel> model, std::int64_t maxSteps)
    : model_(std::move(model)), maxSteps_(maxSteps < 1 ? 1 : maxSteps) {}

const std::string& SubagentLoop::systemText() {
  static const std::string text =
      "In order to complete the objective that the user asks of you, you have access to a number of "
      "standard tools.";
  return text;
}

std::string SubagentLoop::run(const std::string& description, agent::ToolContext& context) const {
  std::vector<std::shared_ptr<const agent::AgentTool>> own;
  for (const auto& tool : context.tools()) {
    // These two names are left out of the subagent's tools. If the model calls one anyway, the
    // lookup below finds nothing and answers that the tool does not exist.
    if (tool->name() != "task" && tool->name() != "write_todos") own.push_back(tool);
  }
  const DynamicToolSelection selection(std::move(own), 18);
  std::map<std::string, std::shared_ptr<const agent::AgentTool>> byName;
  // emplace keeps the first tool when two share a name. Calls are looked up in this map, not in
  // the list offered for a particular turn.
  for (const auto& tool : selection.tools()) byName.emplace(tool->name(), tool);
  std::string system = systemText();
  if (selection.isActive()) system += DynamicToolSelection::promptAddition();
  const agent::AgentMessage systemMessage = agent::AgentMessage::system(system);

  std::vector<agent::AgentMessage> conversation{agent::AgentMessage::human(description, core::randomUuid())};
  const std::stop_token stop = context.stopToken();
  for (std::int64_t steps = 0;;) {
    checkCancelled(context);
    agent::ModelRequest request;
    request.messages.push_back(systemMessage);
    request.messages.insert(request.messages.end(), conversation.begin(), conversation.end());
    // The offered tools are worked out again on every turn, because the selection takes the
    // conversation so far into account.
    for (const auto& tool : selection.tools(conversation)) request.tools.push_back(tool->definition());
    request.role = agent::ModelRequest::Role::subagent;
    agent::AgentMessage answer;
    try {
      answer = model_->complete(request, stop);
    } catch (...) {
      // A model call that fails after a stop request counts as a cancellation, whatever it threw.
      // Otherwise the original exception goes on to the caller.
      checkCancelled(context);
      throw;
    }
    // The answer goes in before its tool messages, so the next request shows each result after the
    // call that asked for it.
    conversation.push_back(answer);
    if (answer.toolCalls.empty()) break;
    for (const agent::ToolCall& call : answer.toolCalls) {
      checkCancelled(context);
      ToolOutput output;
      const auto found = byName.find(call.name);
      if (found == byName.end()) {
        output = ToolOutput::error("Tool '" + call.name + "' does not exist. Use one of the available tools.");
      } else if (call.args.member("__raw_arguments") != nullptr) {
        // Arguments under this member were not valid JSON. The tool is not run and no step is
        // emitted; the model is asked to send the call again.
        output = ToolOutput::error(
            "The arguments of this call were not valid JSON. Send the call again with valid JSON arguments.");
      } else {
        context.emitEvent(agent::AgentEvent::step(step(call, AgentTimelineStep::Status::running)));
        try {
          output = found->second->run(call.args, context);
          context.emitEvent(agent::AgentEvent::step(
              step(call, output.isError ? AgentTimelineStep::Status::error : AgentTimelineStep::Status::completed)));
        } catch (const core::CancelledError&) {
          // Cancellation must end the whole run, so it is passed on and not turned into a tool
          // answer.
          throw;
        } catch (const agent::MCPToolError&) {
          checkCancelled(context);
          context.emitEvent(agent::AgentEvent::step(step(call, AgentTimelineStep::Status::error)));
          output = ToolOutput::text(std::string(kMCPFailureText), true);
        } catch (const std::exception& error) {
          // Checked before the error step is emitted, so a tool that failed because of a stop
          // request ends the run as cancelled and not as a failed tool.
          checkCancelled(context);
          context.emitEvent(agent::AgentEvent::step(step(call, AgentTimelineStep::Status::error)));
          output = ToolOutput::error(error.what());
        }
      }
      conversation.push_back(toolMessage(call, output));
    }
    ++steps;
    // Steps count rounds, not single calls: five calls in one answer are one step. With a limit of
    // 3, the third round still runs its tools, and then this throws before a fourth model call.
    if (steps >= maxSteps_) {
      throw agent::ToolFailure("The subagent reached its limit of " + std::to_string(maxSteps_) +
                               " steps without a final report.");
    }
  }
  // The newest model message with visible text is the report. If the closing answer is blank, text
  // the model wrote beside earlier tool calls is used instead.
  for (auto it = conversation.rbegin(); it != conversation.rend(); ++it) {
    if (it->role != agent::AgentMessage::Role::ai) continue;
    std::string text = trimmedText(it->text());
    if (!text.empty()) return text;
  }
  return "Task completed";
}

}  // namespace corvane::integrations
