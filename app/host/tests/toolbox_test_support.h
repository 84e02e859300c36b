#pragma once

#include <string>
#include <vector>

#include "host/agent_toolbox.h"

namespace corvane::app::fixtures {

// The tools' names in the toolbox's order.
inline std::vector<std::string> names(const AgentToolList& tools) {
  std::vector<std::string> out;
  for (const auto& tool : tools) out.push_back(tool->name());
  return out;
}

// The git tools with a work folder and a connection, and those that stay
// when the app is offline.
inline const std::vector<std::string> kAllGit{"git_status", "git_diff",  "git_init",  "git_commit", "git_branch",
                                              "git_set_remote", "git_clone", "git_pull", "git_push",
                                              "github_create_repository"};
inline const std::vector<std::string> kLocalGit{"git_status", "git_diff", "git_init", "git_commit", "git_branch"};

}  // namespace corvane::app::fixtures
