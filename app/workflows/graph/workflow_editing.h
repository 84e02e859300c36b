#pragma once

#include <optional>
#include <string>
#include <vector>

#include "workflows/graph/workflow_graph.h"

namespace corvane::workflows {

// The graph as the editor changes it: every edit keeps the routing
// consistent in its own way (a new step is wired into its chain, a removed
// step takes its links along, a route has at most one link, a condition's
// branch links follow its branches). None of them validates.
struct EditableGraph {
  std::vector<WorkflowStep> steps;
  std::vector<WorkflowLink> links;

  // Which links a move up of a step retargets, and the steps around it.
  struct MovePlan {
    std::size_t intoPredecessor = 0;  // A -> P
    std::size_t predecessorToStep = 0;  // P -> S
    std::size_t stepToSuccessor = 0;  // S -> N
    std::string predecessor;
    std::string successor;
  };

  const WorkflowStep* step(const std::optional<std::string>& id) const;
  std::optional<std::string> target(const std::string& source, const std::string& handle) const;

  // Adds a step of `type` (labelled with the type's name) after `anchor`,
  // wired into the anchor's first route; returns its id.
  std::string addStep(const std::string& type, const std::optional<std::string>& anchor, const TextLookup& texts);
  // A start step stays; any other step goes with its links.
  void removeStep(const std::string& id);
  // The route `handle` of `source` leads to `target`, or nowhere.
  void connect(const std::string& source, const std::string& handle, const std::optional<std::string>& target);
  // Replaces the step of the same id; a condition's branch links follow
  // `branchOrigins` (for each branch in its new order, its old index).
  void updateStep(const WorkflowStep& edited, const std::optional<std::vector<std::optional<int>>>& branchOrigins);

  std::optional<MovePlan> moveUpPlan(const std::string& id) const;
  bool canMoveDown(const std::string& id) const;
  void moveUp(const std::string& id);
  void moveDown(const std::string& id);
};

}  // namespace corvane::workflows
