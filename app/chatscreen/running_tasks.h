#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chatscreen/texts.h"
#include "workspace/run_tracker.h"

namespace corvane::chatscreen {

// The toolbar menu of the window's tracked runs.
struct RunningTasksMenu {
  struct Row {
    std::string chatId;
    std::string text;  // "<chat title> — <state>"
    friend bool operator==(const Row&, const Row&) = default;
  };
  bool visible = false;  // no entry, no menu
  std::string label;
  std::string symbol;     // "bell.badge" while finished runs wait, else "list.bullet.clipboard"
  int badge = 0;          // the active count; 0 shows none
  std::vector<Row> rows;  // in the run tracker's own order, so badges, menu and palette agree
  friend bool operator==(const RunningTasksMenu&, const RunningTasksMenu&) = default;
};

using ChatTitleLookup = std::function<std::optional<std::string>(const std::string& chatId)>;

RunningTasksMenu runningTasksMenu(const workspace::RunTracker& tracker, const ChatTitleLookup& chatTitle,
                                  const TextLookup& texts);

}  // namespace corvane::chatscreen
