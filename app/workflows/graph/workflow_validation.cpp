/*
 * Checks a workflow graph and gathers what is wrong with it. The main check indexes steps and
 * links, tests links, then steps, then reachability from the start, and finally condenses the
 * findings into a list of messages. Issues are stored per step and per link id in the order found,
 * and the summary takes the first of each, so the order of the checks decides what a user reads
 * there. A separate check for AI authoring returns codes instead of texts and walks the graph
 * backwards from the ends.
 */
#include "workflows/graph/workflow_validation.h"

#include <algorithm>
#include <deque>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace corvane::workflows::graph {

using core::JSONValue;

namespace {

// The messages in the order first found, each once.
class MessageList {
 public:
  // Keeps a reference and appends straight to the caller's list, which must outlive this object.
  explicit MessageList(std::vector<std::string>& list) : list_(list) {}
  void add(const std::string& text) {
    if (seen_.insert(text).second) list_.push_back(text);
  }

 private:
  std::vector<std::string>& list_;
  std::unordered_set<std::string> seen_;
};

}  // namespace

Validation validate(const std::vector<WorkflowStep>& original, const std::vector<WorkflowLink>& links,
                    const TextLookup& texts) {
  Validation result;
  MessageList messages(result.messages);
  auto text = [&](std::string_view key, const foundation::TextParams& params = {}) { return texts(key, params); };
  // The checks run on this promoted copy, not on the steps passed in. It must stay unchanged from
  // here on, as byId and conditionRoutes hold pointers to its elements.
  const std::vector<WorkflowStep> steps = promotingLinkedNotes(original, links);

  std::unordered_map<std::string, const WorkflowStep*> byId;
  // With duplicate ids the first step stays in the index, so links resolve to that one.
  for (const WorkflowStep& step : steps) byId.try_emplace(step.id, &step);
  auto stepOf = [&](const std::string& id) -> const WorkflowStep* {
    auto found = byId.find(id);
    return found == byId.end() ? nullptr : found->second;
  };

  const auto startCount = std::count_if(steps.begin(), steps.end(), [](const WorkflowStep& s) { return s.type == kStart; });
  if (startCount == 0) {
    messages.add(text("SHARED.WORKFLOW.VALIDATION_NEEDS_START"));
  } else if (startCount > 1) {
    // The general message goes out once, and each start step is marked as well. Being recorded
    // before the link checks, it is the first issue of those steps and so the one the summary
    // shows.
    const std::string message = text("SHARED.WORKFLOW.VALIDATION_ONE_START");
    messages.add(message);
    for (const WorkflowStep& step : steps)
      if (step.type == kStart) result.nodeIssues[step.id].push_back(message);
  }
  if (std::none_of(steps.begin(), steps.end(), [](const WorkflowStep& s) { return s.type == kEnd; }))
    messages.add(text("SHARED.WORKFLOW.VALIDATION_NEEDS_END"));

  std::unordered_map<std::string, std::vector<const WorkflowLink*>> incoming;
  std::unordered_map<std::string, std::vector<const WorkflowLink*>> outgoing;
  // The vector keeps groups in the order first met, while the map finds a group's place by key.
  // Two links leaving "a" by "yes" share the key "a:yes" and end up as one group with two ids.
  std::vector<std::pair<std::string, std::vector<std::string>>> routeGroups;
  std::unordered_map<std::string, std::size_t> routeGroupAt;  // key to its place in routeGroups
  std::unordered_map<const WorkflowStep*, std::unordered_set<std::string>> conditionRoutes;
  for (const WorkflowLink& link : links) {
    const WorkflowStep* source = stepOf(link.source);
    const WorkflowStep* target = stepOf(link.target);
    if (source == nullptr) result.edgeIssues[link.id].push_back(text("SHARED.WORKFLOW.VALIDATION_EDGE_SOURCE_MISSING"));
    if (target == nullptr) result.edgeIssues[link.id].push_back(text("SHARED.WORKFLOW.VALIDATION_EDGE_TARGET_MISSING"));
    // Links with a missing end, and self-links below, do not enter the indexes. They therefore do
    // not count as incoming or outgoing for the step checks, nor does the reachability walk follow
    // them.
    if (source == nullptr || target == nullptr) continue;
    if (link.source == link.target) {
      result.edgeIssues[link.id].push_back(text("SHARED.WORKFLOW.VALIDATION_EDGE_SELF"));
      continue;
    }
    incoming[link.target].push_back(&link);
    outgoing[link.source].push_back(&link);
    const std::string key = link.source + ":" + link.handle;
    const auto [group, fresh] = routeGroupAt.try_emplace(key, routeGroups.size());
    if (fresh) routeGroups.push_back({key, {link.id}});
    else routeGroups[group->second].second.push_back(link.id);

    // The handle check.
    bool allowed = false;
    if (source->type == kCondition) {
      // Its branch routes, made once per condition however many links leave it.
      auto routes = conditionRoutes.find(source);
      if (routes == conditionRoutes.end()) {
        const auto handles = requiredHandles(*source);
        routes = conditionRoutes.emplace(source, std::unordered_set<std::string>(handles.begin(), handles.end())).first;
      }
      // Besides its branch routes, a condition may be left by "fallback" and "error"; these are
      // optional, as the step check below asks for the required handles alone.
      allowed = routes->second.contains(link.handle) || link.handle == "fallback" || link.handle == "error";
    } else if (source->type == kApproval) {
      allowed = link.handle == "yes" || link.handle == "no" || link.handle == "error";
    } else if (source->type == kEnd) {
      const std::string message = text("SHARED.WORKFLOW.VALIDATION_NODE_CANNOT_CONNECT_FROM");
      result.nodeIssues[source->id].push_back(message);
      result.edgeIssues[link.id].push_back(message);
      // The link already has its message, so this keeps the handle message from being added on
      // top, whatever the handle is.
      allowed = true;
    } else if (source->type == kStart) {
      allowed = link.handle.empty() || link.handle == "default";
    } else {
      allowed = link.handle.empty() || link.handle == "default" || link.handle == "fallback" || link.handle == "error";
    }
    if (!allowed) {
      const std::string message = text("SHARED.WORKFLOW.VALIDATION_HANDLE_INVALID");
      result.nodeIssues[source->id].push_back(message);
      result.edgeIssues[link.id].push_back(message);
    }
    // Routes into a condition.
    if (target->type == kCondition) {
      // The source's type is tested first: an "error" link from one condition to another gets the
      // condition message, while the same handle from another step gets the route message.
      if (source->type == kCondition)
        result.edgeIssues[link.id].push_back(text("NATIVE.ASSISTANTS.WORKFLOW_CONDITION_TO_CONDITION"));
      else if (source->type == kApproval || link.handle == "fallback" || link.handle == "error")
        result.edgeIssues[link.id].push_back(text("NATIVE.ASSISTANTS.WORKFLOW_ROUTE_INTO_CONDITION"));
    }
  }

  for (const auto& [key, ids] : routeGroups) {
    // Two or more links on one route are all marked, the first included, since none of them has
    // precedence.
    if (ids.size() < 2) continue;
    const std::string message = text("SHARED.WORKFLOW.VALIDATION_HANDLE_DUPLICATE");
    for (const std::string& id : ids) result.edgeIssues[id].push_back(message);
  }

  // Static because linksOf returns a reference: a local empty list would be gone by the time the
  // caller reads it.
  static const std::vector<const WorkflowLink*> kNone;
  auto linksOf = [](const auto& map, const std::string& id) -> const std::vector<const WorkflowLink*>& {
    auto found = map.find(id);
    return found == map.end() ? kNone : found->second;
  };
  for (const WorkflowStep& step : steps) {
    const auto& in = linksOf(incoming, step.id);
    const auto& out = linksOf(outgoing, step.id);
    // The step's outgoing links per handle, counted once.
    std::unordered_map<std::string_view, std::size_t> perHandle;
    // The counter's keys are views of the links' own handle texts, valid because the links outlast
    // the loop.
    for (const WorkflowLink* l : out) ++perHandle[l->handle];
    auto countHandle = [&perHandle](const auto&, std::string_view handle) -> std::size_t {
      const auto found = perHandle.find(handle);
      return found == perHandle.end() ? 0 : found->second;
    };
    auto add = [&](std::string_view key, const foundation::TextParams& params = {}) {
      result.nodeIssues[step.id].push_back(text(key, params));
    };
    // Each listed handle needs exactly one link: none asks for a target, two or more report that
    // one is allowed. An approval with two "yes" links and no "no" link gets one message of each
    // kind.
    auto routeTargets = [&](const std::vector<std::string>& handles) {
      for (const std::string& handle : handles) {
        const auto count = countHandle(out, handle);
        if (count == 0) add("SHARED.WORKFLOW.VALIDATION_HANDLE_NEEDS_TARGET", {{"handle", handle}});
        else if (count > 1) add("SHARED.WORKFLOW.VALIDATION_HANDLE_ONE_TARGET", {{"handle", handle}});
      }
    };
    // A way onward means a "default" or "fallback" link; an "error" link alone does not count.
    const bool leaves = countHandle(out, "default") + countHandle(out, "fallback") > 0;
    if (step.type == kStart) {
      if (!in.empty()) add("SHARED.WORKFLOW.VALIDATION_START_NO_INCOMING");
      if (out.empty()) add("SHARED.WORKFLOW.VALIDATION_START_NEEDS_OUTGOING");
    } else if (step.type == kEnd) {
      if (in.empty()) add("SHARED.WORKFLOW.VALIDATION_END_NEEDS_INCOMING");
      if (!out.empty()) add("SHARED.WORKFLOW.VALIDATION_END_NO_OUTGOING");
    } else if (step.type == kPassthrough) {
      if (in.empty()) add("SHARED.WORKFLOW.VALIDATION_NODE_NEEDS_INCOMING");
      if (!leaves) add("SHARED.WORKFLOW.VALIDATION_NODE_NEEDS_OUTGOING");
      if (countHandle(out, "default") > 1) add("SHARED.WORKFLOW.VALIDATION_HANDLE_ONE_TARGET", {{"handle", "default"}});
    } else if (step.type == kCondition) {
      if (in.empty()) add("SHARED.WORKFLOW.VALIDATION_NODE_NEEDS_INCOMING");
      const auto branches = conditionBranches(step);
      // A branch of nothing but whitespace counts as having no expression. However many are blank,
      // the message is added once.
      if (std::any_of(branches.begin(), branches.end(), [](const std::string& b) { return trimmedWhitespace(b).empty(); }))
        add("SHARED.WORKFLOW.VALIDATION_CONDITION_NEEDS_EXPRESSION");
      routeTargets(requiredHandles(step));
    } else if (step.type == kApproval) {
      if (in.empty()) add("SHARED.WORKFLOW.VALIDATION_NODE_NEEDS_INCOMING");
      routeTargets({"yes", "no"});
    } else if (step.type == kNote) {
      // An unlinked note takes no part in the flow.
    } else {
      if (in.empty()) add("SHARED.WORKFLOW.VALIDATION_NODE_NEEDS_INCOMING");
      if (!leaves) add("SHARED.WORKFLOW.VALIDATION_NODE_NEEDS_OUTGOING");
    }
  }

  // Reachability is judged with exactly one start, since with none or several there is no single
  // place to begin. The count also guarantees that the search below finds a step.
  if (startCount == 1) {
    const auto start = std::find_if(steps.begin(), steps.end(), [](const WorkflowStep& s) { return s.type == kStart; });
    std::unordered_set<std::string> visited{start->id};
    std::deque<std::string> queue{start->id};
    while (!queue.empty()) {
      // Copied before the pop, which destroys the queue's element.
      const std::string id = queue.front();
      queue.pop_front();
      for (const WorkflowLink* link : linksOf(outgoing, id))
        if (visited.insert(link->target).second) queue.push_back(link->target);
    }
    // Added after the other step checks, so it reaches the summary only for steps with no earlier
    // issue. Unlinked notes are exempt.
    for (const WorkflowStep& step : steps)
      if (step.type != kNote && !visited.contains(step.id))
        result.nodeIssues[step.id].push_back(text("SHARED.WORKFLOW.VALIDATION_NODE_UNREACHABLE"));
  }

  for (const WorkflowStep& step : steps) {
    auto found = result.nodeIssues.find(step.id);
    if (found == result.nodeIssues.end() || found->second.empty()) continue;
    // Just the first issue is summarised; the rest stay in nodeIssues. Two steps with the same
    // label and the same first issue share one line.
    messages.add(step.label + ": " + found->second.front());
  }
  for (const WorkflowLink& link : links) {
    auto found = result.edgeIssues.find(link.id);
    if (found == result.edgeIssues.end() || found->second.empty()) continue;
    // The message names the error but not the link, so several links with the same first error
    // give one line.
    messages.add(text("SHARED.WORKFLOW.VALIDATION_EDGE_MESSAGE", {{"error", found->second.front()}}));
  }
  return result;
}

