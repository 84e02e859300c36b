/*
 * Checks that one dispatch reaches several registered observers and that dropping a registration
 * silences only its own. Events are dispatched both from a worker and from the test's own thread,
 * and arrive when the test's thread runs its event loop, so the test waits between dispatching and
 * checking.
 */
#include "host/command_observers.h"

#include <gtest/gtest.h>

#include <thread>

#include <QCoreApplication>
#include <QTest>

#include "ui/ui_thread_poster.h"

namespace corvane::app {
namespace {

agent::CommandEvent output(std::string text) { return agent::CommandEvent::output("cmd-1", std::move(text)); }

agent::ChatScope scope() { return {agent::AccountScope{"u", "t", "production"}, "chat-1"}; }

TEST(CommandObserversTest, EveryOpenWorkspaceKeepsItsOwnObserver) {
  UiThreadPoster poster;
  CommandObservers observers;
  std::vector<std::string> first, second;
  auto a = observers.add([&](const agent::ChatScope&, const agent::CommandEvent& e) { first.push_back(std::get<agent::CommandEvent::Output>(e.value).text); });
  // A second window appears: the first one keeps receiving.
  auto b = std::make_unique<CommandObservers::Registration>(
      observers.add([&](const agent::ChatScope&, const agent::CommandEvent& e) { second.push_back(std::get<agent::CommandEvent::Output>(e.value).text); }));
  std::thread worker([&] { observers.dispatch(scope(), output("one")); });
  worker.join();
  // Ends once both lists are filled, or after 50 waits of 5 ms.
  for (int i = 0; i < 50 && (first.empty() || second.empty()); ++i) QTest::qWait(5);
  EXPECT_EQ(first, std::vector<std::string>{"one"});
  EXPECT_EQ(second, std::vector<std::string>{"one"});

  // The second window closes; its observer is gone, even for events already on their way.
  observers.dispatch(scope(), output("two"));
  // Must come before the event loop runs again: "two" is still undelivered here, and waiting first
  // would let second receive it.
  b.reset();
  QTest::qWait(20);
  EXPECT_EQ(first, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(second, std::vector<std::string>{"one"});
  EXPECT_EQ(observers.size(), 1u);
}

}  // namespace
}  // namespace corvane::app
