#pragma once

// The bodies of the browser tools, for the tool catalogue.
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/tool_output.h"
#include "corvane/commands/command_manager.h"

namespace corvane::commands::browser {

agent::ToolOutput openInBrowser(const core::JSONValue& args, agent::ToolContext& context);
agent::ToolOutput viewBrowserPage(CommandManager& manager, const core::JSONValue& args, agent::ToolContext& context);
agent::ToolOutput useBrowserPage(const core::JSONValue& args, agent::ToolContext& context);

}  // namespace corvane::commands::browser
