/*
 * Prompts are queued per chat and delivered when a run ends, with a hand-moved scheduler in place
 * of real time. A successful run end takes the head off the list at once and schedules its
 * delivery; a refused delivery is retried and finally put back. Sending by hand takes the same
 * path without the retries. The send function records what it got and at which moment, so the
 * tests can check both the order and the exact timing.
 */
#include "workspace/follow_up_queue.h"

#include <gtest/gtest.h>

#include "manual_scheduler.h"

namespace corvane::chatscreen {
namespace {

using namespace std::chrono_literals;

class FollowUpQueueTest : public ::testing::Test {
 protected:
  // Reduces a chat's queue to its texts, so that order and content can be compared without the
  // generated ids.
  std::vector<std::string> texts(const std::string& chat = "c") const {
    std::vector<std::string> out;
    for (const auto& item : queue.itemsOf(chat)) out.push_back(item.text);
    return out;
  }
  // Installs a send that records what it was given and answers `answer`.
  void installSend(bool answer) {
    // The answer is given inside the send call itself, so the queue must cope with `done` running
    // before send returns.
    queue.setSend([this, answer](const std::string& chat, const std::string& text, std::function<void(bool)> done) {
      sent.emplace_back(chat, text, scheduler.now());
      done(answer);
    });
  }

