/*
 * Checks how steps and links are read from and written to JSON, and the rules derived from them:
 * which routes a type has, how routes are labelled, when a note becomes a passthrough, and in
 * which order steps are shown. Most tests are tables of small inputs with literal expected values,
 * and none depends on another. Reading is tolerant: missing or mistyped members get defaults
 * instead of raising an error.
 */
#include "workflows/graph/workflow_graph.h"

#include <gtest/gtest.h>

#include "corvane/core/uuid.h"
#include "workflows/graph/tests/test_texts.h"

namespace corvane::workflows {
namespace {

using core::JSONValue;
using testing::branches;
using testing::keyTexts;
using testing::link;
using testing::step;

std::vector<std::string> idsOf(const std::vector<WorkflowStep>& steps) {
  std::vector<std::string> ids;
  for (const auto& s : steps) ids.push_back(s.id);
  return ids;
}

TEST(WorkflowGraph, EmptyNodeAndEdgeReadWithDefaultsAndFreshIds) {
  // A node without an id gets a new one on every read, so reading the same JSON twice gives two
  // different steps.
  const WorkflowStep a = WorkflowStep::fromNode(JSONValue::object());
  const WorkflowStep b = WorkflowStep::fromNode(JSONValue::object());
  EXPECT_TRUE(core::isUuidText(a.id));
  EXPECT_EQ(a.id.size(), 36U);
  EXPECT_NE(a.id, b.id);
  EXPECT_EQ(a.type, "llm");
  EXPECT_TRUE(a.label.empty());
  EXPECT_TRUE(a.config.empty());
  EXPECT_EQ(a.x, 100);
  EXPECT_EQ(a.y, 100);
  const WorkflowLink l = WorkflowLink::fromEdge(JSONValue::object());
  EXPECT_TRUE(core::isUuidText(l.id));
  // The link's own id is generated, but a missing source stays empty, since there is no step it
  // could refer to.
  EXPECT_EQ(l.source, "");
  EXPECT_EQ(l.handle, "default");
}

TEST(WorkflowGraph, EdgeHandleRule) {
  // A non-empty text sourceHandle wins over routeType. Otherwise routeType counts if it is "error"
  // or "fallback", and everything else becomes "default". A number as sourceHandle is treated as
  // absent.
  struct Case {
    JSONValue edge;
    std::string handle;
  } cases[] = {
      {JSONValue::object({{"sourceHandle", ""}, {"routeType", "error"}}), "error"},
      {JSONValue::object({{"sourceHandle", "branch-2"}, {"routeType", "error"}}), "branch-2"},
      {JSONValue::object({{"routeType", "fallback"}}), "fallback"},
      {JSONValue::object({{"routeType", "other"}}), "default"},
      {JSONValue::object(), "default"},
      {JSONValue::object({{"sourceHandle", 3}}), "default"},
  };
  for (const auto& c : cases) EXPECT_EQ(WorkflowLink::fromEdge(c.edge).handle, c.handle) << c.edge.jsonString();
}

TEST(WorkflowGraph, PositionCoordinatesReadSeparately) {
  // The y is text, not a number, so it falls back to 100 without dragging the valid x of 40 along.
  const auto s = WorkflowStep::fromNode(JSONValue::object({{"position", JSONValue::object({{"x", 40}, {"y", "10"}})}}));
  EXPECT_EQ(s.x, 40.0);
  EXPECT_EQ(s.y, 100.0);
  EXPECT_EQ(WorkflowStep::fromNode(JSONValue::object({{"position", "here"}})).x, 100.0);
}

TEST(WorkflowGraph, WritesNodesAndEdges) {
  WorkflowStep s = step("a", "llm");
  s.label.clear();
  // An empty label is written as "Stap", while an empty description and config are left out
  // altogether.
  EXPECT_EQ(s.nodeDictionary().jsonString(),
            R"({"id":"a","label":"Stap","position":{"x":100,"y":100},"type":"llm"})");
  s.description = "d";
  s.config = core::JSONObject{{"prompt", "p"}};
  EXPECT_TRUE(s.nodeDictionary().member("description") != nullptr);
  EXPECT_TRUE(s.nodeDictionary().member("config") != nullptr);
  EXPECT_EQ(link("l", "a", "b").edgeDictionary().jsonString(),
            R"({"id":"l","source":"a","sourceHandle":"default","target":"b"})");
  // The error route is written twice, as sourceHandle and as routeType; the default route above
  // gets no routeType.
  EXPECT_EQ(link("l", "a", "b", "error").edgeDictionary().jsonString(),
            R"({"id":"l","routeType":"error","source":"a","sourceHandle":"error","target":"b"})");
  // What is written reads back the same.
  s.label = "Samenvatten";
  // The label has to be set before this round trip: an empty one would come back as "Stap" and the
  // steps would differ.
  const WorkflowStep back = WorkflowStep::fromNode(s.nodeDictionary());
  EXPECT_EQ(back, s);
}

TEST(WorkflowGraph, RoutesOfEachType) {
  // The order within each list is part of the expectation. A condition without branches still has
  // branch-0, so it has one branch to link from next to "else". An unknown type gets the routes of
  // an llm step, and a start has no fallback or error route.
  struct Case {
    WorkflowStep step;
    std::vector<std::string> required;
    std::vector<std::string> optional;
  } cases[] = {
      {step("s", "start"), {"default"}, {}},
      {step("e", "end"), {}, {}},
      {step("n", "note"), {}, {}},
      {step("l", "llm"), {"default"}, {"fallback", "error"}},
      {step("x", "unknown"), {"default"}, {"fallback", "error"}},
      {step("a", "approval"), {"yes", "no"}, {"error"}},
      {step("c", "condition"), {"branch-0", "else"}, {"fallback", "error"}},
      {step("c3", "condition", "", branches({"a", "b", "c"})), {"branch-0", "branch-1", "branch-2", "else"}, {"fallback", "error"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(graph::requiredHandles(c.step), c.required) << c.step.id;
    EXPECT_EQ(graph::optionalRoutes(c.step), c.optional) << c.step.id;
  }
}

TEST(WorkflowGraph, NodeTypeOutsideTableIsTheLlmRow) {
  // Adding a node type to the table means raising this count.
  EXPECT_EQ(graph::nodeTypes().size(), 10U);
  EXPECT_EQ(graph::nodeType("mystery").type, "llm");
  EXPECT_EQ(graph::nodeType("approval").symbol, "hand.thumbsup");
}

TEST(WorkflowGraph, RouteLabels) {
  const WorkflowStep condition = step("c", "condition", "", branches({"x > 1", "y"}));
  // Branch 0 gets the IF header and later branches the ELSEIF header, each followed by the
  // branch's own text. With two branches, branch-7 is out of range and shows the header alone. A
  // handle without a valid number after "branch-", or one that is not known, is shown as it
  // stands.
  struct Case {
    std::string handle;
    std::string label;
  } cases[] = {
      {"default", "SHARED.WORKFLOW.ROUTE_DEFAULT"},
      {"else", "SHARED.WORKFLOW.CONDITION_ELSE_HEADER"},
      {"branch-0", "SHARED.WORKFLOW.CONDITION_IF_HEADER: x > 1"},
      {"branch-1", "SHARED.WORKFLOW.CONDITION_ELSEIF_HEADER: y"},
      {"branch-7", "SHARED.WORKFLOW.CONDITION_ELSEIF_HEADER"},
      {"branch-", "branch-"},
      {"branch-x", "branch-x"},
      {"sideways", "sideways"},
  };
  for (const auto& c : cases) EXPECT_EQ(graph::routeLabel(c.handle, condition, keyTexts()), c.label) << c.handle;
}

TEST(WorkflowGraph, PromotesOnlyLinkedNotes) {
  // Being the target of a link is enough to promote n2; the source "x" does not have to be among
  // the steps.
  const auto steps = graph::promotingLinkedNotes({step("n1", "note"), step("n2", "note")}, {link("l", "x", "n2")});
  EXPECT_EQ(steps[0].type, "note");
  EXPECT_EQ(steps[1].type, "passthrough");
}

TEST(WorkflowGraph, DisplayOrderPutsEndLastAndSortsRoutes) {
  // The steps are listed back to front, so the result must come from following the links. From A
  // the default route leads to E and the fallback to B, which would put E first, but an end step
  // is held back until the others are placed.
  const std::vector<WorkflowStep> steps{step("E", "end"), step("B", "llm"), step("A", "llm"), step("S", "start")};
  const std::vector<WorkflowLink> links{link("1", "S", "A"), link("2", "A", "E"), link("3", "A", "B", "fallback"),
                                        link("4", "B", "E")};
  EXPECT_EQ(idsOf(graph::displayOrder(steps, links)), (std::vector<std::string>{"S", "A", "B", "E"}));
  // Routes of one step: default, fallback, error, then the rest.
  const std::vector<WorkflowStep> fan{step("S", "start"), step("A", "llm"), step("X", "llm"), step("Y", "llm"),
                                      step("Z", "llm"), step("W", "llm")};
  // The links out of A are stored with the unknown route first and the default last, so array
  // order alone would give W, Z, Y, X.
  const std::vector<WorkflowLink> fanLinks{link("0", "S", "A"), link("1", "A", "W", "odd"), link("2", "A", "Z", "error"),
                                           link("3", "A", "Y", "fallback"), link("4", "A", "X")};
  EXPECT_EQ(idsOf(graph::displayOrder(fan, fanLinks)), (std::vector<std::string>{"S", "A", "X", "Y", "Z", "W"}));
  // No start: array order.
  EXPECT_EQ(idsOf(graph::displayOrder({step("b", "llm"), step("a", "end")}, {})), (std::vector<std::string>{"b", "a"}));
}

TEST(WorkflowGraph, TrimsAsTheRulesSay) {
  EXPECT_EQ(graph::trimmedWhitespace(" \n x \t\r"), "x");
  // The bytes C2 A0 are the UTF-8 form of a no-break space, which is trimmed along with spaces and
  // tabs. The escape ends after A0 because "n" is no hex digit; a word starting with a to f would
  // be swallowed into it.
  EXPECT_EQ(graph::trimmedHorizontalSpace(" \t\xC2\xA0naam \t"), "naam");
  // Unlike trimmedWhitespace, this one leaves line breaks in place.
  EXPECT_EQ(graph::trimmedHorizontalSpace("\n"), "\n");
}

}  // namespace
}  // namespace corvane::workflows
