/*
 * Lays out the application's menus as plain data for the focused window's state, and derives the
 * shortcut table from the same layout. buildMenus first collects items with their commands, keys
 * and rules; a last pass through resolve then fills in labels and enabled states. shortcutTable
 * runs buildMenus with a lookup that hands each key back, since it needs no labels. Nothing is
 * kept between calls, so a change of focus or language shows only when the menus are built again.
 */
#include "shell/menu_commands.h"

#include <string>

namespace corvane::app {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

MenuItem item(std::string command, std::string labelKey, std::string shortcut, MenuRule rule) {
  MenuItem result;
  result.command = std::move(command);
  result.labelKey = std::move(labelKey);
  result.shortcut = std::move(shortcut);
  result.rule = rule;
  return result;
}

MenuItem separator() {
  MenuItem result;
  result.separator = true;
  return result;
}

// A text shorter than the prefix simply compares unequal, since substr stops at the text's end.
bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Completes one entry and, by recursion, its submenu. Each child is judged by its own rule and not
// its parent's: without a chat the inspector item is disabled, while its panels, whose rule is
// always, stay enabled.
void resolve(MenuItem& entry, const MenuFocus& focus,
             const std::function<std::string(std::string_view)>& text) {
  if (entry.separator) return;
  entry.enabled = menuRuleHolds(entry.rule, focus);
  entry.label = text(entry.labelKey);
  // Matched by key and not by the looked-up text, so the ellipsis follows in whatever language the
  // label comes.
  if (entry.labelKey == "DESKTOP_PREMIUM.CHECK_UPDATES" ||
      entry.labelKey == "DESKTOP_COMMAND_PALETTE.ACTION.WORKSPACE_FOLDER") {
    entry.label += kEllipsis;
  }
  for (MenuItem& child : entry.children) resolve(child, focus, text);
}

}  // namespace

bool menuRuleHolds(MenuRule rule, const MenuFocus& focus) {
  switch (rule) {
    case MenuRule::always:
      return true;
    case MenuRule::workspace:
      return focus.hasWorkspace;
    case MenuRule::chat:
      return focus.hasWorkspace && focus.shownChat.has_value();
    case MenuRule::runningChat:
      return focus.hasWorkspace && focus.shownChat.has_value() && focus.shownChatRunning;
    case MenuRule::voice: {
      // A voice session under way passes here even when voiceAvailable is false, so that the item
      // can still end it.
      if (!focus.hasWorkspace || !(focus.voiceAvailable || focus.voiceActive)) return false;
      // A chat kept only on this device has no voice session.
      return !(focus.shownChat && startsWith(*focus.shownChat, "offline-"));
    }
  }
  // Reached only by a value outside the enumerators. With no default case above, a compiler can
  // warn when a new rule is left out of the switch.
  return false;
}

