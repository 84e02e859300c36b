/*
 * Drives DesktopActivity through fakes for the notifier, keep-awake lock and clock, so no bus,
 * window or real waiting is involved. Calls to notify end up as records in the fake notifier,
 * while update and hold show in the fake lock's state. The way back, from a clicked notification
 * to an opened chat, is played by calling the handler that the activity registered with the
 * notifier. Time moves only when a test adds to the steady clock, which makes the throttle and
 * hold limits exact.
 */
#include "shell/desktop_activity.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane::app {
namespace {

struct FakeNotifier final : Notifier {
  struct Shown {
    std::string chatId, title, body;
  };
  std::vector<Shown> shown;
  // Filled in by the activity itself; a test calls it with a chat id to play the user's click.
  std::function<void(const std::string&)> handler;
  bool available() const override { return true; }
  void show(const std::string& chatId, const std::string& title, const std::string& body) override {
    shown.push_back({chatId, title, body});
  }
  void setActivationHandler(std::function<void(const std::string&)> h) override { handler = std::move(h); }
};

struct FakeKeepAwake final : KeepAwake {
  // Counts calls and is not lowered by release, so a needless second acquire shows up even while
  // the lock is held.
  int acquired = 0;
  bool isHeld = false;
  std::string reason;
  void acquire(const std::string& r) override { ++acquired; isHeld = true; reason = r; }
  void release() override { isHeld = false; }
  bool held() const override { return isHeld; }
};

struct FakeClock final : core::Clock {
  // Tests advance this by hand; sleepFor returns at once and leaves it unchanged.
  SteadyTime steady{};
  SystemTime now() const override { return SystemTime{}; }
  SteadyTime steadyNow() const override { return steady; }
  bool sleepFor(std::chrono::nanoseconds, std::stop_token) override { return true; }
};

class DesktopActivityTest : public ::testing::Test {
 protected:
  DesktopActivityTest() {
    DesktopActivity::Services services;
    services.notifier = &notifier;
    services.keepAwake = &keepAwake;
    services.clock = &clock;
    services.text = [](std::string_view key) { return "text of " + std::string(key); };
    services.raiseWindow = [this] { ++raised; };
    // Reads the flag at each call, so a test can change the window's state after construction.
    services.windowActive = [this] { return active; };
    activity = std::make_unique<DesktopActivity>(services);
    activity->setOpenChat([this](const std::string& id) { opened.push_back(id); });
  }

