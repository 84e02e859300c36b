#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::app {

// What the menus need to know of the focused main window. Without a focused
// signed-in window `hasWorkspace` is false and everything else is ignored.
struct MenuFocus {
  struct NavigationEntry {
    std::string destination;  // "start", "history", ...
    std::string titleKey;
  };

  bool hasWorkspace = false;
  // The chat shown, when the destination is a chat.
  std::optional<std::string> shownChat;
  bool shownChatRunning = false;
  bool voiceAvailable = false;
  bool voiceActive = false;
  std::vector<NavigationEntry> navigationEntries;
};

// When an item may be chosen.
enum class MenuRule { always, workspace, chat, runningChat, voice };

bool menuRuleHolds(MenuRule rule, const MenuFocus& focus);

// One item of the menus as the platform shows it. Shortcuts are written the
// way QKeySequence reads them: Ctrl stands where the original keyboard has
// Command, Alt where it has Option.
struct MenuItem {
  std::string command;   // what triggering runs, e.g. "newChat", "go:history"
  std::string labelKey;  // localisation key
  std::string label;     // the looked-up text (with "…" where it belongs)
  std::string shortcut;  // "" when none
  MenuRule rule = MenuRule::always;
  bool enabled = true;
  bool separator = false;
  std::vector<MenuItem> children;  // a submenu when not empty

  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

struct Menu {
  std::string id;        // "app", "file", "view", "chat", "go", "help"
  std::string titleKey;  // "" for the standard menus, whose titles the shell gives
  std::string title;
  std::vector<MenuItem> items;

  friend bool operator==(const Menu&, const Menu&) = default;
};

// The command groups of the application in menu order, labels looked up
// through `text` each time (so they follow the interface language) and
// enabling evaluated against `focus`.
std::vector<Menu> buildMenus(const MenuFocus& focus,
                             const std::function<std::string(std::string_view key)>& text);

// Every shortcut the menus bind, with the command it runs, for the
// shortcuts table and for tests (no two items share one).
struct ShortcutBinding {
  std::string shortcut;
  std::string command;
};
std::vector<ShortcutBinding> shortcutTable(const MenuFocus& focus);

// The inspector panels in their fixed order.
inline constexpr std::string_view kInspectorPanels[] = {"changes", "commands", "progress", "files",
                                                       "browser"};

}  // namespace corvane::app
