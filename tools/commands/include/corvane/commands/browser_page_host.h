#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "corvane/agent/environment/agent_host.h"
#include "corvane/core/json_value.h"

namespace corvane::commands {

// The host's operations on its built-in browser panel, which the browser
// page tools call. Each returns the panel's JSON object; a stop request on
// `stop` (the tool's time limit or the run's cancellation) must end the
// call soon, with any object.
class BrowserPageHost : public agent::AgentHost {
 public:
  // Shows the page, waits for it to load and returns the page check result.
  // `chatId` is the chat of the run that asks: only that chat's inspector
  // turns to the browser, and only while the window shows that chat.
  virtual core::JSONValue openPage(const std::string& url, const std::string& chatId, std::stop_token stop) = 0;
  // The panel's state ("open", "url", "title", "loading", "local",
  // "visible") with `stateOnly`; otherwise the page view result.
  virtual core::JSONValue viewPage(bool stateOnly, bool includeScreenshot,
                                   const std::optional<std::string>& expectedOrigin, std::stop_token stop) = 0;
  // Runs the steps exactly as the model sent them; the action run result.
  virtual core::JSONValue runPageActions(const core::JSONValue& actions, bool includeScreenshot,
                                         std::stop_token stop) = 0;
};

}  // namespace corvane::commands
