/*
 * Checks the guard that notices an agent going round in circles. evaluate reads the current turn
 * and counts failures with the same error, steps that bring nothing new, and repeated text; from
 * those counts nudge gives a warning for the model, and stopReason and stopText end the turn with
 * a message for the user. Tracker keeps the same state up to date while messages arrive, told from
 * which index the conversation changed. Its tests use evaluate as the reference, so the two must
 * agree after each change.
 */
#include "corvane/agent/runner/loop_guard.h"

#include <gtest/gtest.h>

#include "support.h"

namespace corvane::agent::runner {
namespace {

using core::JSONValue;
using testing::aiCall;
using testing::toolResult;

// Short texts let the tests spell out whole stop messages. Only two action labels exist: read_file
// and grep fall under "read", and a tool whose label is absent is shown by its own name.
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

// Each step has its own path, line number and file name, so no two calls or raw errors are equal.
// They count as one failure only because numbers and quoted parts are ignored when errors are
// compared.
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
  // Built from the reason, what worked, the last failure without its "Error: " prefix and a
  // suggestion. The two flags choose that suggestion: Cloud when both are false, Off when the
  // first is set, and Local when only the second is.
  EXPECT_EQ(LoopGuard::stopMessage(failingSteps(4), "en", false, false, kCatalog),
            "F.\n\nNothing.\n\nreading failed: line 13 of \"file3.txt\" broke\n\nCloud.");
}

TEST(LoopGuard, IdenticalRepeatsNudgeAndStopAsRepeating) {
  std::vector<AgentMessage> c{AgentMessage::human("go", "h1")};
  for (int i = 0; i < 5; ++i) step(c, "c" + std::to_string(i), "ls", JSONValue::object(), "same");
  const auto state = LoopGuard::evaluate(c);
  // Five equal steps give four repeats, since the first one brought something new. In the stop
  // message ls is still named once.
  EXPECT_EQ(state.repeats, 4);
  EXPECT_EQ(state.failures, 0);
  EXPECT_EQ(LoopGuard::stopMessage(c, "en", true, false, kCatalog), "R.\n\nWorked: ls\n\nOff.");
  // The first call is progress; three repeats follow it.
  std::vector<AgentMessage> three(c.begin(), c.begin() + 9);
  // Nine messages are the prompt and four steps of two, so three repeats: enough for a nudge.
  EXPECT_EQ(LoopGuard::nudge(three, false),
            "You are repeating the same step without making progress. Do not repeat it. Take a "
            "different, concrete next step, or stop and tell the user honestly what worked and "
            "what did not.");
}

TEST(LoopGuard, NewResultResetsCountersEvenWithAFailureInTheStep) {
  auto c = failingSteps(3);
  // One batch with both a new result and a failure. The new result decides for the whole step, so
  // failures goes to 0 and not to 1.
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
  // Two failures with another error before it do not add up: the new error starts its own run at
  // 1.
  EXPECT_EQ(LoopGuard::evaluate(c).failures, 1);
}

TEST(LoopGuard, FailedCallDetection) {
  struct Case {
    std::string text;
    bool isError;
    // The error flag is enough by itself. Without it the text must begin with an error word, in
    // English or Dutch, ignoring case and leading spaces; "Errors" does not count because the word
    // goes on.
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
    // Results stand at index 2 + 2i, after the prompt and the call of each step. The texts differ
    // in letters because a differing number would be normalised away, so neither the failures nor
    // the repeats build up.
    c[2 + 2 * static_cast<std::size_t>(i)] = toolResult("c" + std::to_string(i), "ls", "Error: x" + std::string(i, 'y'));
  }
  const auto state = LoopGuard::evaluate(c);
  EXPECT_EQ(state.repeatedText, 5);
  // Only the repeated text is counted in this state. The same five stop the turn when the last
  // argument is true and do nothing when it is false.
  EXPECT_FALSE(LoopGuard::stopReason({0, {}, {}, 0, 5, {}, {}}, false));
  EXPECT_EQ(LoopGuard::stopReason({0, {}, {}, 0, 5, {}, {}}, true), LoopGuard::Reason::repeating);
}

TEST(LoopGuard, FailingBeatsRepeatingAndWorkedListsLabelsOnce) {
  LoopGuard::State state;
  // Both counts are at 4, where each would stop the turn alone; the failure is the reason given.
  state.failures = 4;
  state.repeats = 4;
  // ls has no label under "list" here, so its name stands in.
  state.succeeded = {"read_file", "grep", "read_file", "ls"};
  state.failingTool = "ls";
  state.lastError = "Error: nope\nsecond line";
  EXPECT_EQ(LoopGuard::stopReason(state, false), LoopGuard::Reason::failing);
  // read_file and grep share the label "reading", so four successes become two names. Of the error
  // only the first line is shown.
  EXPECT_EQ(LoopGuard::stopText(state, LoopGuard::Reason::failing, "en", false, true, kCatalog),
            "F.\n\nWorked: reading, ls\n\nls failed: nope\n\nLocal.");
  // With repeating as the reason the failure sentence is left out, although the state still holds
  // an error.
  EXPECT_EQ(LoopGuard::stopText(state, LoopGuard::Reason::repeating, "en", false, false, kCatalog),
            "R.\n\nWorked: reading, ls\n\nCloud.");
}

TEST(LoopGuard, NormalisedErrorsIgnoreNumbersAndQuotes) {
  // The two differ in case, number, quoted name and spacing, and still have to count as the same
  // error.
  EXPECT_EQ(LoopGuard::normalizedError("Error at line 12: 'a.txt'  missing"),
            LoopGuard::normalizedError("error at line 7: 'b.txt' missing"));
  // The echoed arguments are cut out, since they change from call to call and would make one error
  // look like several.
  EXPECT_EQ(LoopGuard::normalizedError("x with kwargs {a: 1} with error: y"), "x with error: y");
  // Accents and case do not count when texts are compared.
  EXPECT_TRUE(LoopGuard::similar("Café résumé naïve words", "cafe resume naive words"));
}

// A long turn of every pattern the guard tells apart: runs of the same
// failure, identical repeats, progress, the same paragraph around calls,
// query_spreadsheet results, a batch whose results arrive one by one, a
// call answered twice, request-only nudges and, part-way, a new user turn.
std::vector<AgentMessage> longTurn() {
  // The first three messages belong to an earlier turn. Its ls result is the same as later ones,
  // so counting it would turn the first ls of the new turn into a repeat.
  std::vector<AgentMessage> c{AgentMessage::human("earlier", "h0"), aiCall("", {{"e0", "ls", JSONValue::object()}}),
                              toolResult("e0", "ls", "same"), AgentMessage::human("go", "h1")};
  const std::string paragraph = "I will now look at the next file in the folder to continue.";
  for (int i = 0; i < 160; ++i) {
    const std::string id = "c" + std::to_string(i);
    // Sixteen rounds of ten steps. The first four of each round fail with errors that differ only
    // in their number, enough to reach a stop within the round.
    switch (i % 10) {
      case 0:
      case 1:
      case 2:
      case 3:
        c.push_back(aiCall(paragraph, {{id, "read_file", JSONValue::object({{"path", "/same"}})}}));
        c.push_back(toolResult(id, "read_file", "Error: line " + std::to_string(i) + " broke", true));
        break;
      case 4:
      case 5:
        c.push_back(aiCall(paragraph, {{id, "ls", JSONValue::object()}}));
        c.push_back(toolResult(id, "ls", "same"));
        break;
      case 6:
        // Two calls in one message, answered by two messages, so there is a moment when the step
        // is half answered. The index makes the spreadsheet result new each round.
        c.push_back(aiCall("", {{id + "a", "query_spreadsheet", JSONValue::object({{"n", i}})},
                                {id + "b", "ls", JSONValue::object()}}));
        c.push_back(toolResult(id + "a", "query_spreadsheet", "rows " + std::to_string(i)));
        c.push_back(toolResult(id + "b", "ls", "same"));
        break;
      case 7: {
        AgentMessage nudge = AgentMessage::human("request only", "r" + std::to_string(i));
        nudge.requestOnly = true;
        c.push_back(std::move(nudge));
        c.push_back(aiCall("Thinking", {}));
        break;
      }
      case 8:
        c.push_back(aiCall(paragraph, {{id, "grep", JSONValue::object()}}));
        c.push_back(toolResult(id, "grep", "first"));
        // True for i = 8, 48, 88 and 128: a call that already has its answer gets a second,
        // different one.
        if (i % 40 == 8) c.push_back(toolResult(id, "grep", "answered again"));  // a second result
        break;
      default:
        // Step 89 falls in this branch, so the new turn begins here and the counts from the 89
        // steps before it must no longer matter.
        if (i == 89) c.push_back(AgentMessage::human("next question", "h2"));
        c.push_back(aiCall("", {{id, "ls", JSONValue::object()}}));
        c.push_back(toolResult(id, "ls", "same"));
        break;
    }
  }
  return c;
}

// The tracker's answer after each message equals evaluating the whole turn
// afresh, message by message over a long turn; also after an edit told by
// index, a compaction, and a conversation replaced without being told.
TEST(LoopGuardTracker, AnswersAsEvaluateDoesOnALongTurn) {
  const std::vector<AgentMessage> turn = longTurn();
  // One tracker lives through the whole test; a fresh one per step would have no earlier state to
  // get wrong.
  LoopGuard::Tracker tracker;
  std::vector<AgentMessage> c;
  int nudges = 0;
  int stops = 0;
  for (const AgentMessage& m : turn) {
    // The size before the push is the index of the new message, the first one the tracker has not
    // seen.
    const std::size_t before = c.size();
    c.push_back(m);
    const LoopGuard::State expected = LoopGuard::evaluate(c);
    // Stops at the first difference, as later states build on this one and would only repeat it.
    ASSERT_EQ(tracker.update(c, before), expected) << "after " << c.size() << " messages";
    nudges += LoopGuard::nudge(expected, true) ? 1 : 0;
    stops += LoopGuard::stopReason(expected, true) ? 1 : 0;
  }
  // The table reaches every decision, so equal states mean equal decisions.
  EXPECT_GT(nudges, 0);
  EXPECT_GT(stops, 0);

  // A result edited in place, told by its index.
  std::size_t edited = c.size() - 1;
  while (c[edited].role != AgentMessage::Role::tool) --edited;
  c[edited].content = JSONValue(std::string("Error: different"));
  EXPECT_EQ(tracker.update(c, edited), LoopGuard::evaluate(c));

  // A compaction drops the oldest messages.
  c.erase(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(c.size() / 2));
  // Dropping from the front shifts each remaining message, so the change is reported from index 0.
  EXPECT_EQ(tracker.update(c, 0), LoopGuard::evaluate(c));

  // Another conversation of the same length, the caller saying nothing
  // changed: the id at the boundary differs.
  std::vector<AgentMessage> other = failingSteps(static_cast<int>(c.size() / 2));
  // failingSteps gives 1 + 2 * (n / 2) messages: 9 for n = 8 and 9 for n = 9. Cutting to the old
  // size keeps the length from giving the replacement away.
  other.resize(c.size(), other.back());
  other.back().id = "another";
  EXPECT_EQ(tracker.update(other, other.size()), LoopGuard::evaluate(other));
}

// A batch whose results arrive one at a time is evaluated with the results
// present at each point, as evaluate() does.
TEST(LoopGuardTracker, BatchAnsweredOneResultAtATime) {
  std::vector<AgentMessage> c = failingSteps(3);
  LoopGuard::Tracker tracker;
  // The first update starts from nothing and reads three failures, the base for the fourth below.
  EXPECT_EQ(tracker.update(c, 0), LoopGuard::evaluate(c));
  c.push_back(aiCall("", {{"b1", "read_file", JSONValue::object({{"path", "/a2"}})},
                          {"b2", "grep", JSONValue::object()}}));
  // At this point the batch has no results at all, and both sides must judge it like that.
  EXPECT_EQ(tracker.update(c, c.size() - 1), LoopGuard::evaluate(c));
  c.push_back(toolResult("b1", "read_file", "Error: line 12 of \"file2.txt\" broke"));
  EXPECT_EQ(tracker.update(c, c.size() - 1), LoopGuard::evaluate(c));
  // Passing the size reports no change and just reads the state. The one result so far is the same
  // failure again, which makes four.
  EXPECT_EQ(tracker.update(c, c.size()).failures, 4);
  c.push_back(toolResult("b2", "grep", "news"));
  EXPECT_EQ(tracker.update(c, c.size() - 1), LoopGuard::evaluate(c));
  // The second result brings news, so the step that counted as the fourth failure now counts as
  // progress. A step must therefore stay open to revision until its last result is in.
  EXPECT_EQ(tracker.update(c, c.size()).failures, 0);
}

}  // namespace
}  // namespace corvane::agent::runner
