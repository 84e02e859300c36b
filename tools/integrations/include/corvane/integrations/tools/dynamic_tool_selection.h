#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/model/agent_message.h"
#include "corvane/agent/model/agent_tool.h"

namespace corvane::integrations {

// When a run has more installed MCP tools than the model should see at once,
// each model call offers a ranked part of them plus search_installed_tools,
// whose results become visible at the next call. Immutable once built: any
// thread may ask it for tools at any time.
class DynamicToolSelection {
 public:
  using Tool = std::shared_ptr<const agent::AgentTool>;
  struct Candidate {
    std::string name;
    std::string description;
  };

  static constexpr std::string_view searchToolName = "search_installed_tools";
  static constexpr std::int64_t defaultMaximumVisible = 18;
  static const std::string& promptAddition();

  explicit DynamicToolSelection(std::vector<Tool> tools,
                                std::int64_t maximumVisible = defaultMaximumVisible);

  // The complete list; when active, the search tool comes last.
  const std::vector<Tool>& tools() const noexcept { return tools_; }
  bool isActive() const noexcept { return isActive_; }
  std::int64_t dynamicToolCount() const noexcept { return static_cast<std::int64_t>(candidates_.size()); }
  const std::set<std::string>& dynamicNames() const noexcept { return dynamicNames_; }
  const std::vector<Candidate>& candidates() const noexcept { return candidates_; }
  std::int64_t maximumVisible() const noexcept { return maximumVisible_; }

  // The tools the next model call offers, given the conversation so far.
  std::vector<Tool> tools(const std::vector<agent::AgentMessage>& messages) const;

  // MCP server tools ("server__tool") are the dynamic ones.
  static bool isDynamicName(std::string_view name);
  static std::string normalize(std::string_view text);
  static std::set<std::string> terms(std::string_view text);
  static std::int64_t score(std::string_view name, std::string_view description,
                            const std::set<std::string>& queryTerms);
  static std::vector<std::string> rank(const std::vector<Candidate>& candidates, std::string_view query,
                                       std::int64_t limit, const std::set<std::string>& recent);
  static std::set<std::string> pinnedNames(const std::vector<agent::AgentMessage>& conversation,
                                           const std::set<std::string>& dynamicNames);
  // The search tool's answer for one call.
  static agent::ToolOutput searchInstalledTools(const core::JSONValue& arguments,
                                                const std::vector<Candidate>& candidates,
                                                std::int64_t maximumVisible);

 private:
  std::vector<Tool> tools_;
  bool isActive_ = false;
  std::set<std::string> dynamicNames_;
  std::vector<Candidate> candidates_;
  std::int64_t maximumVisible_;
};

}  // namespace corvane::integrations