// Returns the first entry that has content, trying keys in the given order. Null and empty entries
// are passed over, and values that are not text count by their JSON form, so a number is content.
std::string configText(const core::JSONObject& config, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    const JSONValue* value = config.find(key);
    if (value == nullptr || value->isNull()) continue;
    std::string form;
    if (const std::string* text = value->stringValue()) form = *text;
    else form = value->jsonString();
    if (form.empty()) continue;
    // Trimming comes after the test for emptiness, so a whitespace-only entry ends the search with
    // empty text: a "systemPrompt" of one blank hides a filled "prompt".
    return trimmedWhitespace(form);
  }
  return {};
}

// Returns at most three codes, in a fixed order and each at most once, whatever the number of
// steps at fault. An empty result means that none of the three checks failed.
std::vector<std::string> aiAuthoringIssues(const std::string& name, const std::string& systemPrompt,
                                           const std::vector<WorkflowStep>& steps,
                                           const std::vector<WorkflowLink>& links) {
  std::vector<std::string> issues;
  std::set<std::string> stepIds;
  for (const WorkflowStep& step : steps) stepIds.insert(step.id);
  std::set<std::string> linkIds;
  for (const WorkflowLink& link : links) linkIds.insert(link.id);
  // A set smaller than its list means a repeated id: steps a, b, a give 2 ids for 3 steps. Steps
  // and links are compared separately, so a step and a link may share an id.
  if (stepIds.size() < steps.size() || linkIds.size() < links.size()) issues.emplace_back("AI_AUTHORING.INVALID_IDS");

  bool configMissing = trimmedWhitespace(name).empty() || trimmedWhitespace(systemPrompt).empty();
  for (const WorkflowStep& step : steps) {
    std::vector<std::string> keys;
    // "systemPrompt" is looked at before "prompt", and either can satisfy the check. Step types
    // not listed here need no configuration.
    if (step.type == kLlm || step.type == kEvaluate) keys = {"systemPrompt", "prompt"};
    else if (step.type == kApproval) keys = {"question"};
    else if (step.type == kFunction) keys = {"functionName"};
    else if (step.type == kSubagent) keys = {"itemsSource"};
    else continue;
    if (configText(step.config, keys).empty()) configMissing = true;
  }
  if (configMissing) issues.emplace_back("AI_AUTHORING.CONFIG_REQUIRED");

  // Backwards from the ends along the links: every step that has a path to one.
  std::unordered_map<std::string, std::vector<const WorkflowLink*>> entering;
  // Grouped by target so that the walk can go from a step to those leading into it.
  for (const WorkflowLink& link : links) entering[link.target].push_back(&link);
  std::unordered_set<std::string> reaches;
  std::deque<std::string> queue;
  for (const WorkflowStep& step : steps)
    if (step.type == kEnd && reaches.insert(step.id).second) queue.push_back(step.id);
  while (!queue.empty()) {
    // Moving the id out before the pop is enough, because the emptied element is removed at once.
    const std::string id = std::move(queue.front());
    queue.pop_front();
    const auto found = entering.find(id);
    if (found == entering.end()) continue;
    for (const WorkflowLink* link : found->second)
      if (reaches.insert(link->source).second) queue.push_back(link->source);
  }
  // Without an end step nothing is reached, so any step other than a note raises the code. An
  // empty step list does not. Notes are judged by the type passed in, as no promotion takes place
  // here.
  if (std::any_of(steps.begin(), steps.end(),
                  [&](const WorkflowStep& s) { return s.type != kNote && !reaches.contains(s.id); }))
    issues.emplace_back("AI_AUTHORING.NO_END_PATH");
  return issues;
}

}  // namespace corvane::workflows::graph