  // The queue is built from the scheduler, the ids and a callback that writes to `holds`, so these
  // three have to be declared before it.
  testing::ManualScheduler scheduler;
  core::SequenceUuidSource ids;
  std::vector<std::chrono::seconds> holds;
  FollowUpQueue queue{scheduler, [this](std::chrono::seconds s) { holds.push_back(s); }, ids};
  std::vector<std::tuple<std::string, std::string, std::chrono::milliseconds>> sent;
};

TEST_F(FollowUpQueueTest, AcceptsTwentyAndKeepsTheTextAsGiven) {
  // Nineteen go in here, so the next add fills the twentieth place and the one after that is
  // refused.
  for (int i = 0; i < 19; ++i) ASSERT_TRUE(queue.add("p" + std::to_string(i), "c"));
  EXPECT_TRUE(queue.add("  twentieth\n", "c"));
  EXPECT_FALSE(queue.add("21st", "c"));
  ASSERT_EQ(queue.itemsOf("c").size(), 20u);
  EXPECT_EQ(queue.itemsOf("c").back().text, "  twentieth\n");
}

TEST_F(FollowUpQueueTest, UpdateTrimsAndBlankRemoves) {
  queue.add("a", "c");
  queue.add("b", "c");
  // Taken before the edits: the same id must still find the item after its text has changed.
  const auto first = queue.itemsOf("c")[0].id;
  queue.update(first, "  edited \n", "c");
  EXPECT_EQ(texts(), (std::vector<std::string>{"edited", "b"}));
  queue.update(first, " \n ", "c");
  EXPECT_EQ(texts(), (std::vector<std::string>{"b"}));
  queue.update("unknown", "x", "c");
  // A chat without a queue must not get an empty entry from a failed update.
  queue.update("unknown", "x", "other");
  EXPECT_EQ(texts(), (std::vector<std::string>{"b"}));
  EXPECT_FALSE(queue.items().contains("other"));
}

struct MoveCase {
  int index;
  int offset;
  std::vector<std::string> expected;
};

class FollowUpMoveTest : public FollowUpQueueTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(FollowUpMoveTest, SwapsWithinTheList) {
  for (const char* t : {"a", "b", "c"}) queue.add(t, "c");
  // The item is addressed by its id; the index only serves to pick that id.
  queue.move(queue.itemsOf("c")[static_cast<std::size_t>(GetParam().index)].id, GetParam().offset, "c");
  EXPECT_EQ(texts(), GetParam().expected);
}

// A step past either end changes nothing: index 0 with -1 and index 2 with 1 keep the order. Index
// 1 with -1 swaps "b" and "a".
INSTANTIATE_TEST_SUITE_P(Cases, FollowUpMoveTest,
                         ::testing::Values(MoveCase{0, -1, {"a", "b", "c"}}, MoveCase{2, 1, {"a", "b", "c"}},
                                           MoveCase{1, -1, {"b", "a", "c"}}, MoveCase{1, 1, {"a", "c", "b"}}));

TEST_F(FollowUpQueueTest, SuccessfulRunEndDeliversTheHeadAfterAQuarterSecond) {
  installSend(true);
  queue.add("A", "c");
  queue.add("B", "c");
  // The flags are success and goal paused; only success without a paused goal starts a delivery.
  queue.runEnded("c", true, false);
  // The head has left the list before any time passes, while its send is still waiting.
  EXPECT_EQ(texts(), (std::vector<std::string>{"B"}));
  EXPECT_EQ(holds, (std::vector<std::chrono::seconds>{25s}));
  // One millisecond short of the delay, so that the next advance pins it to exactly 250 ms.
  scheduler.advance(249ms);
  EXPECT_TRUE(sent.empty());
  scheduler.advance(1ms);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::get<1>(sent[0]), "A");
  EXPECT_EQ(std::get<2>(sent[0]), 250ms);
  // An accepted send must leave no retry behind.
  EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(FollowUpQueueTest, FailedOrStoppedRunPausesUntilASuccess) {
  installSend(true);
  queue.runEnded("c", false, false);
  EXPECT_TRUE(queue.isPaused("c"));  // even with an empty queue
  queue.add("A", "c");
  queue.runEnded("c", true, true);  // goal paused: pauses, sends nothing
  EXPECT_TRUE(queue.isPaused("c"));
  scheduler.advance(1s);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(texts(), (std::vector<std::string>{"A"}));
  // The success clears the pause and delivers the item that had been waiting.
  queue.runEnded("c", true, false);
  EXPECT_FALSE(queue.isPaused("c"));
  scheduler.advance(1s);
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(FollowUpQueueTest, DeliveryRetriesThirtyTimesThenPutsTheItemBackAtTheHead) {
  int tries = 0;
  queue.setSend([&](const std::string&, const std::string&, std::function<void(bool)> done) {
    ++tries;
    done(false);
  });
  for (int i = 0; i < 20; ++i) queue.add("p" + std::to_string(i), "c");
  queue.runEnded("c", true, false);
  queue.add("later", "c");  // the queue has room again while p0 is out
  // The first try comes at 250 ms and the others 2000 ms apart, so try 30 falls at 250 + 29 * 2000
  // = 58250 ms.
  scheduler.advance(250ms + 29 * 2000ms);
  EXPECT_EQ(tries, 30);
  // Nineteen of the first twenty plus "later"; p0 is still out.
  EXPECT_EQ(queue.itemsOf("c").size(), 20u);
  // One more interval after the last try, at 60250 ms, the queue gives up instead of trying again.
  scheduler.advance(2000ms);
  EXPECT_EQ(tries, 30);
  ASSERT_EQ(queue.itemsOf("c").size(), 21u);  // the put-back passes the limit
  EXPECT_EQ(queue.itemsOf("c").front().text, "p0");
  EXPECT_FALSE(queue.isPaused("c"));
  EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(FollowUpQueueTest, DeliveryWithoutSendGivesUpAfterAboutAMinute) {
  queue.add("A", "c");
  queue.runEnded("c", true, false);
  // Without a send function the tries still run their course: 250 + 30 * 2000 = 60250 ms, and this
  // stops one millisecond before.
  scheduler.advance(60249ms);
  EXPECT_TRUE(queue.itemsOf("c").empty());
  scheduler.advance(1ms);
  EXPECT_EQ(texts(), (std::vector<std::string>{"A"}));
}

TEST_F(FollowUpQueueTest, DeliverySucceedsOnALaterTry) {
  int tries = 0;
  // Refuses twice and accepts the third time; the long advance below shows that no try follows.
  queue.setSend([&](const std::string&, const std::string&, std::function<void(bool)> done) { done(++tries == 3); });
  queue.add("A", "c");
  queue.runEnded("c", true, false);
  scheduler.advance(120s);
  EXPECT_EQ(tries, 3);
  EXPECT_TRUE(queue.itemsOf("c").empty());
}

TEST_F(FollowUpQueueTest, SendNowTakesTheItemOffAndPutsItBackOnRefusal) {
  queue.add("A", "c");
  queue.add("B", "c");
  // A copy, because sendNow takes the item out of the list.
  const auto b = queue.itemsOf("c")[1];
  installSend(false);
  queue.sendNow(b, "c");
  EXPECT_EQ(texts(), (std::vector<std::string>{"A"}));
  // The send is a step due at the current moment, so advancing by zero is enough to run it.
  scheduler.advance(0ms);
  EXPECT_EQ(texts(), (std::vector<std::string>{"B", "A"}));  // back at the front, no retry
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(FollowUpQueueTest, SendNowOfTheLastItemLeavesAnEmptyListAndKeepsThePause) {
  installSend(true);
  queue.add("A", "c");
  queue.runEnded("c", false, false);
  queue.sendNow(queue.itemsOf("c")[0], "c");
  scheduler.advance(0ms);
  // The chat keeps its entry with an empty list; it is not erased along with its last item.
  ASSERT_TRUE(queue.items().contains("c"));
  EXPECT_TRUE(queue.items().at("c").empty());
  EXPECT_TRUE(queue.isPaused("c"));
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(FollowUpQueueTest, SendNowWithoutSendPutsBackAtOnce) {
  queue.add("A", "c");
  queue.sendNow(queue.itemsOf("c")[0], "c");
  scheduler.advance(0ms);
  EXPECT_EQ(texts(), (std::vector<std::string>{"A"}));
}

TEST_F(FollowUpQueueTest, RemovalAndNotifications) {
  int itemsChanged = 0;
  int pausedChanged = 0;
  queue.onItemsChanged = [&] { ++itemsChanged; };
  queue.onPausedChanged = [&] { ++pausedChanged; };
  queue.add("A", "c");
  queue.add("B", "c");
  queue.remove(queue.itemsOf("c")[0].id, "c");
  EXPECT_EQ(texts(), (std::vector<std::string>{"B"}));
  // Two adds and one removal make three.
  EXPECT_EQ(itemsChanged, 3);
  queue.remove("unknown", "c");
  queue.setItems(queue.items());
  EXPECT_EQ(itemsChanged, 3);  // equal values notify nobody
  queue.runEnded("c", false, false);
  queue.runEnded("c", false, false);
  EXPECT_EQ(pausedChanged, 1);
}

TEST_F(FollowUpQueueTest, PendingStepsOutliveTheQueueSafely) {
  auto scoped = std::make_unique<FollowUpQueue>(scheduler);
  scoped->add("A", "c");
  scoped->runEnded("c", true, false);
  scoped.reset();
  // Longer than the whole span of delivery and retries, so each step left in the scheduler would
  // have come due.
  scheduler.advance(2min);  // nothing runs into a destroyed queue
  SUCCEED();
}

}  // namespace
}  // namespace corvane::chatscreen
