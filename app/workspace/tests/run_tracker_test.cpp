/*
 * Drives a RunTracker through start, update and finish calls and checks which entries are left and
 * in what state. The tracker gets a hand-moved clock and a callback that reads the fixture's
 * active flag, so a test can flip the flag halfway and see later finishes treated differently. A
 * finish has to name the message of the latest start of that chat to count.
 */
#include <gtest/gtest.h>

#include "workspace/run_tracker.h"

namespace corvane::workspace {
namespace {

using State = RunTracker::State;

class RunTrackerTest : public ::testing::Test {
 protected:
  core::ManualClock clock;
  bool active = true;
  int changes = 0;
  // Members are initialised in declaration order, so the clock and the flag exist before the
  // tracker takes them.
  RunTracker tracker{clock, [this] { return active; }};
  void SetUp() override {
    tracker.onEntriesChanged = [this] { ++changes; };
  }
};

TEST_F(RunTrackerTest, FinishingWhileAnotherChatIsVisibleKeepsTheEntry) {
  tracker.setVisibleChat(std::string("other"));
  tracker.start("c1", "m1", std::string("/work"));
  clock.advance(std::chrono::seconds(5));
  tracker.finish("c1", "m1", State::done);
  const auto& entry = tracker.entries().at("c1");
  EXPECT_EQ(entry.state, State::done);
  // The clock moved five seconds after the start, so equality with now proves that the finish time
  // is stored, not the start time.
  EXPECT_EQ(entry.finishedAt, clock.now());
  EXPECT_EQ(tracker.finishedCount(), 1);
  EXPECT_EQ(tracker.activeCount(), 0);
}

TEST_F(RunTrackerTest, VisibleChatLeavesNoTraceOnlyWhileTheAppIsActive) {
  tracker.setVisibleChat(std::string("c1"));
  tracker.start("c1", "m1", std::nullopt);
  tracker.finish("c1", "m1", State::done);
  EXPECT_FALSE(tracker.entries().contains("c1"));

  active = false;
  tracker.start("c1", "m2", std::nullopt);
  tracker.finish("c1", "m2", State::error);
  EXPECT_EQ(tracker.entries().at("c1").state, State::error);

  tracker.start("c1", "m3", std::nullopt);
  // A finish with waiting does not end the run: the entry stays and gets no finish time.
  tracker.finish("c1", "m3", State::waiting);
  EXPECT_EQ(tracker.entries().at("c1").state, State::waiting);
  EXPECT_FALSE(tracker.entries().at("c1").finishedAt);
}

TEST_F(RunTrackerTest, StaleFinishesAndUpdatesOfFinishedRunsAreIgnored) {
  tracker.start("c1", "A", std::nullopt);
  tracker.start("c1", "B", std::nullopt);
  // The start of B replaced A as the chat's message, so this late finish no longer matches.
  tracker.finish("c1", "A", State::done);
  EXPECT_EQ(tracker.entries().at("c1").state, State::running);
  EXPECT_EQ(tracker.entries().at("c1").chatberichtId, "B");
  tracker.update("c1", true);
  EXPECT_EQ(tracker.entries().at("c1").state, State::waiting);
  tracker.finish("c1", "B", State::done);
  tracker.update("c1", true);
  EXPECT_EQ(tracker.entries().at("c1").state, State::done);
  tracker.finish("nobody", "x", State::done);
  EXPECT_FALSE(tracker.entries().contains("nobody"));
}

TEST_F(RunTrackerTest, ClearFinishedOnlyDropsFinishedEntriesAndRemoveAlwaysNotifies) {
  tracker.start("run", "m", std::nullopt);
  tracker.start("err", "m", std::nullopt);
  tracker.finish("err", "m", State::error);
  tracker.clearFinished("run");
  tracker.clearFinished("err");
  EXPECT_TRUE(tracker.entries().contains("run"));
  EXPECT_FALSE(tracker.entries().contains("err"));
  const int before = changes;
  tracker.remove("never-there");
  EXPECT_EQ(changes, before + 1);
}

TEST_F(RunTrackerTest, SortedEntriesGoByStateRankThenStartTime) {
  struct Step {
    const char* chat;
    State finalState;
  };
  // Starts lie one second apart in this order. The expected list puts waiting (2 s) first, then
  // running (0 s, 5 s), error (3 s) and done (1 s, 4 s). Waiting counts as active, which makes
  // three active and three finished.
  const Step steps[] = {{"running", State::running}, {"done", State::done}, {"waiting", State::waiting},
                        {"error", State::error}, {"done2", State::done}, {"running2", State::running}};
  for (const auto& step : steps) {
    tracker.start(step.chat, "m", std::nullopt);
    clock.advance(std::chrono::seconds(1));
    if (step.finalState == State::waiting) tracker.update(step.chat, true);
    if (step.finalState == State::done || step.finalState == State::error) tracker.finish(step.chat, "m", step.finalState);
  }
  std::vector<std::string> order;
  for (const auto& entry : tracker.sortedEntries()) order.push_back(entry.chatId);
  EXPECT_EQ(order, (std::vector<std::string>{"waiting", "running", "running2", "error", "done", "done2"}));
  EXPECT_EQ(tracker.activeCount(), 3);
  EXPECT_EQ(tracker.finishedCount(), 3);
}

}  // namespace
}  // namespace corvane::workspace