  FakeNotifier notifier;
  FakeKeepAwake keepAwake;
  FakeClock clock;
  bool active = true;
  int raised = 0;
  std::vector<std::string> opened;
  // Declared last so that it is destroyed first, while the fakes whose addresses it was given
  // still exist.
  std::unique_ptr<DesktopActivity> activity;
};

TEST_F(DesktopActivityTest, ThrottlesPerChatAndCategory) {
  using E = DesktopActivity::Event;
  activity->notify(E::completed, "Chat", "c1");
  clock.steady += std::chrono::seconds(1);
  activity->notify(E::failed, "Chat", "c1");       // another category
  clock.steady += std::chrono::seconds(2);
  activity->notify(E::completed, "Chat", "c1");    // 3 s later: dropped
  activity->notify(E::goalReached, "Chat", "c1");  // same category "completed": dropped
  activity->notify(E::completed, "Chat", "c2");    // another chat
  // The three are c1 completed at 0 s, c1 failed at 1 s and c2 completed at 3 s.
  ASSERT_EQ(notifier.shown.size(), 3u);
  EXPECT_EQ(notifier.shown[1].body, "text of DESKTOP_NOTIFICATIONS.FAILED");
  clock.steady += std::chrono::seconds(5);
  activity->notify(E::completed, "Chat", "c1");
  EXPECT_EQ(notifier.shown.size(), 4u);
}

TEST(DesktopActivityLateServicesTest, ServicesAttachedLaterKeepARunningTaskAwakeAndOpenItsChat) {
  DesktopActivity::Services services;
  services.windowActive = [] { return false; };
  DesktopActivity activity(services);
  std::vector<std::string> opened;
  activity.setOpenChat([&](const std::string& id) { opened.push_back(id); });
  activity.update(1);  // a run started before the services came
  activity.notify(DesktopActivity::Event::completed, "Chat", "c1");  // no notifier yet: nothing
  FakeNotifier notifier;
  FakeKeepAwake keepAwake;
  activity.attachSystemServices(&notifier, &keepAwake);
  EXPECT_TRUE(keepAwake.held());
  EXPECT_EQ(keepAwake.acquired, 1);
  // The event sent before attaching was dropped, not queued for the notifier.
  EXPECT_TRUE(notifier.shown.empty());
  ASSERT_TRUE(notifier.handler);
  notifier.handler("c2");
  EXPECT_EQ(opened, std::vector<std::string>{"c2"});
  activity.update(0);
  EXPECT_FALSE(keepAwake.held());
}

TEST_F(DesktopActivityTest, PrunesTheThrottleTable) {
  for (int i = 0; i < 50; ++i) activity->notify(DesktopActivity::Event::completed, "T", "chat" + std::to_string(i));
  EXPECT_EQ(activity->throttleEntries(), 50u);
  // After 6 s all 50 entries have expired, and the next notify clears them, leaving just its own.
  clock.steady += std::chrono::seconds(6);
  activity->notify(DesktopActivity::Event::failed, "T", "last");
  EXPECT_EQ(activity->throttleEntries(), 1u);
}

TEST_F(DesktopActivityTest, SuppressesTheVisibleChatWhileTheWindowIsActive) {
  activity->setVisibleChat("c1");
  activity->notify(DesktopActivity::Event::completed, "", "c1");
  EXPECT_TRUE(notifier.shown.empty());
  active = false;
  // The clock has not moved, so this also shows that a suppressed event does not start the
  // throttle for its chat.
  activity->notify(DesktopActivity::Event::completed, "", "c1");
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_EQ(notifier.shown[0].title, "text of DESKTOP_NOTIFICATIONS.UNTITLED_CHAT");
}

TEST_F(DesktopActivityTest, CutsTitlesAndOpensOnlyValidChatIds) {
  activity->notify(DesktopActivity::Event::completed, std::string(120, 'a'), "c1");
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_EQ(notifier.shown[0].title.size(), 80u);
  notifier.handler("c1");
  notifier.handler("bad id");
  notifier.handler("a/b");
  notifier.handler(std::string(129, 'x'));
  // Each click raises the window, even when the id is refused: a space, a slash and 129 characters
  // each fail, so only c1 opens.
  EXPECT_EQ(raised, 4);
  EXPECT_EQ(opened, std::vector<std::string>{"c1"});
}

TEST_F(DesktopActivityTest, OpensChatIdsUpToTheirLengthOnly) {
  ASSERT_TRUE(notifier.handler);
  const std::string longest(128, 'Z');
  // Length is counted in bytes with 128 as the last accepted; the empty id and the two non-ASCII
  // bytes are refused as well.
  for (const std::string& id : {std::string("A-z_09"), longest, std::string(1 << 20, 'x'), std::string(), std::string("\xC3\xA9")})
    notifier.handler(id);
  EXPECT_EQ(opened, (std::vector<std::string>{"A-z_09", longest}));
}

TEST_F(DesktopActivityTest, HoldsTheCappedTime) {
  activity->hold(std::chrono::seconds(600));
  EXPECT_TRUE(keepAwake.held());
  EXPECT_EQ(keepAwake.reason, "Velmora: taak loopt");
  // The 600 s asked for are cut to 60 s, which is why 61 s later the hold no longer keeps the
  // lock.
  EXPECT_EQ(activity->holdTimerInterval(), std::chrono::seconds(60));
  activity->update(0);
  EXPECT_TRUE(keepAwake.held());  // the hold still runs
  clock.steady += std::chrono::seconds(61);
  activity->update(0);
  EXPECT_FALSE(keepAwake.held());
  activity->update(2);
  EXPECT_TRUE(keepAwake.held());
  // One acquire for the hold and one for the two running tasks; the update during the hold added
  // none.
  EXPECT_EQ(keepAwake.acquired, 2);
}

}  // namespace
}  // namespace corvane::app
