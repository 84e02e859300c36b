/*
 * The menu of running tasks is derived from a run tracker, a title lookup and a translator, and
 * checked without a view. The translator returns the key itself, so the expected texts do not
 * depend on a language. A manual clock spaces the starts out, which gives the tracker distinct
 * times to sort by.
 */
#include "chatscreen/running_tasks.h"

#include <gtest/gtest.h>

namespace corvane::chatscreen {
namespace {

using namespace std::chrono_literals;
using State = workspace::RunTracker::State;

std::string keyAsText(std::string_view key) { return std::string(key); }

class RunningTasksTest : public ::testing::Test {
 protected:
  // Covers the three answers a lookup can give: an empty title, no chat at all and a real title.
  // The first two must both show as untitled.
  ChatTitleLookup titles = [](const std::string& id) -> std::optional<std::string> {
    if (id == "untitled") return std::string();
    if (id == "gone") return std::nullopt;
    return "Chat " + id;
  };
  core::ManualClock clock;
  workspace::RunTracker tracker{clock, [] { return false; }};
};

TEST_F(RunningTasksTest, NoRunsNoMenu) {
  EXPECT_FALSE(runningTasksMenu(tracker, titles, keyAsText).visible);
}

TEST_F(RunningTasksTest, ListsRunsInTheTrackersOrder) {
  tracker.start("b", "m1", std::nullopt);
  clock.advance(1s);
  tracker.start("a", "m2", std::nullopt);
  clock.advance(1s);
  tracker.start("w", "m3", std::nullopt);
  tracker.update("w", true);
  clock.advance(1s);
  tracker.start("gone", "m4", std::nullopt);
  tracker.finish("gone", "m4", State::done);

  const auto menu = runningTasksMenu(tracker, titles, keyAsText);
  ASSERT_TRUE(menu.visible);
  // Four rows but a badge of 3: the finished run is listed, not counted.
  EXPECT_EQ(menu.badge, 3);
  EXPECT_EQ(menu.symbol, "bell.badge");
  std::vector<std::string> order;
  for (const auto& row : menu.rows) order.push_back(row.chatId);
  std::vector<std::string> trackerOrder;
  for (const auto& entry : tracker.sortedEntries()) trackerOrder.push_back(entry.chatId);
  // The menu must take over the tracker's order and not sort for itself.
  EXPECT_EQ(order, trackerOrder);
  EXPECT_EQ(menu.rows.back().text, "DESKTOP_PROJECTS.RUNS.UNTITLED \u2014 DESKTOP_PROJECTS.RUNS.STATUS.done");
  const auto b = std::find_if(menu.rows.begin(), menu.rows.end(), [](const auto& r) { return r.chatId == "b"; });
  EXPECT_EQ(b->text, "Chat b \u2014 DESKTOP_PROJECTS.RUNS.STATUS.running");
}

TEST_F(RunningTasksTest, OnlyActiveRunsUseTheListSymbol) {
  tracker.start("untitled", "m1", std::nullopt);
  const auto menu = runningTasksMenu(tracker, titles, keyAsText);
  // Without a finished run the bell is not used.
  EXPECT_EQ(menu.symbol, "list.bullet.clipboard");
  EXPECT_EQ(menu.rows[0].text, "DESKTOP_PROJECTS.RUNS.UNTITLED \u2014 DESKTOP_PROJECTS.RUNS.STATUS.running");
}

}  // namespace
}  // namespace corvane::chatscreen
