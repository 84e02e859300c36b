#pragma once

#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "corvane/agent/model/agent_tool.h"
#include "corvane/agent/model/tool_definition.h"
#include "corvane/core/json_value.h"

namespace corvane::integrations {

// What the Microsoft side allows one user.
struct MicrosoftCapabilities {
  std::vector<std::string> connectors{};
  std::set<std::string> writeActions{};
  friend bool operator==(const MicrosoftCapabilities&, const MicrosoftCapabilities&) = default;
};

// The backend that knows the user's Microsoft connectors and runs their
// tools; CallableMicrosoftBackend implements it over the backend's
// callables.
class MicrosoftDesktopBackend {
 public:
  virtual ~MicrosoftDesktopBackend() = default;
  virtual MicrosoftCapabilities capabilities(const std::vector<std::string>& connectors) = 0;
  // Ends early (core::CancelledError or the backend's "cancelled") once
  // `stop` is requested: the run's stop reaches a call under way.
  virtual std::string execute(const std::vector<std::string>& connectors, const std::string& toolName,
                              const core::JSONValue& arguments, std::stop_token stop) = 0;
};

// The fixed catalogue of the connector tools for Google and Microsoft
// accounts, and the tools a run gets from it.
class ConnectorTools {
 public:
  using Tool = std::shared_ptr<const agent::AgentTool>;
  struct Entry {
    std::string name;
    std::string provider;   // "Google" or "Microsoft"
    std::string connector;  // a connector type, or "*" for the account itself
    std::optional<std::string> action{};  // the write action it needs
    agent::ToolDefinition definition;
  };

  // In ascending order of name.
  static const std::vector<Entry>& entries();
  static std::set<std::string> googleConnectors();
  static std::set<std::string> microsoftConnectors();
  // Every entry without a write action.
  static std::set<std::string> readOnlyToolNames();

  // Nothing without a backend, without a connected Microsoft connector or
  // when the capabilities cannot be read; never fails.
  static std::vector<Tool> microsoftTools(const std::vector<std::string>& connectors,
                                          std::shared_ptr<MicrosoftDesktopBackend> backend);
};

}  // namespace corvane::integrations
