/*
 * Turns stored JSON nodes and edges into steps and links and back, and answers what the graph
 * rules need to know about them. A step's type, and for a condition its config, decides its
 * routes; the order of those routes also drives displayOrder, which walks the links from the start
 * steps. Reading is lenient: missing members get defaults, and a list that is not made of objects
 * reads as empty, which readsWhole can tell beforehand. The functions work on their arguments and
 * constant tables, so they can be called in any order.
 */
#include "workflows/graph/workflow_graph.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "corvane/core/uuid.h"
#include "corvane/foundation/l10n.h"

namespace corvane::workflows {

using core::JSONObject;
using core::JSONValue;

// The key is looked up each time the returned function is called, not when it is made.
TextLookup applicationTexts() {
  return [](std::string_view key, const foundation::TextParams& params) {
    return foundation::L10n::localized(key, params);
  };
}

namespace {

// A missing position, one that is not an object and a missing axis all give 100, the same default
// as the fields of WorkflowStep.
double coordinate(const JSONValue* position, std::string_view axis) {
  if (position == nullptr || !position->isObject()) return 100;
  return position->number(axis).value_or(100);
}

}  // namespace

// A node without an id gets a new one on each read, so reading it twice gives two steps that do
// not compare equal. A config that is not an object leaves the step's config empty.
WorkflowStep WorkflowStep::fromNode(const JSONValue& node) {
  WorkflowStep step;
  step.id = node.string("id").value_or(graph::newId());
  step.type = node.string("type").value_or(std::string(graph::kLlm));
  step.label = node.string("label").value_or("");
  step.description = node.string("description").value_or("");
  if (const JSONValue* config = node.member("config"); config != nullptr && config->isObject())
    step.config = *config->objectValue();
  const JSONValue* position = node.member("position");
  step.x = coordinate(position, "x");
  step.y = coordinate(position, "y");
  return step;
}

// An empty description or config is left out, and fromNode reads the gap back as empty. An empty
// label does not survive the trip: it is written as kUnnamedStepLabel and comes back as that text.
JSONValue WorkflowStep::nodeDictionary() const {
  JSONValue node = JSONValue::object({
      {"id", id},
      {"type", type},
      {"label", label.empty() ? std::string(graph::kUnnamedStepLabel) : label},
      {"position", JSONValue::object({{"x", x}, {"y", y}})},
  });
  if (!description.empty()) node["description"] = description;
  if (!config.empty()) node["config"] = JSONValue(config);
  return node;
}

// Positions count as well, compared exactly, so a step that was only moved is a different one.
bool operator==(const WorkflowStep& a, const WorkflowStep& b) {
  return a.id == b.id && a.type == b.type && a.label == b.label && a.description == b.description && a.x == b.x &&
         a.y == b.y && JSONValue(a.config) == JSONValue(b.config);
}

WorkflowLink WorkflowLink::fromEdge(const JSONValue& edge) {
  WorkflowLink link;
  link.id = edge.string("id").value_or(graph::newId());
  link.source = edge.string("source").value_or("");
  link.target = edge.string("target").value_or("");
  const auto sourceHandle = edge.string("sourceHandle");
  const auto routeType = edge.string("routeType");
  // A non-empty sourceHandle wins. Otherwise routeType counts, but only as "fallback" or "error":
  // an empty sourceHandle with routeType "error" gives "error", and with another routeType it
  // gives "default". The handle is therefore never empty after reading.
  if (sourceHandle && !sourceHandle->empty()) link.handle = *sourceHandle;
  else if (routeType == "fallback" || routeType == "error") link.handle = *routeType;
  else link.handle = "default";
  return link;
}

JSONValue WorkflowLink::edgeDictionary() const {
  JSONValue edge = JSONValue::object({{"id", id}, {"source", source}, {"target", target}, {"sourceHandle", handle}});
  // Those two routes are written in both members, so a reader that knows only routeType still
  // finds them.
  if (handle == "fallback" || handle == "error") edge["routeType"] = handle;
  return edge;
}

namespace graph {

namespace {

// nodeType falls back on the row at index 2, so the llm row has to stay third when rows are added
// or moved.
constexpr std::array<NodeType, 10> kNodeTypes{{
    {kStart, "SHARED.WORKFLOW.NODE_START", "SHARED.WORKFLOW.NODE_DESC_START", "play.circle"},
    {kEnd, "SHARED.WORKFLOW.NODE_END", "SHARED.WORKFLOW.NODE_DESC_END", "stop.circle"},
    {kLlm, "SHARED.WORKFLOW.NODE_LLM", "SHARED.WORKFLOW.NODE_DESC_LLM", "brain"},
    {kFunction, "SHARED.WORKFLOW.NODE_FUNCTION", "SHARED.WORKFLOW.NODE_DESC_FUNCTION", "function"},
    {kSubagent, "SHARED.WORKFLOW.NODE_SUBAGENT", "SHARED.WORKFLOW.NODE_DESC_SUBAGENT", "square.stack.3d.up"},
    {kEvaluate, "SHARED.WORKFLOW.NODE_EVALUATE", "SHARED.WORKFLOW.NODE_DESC_EVALUATE", "arrow.triangle.merge"},
    {kNote, "SHARED.WORKFLOW.NODE_NOTE", "SHARED.WORKFLOW.NODE_DESC_NOTE", "note.text"},
    {kPassthrough, "SHARED.WORKFLOW.NODE_PASSTHROUGH", "SHARED.WORKFLOW.NODE_DESC_PASSTHROUGH", "arrow.right"},
    {kCondition, "SHARED.WORKFLOW.NODE_CONDITION", "SHARED.WORKFLOW.NODE_DESC_CONDITION", "arrow.triangle.branch"},
    {kApproval, "SHARED.WORKFLOW.NODE_APPROVAL", "SHARED.WORKFLOW.NODE_DESC_APPROVAL", "hand.thumbsup"},
}};

// Compares plain characters rather than asking the locale, so bytes of a multi-byte character
// never count as white space.
bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::span<const NodeType> nodeTypes() { return kNodeTypes; }

const NodeType& nodeType(std::string_view type) {
  for (const NodeType& row : kNodeTypes)
    if (row.type == type) return row;
  return kNodeTypes[2];
}

std::string newId() { return core::randomUuid(); }

// One element that is not an object discards the whole list, since branch numbers are positions
// and skipping an element would shift those after it. A branch without a condition text still
// counts, as an empty string.
std::vector<std::string> conditionBranches(const WorkflowStep& step) {
  std::vector<std::string> branches;
  const JSONValue* list = step.config.find("branches");
  if (list != nullptr && list->isArray()) {
    const auto& elements = *list->arrayValue();
    const bool allObjects = std::all_of(elements.begin(), elements.end(), [](const JSONValue& e) { return e.isObject(); });
    if (allObjects)
      for (const JSONValue& branch : elements) branches.push_back(branch.string("condition").value_or(""));
  }
  // A missing, unreadable or empty list still gives one blank branch, so a condition always offers
  // "branch-0" besides "else".
  if (branches.empty()) branches.emplace_back();
  return branches;
}

// The order matters: addStep wires the first handle, and displayOrder follows the routes in this
// order. A condition with two branches gives "branch-0", "branch-1", "else"; a type outside the
// table gives "default".
std::vector<std::string> requiredHandles(const WorkflowStep& step) {
  if (step.type == kEnd || step.type == kNote) return {};
  if (step.type == kCondition) {
    std::vector<std::string> handles;
    const std::size_t count = conditionBranches(step).size();
    for (std::size_t i = 0; i < count; ++i) handles.push_back("branch-" + std::to_string(i));
    handles.emplace_back("else");
    return handles;
  }
  if (step.type == kApproval) return {"yes", "no"};
  return {"default"};
}

// An approval has no "fallback", and a start step has neither route.
std::vector<std::string> optionalRoutes(const WorkflowStep& step) {
  if (step.type == kEnd || step.type == kNote || step.type == kStart) return {};
  if (step.type == kApproval) return {"error"};
  return {"fallback", "error"};
}

// "branch-2" and "branch-+2" give 2, while "branch-", "branch-2x" and a number too large for long
// long give nothing. A minus sign is accepted, so "branch--1" gives -1 and callers have to check
// the range before using it as a position.
std::optional<long long> branchIndex(std::string_view handle) {
  constexpr std::string_view prefix = "branch-";
  if (!handle.starts_with(prefix)) return std::nullopt;
  std::string_view rest = handle.substr(prefix.size());
  if (rest.empty()) return std::nullopt;
  // from_chars does not take a leading plus sign, so it is removed by hand.
  if (rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  // Parsing stops at the first character that is not a digit; anything left over makes the handle
  // no branch.
  if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  return value;
}

// The config is read only for a branch handle, as the other labels do not use the branches.
std::string routeLabel(std::string_view handle, const WorkflowStep& step, const TextLookup& texts) {
  return routeLabel(handle, branchIndex(handle) ? conditionBranches(step) : std::vector<std::string>{}, texts);
}

std::string routeLabel(std::string_view handle, const std::vector<std::string>& branches, const TextLookup& texts) {
  if (handle == "default") return texts("SHARED.WORKFLOW.ROUTE_DEFAULT", {});
  if (handle == "fallback") return texts("SHARED.WORKFLOW.ROUTE_FALLBACK", {});
  if (handle == "error") return texts("SHARED.WORKFLOW.ROUTE_ERROR", {});
  if (handle == "yes") return texts("SHARED.WORKFLOW.APPROVAL_YES", {});
  if (handle == "no") return texts("SHARED.WORKFLOW.APPROVAL_NO", {});
  if (handle == "else") return texts("SHARED.WORKFLOW.CONDITION_ELSE_HEADER", {});
  // Branch 0 gets the "if" header and the others the "else if" header. With the text "x > 3" on
  // branch 1, the label is the "else if" header followed by ": x > 3". A blank text, or a number
  // outside the list, leaves the bare header.
  if (const auto index = branchIndex(handle)) {
    const std::string header =
        texts(*index == 0 ? "SHARED.WORKFLOW.CONDITION_IF_HEADER" : "SHARED.WORKFLOW.CONDITION_ELSEIF_HEADER", {});
    if (*index >= 0 && static_cast<std::size_t>(*index) < branches.size() && !branches[*index].empty())
      return header + ": " + branches[*index];
    return header;
  }
  // An unknown route is shown under its own handle.
  return std::string(handle);
}

// Works on its own copy of the steps. Either end of a link is enough, even when the other end
// names no step.
std::vector<WorkflowStep> promotingLinkedNotes(std::vector<WorkflowStep> steps, const std::vector<WorkflowLink>& links) {
  std::unordered_set<std::string> linked;
  for (const WorkflowLink& link : links) {
    linked.insert(link.source);
    linked.insert(link.target);
  }
  for (WorkflowStep& step : steps)
    if (step.type == kNote && linked.contains(step.id)) step.type = std::string(kPassthrough);
  return steps;
}

// Walks breadth first. Take a start step leading to an approval with "no" to C listed before "yes"
// to B, and B leading to an end step: "yes" ranks 0 and "no" ranks 1, so the result is start,
// approval, B, C, end.
std::vector<WorkflowStep> displayOrder(const std::vector<WorkflowStep>& steps, const std::vector<WorkflowLink>& links) {
  std::unordered_map<std::string, const WorkflowStep*> byId;
  // The map and the walk hold pointers into `steps` and `links`, which stay untouched until the
  // copies are made at the end.
  for (const WorkflowStep& step : steps) byId.try_emplace(step.id, &step);
  std::unordered_map<std::string, std::vector<const WorkflowLink*>> leaving;
  for (const WorkflowLink& link : links) leaving[link.source].push_back(&link);
  std::deque<std::string> queue;
  for (const WorkflowStep& step : steps)
    if (step.type == kStart) queue.push_back(step.id);
  std::unordered_set<std::string> visited;
  std::vector<const WorkflowStep*> order;
  while (!queue.empty()) {
    const std::string id = queue.front();
    queue.pop_front();
    auto found = byId.find(id);
    // A step can be queued several times before its turn, so the check here is what stops repeats
    // and loops. Links to a step that does not exist end here too.
    if (visited.contains(id) || found == byId.end()) continue;
    visited.insert(id);
    const WorkflowStep& step = *found->second;
    order.push_back(&step);
    std::vector<std::string> routes = requiredHandles(step);
    for (auto& extra : optionalRoutes(step)) routes.push_back(std::move(extra));
    // The keys are views of the strings in `routes`, so that vector must not change once this map
    // is filled.
    std::unordered_map<std::string_view, long> position;
    for (std::size_t i = 0; i < routes.size(); ++i) position.try_emplace(routes[i], static_cast<long>(i));
    auto rank = [&](const std::string& handle) {
      const auto at = position.find(handle);
      // A handle the step does not offer ranks behind its own routes, which count up from 0.
      return at == position.end() ? 99L : at->second;
    };
    const auto from = leaving.find(id);
    std::vector<const WorkflowLink*> out = from == leaving.end() ? std::vector<const WorkflowLink*>{} : from->second;
    // Stable, so links of equal rank, such as several on one route, keep their stored order.
    std::stable_sort(out.begin(), out.end(),
                     [&](const WorkflowLink* a, const WorkflowLink* b) { return rank(a->handle) < rank(b->handle); });
    auto isEnd = [&](const std::string& target) {
      auto at = byId.find(target);
      return at != byId.end() && at->second->type == kEnd;
    };
    for (const WorkflowLink* link : out)
      if (!visited.contains(link->target) && !isEnd(link->target)) queue.push_back(link->target);
    for (const WorkflowLink* link : out)
      if (!visited.contains(link->target) && isEnd(link->target)) queue.push_back(link->target);
  }
  // Reached end steps are held back until the other reached steps are out, however early the walk
  // met them. Unreached steps follow in their stored order, end steps among them.
  std::vector<WorkflowStep> result;
  for (const WorkflowStep* step : order)
    if (step->type != kEnd) result.push_back(*step);
  for (const WorkflowStep* step : order)
    if (step->type == kEnd) result.push_back(*step);
  for (const WorkflowStep& step : steps)
    if (!visited.contains(step.id)) result.push_back(step);
  return result;
}

namespace {

// All or nothing: one element of another kind gives null for the whole list. An empty array gives
// a valid pointer, which is how readsWhole tells it from a bad value. The pointer leads into
// `value` and lives no longer than it does.
const JSONValue::Array* arrayOfObjects(const JSONValue* value) {
  if (value == nullptr || !value->isArray()) return nullptr;
  const auto& elements = *value->arrayValue();
  for (const JSONValue& element : elements)
    if (!element.isObject()) return nullptr;
  return &elements;
}

}  // namespace

std::vector<WorkflowStep> stepsFromNodes(const JSONValue* nodes) {
  std::vector<WorkflowStep> steps;
  if (const auto* elements = arrayOfObjects(nodes))
    for (const JSONValue& node : *elements) steps.push_back(WorkflowStep::fromNode(node));
  return steps;
}

std::vector<WorkflowLink> linksFromEdges(const JSONValue* edges) {
  std::vector<WorkflowLink> links;
  if (const auto* elements = arrayOfObjects(edges))
    for (const JSONValue& edge : *elements) links.push_back(WorkflowLink::fromEdge(edge));
  return links;
}

// A null pointer stands for a member that is missing, which loses nothing when read as empty.
bool readsWhole(const JSONValue* list) {
  return list == nullptr || list->isNull() || arrayOfObjects(list) != nullptr;
}

std::string trimmedWhitespace(std::string_view text) {
  while (!text.empty() && isWhite(text.front())) text.remove_prefix(1);
  while (!text.empty() && isWhite(text.back())) text.remove_suffix(1);
  return std::string(text);
}

namespace {

// The length of a horizontal space separator at the start (or end) of text:
// space, tab, no-break space and the Unicode Zs block.
std::size_t leadingSpace(std::string_view text) {
  // The result is a length in bytes, with 0 for no separator, so the trimming loops can use it
  // both as the amount to cut and as the sign to stop.
  if (text.empty()) return 0;
  const auto c = static_cast<unsigned char>(text[0]);
  if (c == ' ' || c == '\t') return 1;
  static constexpr std::string_view kSeparators[] = {
      "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
      "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
      "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  for (std::string_view separator : kSeparators)
    if (text.starts_with(separator)) return separator.size();
  return 0;
}

std::size_t trailingSpace(std::string_view text) {
  if (text.empty()) return 0;
  const auto c = static_cast<unsigned char>(text.back());
  if (c == ' ' || c == '\t') return 1;
  // The separators in the table are two or three bytes long, so both tails are tried. The match
  // must fill the whole tail: a tail that merely starts with a plain space gives 1 and is refused.
  // A separator of another length would need its length added here.
  for (std::size_t length : {2U, 3U})
    if (text.size() >= length && leadingSpace(text.substr(text.size() - length)) == length) return length;
  return 0;
}

}  // namespace

// Unlike trimmedWhitespace, this stops at a line break: a tab, a newline and "a" lose only the
// tab.
std::string trimmedHorizontalSpace(std::string_view text) {
  while (std::size_t n = leadingSpace(text)) text.remove_prefix(n);
  while (std::size_t n = trailingSpace(text)) text.remove_suffix(n);
  return std::string(text);
}

}  // namespace graph
}  // namespace corvane::workflows
