#pragma once

#include <map>
#include <string>
#include <vector>

#include "workflows/graph/workflow_graph.h"

namespace corvane::workflows::graph {

// What is wrong with a graph: per step, per link, and the user's list. A
// graph is valid exactly when `messages` is empty. All texts are translated.
struct Validation {
  std::map<std::string, std::vector<std::string>> nodeIssues;
  std::map<std::string, std::vector<std::string>> edgeIssues;
  std::vector<std::string> messages;

  bool valid() const noexcept { return messages.empty(); }
};

// The structural rules of a workflow graph. Pure; any thread.
Validation validate(const std::vector<WorkflowStep>& steps, const std::vector<WorkflowLink>& links,
                    const TextLookup& texts);

// The extra checks of a graph the AI proposed: repeated ids, missing
// settings, steps without a path to an end. Translation keys, in order.
std::vector<std::string> aiAuthoringIssues(const std::string& name, const std::string& systemPrompt,
                                           const std::vector<WorkflowStep>& steps,
                                           const std::vector<WorkflowLink>& links);

// The first of `keys` whose value in `config` has a non-empty text form,
// trimmed; empty when none has.
std::string configText(const core::JSONObject& config, const std::vector<std::string>& keys);

}  // namespace corvane::workflows::graph