std::vector<Menu> buildMenus(const MenuFocus& focus,
                             const std::function<std::string(std::string_view key)>& text) {
  std::vector<Menu> menus;

  menus.push_back({"app", "", "", {item("checkForUpdates", "DESKTOP_PREMIUM.CHECK_UPDATES", "", MenuRule::always)}});

  menus.push_back({"file", "", "",
                   {item("newChat", "DESKTOP_COMMAND_PALETTE.ACTION.NEW_CHAT", "Ctrl+N", MenuRule::workspace),
                    item("newChatInFolder", "NATIVE.MENU.NEW_CHAT_IN_FOLDER", "Ctrl+Shift+N",
                         MenuRule::workspace),
                    separator(),
                    item("chooseWorkFolder", "DESKTOP_COMMAND_PALETTE.ACTION.WORKSPACE_FOLDER", "Ctrl+Alt+O",
                         MenuRule::workspace)}});

  MenuItem inspector = item("", "NATIVE.MENU.INSPECTOR", "", MenuRule::chat);
  // Runs parallel to kInspectorPanels: the key at i is the label of the panel at i, so i = 0 gives
  // "inspector:changes" with LOCAL_CHANGES.TITLE and Ctrl+Alt+2. The loop counts by
  // kInspectorPanels, so a panel added there needs its key here at the same place, or the loop
  // reads past this array.
  const std::string_view panelKeys[] = {"LOCAL_CHANGES.TITLE", "LOCAL_COMMANDS.PANEL_TITLE",
                                        "AGENT_PROGRESS.TITLE", "DESKTOP_FILE_VIEWER.FILES_TAB",
                                        "DESKTOP_BROWSER.TITLE"};
  for (std::size_t i = 0; i < std::size(kInspectorPanels); ++i) {
    // Alt+Ctrl+2 to 6: the position plus two.
    inspector.children.push_back(item("inspector:" + std::string(kInspectorPanels[i]),
                                      std::string(panelKeys[i]), "Ctrl+Alt+" + std::to_string(i + 2),
                                      MenuRule::always));
  }
  menus.push_back({"view", "", "",
                   {item("toggleRightPanel", "DESKTOP_COMMAND_PALETTE.SHORTCUTS.TOGGLE_RIGHT_PANEL",
                         "Ctrl+Shift+B", MenuRule::chat),
                    std::move(inspector), separator(),
                    item("toggleCommandPalette", "DESKTOP_COMMAND_PALETTE.TITLE", "Ctrl+K", MenuRule::workspace),
                    separator()}});

  menus.push_back({"chat", "SHARED.NAVIGATION.CHAT", "",
                   {item("focusComposer", "DESKTOP_COMMAND_PALETTE.SHORTCUTS.FOCUS_COMPOSER", "Ctrl+L",
                         MenuRule::workspace),
                    item("stopShownChat", "DESKTOP_COMMAND_PALETTE.SHORTCUTS.STOP_TASK", "Ctrl+.",
                         MenuRule::runningChat),
                    separator(),
                    item("toggleVoice", focus.hasWorkspace && focus.voiceActive ? "NATIVE.VOICE.END" : "NATIVE.VOICE.START",
                         "Ctrl+Shift+V", MenuRule::voice)}});

  // newChat stands in the File menu too, with Ctrl+N and the workspace rule. This one has the rule
  // always, so the command can be chosen without a signed-in window as well.
  Menu go{"go", "NATIVE.MENU.GO", "", {item("newChat", "SHARED.NAVIGATION.NEW_CHAT", "Ctrl+0", MenuRule::always)}};
  // Entries left in the focus without a workspace are ignored here; the fixed items after the
  // divider are listed either way.
  if (focus.hasWorkspace) {
    for (std::size_t i = 0; i < focus.navigationEntries.size(); ++i) {
      const auto& entry = focus.navigationEntries[i];
      // Only the first eight entries get Ctrl+1 to Ctrl+8.
      go.items.push_back(item("go:" + entry.destination, entry.titleKey,
                              i <= 7 ? "Ctrl+" + std::to_string(i + 1) : "", MenuRule::always));
    }
  }
  go.items.push_back(separator());
  go.items.push_back(item("go:projects", "DESKTOP_PROJECTS.TITLE", "", MenuRule::always));
  go.items.push_back(item("go:history", "SHARED.NAVIGATION.GESCHIEDENIS", "Ctrl+Y", MenuRule::always));
  go.items.push_back(item("go:news", "SHARED.NAVIGATION.NIEUWS", "", MenuRule::always));
  go.items.push_back(item("go:account", "SHARED.NAVIGATION.ACCOUNT", "", MenuRule::always));
  menus.push_back(std::move(go));

  menus.push_back({"help", "", "",
                   {item("showShortcuts", "DESKTOP_COMMAND_PALETTE.ACTION.SHORTCUTS", "Ctrl+/", MenuRule::workspace),
                    separator()}});

  // Runs after all items are in place, since an item added later would have no label. Menus
  // without a title key keep an empty title, which MenuModel::build fills in.
  for (Menu& menu : menus) {
    if (!menu.titleKey.empty()) menu.title = text(menu.titleKey);
    for (MenuItem& entry : menu.items) resolve(entry, focus, text);
  }
  return menus;
}

std::vector<ShortcutBinding> shortcutTable(const MenuFocus& focus) {
  std::vector<ShortcutBinding> table;
  // A lambda cannot name itself, so it is passed in as self to descend into submenus. Disabled
  // items are collected too: the table lists Ctrl+. for stopShownChat even when no chat is
  // running.
  const auto collect = [&](const auto& self, const std::vector<MenuItem>& items) -> void {
    for (const MenuItem& entry : items) {
      if (!entry.shortcut.empty()) table.push_back({entry.shortcut, entry.command});
      self(self, entry.children);
    }
  };
  for (const Menu& menu : buildMenus(focus, [](std::string_view key) { return std::string(key); })) {
    collect(collect, menu.items);
  }
  return table;
}

}  // namespace corvane::app
