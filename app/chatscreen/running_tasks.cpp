/*
 * Builds the toolbar menu afresh from the run tracker on each call and keeps no state; texts and
 * chat titles come through the two lookups.
 */
#include "chatscreen/running_tasks.h"

namespace corvane::chatscreen {

RunningTasksMenu runningTasksMenu(const workspace::RunTracker& tracker, const ChatTitleLookup& chatTitle,
                                  const TextLookup& texts) {
  RunningTasksMenu menu;
  if (tracker.entries().empty()) return menu;
  menu.visible = true;
  const int active = tracker.activeCount();
  const int finished = tracker.finishedCount();
  menu.label = textFor(texts, "DESKTOP_PROJECTS.RUNS.TOOLTIP",
                       {{"active", std::to_string(active)}, {"finished", std::to_string(finished)}});
  // With two active runs and one finished, the bell shows and the badge says 2.
  menu.symbol = finished > 0 ? "bell.badge" : "list.bullet.clipboard";
  menu.badge = active;
  for (const auto& entry : tracker.sortedEntries()) {
    // An unset lookup would throw when called; a missing and an empty title both become the
    // untitled text.
    auto title = chatTitle ? chatTitle(entry.chatId) : std::nullopt;
    if (!title || title->empty()) title = textFor(texts, "DESKTOP_PROJECTS.RUNS.UNTITLED");
    // The key ends in the state's raw value, so a new state needs a text of its own.
    const std::string state =
        textFor(texts, "DESKTOP_PROJECTS.RUNS.STATUS." + std::string(workspace::rawValue(entry.state)));
    menu.rows.push_back({entry.chatId, *title + " \u2014 " + state});
  }
  return menu;
}

}  // namespace corvane::chatscreen
