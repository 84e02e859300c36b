/*
 * Checks the meeting point between a tool that blocks for a decision and the thread that delivers
 * it, in either order of arrival. decision() waits until resolve() brings an answer for the same
 * id or the stop token fires. resolve() returns true if it found a waiter; otherwise it keeps the
 * answer for a later ask until that answer is a minute old. The fixture controls this age with a
 * manual clock, and tests that need a blocked tool start it with ask() and call waitUntilWaiting()
 * before they go on.
 */
#include "corvane/agent/environment/approval_center.h"

#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "corvane/core/clock.h"

namespace corvane::agent {
namespace {

using namespace std::chrono_literals;
using Decision = ApprovalCenter::Decision;

const Decision kApproved{true, CommandRemember::prefix};
const Decision kDenied{false, std::nullopt};

class ApprovalCenterTest : public ::testing::Test {
 protected:
  // Asks on a thread of its own; the answer lands in `result`.
  std::jthread ask(const std::string& id, std::optional<Decision>& result,
                   std::stop_token stop = {}) {
    // The id and the token are copied, but the result is written through a reference. Declare it
    // before the returned thread, which joins when destroyed, and read it only after join().
    return std::jthread([this, id, &result, stop] { result = center_.decision(id, stop); });
  }

  // Must stay above center_, which is constructed from it.
  core::ManualClock clock_;
  ApprovalCenter center_{clock_};
};

TEST_F(ApprovalCenterTest, AskThenAnswerResumesTheTool) {
  std::optional<Decision> result;
  EXPECT_FALSE(center_.isWaiting("a1"));
  auto tool = ask("a1", result);
  // Without this wait the answer could come before the tool blocks; resolve() would then return
  // false and store it as an early answer.
  center_.waitUntilWaiting("a1");
  EXPECT_TRUE(center_.isWaiting("a1"));
  EXPECT_TRUE(center_.resolve("a1", kApproved));
  tool.join();
  EXPECT_EQ(result, kApproved);
  EXPECT_FALSE(center_.isWaiting("a1"));
  EXPECT_EQ(center_.earlyAnswerCount(), 0u);
}

TEST_F(ApprovalCenterTest, AnswerThenAskWithinAMinuteIsHandedOutAtOnce) {
  EXPECT_FALSE(center_.resolve("a1", kApproved));
  EXPECT_FALSE(center_.isWaiting("a1"));
  // One millisecond short of the limit, so the stored answer still counts.
  clock_.advance(59s + 999ms);
  EXPECT_EQ(center_.decision("a1"), kApproved);  // no thread: must not block
  EXPECT_EQ(center_.earlyAnswerCount(), 0u);
}

TEST_F(ApprovalCenterTest, AnAnswerAMinuteOldIsIgnoredAndTheToolWaits) {
  EXPECT_FALSE(center_.resolve("a1", kApproved));
  // At exactly 60 s the answer is already too old, so the limit itself is excluded.
  clock_.advance(60s);
  std::optional<Decision> result;
  auto tool = ask("a1", result);
  center_.waitUntilWaiting("a1");
  EXPECT_EQ(center_.earlyAnswerCount(), 0u);  // the stale answer stays removed
  // True shows that the tool was really waiting. The denial differs from the stale approval, so
  // the result tells which of the two was used.
  EXPECT_TRUE(center_.resolve("a1", kDenied));
  tool.join();
  EXPECT_EQ(result, kDenied);
}

TEST_F(ApprovalCenterTest, TheLaterOfTwoEarlyAnswersIsKept) {
  EXPECT_FALSE(center_.resolve("a1", kDenied));
  EXPECT_FALSE(center_.resolve("a1", kApproved));
  EXPECT_EQ(center_.earlyAnswerCount(), 1u);
  EXPECT_EQ(center_.decision("a1"), kApproved);
}

TEST_F(ApprovalCenterTest, CancellingAWaiterGivesTheDenialAndEndsItsWait) {
  std::stop_source stop;
  std::optional<Decision> result;
  auto tool = ask("a1", result, stop.get_token());
  center_.waitUntilWaiting("a1");
  stop.request_stop();
  tool.join();
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, ApprovalCenter::denial());
  EXPECT_FALSE(result->approved);
  EXPECT_FALSE(result->remember);
  EXPECT_FALSE(center_.isWaiting("a1"));
  // A late answer finds nobody and is kept as an early answer.
  EXPECT_FALSE(center_.resolve("a1", kApproved));
}

TEST_F(ApprovalCenterTest, AnAlreadyCancelledAskIsDeniedWithoutWaiting) {
  std::stop_source stop;
  stop.request_stop();
  // This runs on the test's own thread with no answer to come, so a decision() that ignored the
  // stop would hang here.
  EXPECT_EQ(center_.decision("a1", stop.get_token()), ApprovalCenter::denial());
  EXPECT_FALSE(center_.isWaiting("a1"));
}

TEST_F(ApprovalCenterTest, AFreshEarlyAnswerWinsOverAStoppedToken) {
  center_.resolve("a1", kApproved);
  std::stop_source stop;
  stop.request_stop();
  // The stored answer is looked at before the stop token; the other order would give the denial.
  EXPECT_EQ(center_.decision("a1", stop.get_token()), kApproved);
}

TEST_F(ApprovalCenterTest, EarlyAnswersNobodyAsksForDoNotPileUp) {
  for (int i = 0; i < 100; ++i) center_.resolve("old-" + std::to_string(i), kApproved);
  EXPECT_EQ(center_.earlyAnswerCount(), 100u);
  clock_.advance(30s);
  center_.resolve("middle", kApproved);
  clock_.advance(30s);  // the first hundred are now 60 s old, "middle" 30 s
  // Nobody asks for the hundred old ids, yet they must be gone by the count below: 102 answers
  // were given, 100 have expired, 2 are left.
  center_.resolve("new", kApproved);
  EXPECT_EQ(center_.earlyAnswerCount(), 2u);
  EXPECT_EQ(center_.decision("middle"), kApproved);
}

TEST_F(ApprovalCenterTest, EveryToolWaitingUnderOneIdGetsTheAnswer) {
  std::optional<Decision> first;
  std::optional<Decision> second;
  auto a = ask("a1", first);
  auto b = ask("a1", second);
  // Both tools must be waiting before the answer comes. An answer that reaches a waiter is not
  // stored, so a tool that arrived later would block for good and hang its join.
  center_.waitUntilWaiting("a1", 2);
  EXPECT_TRUE(center_.resolve("a1", kApproved));
  a.join();
  b.join();
  EXPECT_EQ(first, kApproved);
  EXPECT_EQ(second, kApproved);
}

TEST_F(ApprovalCenterTest, CancellingOneWaiterLeavesTheOtherWaiting) {
  std::stop_source stop;
  std::optional<Decision> cancelled;
  std::optional<Decision> patient;
  auto a = ask("a1", cancelled, stop.get_token());
  auto b = ask("a1", patient);
  center_.waitUntilWaiting("a1", 2);
  stop.request_stop();
  a.join();
  EXPECT_EQ(cancelled, ApprovalCenter::denial());
  // The stop removes one waiter and not the whole id, so the second tool can still be answered.
  EXPECT_TRUE(center_.isWaiting("a1"));
  EXPECT_TRUE(center_.resolve("a1", kApproved));
  b.join();
  EXPECT_EQ(patient, kApproved);
}

TEST_F(ApprovalCenterTest, AnswersMeetTheirQuestionsAcrossThreadsInBothOrders) {
  constexpr int kIds = 40;
  std::vector<std::optional<Decision>> results(kIds);
  // Releases both loops together, so that either side can be ahead for a given id.
  std::latch start(2);
  {
    std::jthread tools([&] {
      start.arrive_and_wait();
      // Only this thread writes the results, and they are read after the block has joined both
      // threads, so they need no lock.
      for (int i = 0; i < kIds; ++i) results[i] = center_.decision("id-" + std::to_string(i));
    });
    std::jthread user([&] {
      start.arrive_and_wait();
      for (int i = 0; i < kIds; ++i) {
        // Even ids are approved and odd ones denied, so an answer handed to a neighbouring id
        // would show.
        center_.resolve("id-" + std::to_string(i), Decision{i % 2 == 0, std::nullopt});
      }
    });
  }
  for (int i = 0; i < kIds; ++i) {
    ASSERT_TRUE(results[i]) << i;
    EXPECT_EQ(results[i]->approved, i % 2 == 0) << i;
  }
  // An answer that came first must be used up by its question, not left in the store.
  EXPECT_EQ(center_.earlyAnswerCount(), 0u);
}

}  // namespace
}  // namespace corvane::agent
