#include "corvane/agent/runner/loop_guard.h"

#include <gtest/gtest.h>

#include "support.h"

namespace corvane::agent::runner {
namespace {

using core::JSONValue;
using testing::aiCall;
using testing::toolResult;

const RuntimeCatalog kCatalog(JSONValue::object(
    {{"stopTexts",
      JSONValue::object(
          {{"en", JSONValue::object({{"stoppedRepeating", "R."},
                                     {"stoppedFailing", "F."},
                                     {"worked", "Worked:"},
                                     {"nothing", "Nothing."},
                                     {"failed", "{action} failed: {error}"},
                                     {"suggestOffline", "Off."},
                                     {"suggestLocal", "Local."},
                                     {"suggestCloud", "Cloud."},
                                     {"actions", JSONValue::object({{"read", "reading"},
                                                                    {"other", "acting"}})}})}})}}));

// One step: a call and its answer.
void step(std::vector<AgentMessage>& c, const std::string& id, const std::string& name,
          JSONValue args, const std::string& result, bool isError = false) {
  c.push_back(aiCall("", {{id, name, std::move(args)}}));
  c.push_back(toolResult(id, name, result, isError));
}

std::vector<AgentMessage> failingSteps(int count) {
  std::vector<AgentMessage> c{AgentMessage::human("do it", "h1")};
  for (int i = 0; i < count; ++i) {
    step(c, "c" + std::to_string(i), "read_file", JSONValue::object({{"path", "/a" + std::to_string(i)}}),
         "Error: line " + std::to_string(10 + i) + " of \"file" + std::to_string(i) + ".txt\" broke");
  }
  return c;
}

TEST(LoopGuard, SameFailureNudgesAtThreeAndStopsAtFour) {
  EXPECT_FALSE(LoopGuard::nudge(failingSteps(2), false));
  const auto three = failingSteps(3);
  EXPECT_EQ(LoopGuard::nudge(three, false),
            "The tool read_file has now failed 3 times in a row with the same error:\n"
            "Error: line 12 of \"file2.txt\" broke\n"
            "Do not send the same call again. Either change the arguments exactly as the error says "
            "(copy the example shape from the tool description), or do the task another way, or "
            "stop and tell the user honestly what worked and what did not.");
  EXPECT_FALSE(LoopGuard::stopMessage(three, "en", false, false, kCatalog));
  EXPECT_EQ(LoopGuard::stopMessage(failingSteps(4), "en", false, false, kCatalog),
            "F.\n\nNothing.\n\nreading failed: line 13 of \"file3.txt\" broke\n\nCloud.");
}

TEST(LoopGuard, IdenticalRepeatsNudgeAndStopAsRepeating) {
  std::vector<AgentMessage> c{AgentMessage::human("go", "h1")};
  for (int i = 0; i < 5; ++i) step(c, "c" + std::to_string(i), "ls", JSONValue::object(), "same");
  const auto state = LoopGuard::evaluate(c);
  EXPECT_EQ(state.repeats, 4);
  EXPECT_EQ(state.failures, 0);
  EXPECT_EQ(LoopGuard::stopMessage(c, "en", true, false, kCatalog), "R.\n\nWorked: ls\n\nOff.");
  // The first call is progress; three repeats follow it.
  std::vector<AgentMessage> three(c.begin(), c.begin() + 9);
  EXPECT_EQ(LoopGuard::nudge(three, false),
            "You are repeating the same step without making progress. Do not repeat it. Take a "
            "different, concrete next step, or stop and tell the user honestly what worked and "
            "what did not.");
}

TEST(LoopGuard, NewResultResetsCountersEvenWithAFailureInTheStep) {
  auto c = failingSteps(3);
  c.push_back(aiCall("", {{"x1", "grep", JSONValue::object()}, {"x2", "read_file", JSONValue::object()}}));
  c.push_back(toolResult("x1", "grep", "fresh"));
  c.push_back(toolResult("x2", "read_file", "Error: again"));
  const auto state = LoopGuard::evaluate(c);
  EXPECT_EQ(state.failures, 0);
  EXPECT_EQ(state.repeats, 0);
}

TEST(LoopGuard, DifferentErrorRestartsFailures) {
  auto c = failingSteps(2);
  step(c, "z", "write_file", JSONValue::object(), "Error: disk full");
  EXPECT_EQ(LoopGuard::evaluate(c).failures, 1);
}

TEST(LoopGuard, FailedCallDetection) {
  struct Case {
    std::string text;
    bool isError;
    bool failed;
  } cases[] = {{"  fout: iets", false, true}, {"ERROR happened", false, true},
               {"Errors were none", false, false}, {"fine", true, true},
               {"Error invoking tool x", false, true}};
  for (const auto& k : cases) {
    std::vector<AgentMessage> c{AgentMessage::human("go", "h1")};
    step(c, "a", "t", JSONValue::object(), k.text, k.isError);
    EXPECT_EQ(LoopGuard::evaluate(c).failures, k.failed ? 1 : 0) << k.text;
  }
}

TEST(LoopGuard, SimilarLongTextsCountOnlyForLocalModels) {
  std::vector<AgentMessage> c{AgentMessage::human("go", "h1")};
  for (int i = 0; i < 5; ++i) {
    c.push_back(aiCall("I will now look at the spreadsheet and compute the totals.",
                       {{"c" + std::to_string(i), "ls", JSONValue::object()}}));
    c.push_back(toolResult("c" + std::to_string(i), "ls", i == 0 ? "a" : "a"));
  }
  // Repeats also reach 4 here, so cut them out of the picture with distinct results.
  for (int i = 0; i < 5; ++i) {
    c[2 + 2 * static_cast<std::size_t>(i)] = toolResult("c" + std::to_string(i), "ls", "Error: x" + std::string(i, 'y'));
  }
  const auto state = LoopGuard::evaluate(c);
  EXPECT_EQ(state.repeatedText, 5);
  EXPECT_FALSE(LoopGuard::stopReason({0, {}, {}, 0, 5, {}, {}}, false));
  EXPECT_EQ(LoopGuard::stopReason({0, {}, {}, 0, 5, {}, {}}, true), LoopGuard::Reason::repeating);
}

TEST(LoopGuard, FailingBeatsRepeatingAndWorkedListsLabelsOnce) {
  LoopGuard::State state;
  state.failures = 4;
  state.repeats = 4;
  // ls has no label under "list" here, so its name stands in.
  state.succeeded = {"read_file", "grep", "read_file", "ls"};
  state.failingTool = "ls";
  state.lastError = "Error: nope\nsecond line";
  EXPECT_EQ(LoopGuard::stopReason(state, false), LoopGuard::Reason::failing);
  EXPECT_EQ(LoopGuard::stopText(state, LoopGuard::Reason::failing, "en", false, true, kCatalog),
            "F.\n\nWorked: reading, ls\n\nls failed: nope\n\nLocal.");
  EXPECT_EQ(LoopGuard::stopText(state, LoopGuard::Reason::repeating, "en", false, false, kCatalog),
            "R.\n\nWorked: reading, ls\n\nCloud.");
}

TEST(LoopGuard, NormalisedErrorsIgnoreNumbersAndQuotes) {
  EXPECT_EQ(LoopGuard::normalizedError("Error at line 12: 'a.txt'  missing"),
            LoopGuard::normalizedError("error at line 7: 'b.txt' missing"));
  EXPECT_EQ(LoopGuard::normalizedError("x with kwargs {a: 1} with error: y"), "x with error: y");
  EXPECT_TRUE(LoopGuard::similar("Café résumé naïve words", "cafe resume naive words"));
}

}  // namespace
}  // namespace corvane::agent::runner
