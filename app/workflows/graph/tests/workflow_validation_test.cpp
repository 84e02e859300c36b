/*
 * Runs two tables of rows against the graph checks. Rows of the first go through validate, which
 * is compared by findings per step, per link and, where the row gives them, the message list; rows
 * of the second go through aiAuthoringIssues, which is compared by the keys it returns. The
 * comparisons are exact, order within a list included, so a rule that adds a finding or runs
 * earlier shows up as a failing row. Expected texts are built from keys, with arguments in square
 * brackets, and not from translated sentences.
 */
#include "workflows/graph/workflow_validation.h"

#include <gtest/gtest.h>

#include "workflows/graph/tests/test_texts.h"

namespace corvane::workflows::graph {
namespace {

using testing::branches;
using testing::keyTexts;
using testing::link;
using testing::step;
using Issues = std::vector<std::string>;

// Must stay above kCases: the rows call v() while they are initialised, and objects in one source
// file are initialised from top to bottom.
const std::string kPrefix = "SHARED.WORKFLOW.VALIDATION_";
std::string v(const std::string& rule) { return kPrefix + rule; }

// Rows fill these fields by position, so a new field belongs at the end or every row has to
// change.
struct GraphCase {
  const char* name;
  std::vector<WorkflowStep> steps;
  std::vector<WorkflowLink> links;
  // Expected findings; a step or link not named must have none.
  std::map<std::string, Issues> nodeIssues;
  // Keyed by link id, as nodeIssues is keyed by step id.
  std::map<std::string, Issues> edgeIssues;
  // An empty list is not the same as nullopt: Issues{} demands that there are no messages, while
  // nullopt skips the comparison.
  std::optional<Issues> messages;  // checked when given
};

class ValidationTable : public ::testing::TestWithParam<GraphCase> {};

TEST_P(ValidationTable, FindsWhatIsWrong) {
  const GraphCase& c = GetParam();
  const Validation result = validate(c.steps, c.links, keyTexts());
  // Map equality also fails when a step without findings is present with an empty list, so
  // validate must leave such steps out. EXPECT rather than ASSERT lets one run show the
  // differences in all three results.
  EXPECT_EQ(result.nodeIssues, c.nodeIssues);
  EXPECT_EQ(result.edgeIssues, c.edgeIssues);
  if (c.messages) {
    EXPECT_EQ(result.messages, *c.messages);
  }
}

// A start linked to an end: the smallest valid graph, which the cases grow.
std::vector<WorkflowStep> withEnds(std::vector<WorkflowStep> steps) {
  // S goes first and E last, with the row's own steps between them in the given order. Only steps
  // are added, so each row lists its links itself, including one from S to E.
  steps.insert(steps.begin(), step("S", "start"));
  steps.push_back(step("E", "end"));
  return steps;
}

// Several rows pin down how findings relate. In TwoDefaultsOfAWorkingStep links 2 and 3 both leave
// A without a handle and are both marked, yet the message list holds that text once; for the
// passthrough P the step gets a finding as well. In SelfLinkCountsForNothing the link S to S is
// marked and S still lacks a way out. A condition without branches is still expected to need
// targets for branch-0 and else.
const GraphCase kCases[] = {
    {"EmptyGraph", {}, {}, {}, {}, Issues{v("NEEDS_START"), v("NEEDS_END")}},
    {"StartToEndIsValid", withEnds({}), {link("1", "S", "E")}, {}, {}, Issues{}},
    {"TwoStartsNoUnreachable",
     {step("S1", "start"), step("S2", "start"), step("E", "end")},
     {link("1", "S1", "E"), link("2", "S2", "E")},
     {{"S1", {v("ONE_START")}}, {"S2", {v("ONE_START")}}},
     {},
     Issues{v("ONE_START"), "S1: " + v("ONE_START"), "S2: " + v("ONE_START")}},
    {"MissingEndsOfLink",
     withEnds({}),
     {link("1", "S", "E"), link("x", "ghost", "nobody")},
     {},
     {{"x", {v("EDGE_SOURCE_MISSING"), v("EDGE_TARGET_MISSING")}}},
     std::nullopt},
    {"SelfLinkCountsForNothing",
     withEnds({}),
     {link("self", "S", "S")},
     {{"S", {v("START_NEEDS_OUTGOING")}}, {"E", {v("END_NEEDS_INCOMING"), v("NODE_UNREACHABLE")}}},
     {{"self", {v("EDGE_SELF")}}},
     std::nullopt},
    {"LinkLeavingAnEnd",
     withEnds({step("A", "llm")}),
     {link("1", "S", "E"), link("2", "E", "A"), link("3", "A", "E")},
     {{"E", {v("NODE_CANNOT_CONNECT_FROM"), v("END_NO_OUTGOING")}}},
     {{"2", {v("NODE_CANNOT_CONNECT_FROM")}}},
     std::nullopt},
    {"StartFallbackIsInvalidEmptyHandlePasses",
     withEnds({}),
     {link("1", "S", "E", ""), link("2", "S", "E", "fallback")},
     {{"S", {v("HANDLE_INVALID")}}},
     {{"2", {v("HANDLE_INVALID")}}},
     std::nullopt},
    {"ErrorRouteAloneIsNoWayOut",
     withEnds({step("A", "llm")}),
     {link("1", "S", "A"), link("2", "A", "E", "error")},
     {{"A", {v("NODE_NEEDS_OUTGOING")}}},
     {},
     std::nullopt},
    {"FallbackRouteIsAWayOut", withEnds({step("A", "llm")}), {link("1", "S", "A"), link("2", "A", "E", "fallback")}, {}, {},
     Issues{}},
    {"TwoDefaultsOfAWorkingStep",
     withEnds({step("A", "llm"), step("B", "llm")}),
     {link("1", "S", "A"), link("2", "A", "B"), link("3", "A", "E"), link("4", "B", "E")},
     {},
     {{"2", {v("HANDLE_DUPLICATE")}}, {"3", {v("HANDLE_DUPLICATE")}}},
     Issues{"SHARED.WORKFLOW.VALIDATION_EDGE_MESSAGE[error=" + v("HANDLE_DUPLICATE") + "]"}},
    {"TwoDefaultsOfAPassthrough",
     withEnds({step("P", "passthrough"), step("B", "llm")}),
     {link("1", "S", "P"), link("2", "P", "B"), link("3", "P", "E"), link("4", "B", "E")},
     {{"P", {v("HANDLE_ONE_TARGET") + "[handle=default]"}}},
     {{"2", {v("HANDLE_DUPLICATE")}}, {"3", {v("HANDLE_DUPLICATE")}}},
     std::nullopt},
    {"ConditionBranchWithoutTarget",
     withEnds({step("C", "condition", "", branches({"a", "b"}))}),
     {link("1", "S", "C"), link("2", "C", "E", "branch-0"), link("3", "C", "E", "else")},
     {{"C", {v("HANDLE_NEEDS_TARGET") + "[handle=branch-1]"}}},
     {},
     std::nullopt},
    {"ConditionBlankExpressionsOnce",
     withEnds({step("C", "condition", "", branches({" ", "\n"}))}),
     {link("1", "S", "C"), link("2", "C", "E", "branch-0"), link("3", "C", "E", "branch-1"), link("4", "C", "E", "else")},
     {{"C", {v("CONDITION_NEEDS_EXPRESSION")}}},
     {},
     std::nullopt},
    {"ConditionWithoutBranchesOrLinks",
     withEnds({step("C", "condition")}),
     {link("1", "S", "C"), link("2", "S", "E", "fallback")},
     {{"S", {v("HANDLE_INVALID")}},
      {"C", {v("CONDITION_NEEDS_EXPRESSION"), v("HANDLE_NEEDS_TARGET") + "[handle=branch-0]",
             v("HANDLE_NEEDS_TARGET") + "[handle=else]"}}},
     {{"2", {v("HANDLE_INVALID")}}},
     std::nullopt},
    {"ApprovalNeedsNoAndMayHaveError",
     withEnds({step("A", "approval"), step("X", "llm")}),
     {link("1", "S", "A"), link("2", "A", "E", "yes"), link("3", "A", "X", "error"), link("4", "X", "E")},
     {{"A", {v("HANDLE_NEEDS_TARGET") + "[handle=no]"}}},
     {},
     std::nullopt},
    {"RoutesIntoConditions",
     withEnds({step("A", "approval"), step("C", "condition", "", branches({"x"})), step("D", "condition", "", branches({"y"})),
               step("L", "llm")}),
     {link("1", "S", "L"), link("2", "L", "C"), link("3", "L", "D", "fallback"), link("4", "A", "C", "yes"),
      link("5", "A", "E", "no"), link("6", "C", "D", "branch-0"), link("7", "C", "E", "else"), link("8", "D", "E", "branch-0"),
      link("9", "D", "E", "else"), link("10", "C", "A", "fallback")},
     {},
     {{"3", {"NATIVE.ASSISTANTS.WORKFLOW_ROUTE_INTO_CONDITION"}},
      {"4", {"NATIVE.ASSISTANTS.WORKFLOW_ROUTE_INTO_CONDITION"}},
      {"6", {"NATIVE.ASSISTANTS.WORKFLOW_CONDITION_TO_CONDITION"}}},
     std::nullopt},
    {"ReachableAlongErrorAndNotes",
     withEnds({step("A", "llm"), step("B", "llm"), step("N", "note")}),
     {link("1", "S", "A"), link("2", "A", "E"), link("3", "A", "B", "error"), link("4", "B", "E")},
     {},
     {},
     Issues{}},
    {"LinkedNoteIsAPassthrough",
     withEnds({step("N", "note")}),
     {link("1", "S", "E"), link("2", "N", "E")},
     {{"N", {v("NODE_NEEDS_INCOMING"), v("NODE_UNREACHABLE")}}},
     {},
     std::nullopt},
    {"UnreachableSteps",
     withEnds({step("A", "llm"), step("B", "llm")}),
     {link("1", "S", "E"), link("2", "A", "B"), link("3", "B", "A")},
     {{"A", {v("NODE_UNREACHABLE")}}, {"B", {v("NODE_UNREACHABLE")}}},
     {},
     Issues{"A: " + v("NODE_UNREACHABLE"), "B: " + v("NODE_UNREACHABLE")}},
    {"EmptyLabelLineStartsWithColon",
     {step("S", "start"), step("E", "end"), [] {
        // The lambda is called on the spot, because the label has to be changed after step() has
        // built the value and a row can hold only expressions.
        auto s = step("A", "llm");
        // Message lines begin with the step's label. With it emptied the line must begin with the
        // colon and not fall back to the id A. Of the three findings on A only the first is
        // expected as a message.
        s.label.clear();
        return s;
      }()},
     {link("1", "S", "E")},
     {{"A", {v("NODE_NEEDS_INCOMING"), v("NODE_NEEDS_OUTGOING"), v("NODE_UNREACHABLE")}}},
     {},
     Issues{": " + v("NODE_NEEDS_INCOMING")}},
};

// The row's name ends the test name, as in Rules/ValidationTable.FindsWhatIsWrong/EmptyGraph.
// Googletest requires these names to be unique within the suite and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rules, ValidationTable, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Filled by position like GraphCase. `keys` is the complete expected result, so an empty list
// means the row must pass every check.
struct AuthoringCase {
  const char* name;
  std::string workflowName;
  std::string systemPrompt;
  std::vector<WorkflowStep> steps;
  std::vector<WorkflowLink> links;
  Issues keys;
};

class AuthoringTable : public ::testing::TestWithParam<AuthoringCase> {};

TEST_P(AuthoringTable, ReportsKeysInCheckOrder) {
  const auto& c = GetParam();
  EXPECT_EQ(aiAuthoringIssues(c.workflowName, c.systemPrompt, c.steps, c.links), c.keys);
}

// Lets a row write a step's configuration inline with values of mixed JSON types, such as null,
// the number 0 or an empty text, which the rows below tell apart.
core::JSONObject config(std::initializer_list<std::pair<std::string, core::JSONValue>> members) {
  core::JSONObject out;
  for (const auto& [k, value] : members) out.set(k, value);
  return out;
}

// The prompt rows fix an order of choice: an empty systemPrompt gives way to prompt, but one of
// two spaces is taken as the answer and then fails as blank. The number 0 counts as a given
// functionName. Two steps with id a and two links with id l yield one INVALID_IDS, not two. An
// error route from S to E counts as a path to the end here, whereas validate does not accept an
// error route alone as a step's way out.
const AuthoringCase kAuthoring[] = {
    {"NoStepsNamed", "Naam", "Prompt", {}, {}, {}},
    {"RepeatedIdsOnce", "Naam", "Prompt", {step("a", "start"), step("a", "end")}, {link("l", "a", "a"), link("l", "a", "a")},
     {"AI_AUTHORING.INVALID_IDS"}},
    {"EmptySystemPrompt", "Naam", " \n", {}, {}, {"AI_AUTHORING.CONFIG_REQUIRED"}},
    {"LlmWithoutPrompt", "Naam", "P", {step("S", "start"), step("A", "llm"), step("E", "end")},
     {link("1", "S", "A"), link("2", "A", "E")}, {"AI_AUTHORING.CONFIG_REQUIRED"}},
    {"NullSystemPromptNoPrompt", "Naam", "P", {step("A", "llm", "", config({{"systemPrompt", nullptr}})), step("E", "end")},
     {link("2", "A", "E")}, {"AI_AUTHORING.CONFIG_REQUIRED"}},
    {"EmptySystemPromptThenPromptPasses", "Naam", "P",
     {step("A", "llm", "", config({{"systemPrompt", ""}, {"prompt", "Vat samen"}})), step("E", "end")},
     {link("2", "A", "E")}, {}},
    {"SpacesSystemPromptDecides", "Naam", "P",
     {step("A", "llm", "", config({{"systemPrompt", "  "}, {"prompt", "Vat samen"}})), step("E", "end")},
     {link("2", "A", "E")}, {"AI_AUTHORING.CONFIG_REQUIRED"}},
    {"FunctionNameZeroPasses", "Naam", "P", {step("F", "function", "", config({{"functionName", 0}})), step("E", "end")},
     {link("2", "F", "E")}, {}},
    {"NoPathToEnd", "Naam", "P",
     {step("S", "start"), step("A", "llm", "", config({{"prompt", "x"}})), step("E", "end"), step("N", "note")},
     {link("1", "S", "A")}, {"AI_AUTHORING.NO_END_PATH"}},
    {"ErrorRouteCountsAsPath", "Naam", "P", {step("S", "start"), step("E", "end")}, {link("1", "S", "E", "error")}, {}},
    {"EveryDefectInOrder", "", "", {step("a", "llm"), step("a", "llm")}, {}, 
     {"AI_AUTHORING.INVALID_IDS", "AI_AUTHORING.CONFIG_REQUIRED", "AI_AUTHORING.NO_END_PATH"}},
};

// The prefix Checks keeps these tests apart from the Rules ones, so either table can be run alone
// with a filter.
INSTANTIATE_TEST_SUITE_P(Checks, AuthoringTable, ::testing::ValuesIn(kAuthoring),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace corvane::workflows::graph
