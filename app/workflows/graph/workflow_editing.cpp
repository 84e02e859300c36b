/*
 * Edits a workflow graph held as two plain vectors, steps and links, which refer to each other by
 * step id. Adding, removing, connecting, updating and moving rewrite these vectors in place,
 * guided by the routes that requiredHandles and optionalRoutes give for a step. Questions about
 * many links go through a LinkIndex, which holds pointers into the steps and positions in the
 * links, so it must be built after the last change and not used after the next. Moves are planned
 * first and applied only when a plan exists.
 */
#include "workflows/graph/workflow_editing.h"

#include <algorithm>

namespace corvane::workflows {

namespace g = graph;

// The pointer leads into `steps`, so it holds only until that vector changes. No id and an unknown
// id both give null.
const WorkflowStep* EditableGraph::step(const std::optional<std::string>& id) const {
  if (!id) return nullptr;
  auto found = std::find_if(steps.begin(), steps.end(), [&](const WorkflowStep& s) { return s.id == *id; });
  return found == steps.end() ? nullptr : &*found;
}

std::optional<std::string> EditableGraph::target(const std::string& source, const std::string& handle) const {
  for (const WorkflowLink& link : links)
    if (link.source == source && link.handle == handle) return link.target;
  return std::nullopt;
}

std::string EditableGraph::addStep(const std::string& type, const std::optional<std::string>& anchorId,
                                   const TextLookup& texts) {
  // A type outside the table borrows the label of the llm row, while the step keeps the type it
  // was given.
  const g::NodeType& row = g::nodeType(type);
  const WorkflowStep* anchor = step(anchorId);
  WorkflowStep added;
  added.id = g::newId();
  added.type = type;
  added.label = texts(row.labelKey, {});
  // Without an anchor the place follows from the number of steps before the insert: with 4 steps,
  // x is 4 * 60 + 200 = 440 and y is 100 + (4 % 3) * 80 = 180.
  const auto n = static_cast<double>(steps.size());
  if (anchor != nullptr) {
    added.x = anchor->x;
    added.y = anchor->y + 140;
  } else {
    added.x = n * 60 + 200;
    added.y = 100 + static_cast<double>(steps.size() % 3) * 80;
  }
  // The anchor's routes, read before the list grows.
  std::vector<std::string> anchorHandles;
  std::string anchorKey;
  // push_back may move the steps and leave `anchor` dangling, so what is needed afterwards is
  // copied here.
  if (anchor != nullptr) {
    anchorHandles = g::requiredHandles(*anchor);
    anchorKey = anchor->id;
  }
  steps.push_back(added);
  const std::string id = added.id;
  // A note stays unlinked, and so does a step whose anchor is an end step or a note, as those
  // offer no route.
  if (type == g::kNote || anchor == nullptr || anchorHandles.empty()) return id;
  const std::string& handle = anchorHandles.front();
  const auto ownHandles = g::requiredHandles(added);
  auto existing = std::find_if(links.begin(), links.end(),
                               [&](const WorkflowLink& l) { return l.source == anchorKey && l.handle == handle; });
  // The route is taken, so the new step goes in between: A -> N becomes A -> new -> N. The old
  // target is copied before it is overwritten, and `existing` is not used after push_back, which
  // may invalidate it. A new end step has no route onward, so it gets no link to N.
  if (existing != links.end()) {
    const std::string next = existing->target;
    existing->target = id;
    if (!ownHandles.empty()) links.push_back({g::newId(), id, next, ownHandles.front()});
    return id;
  }
  links.push_back({g::newId(), anchorKey, id, handle});
  // The route was open, so the new step leads on to the first end step that no link enters yet, if
  // there is one.
  if (!ownHandles.empty()) {
    for (const WorkflowStep& candidate : steps) {
      if (candidate.type != g::kEnd) continue;
      const bool entered =
          std::any_of(links.begin(), links.end(), [&](const WorkflowLink& l) { return l.target == candidate.id; });
      if (entered) continue;
      links.push_back({g::newId(), id, candidate.id, ownHandles.front()});
      break;
    }
  }
  return id;
}

// The neighbours are not joined: removing S from A -> S -> N takes both links and leaves A's route
// open.
void EditableGraph::removeStep(const std::string& id) {
  if (const WorkflowStep* found = step(id); found != nullptr && found->type == g::kStart) return;
  std::erase_if(steps, [&](const WorkflowStep& s) { return s.id == id; });
  std::erase_if(links, [&](const WorkflowLink& l) { return l.source == id || l.target == id; });
}

// Clearing the route first keeps it at one link at most. Without a target, or with the step itself
// as target, it stays open; whether the target exists is not checked.
void EditableGraph::connect(const std::string& source, const std::string& handle,
                            const std::optional<std::string>& targetId) {
  std::erase_if(links, [&](const WorkflowLink& l) { return l.source == source && l.handle == handle; });
  if (targetId && *targetId != source) links.push_back({g::newId(), source, *targetId, handle});
}

void EditableGraph::updateStep(const WorkflowStep& edited,
                               const std::optional<std::vector<std::optional<int>>>& branchOrigins) {
  auto found = std::find_if(steps.begin(), steps.end(), [&](const WorkflowStep& s) { return s.id == edited.id; });
  if (found == steps.end()) return;
  *found = edited;
  // Only a condition's routes depend on its config; those of other steps follow from the type
  // alone.
  if (edited.type != g::kCondition) return;
  // Moves links to the new branch numbers. With origins {1, none, 0}, a link on branch-1 goes to
  // branch-0, one on branch-0 goes to branch-2, and one on branch-2 is dropped because no branch
  // comes from it. Links without a branch number, such as "else", pass unchanged.
  if (branchOrigins) {
    std::vector<WorkflowLink> rebuilt;
    for (WorkflowLink link : links) {
      const auto index = link.source == edited.id ? g::branchIndex(link.handle) : std::nullopt;
      if (!index) {
        rebuilt.push_back(std::move(link));
        continue;
      }
      // An entry without an origin is a new branch; it never equals the number sought, so it takes
      // over no link.
      auto at = std::find(branchOrigins->begin(), branchOrigins->end(), std::optional<int>(static_cast<int>(*index)));
      if (at == branchOrigins->end()) continue;
      link.handle = "branch-" + std::to_string(at - branchOrigins->begin());
      rebuilt.push_back(std::move(link));
    }
    links = std::move(rebuilt);
  }
  // Runs with or without origins: when two branches are left, a link on branch-2 goes, while those
  // on "else", "fallback" and "error" stay.
  const auto required = g::requiredHandles(edited);
  const auto optional = g::optionalRoutes(edited);
  std::erase_if(links, [&](const WorkflowLink& l) {
    return l.source == edited.id && std::find(required.begin(), required.end(), l.handle) == required.end() &&
           std::find(optional.begin(), optional.end(), l.handle) == optional.end();
  });
}

// try_emplace keeps the first entry of a repeated key, so step() and target() answer as the linear
// searches in EditableGraph do.
LinkIndex::LinkIndex(const EditableGraph& g) : graph(g) {
  steps_.reserve(g.steps.size());
  for (const WorkflowStep& s : g.steps) steps_.try_emplace(s.id, &s);
  for (std::size_t i = 0; i < g.links.size(); ++i) {
    leaving_[g.links[i].source].push_back(i);
    entering_[g.links[i].target].push_back(i);
    firstAlong_[g.links[i].source].try_emplace(g.links[i].handle, i);
  }
}

const WorkflowStep* LinkIndex::step(const std::string& id) const {
  const auto found = steps_.find(id);
  return found == steps_.end() ? nullptr : found->second;
}

namespace {
// Lets leaving() and entering() return a reference even for a step without links.
const std::vector<std::size_t> kNoLinks;
}  // namespace

const std::vector<std::size_t>& LinkIndex::leaving(const std::string& id) const {
  const auto found = leaving_.find(id);
  return found == leaving_.end() ? kNoLinks : found->second;
}

const std::vector<std::size_t>& LinkIndex::entering(const std::string& id) const {
  const auto found = entering_.find(id);
  return found == entering_.end() ? kNoLinks : found->second;
}

std::optional<std::string> LinkIndex::target(const std::string& source, const std::string& handle) const {
  const auto from = firstAlong_.find(source);
  if (from == firstAlong_.end()) return std::nullopt;
  const auto along = from->second.find(handle);
  if (along == from->second.end()) return std::nullopt;
  return graph.links[along->second].target;
}

bool EditableGraph::isBroken(const WorkflowLink& link, const LinkIndex& index) const {
  const WorkflowStep* source = index.step(link.source);
  // Comes first because the route checks below copy the source step and need it to exist.
  if (source == nullptr || index.step(link.target) == nullptr || link.source == link.target) return true;
  // A linked note counts as the passthrough it is written as.
  WorkflowStep routed = *source;
  if (routed.type == g::kNote) routed.type = std::string(g::kPassthrough);
  // An empty handle passes for a step with a "default" route; a condition, an approval and an end
  // step have none it could stand for.
  if (link.handle.empty())
    return routed.type == g::kCondition || routed.type == g::kApproval || routed.type == g::kEnd;
  const auto required = g::requiredHandles(routed);
  const auto optional = g::optionalRoutes(routed);
  return std::find(required.begin(), required.end(), link.handle) == required.end() &&
         std::find(optional.begin(), optional.end(), link.handle) == optional.end();
}

bool EditableGraph::hasBrokenLinks() const {
  const LinkIndex index(*this);
  return std::any_of(links.begin(), links.end(), [&](const WorkflowLink& l) { return isBroken(l, index); });
}

std::size_t EditableGraph::removeBrokenLinks() {
  // All verdicts are in before the first link is moved out, since the index describes the graph as
  // it was.
  std::vector<bool> broken(links.size());
  {
    const LinkIndex index(*this);
    for (std::size_t i = 0; i < links.size(); ++i) broken[i] = isBroken(links[i], index);
  }
  std::vector<WorkflowLink> kept;
  kept.reserve(links.size());
  for (std::size_t i = 0; i < links.size(); ++i)
    if (!broken[i]) kept.push_back(std::move(links[i]));
  const std::size_t removed = links.size() - kept.size();
  links = std::move(kept);
  return removed;
}

std::optional<EditableGraph::MovePlan> EditableGraph::moveUpPlan(const std::string& id) const {
  return moveUpPlan(id, LinkIndex(*this));
}

bool EditableGraph::canMoveDown(const std::string& id) const { return canMoveDown(id, LinkIndex(*this)); }

// Accepts only a plain chain A -> P -> S -> N, where P and S each have one link in and one out.
// The plan holds copies of the ids, so they survive the retargeting in moveUp.
std::optional<EditableGraph::MovePlan> EditableGraph::moveUpPlan(const std::string& id, const LinkIndex& index) const {
  const WorkflowStep* s = index.step(id);
  if (s == nullptr || s->type == g::kStart || s->type == g::kNote) return std::nullopt;
  const auto& into = index.entering(id);
  const auto& out = index.leaving(id);
  if (into.size() != 1 || out.size() != 1) return std::nullopt;
  if (links[into[0]].handle != "default" || links[out[0]].handle != "default") return std::nullopt;
  const std::string& predecessorId = links[into[0]].source;
  const std::string& successorId = links[out[0]].target;
  const WorkflowStep* p = index.step(predecessorId);
  // Equal neighbours mean a loop of two steps, or a step linked to itself, which has no order to
  // swap.
  if (p == nullptr || p->type == g::kStart || p->type == g::kNote || successorId == predecessorId) return std::nullopt;
  const auto& fromP = index.leaving(predecessorId);
  const auto& intoP = index.entering(predecessorId);
  // The single link out of P is the one into S. The link into P may use any route, such as
  // "branch-1" of a condition, because a move changes its target only.
  if (fromP.size() != 1 || intoP.size() != 1) return std::nullopt;
  return MovePlan{intoP[0], into[0], out[0], predecessorId, successorId};
}

// Moving a step down is moving its only successor up, so that step's plan decides.
bool EditableGraph::canMoveDown(const std::string& id, const LinkIndex& index) const {
  const auto& out = index.leaving(id);
  return out.size() == 1 && moveUpPlan(links[out[0]].target, index).has_value();
}

// Turns A -> P -> S -> N into A -> S -> P -> N by changing three targets; sources, handles and
// link ids stay.
void EditableGraph::moveUp(const std::string& id) {
  const auto plan = moveUpPlan(id);
  if (!plan) return;
  links[plan->intoPredecessor].target = id;
  links[plan->stepToSuccessor].target = plan->predecessor;
  links[plan->predecessorToStep].target = plan->successor;
  auto s = std::find_if(steps.begin(), steps.end(), [&](const WorkflowStep& x) { return x.id == id; });
  auto p = std::find_if(steps.begin(), steps.end(), [&](const WorkflowStep& x) { return x.id == plan->predecessor; });
  // The two steps trade places on the canvas too, so the layout keeps matching the chain.
  std::swap(s->x, p->x);
  std::swap(s->y, p->y);
}

void EditableGraph::moveDown(const std::string& id) {
  for (const WorkflowLink& link : links)
    if (link.source == id) {
      // Needs a copy: moveUp overwrites this link's target and afterwards still looks up the step
      // by the id it was passed.
      const std::string next = link.target;
      moveUp(next);
      return;
    }
}

}  // namespace corvane::workflows
