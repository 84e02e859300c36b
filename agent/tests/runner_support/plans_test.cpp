/*
 * Checks the path of a plan from raw tool arguments to readable text, and the slash commands a
 * user can type. validatedPlan cleans the JSON arguments into an AgentPlan or throws a
 * PlanGoalError for the first argument that fails, planMarkdown renders a plan in the chosen
 * language, and ComposerCommand::parse splits a prompt into a command and its text. The tests need
 * no store or model, as each call depends on its arguments alone.
 */
#include "corvane/agent/runner/plans.h"

#include <gtest/gtest.h>

namespace corvane::agent::runner {
namespace {

using core::JSONValue;

// The text must be valid JSON, because the parse result is dereferenced directly.
JSONValue args(const char* json) { return *JSONValue::tryParse(json); }

// Turns both outcomes into a string, so a table can compare them. An exception of another type
// passes through and fails the test.
std::string refusal(const JSONValue& arguments) {
  try {
    validatedPlan(arguments);
  } catch (const PlanGoalError& error) {
    return error.message();
  }
  return "accepted";
}

// Builds a JSON array of n equal strings, to step just over a limit: list(2) gives ["x","x"] and
// list(0) gives [].
std::string list(std::size_t n, const char* item = "x") {
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) out += std::string(i ? "," : "") + "\"" + item + "\"";
  return out + "]";
}

TEST(PlanValidation, AcceptsAndCleans) {
  // Runs of whitespace shrink to one space and the ends are trimmed. A bare string counts as a
  // list of one, an object in a list gives its text member, and the number 7 is dropped from the
  // list. A goal that is a number or boolean, however, is accepted as text below.
  const AgentPlan plan = validatedPlan(
      args(R"({"goal": "  a \n\n b\t", "steps": "only", "successCriteria": [{"text": "x"}, 7, "y"]})"));
  EXPECT_EQ(plan.goal, "a b");
  EXPECT_EQ(plan.steps, std::vector<std::string>{"only"});
  EXPECT_EQ(plan.successCriteria, (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(plan.risks.empty());
  EXPECT_EQ(plan.status, "proposed");
  EXPECT_EQ(validatedPlan(args(R"({"goal": 42, "steps": ["s"], "successCriteria": ["c"]})")).goal, "42");
  EXPECT_EQ(validatedPlan(args(R"({"goal": true, "steps": ["s"], "successCriteria": ["c"]})")).goal, "true");
  EXPECT_EQ(validatedPlan(args(R"({"goal": false, "steps": ["s"], "successCriteria": ["c"]})")).goal, "false");
  const AgentPlan cleaned =
      validatedPlan(args("{\"goal\": \"g\", \"steps\": [\"be\\u0007ll\", \"tab\\there\\nline\"], "
                         "\"successCriteria\": [\"c\"]}"));
  EXPECT_EQ(cleaned.steps, (std::vector<std::string>{"bell", "tab here line"}));
}

TEST(PlanValidation, RefusesTheFirstFailingArgument) {
  const std::string ok = R"("steps": ["s"], "successCriteria": ["c"])";
  struct Case {
    std::string json;
    const char* message;
  };
  // Arguments are checked in the order goal, steps, successCriteria, risks: with both lists empty
  // the message is about steps. A blank step is refused rather than dropped, and risks is the one
  // list that may be empty.
  const std::vector<Case> cases = {
      {"{" + ok + "}", "goal must be 1 to 2000 characters."},
      {R"({"goal": " \n ", )" + ok + "}", "goal must be 1 to 2000 characters."},
      {R"({"goal": ")" + std::string(2001, 'g') + R"(", )" + ok + "}",
       "goal must be 1 to 2000 characters."},
      {R"({"goal": "g", "steps": )" + list(31) + R"(, "successCriteria": ["c"]})",
       "steps must have 1 to 30 items."},
      {R"({"goal": "g", "steps": [], "successCriteria": []})", "steps must have 1 to 30 items."},
      {R"({"goal": "g", "steps": ["a", "   ", "b"], "successCriteria": ["c"]})",
       "every item of steps must be 1 to 500 characters."},
      {R"({"goal": "g", "steps": [")" + std::string(501, 's') + R"("], "successCriteria": ["c"]})",
       "every item of steps must be 1 to 500 characters."},
      {R"({"goal": "g", "steps": ["s"]})", "successCriteria must have 1 to 15 items."},
      {R"({"goal": "g", )" + ok + R"(, "risks": )" + list(16) + "}", "risks must have 0 to 15 items."},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(args(c.json.c_str())), c.message) << c.json;
  // Limits count user-perceived characters: 2000 emoji flags are a valid goal.
  std::string flags;
  // Each flag is two code points and eight bytes in UTF-8, so this goal has 4000 code points and
  // 16000 bytes; counting either would refuse it.
  for (int i = 0; i < 2000; ++i) flags += "\U0001F1F3\U0001F1F1";
  EXPECT_EQ(refusal(JSONValue::object({{"goal", flags},
                                       {"steps", JSONValue(JSONValue::Array{JSONValue("s")})},
                                       {"successCriteria", JSONValue(JSONValue::Array{JSONValue("c")})}})),
            "accepted");
}

TEST(PlanMarkdown, LabelsFollowTheLanguageExactly) {
  AgentPlan plan;
  plan.goal = "G";
  plan.steps = {"A", "B"};
  plan.successCriteria = {"C"};
  EXPECT_EQ(planMarkdown(plan, "en"),
            "**Goal:** G\n\n**Steps:**\n1. A\n2. B\n\n**Success criteria:**\n- C");
  plan.risks = {"R"};
  // Language codes are matched by exact case, so "EN" gets the Dutch labels.
  EXPECT_EQ(planMarkdown(plan, "EN"),
            "**Doel:** G\n\n**Stappen:**\n1. A\n2. B\n\n**Succescriteria:**\n- C\n\n"
            "**Risico\u2019s:**\n- R");
  EXPECT_TRUE(planMarkdown(plan, "fr").starts_with("**Objectif:** G\n\n**\u00c9tapes:**"));
  EXPECT_NE(planMarkdown(plan, "de").find("**Erfolgskriterien:**\n- C\n\n**Risiken:**\n- R"),
            std::string::npos);
  AgentPlan bare;
  bare.goal = "G";
  // Empty criteria and risks lose their headings, but the steps heading stays even without steps.
  EXPECT_EQ(planMarkdown(bare, "en"), "**Goal:** G\n\n**Steps:**");
}

TEST(ComposerCommand, ParsesOnlyACommandAtTheStart) {
  using Kind = ComposerCommand::Kind;
  struct Case {
    const char* prompt;
    std::optional<ComposerCommand> expected;
  };
  // Whitespace before the command is skipped and its case is ignored. The command must be followed
  // by whitespace or the end, which rules out "/planning" and "/goal:". The text is trimmed at its
  // ends but keeps its inner line breaks.
  const std::vector<Case> cases = {
      {"/plan", ComposerCommand{Kind::plan, ""}},
      {"  \n/GOAL   Finish the report.  ", ComposerCommand{Kind::goal, "Finish the report."}},
      {"/plan\nline one\nline two", ComposerCommand{Kind::plan, "line one\nline two"}},
      {"/planning ahead", std::nullopt},
      {"/goal: x", std::nullopt},
      {"please /plan this", std::nullopt},
      {"/other", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ComposerCommand::parse(c.prompt), c.expected) << c.prompt;
  EXPECT_EQ(ComposerCommand::parseKind("goal"), Kind::goal);
  // Unlike parse, parseKind compares the case exactly.
  EXPECT_EQ(ComposerCommand::parseKind("Goal"), std::nullopt);
  EXPECT_EQ(ComposerCommand::rawText(Kind::plan), "plan");
}

}  // namespace
}  // namespace corvane::agent::runner
