/*
 * Exercises the edits on an EditableGraph: adding, removing, reconnecting, updating and moving
 * steps, and clearing out broken links. Each test builds a small graph with the shared step and
 * link helpers, applies edits and mostly compares the remaining links as text through routes, so
 * the order of the links counts as well as their content. Several tests keep editing the same
 * graph, so an expectation can depend on the edits before it.
 */
#include "workflows/graph/workflow_editing.h"

#include <gtest/gtest.h>

#include "workflows/graph/tests/test_texts.h"
#include "workflows/graph/workflow_validation.h"

namespace corvane::workflows {
namespace {

using testing::branches;
using testing::keyTexts;
using testing::link;
using testing::step;

// The links as "source-handle->target", for tables.
std::vector<std::string> routes(const EditableGraph& g) {
  std::vector<std::string> out;
  // Link ids are left out of the text, so a test that cares which link survived has to look at
  // g.links itself.
  for (const auto& l : g.links) out.push_back(l.source + "-" + l.handle + "->" + l.target);
  return out;
}

// The id must belong to a step in the graph, because the lookup result is dereferenced without a
// check.
std::string labelOf(const EditableGraph& g, const std::string& id) { return g.step(id)->label; }

TEST(WorkflowEditing, AddsWithoutAnchorOnTheGrid) {
  EditableGraph g;
  // With n steps already present, these values fit x = 200 + 60n and y = 100 + 80(n mod 3): the
  // fourth step (n = 3) lands on 380 and goes back to the top row at 100.
  const std::pair<double, double> expected[] = {{200, 100}, {260, 180}, {320, 260}, {380, 100}};
  for (const auto& [x, y] : expected) {
    const std::string id = g.addStep("llm", std::nullopt, keyTexts());
    EXPECT_EQ(g.step(id)->x, x);
    EXPECT_EQ(g.step(id)->y, y);
    // keyTexts answers a lookup with the key itself, so labels can be compared without any
    // translation.
    EXPECT_EQ(labelOf(g, id), "SHARED.WORKFLOW.NODE_LLM");
  }
  EXPECT_TRUE(g.links.empty());
}

TEST(WorkflowEditing, AddsAfterAnchorIntoItsChain) {
  // The new step takes over the anchor's default exit and is linked on to the old target. Without
  // an old target it goes to an end step that has no incoming link: E1 is already reached through
  // "x", so E2 is chosen. An added end has no exit, so the link to T is lost, and a note leaves
  // the existing links as they were. Conditions and approvals have no default exit; their first
  // branch or "yes" is used instead.
  struct Case {
    const char* name;
    EditableGraph graph;
    std::string anchor;
    std::string type;
    std::vector<std::string> routes;  // "NEW" for the added step
  } cases[] = {
      {"InsertsIntoTheAnchorsLink", {{step("S", "start"), step("E", "end")}, {link("1", "S", "E")}}, "S", "llm",
       {"S-default->NEW", "NEW-default->E"}},
      {"LinksToFirstFreeEnd", {{step("S", "start"), step("E1", "end"), step("E2", "end")}, {link("1", "S", "E1", "x")}}, "S",
       "llm", {"S-x->E1", "S-default->NEW", "NEW-default->E2"}},
      {"EndInsertedDropsTheOldTarget", {{step("S", "start"), step("T", "llm")}, {link("1", "S", "T")}}, "S", "end",
       {"S-default->NEW"}},
      {"AfterConditionUsesFirstBranch", {{step("C", "condition", "", branches({"a"}))}, {}}, "C", "llm", {"C-branch-0->NEW"}},
      {"AfterApprovalUsesYes", {{step("A", "approval")}, {}}, "A", "note", {}},
      {"AfterApprovalLinksYes", {{step("A", "approval")}, {}}, "A", "end", {"A-yes->NEW"}},
      {"AfterEndNoLink", {{step("E", "end")}, {}}, "E", "llm", {}},
      {"NoteIsNeverLinked", {{step("S", "start"), step("E", "end")}, {link("1", "S", "E")}}, "S", "note", {"S-default->E"}},
  };
  for (auto& c : cases) {
    const auto& anchor = *c.graph.step(c.anchor);
    // The coordinates are copied before addStep, because growing the step list may invalidate the
    // anchor reference.
    const double ax = anchor.x;
    const double ay = anchor.y;
    const std::string id = c.graph.addStep(c.type, c.anchor, keyTexts());
    std::vector<std::string> want;
    for (std::string r : c.routes) {
      // The search restarts at the front after every replacement, so the loop ends only as long as
      // the new id does not itself contain "NEW".
      for (auto at = r.find("NEW"); at != std::string::npos; at = r.find("NEW")) r.replace(at, 3, id);
      want.push_back(r);
    }
    EXPECT_EQ(routes(c.graph), want) << c.name;
    EXPECT_EQ(c.graph.step(id)->x, ax) << c.name;
    // The new step is placed 140 below its anchor in the same column.
    EXPECT_EQ(c.graph.step(id)->y, ay + 140) << c.name;
    EXPECT_EQ(c.graph.step(id)->type, c.type) << c.name;
  }
}

TEST(WorkflowEditing, UnknownTypeKeepsItsTypeWithTheLlmLabel) {
  EditableGraph g;
  const std::string id = g.addStep("mystery", std::nullopt, keyTexts());
  // The type is stored as given; just the label falls back to the llm row of the node type table.
  EXPECT_EQ(g.step(id)->type, "mystery");
  EXPECT_EQ(labelOf(g, id), "SHARED.WORKFLOW.NODE_LLM");
}

TEST(WorkflowEditing, RemovesStepsWithTheirLinksButNeverTheStart) {
  EditableGraph g{{step("S", "start"), step("A", "llm"), step("E", "end")},
                  {link("1", "S", "A"), link("2", "A", "E"), link("3", "ghost", "E")}};
  g.removeStep("S");
  // Removing the start is ignored without an error, so all three steps are still there.
  EXPECT_EQ(g.steps.size(), 3U);
  g.removeStep("A");
  // Both links that touch A go, incoming and outgoing. No new link from S to E closes the gap, and
  // the link from the absent "ghost" is left alone.
  EXPECT_EQ(routes(g), (std::vector<std::string>{"ghost-default->E"}));
  // An id without a step still clears the links that name it.
  g.removeStep("ghost");
  EXPECT_TRUE(g.links.empty());
}

TEST(WorkflowEditing, ConnectKeepsOneLinkPerRouteAndNoSelfLinks) {
  EditableGraph g{{step("A", "llm"), step("B", "llm"), step("C", "llm")}, {link("1", "A", "B"), link("2", "A", "B")}};
  // Both existing links on A's default route give way to the single new one.
  g.connect("A", "default", "C");
  EXPECT_EQ(routes(g), (std::vector<std::string>{"A-default->C"}));
  // Connecting a step to itself first clears the route and then adds nothing, so it works as a
  // disconnect.
  g.connect("A", "default", "A");
  EXPECT_TRUE(g.links.empty());
  g.connect("A", "error", "B");
  // No target means that the route is disconnected.
  g.connect("A", "error", std::nullopt);
  EXPECT_TRUE(g.links.empty());
}

TEST(WorkflowEditing, ConditionBranchLinksFollowReorderedBranches) {
  EditableGraph g{{step("C", "condition", "", branches({"a", "b", "c"})), step("X", "llm")},
                  {link("0", "C", "X", "branch-0"), link("1", "C", "X", "branch-1"), link("2", "C", "X", "branch-2"),
                   link("e", "C", "X", "else"), link("f", "C", "X", "fallback"), link("odd", "C", "X", "sideways")}};
  // The edit is made on a copy, so the graph keeps the old branches until updateStep receives the
  // new ones.
  WorkflowStep edited = *g.step("C");
  edited.config = branches({"c", "a"});
  // Entry i gives the old index of new branch i. New branch 0 was old 2 ("c") and new branch 1 was
  // old 0 ("a"), so link "2" moves to branch-0 and link "0" to branch-1. Old branch 1 is not in
  // the list, so its link goes. The else and fallback links stay, while "sideways" is no route of
  // a condition and is dropped.
  g.updateStep(edited, std::vector<std::optional<int>>{2, 0});
  EXPECT_EQ(routes(g), (std::vector<std::string>{"C-branch-1->X", "C-branch-0->X", "C-else->X", "C-fallback->X"}));
  EXPECT_EQ(g.links[0].id, "0");
  EXPECT_EQ(g.links[0].handle, "branch-1");
  EXPECT_EQ(g.links[1].id, "2");
  EXPECT_EQ(g.links[1].handle, "branch-0");
}

TEST(WorkflowEditing, UpdatingOtherStepsChangesNoLink) {
  // The handle "yes" is no route of an llm step. The link survives all the same, which shows that
  // updating such a step does not clean up its links.
  EditableGraph g{{step("A", "llm"), step("B", "llm")}, {link("1", "A", "B", "yes")}};
  WorkflowStep edited = *g.step("A");
  edited.label = "Nieuw";
  g.updateStep(edited, std::nullopt);
  EXPECT_EQ(labelOf(g, "A"), "Nieuw");
  EXPECT_EQ(g.links.size(), 1U);
}

TEST(WorkflowEditing, MovesWithinAPlainChain) {
  EditableGraph g{{step("S", "start"), step("P", "llm"), step("X", "llm"), step("E", "end")},
                  {link("1", "S", "P"), link("2", "P", "X"), link("3", "X", "E")}};
  // The two steps get different heights so that a swap of positions can be seen below.
  g.steps[1].y = 10;
  g.steps[2].y = 20;
  EXPECT_FALSE(g.moveUpPlan("P").has_value());  // its predecessor is the start
  EXPECT_FALSE(g.canMoveDown("X"));             // an end step cannot move up
  EXPECT_TRUE(g.canMoveDown("P"));
  g.moveUp("X");
  // Each link keeps its source and its place in the list; the targets change. S->P becomes S->X,
  // P->X becomes P->E and X->E becomes X->P, giving the chain S, X, P, E. The heights are swapped
  // too, so the drawing follows the new order.
  EXPECT_EQ(routes(g), (std::vector<std::string>{"S-default->X", "P-default->E", "X-default->P"}));
  EXPECT_EQ(g.step("X")->y, 10);
  EXPECT_EQ(g.step("P")->y, 20);
  // Moving X down past P is the exact reverse of the move above and restores the original chain.
  g.moveDown("X");
  EXPECT_EQ(routes(g), (std::vector<std::string>{"S-default->P", "P-default->X", "X-default->E"}));
}

TEST(WorkflowEditing, StepWithTwoWaysOutCannotMoveDown) {
  // A has both a default and an error link, so there is no single next step to trade places with.
  EditableGraph g{{step("S", "start"), step("A", "llm"), step("B", "llm"), step("E", "end")},
                  {link("1", "S", "A"), link("2", "A", "B"), link("3", "A", "E", "error"), link("4", "B", "E")}};
  EXPECT_FALSE(g.canMoveDown("A"));
}

// A record edited by hand: the links that no route of the step list shows
// go, every link a route shows stays, and the graph validates again.
TEST(WorkflowEditing, RemovesOnlyTheLinksNoRouteShows) {
  EditableGraph g;
  g.steps = {step("S", "start"), step("A", "llm"), step("C", "condition", {}, branches({"x"})),
             step("Q", "approval"), step("N", "note"), step("E", "end")};
  // An empty handle counts as default on an llm step (ok2), but a condition has no default, so
  // blank-condition goes. ok7 leaves a note and still stays; ok5 leads to that note. The other
  // broken ones name an absent step, link a step to itself, use a handle its type lacks, point
  // past the single branch (branch-3), or leave an end step. A start has no fallback route either.
  g.links = {link("ok1", "S", "A"),          link("ok2", "A", "C", ""),       link("ok3", "C", "Q", "branch-0"),
             link("ok4", "C", "E", "else"),  link("ok5", "Q", "N", "yes"),    link("ok6", "Q", "E", "no"),
             link("ok7", "N", "E"),          link("ok8", "A", "E", "fallback"),
             link("ghost-source", "gone", "E"), link("ghost-target", "A", "gone", "error"),
             link("self", "Q", "Q", "error"),    link("odd-handle", "A", "E", "sideways"),
             link("old-branch", "C", "E", "branch-3"), link("blank-condition", "C", "E", ""),
             link("from-end", "E", "A"),        link("start-fallback", "S", "E", "fallback")};
  EXPECT_TRUE(g.hasBrokenLinks());
  EXPECT_EQ(g.removeBrokenLinks(), 8U);
  std::vector<std::string> kept;
  for (const auto& l : g.links) kept.push_back(l.id);
  EXPECT_EQ(kept, (std::vector<std::string>{"ok1", "ok2", "ok3", "ok4", "ok5", "ok6", "ok7", "ok8"}));
  EXPECT_FALSE(g.hasBrokenLinks());
  // A second run finds nothing, so cleaning up once is enough.
  EXPECT_EQ(g.removeBrokenLinks(), 0U);
  // Just the link findings are checked here; the graph may still have other messages.
  EXPECT_TRUE(graph::validate(g.steps, g.links, keyTexts()).edgeIssues.empty());
}

}  // namespace
}  // namespace corvane::workflows
