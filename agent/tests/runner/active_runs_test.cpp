/*
 * Exercises the bookkeeping around a run without running a model: how many runs a thread has, how
 * a configured step limit is bounded, and when a running message takes an instruction. The
 * counting and limit tests need no store. The instruction tests open a thread, a run and its
 * instruction queue by hand, then send text through the runner and read back what the store holds
 * as pending.
 */
#include <gtest/gtest.h>

#include "runner_test_support.h"

namespace corvane::agent::test {
namespace {

TEST(ActiveRunsTest, CountsRunsPerThreadUntilTheLastEnd) {
  ActiveRuns active;
  active.begin("t1");
  active.begin("t1");
  active.end("t1");
  EXPECT_EQ(active.activeThreadIDs(), std::set<std::string>{"t1"});
  active.end("t1");
  EXPECT_TRUE(active.activeThreadIDs().empty());
  // An end without a matching begin leaves the count at zero; going negative would swallow the
  // next begin.
  active.end("t1");
  EXPECT_TRUE(active.activeThreadIDs().empty());
}

TEST(ActiveRunsTest, TryBeginRefusesABusyThread) {
  ActiveRuns active;
  EXPECT_TRUE(active.tryBegin("t1"));
  EXPECT_FALSE(active.tryBegin("t1"));
  EXPECT_TRUE(active.tryBegin("t2"));
  // Ending t1 frees that thread alone, so it can be taken again while t2 is still busy.
  active.end("t1");
  EXPECT_TRUE(active.tryBegin("t1"));
}

TEST(AgentRunnerTest, StepLimitIsClampedToItsRange) {
  struct Case {
    std::optional<std::int64_t> configured;
    std::int64_t expected;
  };
  // No value gives the default of 400; 0 and 10 are raised to 25, 5000 is lowered to 1000, and 250
  // lies within the range and stays.
  for (const Case& c : {Case{std::nullopt, 400}, Case{0, 25}, Case{10, 25}, Case{5000, 1000},
                        Case{250, 250}}) {
    EXPECT_EQ(AgentRunner::stepLimit(c.configured), c.expected);
  }
}

class SendInstructionTest : public RunnerFixture {
 protected:
  // Puts in place what a live run would have: the stored thread and run, and an open queue for
  // message-1. Without this call the runner knows no such message and refuses the text.
  void openRun() {
    store_->openThread(scope_.threadID(), scope_);
    store_->beginRecoverableRun(scope_.threadID(), "message-1", std::nullopt, false, false, {});
    active_.openInstructions("message-1", scope_.threadID());
  }
  std::optional<AgentError> errorOf(const std::string& text) {
    try {
      runner_.sendInstruction("message-1", text);
    } catch (const AgentError& e) {
      return e;
    }
    return std::nullopt;
  }
};

TEST_F(SendInstructionTest, CountsUserPerceivedCharactersAfterTrimming) {
  openRun();
  // Three emoji joined by two zero-width joiners: five code points and 18 bytes. After 15999
  // letters it makes character 16000, which is still accepted, though the text is 16017 bytes
  // long; counting bytes or code points would refuse it.
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one character
  struct Case {
    std::string text;
    bool accepted;
  };
  const std::vector<Case> cases{
      {std::string(16000, 'a'), true},
      {std::string(16001, 'a'), false},
      {std::string(15999, 'a') + family, true},
      {"  \n\t ", false},
      {"", false},
      {"  steer left \n", true},
  };
  for (const Case& c : cases) {
    const auto error = errorOf(c.text);
    EXPECT_EQ(!error.has_value(), c.accepted) << c.text.size();
    if (error) {
      EXPECT_STREQ(error->what(), "Invalid instruction.");
    }
  }
  // The three accepted texts are queued in the order sent, and the last one is stored without its
  // surrounding spaces and line break.
  const auto pending = store_->pendingInstructions(scope_.threadID(), "message-1");
  ASSERT_EQ(pending.size(), 3u);
  EXPECT_EQ(pending.back().second, "steer left");
}

TEST_F(SendInstructionTest, RefusesMessagesThatAreNotRunningOrAreFinishing) {
  auto error = errorOf("hello");
  ASSERT_TRUE(error);
  EXPECT_STREQ(error->what(), "Run is no longer active.");

  openRun();
  // The queue is still open here, so the stored status alone causes the refusal, with a text that
  // differs from the one for an unknown run.
  store_->setRecoverableRunStatus(scope_.threadID(), "finishing");
  error = errorOf("hello");
  ASSERT_TRUE(error);
  EXPECT_STREQ(error->what(), "Run is no longer accepting instructions.");
  EXPECT_TRUE(store_->pendingInstructions(scope_.threadID(), "message-1").empty());
}

}  // namespace
}  // namespace corvane::agent::test
