#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "workflows/graph/workflow_graph.h"

namespace corvane::workflows {

struct EditableGraph;

// The steps of a graph by id (the first of a shared id) and its links by
// the steps they leave and enter, in link order: for questions about many
// steps at once, each answered without a pass over the whole graph. It
// reads the graph it was made from, which must stay unchanged meanwhile.
class LinkIndex {
 public:
  explicit LinkIndex(const EditableGraph& graph);

  const WorkflowStep* step(const std::string& id) const;
  // Positions in the graph's links.
  const std::vector<std::size_t>& leaving(const std::string& id) const;
  const std::vector<std::size_t>& entering(const std::string& id) const;
  // The target of the first link along `handle` of `source`.
  std::optional<std::string> target(const std::string& source, const std::string& handle) const;

  const EditableGraph& graph;

 private:
  std::unordered_map<std::string, const WorkflowStep*> steps_;
  std::unordered_map<std::string, std::vector<std::size_t>> leaving_;
  std::unordered_map<std::string, std::vector<std::size_t>> entering_;
  // Per source and handle, the first link along it.
  std::unordered_map<std::string, std::unordered_map<std::string, std::size_t>> firstAlong_;
};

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

  // A link the step list can neither show nor change, such as a record
  // edited by hand holds: from or to a step that is not there, from a step
  // to itself, or along a route its step does not have.
  bool isBroken(const WorkflowLink& link, const LinkIndex& index) const;
  bool hasBrokenLinks() const;
  // Removes the broken links; returns how many went.
  std::size_t removeBrokenLinks();

  std::optional<MovePlan> moveUpPlan(const std::string& id) const;
  bool canMoveDown(const std::string& id) const;
  // The same, read through an index of this graph.
  std::optional<MovePlan> moveUpPlan(const std::string& id, const LinkIndex& index) const;
  bool canMoveDown(const std::string& id, const LinkIndex& index) const;
  void moveUp(const std::string& id);
  void moveDown(const std::string& id);
};

}  // namespace corvane::workflows
