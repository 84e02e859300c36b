/*
 * Exercises a channel that carries values from producer threads to a consumer until it is
 * finished, failed or cancelled. Values go in through send and come out of receive, which gives an
 * empty optional at a plain end and throws a stored failure once the buffered values are used up.
 * The last tests cover stop sources chained to a parent token, where a stop travels down to
 * descendants but not up or sideways.
 */
#include "corvane/core/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "corvane/core/cancellation.h"

namespace corvane::core {
namespace {

TEST(ChannelTest, DeliversValuesInOrderThenEnds) {
  auto channel = makeChannel<int>();
  // The handle is captured by value, so the producer thread keeps its own while the test body
  // reads from the same channel.
  std::jthread producer([channel] {
    for (int i = 0; i < 1000; ++i) channel->send(i);
    channel->finish();
  });
  std::vector<int> received;
  while (auto value = channel->receive()) received.push_back(*value);
  // An ASSERT, because the loop below indexes up to 999 and would read past the end of a shorter
  // vector.
  ASSERT_EQ(received.size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(received[i], i);
}

TEST(ChannelTest, FailureArrivesAfterBufferedValues) {
  Channel<std::string> channel;
  channel.send("a");
  channel.send("b");
  channel.fail(std::make_exception_ptr(std::runtime_error("model went away")));
  EXPECT_EQ(channel.receive().value(), "a");
  EXPECT_EQ(channel.receive().value(), "b");
  EXPECT_THROW(
      {
        try {
          channel.receive();
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "model went away");
          throw;
        }
      },
      std::runtime_error);
  // The failure stays: a second receive reports it again instead of hanging.
  EXPECT_THROW(channel.receive(), std::runtime_error);
}

TEST(ChannelTest, SendAfterFinishIsRefused) {
  Channel<int> channel;
  channel.finish();
  EXPECT_FALSE(channel.send(1));
  EXPECT_FALSE(channel.receive().has_value());
  // A later fail() does not replace the clean end.
  channel.fail(std::make_exception_ptr(std::runtime_error("late")));
  EXPECT_FALSE(channel.receive().has_value());
}

TEST(ChannelTest, ConsumerCancelStopsProducer) {
  auto channel = makeChannel<int>();
  std::atomic<bool> producerSawStop{false};
  std::jthread producer([channel, &producerSawStop] {
    const auto token = channel->producerToken();
    int i = 0;
    while (!token.stop_requested()) {
      // The result of send is ignored here; the stop token is what ends this loop.
      channel->send(i++);
      std::this_thread::yield();
    }
    producerSawStop = true;
  });
  // Receiving one value first proves that the producer is running before the cancel.
  EXPECT_TRUE(channel->receive().has_value());
  channel->cancel();
  // The flag is set after the loop ends, so it can be checked reliably only once the thread has
  // been joined.
  producer.join();
  EXPECT_TRUE(producerSawStop);
  EXPECT_TRUE(channel->isClosed());
  EXPECT_FALSE(channel->send(42));
  // The producer may have left unread values behind; after a cancel, receive still reports the
  // end.
  EXPECT_FALSE(channel->receive().has_value());
}

TEST(ChannelTest, ReceiveWakesOnStopToken) {
  Channel<int> channel;
  std::stop_source stop;
  std::jthread canceller([&] {
    // The delay gives receive time to start waiting on the empty channel.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.request_stop();
  });
  EXPECT_THROW(channel.receive(stop.get_token()), CancelledError);
  // The channel itself is still usable.
  EXPECT_TRUE(channel.send(7));
  EXPECT_EQ(channel.tryReceive().value(), 7);
}

TEST(ChannelTest, ManyProducersLoseNothing) {
  auto channel = makeChannel<int>();
  constexpr int kProducers = 8;
  constexpr int kEach = 2000;
  std::atomic<int> done{0};
  std::vector<std::jthread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([channel, &done] {
      for (int i = 0; i < kEach; ++i) channel->send(1);
      // The atomic increment returns the new count, so exactly one producer sees 8, and by then
      // all sends are done. Finishing earlier would make the channel refuse the values still to
      // come.
      if (++done == kProducers) channel->finish();
    });
  }
  long total = 0;
  while (auto value = channel->receive()) total += *value;
  // Each value is 1, so the sum counts deliveries: 8 * 2000 = 16000.
  EXPECT_EQ(total, kProducers * kEach);
}

TEST(ChildStopSourceTest, ParentStopReachesChildButNotTheReverse) {
  std::stop_source parent;
  ChildStopSource child(parent.get_token());
  ChildStopSource grandchild(child.token());
  EXPECT_FALSE(grandchild.stopRequested());

  ChildStopSource sibling(parent.get_token());
  // A stop on one child must not reach the parent, nor pass through it to the other child.
  sibling.requestStop();
  EXPECT_FALSE(parent.stop_requested());
  EXPECT_FALSE(child.stopRequested());

  parent.request_stop();
  EXPECT_TRUE(child.stopRequested());
  EXPECT_TRUE(grandchild.stopRequested());
  EXPECT_THROW(throwIfCancelled(grandchild.token()), CancelledError);
}

TEST(ChildStopSourceTest, AlreadyStoppedParentStopsChildAtOnce) {
  std::stop_source parent;
  parent.request_stop();
  ChildStopSource child(parent.get_token());
  EXPECT_TRUE(child.stopRequested());
}

}  // namespace
}  // namespace corvane::core
