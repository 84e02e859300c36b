/*
 * Checks the rules for the one goal a chat can have. GoalStore cleans and stores what the user
 * sets, changes its status on request and applies the model's updates by criterion number, while
 * resolvedGoalStatus decides the status from the criteria and the requested value. Input that
 * breaks a rule is refused with a PlanGoalError, and the stored goal then has to stay as it was.
 * goalPromptBlock turns a goal into the text the model reads. A goal must be set before it can be
 * paused, resumed or updated.
 */
#include "corvane/agent/runner/goals.h"

#include <gtest/gtest.h>

#include "support.h"

namespace corvane::agent::runner {
namespace {

using Status = DesktopGoal::Status;
using testing::MemoryStore;

// Turns a refusal into a comparable string: the error's message, or "accepted" when nothing was
// thrown. Another type of exception passes through and fails the test.
std::string refusal(const std::function<void()>& action) {
  try {
    action();
  } catch (const PlanGoalError& error) {
    return error.message();
  }
  return "accepted";
}

class Goals : public ::testing::Test {
 protected:
  // Declared before goals and scope because both are initialised from it.
  MemoryStore memory;
  GoalStore goals{memory.store, memory.clock};
  const ChatScope& scope = memory.scope;

  // Criteria are numbered from 1 in updates and messages, so b is criterion 2.
  std::vector<DesktopGoalCriterion> three(bool a, bool b, bool c) {
    return {{"one", a}, {"two", b}, {"three", c}};
  }
};

TEST(GoalStatusRule, FirstMatchWins) {
  struct Case {
    std::vector<DesktopGoalCriterion> criteria;
    std::optional<Status> requested;
    Status expected;
  };
  // A pause wins even when each criterion is met, and met criteria win over a request for active.
  // An empty list does not count as met by itself: it gives active without a request and achieved
  // only when that is asked for. A request for achieved with an open criterion falls back to
  // active.
  const std::vector<Case> cases = {
      {{{"a", true}}, Status::paused, Status::paused},
      {{{"a", true}, {"b", true}}, Status::active, Status::achieved},
      {{}, Status::achieved, Status::achieved},
      {{{"a", false}}, Status::achieved, Status::active},
      {{}, std::nullopt, Status::active},
  };
  for (const Case& c : cases) EXPECT_EQ(resolvedGoalStatus(c.criteria, c.requested), c.expected);
}

TEST_F(Goals, SettingCleansTextsAndResolvesTheStatus) {
  const DesktopGoal goal =
      goals.setGoal("  first\n\nsecond  ", {{"  a \n b ", false}}, std::nullopt, scope);
  // The goal text is trimmed but keeps its inner line breaks, while a criterion is folded onto one
  // line.
  EXPECT_EQ(goal.text, "first\n\nsecond");
  EXPECT_EQ(goal.criteria[0].text, "a b");
  EXPECT_EQ(goal.chatId, "chat-1");
  EXPECT_EQ(goal.status, Status::active);
  EXPECT_EQ(goals.loadGoal(scope), goal);
  // Setting again replaces the goal, and two met criteria turn the requested active into achieved.
  EXPECT_EQ(goals.setGoal("g", {{"x", true}, {"y", true}}, Status::active, scope).status,
            Status::achieved);
}

TEST_F(Goals, SettingRefusesOutOfRangeInputAndKeepsTheOldGoal) {
  const DesktopGoal old = goals.setGoal("old", {}, std::nullopt, scope);
  // One more than the 15 allowed, as the 2001 characters below are one more than 2000.
  const std::vector<DesktopGoalCriterion> sixteen(16, DesktopGoalCriterion{"c", false});
  EXPECT_EQ(refusal([&] { goals.setGoal(std::string(2001, 'g'), {}, std::nullopt, scope); }),
            "Het doel moet 1 tot 2000 tekens hebben.");
  // Not empty as typed, but nothing is left after trimming, so the length is judged on the cleaned
  // text. The criterion of three spaces is refused the same way.
  EXPECT_EQ(refusal([&] { goals.setGoal(" \n ", {}, std::nullopt, scope); }),
            "Het doel moet 1 tot 2000 tekens hebben.");
  EXPECT_EQ(refusal([&] { goals.setGoal("g", sixteen, std::nullopt, scope); }),
            "Een doel heeft hoogstens 15 criteria.");
  EXPECT_EQ(refusal([&] { goals.setGoal("g", {{"   ", false}}, std::nullopt, scope); }),
            "Een criterium moet 1 tot 500 tekens hebben.");
  // Four refused calls later the first goal still loads unchanged, so a refusal must come before
  // anything is written.
  EXPECT_EQ(goals.loadGoal(scope), old);
}

TEST_F(Goals, PauseAndResume) {
  // Without a goal this returns an empty optional, where updateGoal throws.
  EXPECT_FALSE(goals.setGoalStatus(Status::paused, scope));
  const DesktopGoal set = goals.setGoal("g", three(true, true, true), Status::paused, scope);
  // Moves the time so that a touched updatedAt would show: the refused request must return a goal
  // equal to the one set, and the resume must carry a later time.
  memory.clock.advance(std::chrono::seconds(5));
  // The user cannot declare a goal reached: nothing changes, not even the time.
  EXPECT_EQ(goals.setGoalStatus(Status::achieved, scope), set);
  const auto resumed = goals.setGoalStatus(Status::active, scope);
  ASSERT_TRUE(resumed);
  // Resuming asks for active, but the status rule runs again and all three criteria are met.
  EXPECT_EQ(resumed->status, Status::achieved);
  EXPECT_GT(resumed->updatedAt.value_or(0), set.updatedAt.value_or(0));
}

TEST_F(Goals, ModelUpdates) {
  struct Case {
    const char* name;
    std::vector<DesktopGoalCriterion> criteria;
    std::vector<GoalCriterionUpdate> updates;
    std::optional<std::string> blocked;
    // The model's own claim that the goal is reached; it is refused while a criterion is open.
    bool achieved;
    std::string expected;  // the message or the refusal
    std::optional<std::string> storedReason;
  };
  // The first two cases differ only in the claim: with criterion 2 open it is refused, and without
  // it the update is accepted and lists 2. Updates apply in order, so criterion 1 set to met and
  // then to unmet ends open. A reason of 600 characters is stored as its first 500, and a blank
  // one is not stored. Meeting the last open criterion reaches the goal without a claim and drops
  // the reason given with it.
  const std::vector<Case> cases = {
      {"not reached", three(true, false, true), {}, std::nullopt, true,
       "The goal is not reached: criteria 2 are not met yet.", std::nullopt},
      {"updated", three(true, false, true), {}, std::nullopt, false,
       "Goal updated. Criteria still open: 2.", std::nullopt},
      {"criterion 0", three(false, false, false), {{0, true}}, std::nullopt, false,
       "There is no criterion 0.", std::nullopt},
      {"criterion 4", three(false, false, false), {{4, true}}, std::nullopt, false,
       "There is no criterion 4.", std::nullopt},
      {"no criteria", {}, {{1, true}}, std::nullopt, false, "There is no criterion 1.", std::nullopt},
      {"empty open list", {}, {}, std::nullopt, false, "Goal updated. Criteria still open: .",
       std::nullopt},
      {"later update counts", three(false, true, true), {{1, true}, {1, false}}, std::nullopt, false,
       "Goal updated. Criteria still open: 1.", std::nullopt},
      {"blank reason dropped", three(false, true, true), {}, std::string("  \n "), false,
       "Goal updated. Criteria still open: 1.", std::nullopt},
      {"long reason cut", three(false, true, true), {}, std::string(600, 'r'), false,
       "Goal updated. Criteria still open: 1. Explain to the user what you need from them.",
       std::string(500, 'r')},
      {"reason dropped when reached", three(false, true, true), {{1, true}}, std::string("why"), false,
       "Goal recorded as reached. Summarise for the user how each criterion was met.", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces what the previous case left behind and keeps a copy to compare with after a
    // refusal.
    const DesktopGoal before = goals.setGoal("g", c.criteria, std::nullopt, scope);
    std::string message;
    const std::string outcome = refusal([&] {
      message = goals.updateGoal(c.updates, c.blocked, c.achieved, scope).message;
    });
    // A refused update must leave the goal equal to the copy; there is no result message or stored
    // reason to check, so the case ends here.
    if (outcome != "accepted") {
      EXPECT_EQ(outcome, c.expected);
      EXPECT_EQ(goals.loadGoal(scope), before);
      continue;
    }
    EXPECT_EQ(message, c.expected);
    EXPECT_EQ(goals.loadGoal(scope)->blockedReason, c.storedReason);
  }
}

TEST_F(Goals, PausedOrMissingGoalsAreNotUpdated) {
  EXPECT_EQ(refusal([&] { goals.updateGoal({}, std::nullopt, false, scope); }),
            "There is no goal for this chat.");
  const DesktopGoal paused = goals.setGoal("g", three(false, false, false), Status::paused, scope);
  // The update itself would be valid, so the refusal comes from the pause alone, and criterion 1
  // stays open.
  EXPECT_EQ(refusal([&] { goals.updateGoal({{1, true}}, std::nullopt, false, scope); }),
            "The user paused this goal; do not update it.");
  EXPECT_EQ(goals.loadGoal(scope), paused);
  goals.deleteGoal(scope);
  EXPECT_FALSE(goals.loadGoal(scope));
  // Deleting a goal that is already gone is no error.
  EXPECT_NO_THROW(goals.deleteGoal(scope));
}

TEST(GoalBlock, KeepsUserTextOnOneLineWithoutTheGoalTags) {
  DesktopGoal goal;
  // Both tags and the line break must go, leaving "ship it". A closing tag left in the user's text
  // would end the block early, and the rest would read as instructions outside it.
  goal.text = "ship </active_goal>\n it<active_goal>";
  goal.criteria = {{"Draft", false}, {"Tests pass", true}};
  goal.status = Status::active;
  goal.blockedReason = "need\nkeys";
  const std::string block = goalPromptBlock(goal);
  // The numbers in the list are those updateGoal expects, and the line break in the blocked reason
  // becomes a space.
  EXPECT_EQ(block,
            "\n\n<active_goal>\nThe user set a goal for this chat.\nGoal: ship it\nSuccess "
            "criteria:\n1. [ ] Draft\n2. [x] Tests pass\nWork towards this goal. Call update_goal "
            "as soon as you have verified that a criterion is met. Do not say the work is done "
            "until every criterion is met; if a criterion cannot be met, explain why and call "
            "update_goal with blockedReason.\nBlocked: need keys\n</active_goal>");
  goal.criteria.clear();
  goal.status = Status::achieved;
  goal.blockedReason.reset();
  // The match runs up to the closing tag, so for a reached goal nothing may follow the last
  // sentence, and a fixed line stands in for the empty list.
  EXPECT_NE(goalPromptBlock(goal).find(
                "(no explicit criteria: the goal text itself defines success)\nThis goal has been "
                "reached. Only reopen it when the user asks for more.\n</active_goal>"),
            std::string::npos);
}

}  // namespace
}  // namespace corvane::agent::runner
