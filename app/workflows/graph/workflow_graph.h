#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/foundation/translation_catalogs.h"

// The graph of a workflow as plain values: its steps (nodes) and links
// (edges), the node-type table, the routes each step offers, the JSON form
// stored in the record and the presets, and the order of the step list.
// Nothing here uses Qt or keeps state.
namespace corvane::workflows {

// The text of a translation key; the graph functions take one so their
// tests can see the keys.
using TextLookup = std::function<std::string(std::string_view key, const foundation::TextParams& params)>;
// The application's lookup (the shared catalogues in the current language).
TextLookup applicationTexts();

// One node of a graph.
struct WorkflowStep {
  std::string id;
  std::string type;
  std::string label;
  std::string description;
  core::JSONObject config;
  double x = 100;
  double y = 100;

  // Reads one "nodes" element; never fails (defaults for what is missing).
  static WorkflowStep fromNode(const core::JSONValue& node);
  core::JSONValue nodeDictionary() const;
  friend bool operator==(const WorkflowStep& a, const WorkflowStep& b);
};

// One edge: it leaves `source` along the route `handle` into `target`.
struct WorkflowLink {
  std::string id;
  std::string source;
  std::string target;
  std::string handle = "default";

  static WorkflowLink fromEdge(const core::JSONValue& edge);
  core::JSONValue edgeDictionary() const;
  friend bool operator==(const WorkflowLink&, const WorkflowLink&) = default;
};

namespace graph {

inline constexpr std::string_view kStart = "start";
inline constexpr std::string_view kEnd = "end";
inline constexpr std::string_view kLlm = "llm";
inline constexpr std::string_view kFunction = "function";
inline constexpr std::string_view kSubagent = "subagent";
inline constexpr std::string_view kEvaluate = "evaluate";
inline constexpr std::string_view kNote = "note";
inline constexpr std::string_view kPassthrough = "passthrough";
inline constexpr std::string_view kCondition = "condition";
inline constexpr std::string_view kApproval = "approval";
// The label a step without one is written with.
inline constexpr std::string_view kUnnamedStepLabel = "Stap";

struct NodeType {
  std::string_view type;
  std::string_view labelKey;
  std::string_view descriptionKey;
  std::string_view symbol;
};

// The ten node types, in palette order.
std::span<const NodeType> nodeTypes();
// The row of `type`; the "llm" row for a type outside the table.
const NodeType& nodeType(std::string_view type);

// A fresh lower-case 36-character id.
std::string newId();

// The "condition" texts of the step's "branches"; at least one entry.
std::vector<std::string> conditionBranches(const WorkflowStep& step);
// The main routes of a step, in route order.
std::vector<std::string> requiredHandles(const WorkflowStep& step);
// The routes a step may carry but need not.
std::vector<std::string> optionalRoutes(const WorkflowStep& step);
// The text shown beside a route.
std::string routeLabel(std::string_view handle, const WorkflowStep& step, const TextLookup& texts);
// The same with the step's `conditionBranches`, read once for all its routes.
std::string routeLabel(std::string_view handle, const std::vector<std::string>& branches, const TextLookup& texts);
// The branch number of a "branch-N" handle.
std::optional<long long> branchIndex(std::string_view handle);

// A note that a link touches becomes a "passthrough" step.
std::vector<WorkflowStep> promotingLinkedNotes(std::vector<WorkflowStep> steps, const std::vector<WorkflowLink>& links);
// The order of the editor's step list: a walk from the start steps, the end
// steps after the rest, unreached steps last.
std::vector<WorkflowStep> displayOrder(const std::vector<WorkflowStep>& steps, const std::vector<WorkflowLink>& links);

// Arrays of node and edge objects; a value that is not an array of objects
// reads as empty.
std::vector<WorkflowStep> stepsFromNodes(const core::JSONValue* nodes);
std::vector<WorkflowLink> linksFromEdges(const core::JSONValue* edges);
// Whether a stored "nodes" or "edges" member reads as written: missing,
// null, or an array of objects. Anything else reads as empty, dropping
// whatever it held.
bool readsWhole(const core::JSONValue* list);

// Trimming as the workflow rules use it.
std::string trimmedWhitespace(std::string_view text);      // spaces, tabs, line breaks
std::string trimmedHorizontalSpace(std::string_view text);  // spaces and tabs (and other space separators)

}  // namespace graph
}  // namespace corvane::workflows
