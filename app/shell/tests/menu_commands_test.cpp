/*
 * Builds menus and the shortcut table from hand-made focus states and checks what comes out, with
 * no window or engine involved. The small builders stack one focus on another: a chat starts from
 * a workspace, and voice is laid over either. A table of cases then looks up one item by its label
 * key and compares its enabled state. The other tests check which command a shortcut runs, how
 * labels pass through the lookup function, and how navigation entries change the menu.
 */
#include "shell/menu_commands.h"

#include <gtest/gtest.h>

#include <set>

namespace corvane::app {
namespace {

// Stands in for the translation lookup: the label is the key itself, so these tests depend on no
// language.
std::string echo(std::string_view key) { return std::string(key); }

// Searches the items and one level of children, in menu order, and gives the first match or null.
// The pointer points into the given menus, so they must outlive it. Where a key occurs twice, the
// later item is never seen.
const MenuItem* findItem(const std::vector<Menu>& menus, std::string_view labelKey) {
  for (const Menu& menu : menus) {
    for (const MenuItem& item : menu.items) {
      if (item.labelKey == labelKey) return &item;
      for (const MenuItem& child : item.children) {
        if (child.labelKey == labelKey) return &child;
      }
    }
  }
  return nullptr;
}

MenuFocus workspace() {
  MenuFocus focus;
  focus.hasWorkspace = true;
  return focus;
}

struct EnablingCase {
  const char* name;
  MenuFocus focus;
  const char* labelKey;
  bool enabled;
};

// A shown chat implies a workspace here, so the chat cases differ from the workspace ones only by
// the chat and whether it runs.
MenuFocus chat(std::string id, bool running = false) {
  MenuFocus focus = workspace();
  focus.shownChat = std::move(id);
  focus.shownChatRunning = running;
  return focus;
}

// Takes the focus by value and returns the changed copy, so it can wrap either builder within a
// table row.
MenuFocus withVoice(MenuFocus focus, bool available, bool active) {
  focus.voiceAvailable = available;
  focus.voiceActive = active;
  return focus;
}

class MenuEnabling : public ::testing::TestWithParam<EnablingCase> {};

TEST_P(MenuEnabling, FollowsTheFocusedWindow) {
  const auto& c = GetParam();
  const auto menus = buildMenus(c.focus, echo);
  const MenuItem* item = findItem(menus, c.labelKey);
  // The voice item has another key while voice is active, NATIVE.VOICE.END in place of
  // NATIVE.VOICE.START, so a wrong choice between them can show up here as a missing item rather
  // than a wrong state.
  ASSERT_NE(item, nullptr) << c.labelKey;
  EXPECT_EQ(item->enabled, c.enabled) << c.name;
}

// Pairs of rows differ in one condition, so a failure points at that condition. Ending voice stays
// enabled when voice is no longer available, but not for a chat whose id is offline-1. The two new
// chat keys are separate items: the palette action needs a workspace, the navigation one does not.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuEnabling,
    ::testing::Values(
        EnablingCase{"updates without window", MenuFocus{}, "DESKTOP_PREMIUM.CHECK_UPDATES", true},
        EnablingCase{"new chat without window", MenuFocus{}, "DESKTOP_COMMAND_PALETTE.ACTION.NEW_CHAT", false},
        EnablingCase{"new chat with workspace", workspace(), "DESKTOP_COMMAND_PALETTE.ACTION.NEW_CHAT", true},
        EnablingCase{"folder without window", MenuFocus{}, "DESKTOP_COMMAND_PALETTE.ACTION.WORKSPACE_FOLDER", false},
        EnablingCase{"right panel off a chat", workspace(), "DESKTOP_COMMAND_PALETTE.SHORTCUTS.TOGGLE_RIGHT_PANEL", false},
        EnablingCase{"right panel on a chat", chat("c1"), "DESKTOP_COMMAND_PALETTE.SHORTCUTS.TOGGLE_RIGHT_PANEL", true},
        EnablingCase{"inspector off a chat", workspace(), "NATIVE.MENU.INSPECTOR", false},
        EnablingCase{"palette with workspace", workspace(), "DESKTOP_COMMAND_PALETTE.TITLE", true},
        EnablingCase{"stop idle chat", chat("c1"), "DESKTOP_COMMAND_PALETTE.SHORTCUTS.STOP_TASK", false},
        EnablingCase{"stop running chat", chat("c1", true), "DESKTOP_COMMAND_PALETTE.SHORTCUTS.STOP_TASK", true},
        EnablingCase{"voice without window", MenuFocus{}, "NATIVE.VOICE.START", false},
        EnablingCase{"voice unavailable", workspace(), "NATIVE.VOICE.START", false},
        EnablingCase{"voice available", withVoice(workspace(), true, false), "NATIVE.VOICE.START", true},
        EnablingCase{"voice active offline chat", withVoice(chat("offline-1"), true, true), "NATIVE.VOICE.END", false},
        EnablingCase{"voice active", withVoice(chat("c1"), false, true), "NATIVE.VOICE.END", true},
        EnablingCase{"go new chat always", MenuFocus{}, "SHARED.NAVIGATION.NEW_CHAT", true},
        EnablingCase{"history always", MenuFocus{}, "SHARED.NAVIGATION.GESCHIEDENIS", true},
        EnablingCase{"shortcuts without window", MenuFocus{}, "DESKTOP_COMMAND_PALETTE.ACTION.SHORTCUTS", false}),
    [](const ::testing::TestParamInfo<EnablingCase>& param) {
      // GoogleTest accepts only letters, digits and underscores in a parameter's name, so "stop
      // idle chat" becomes stop_idle_chat. Names must still differ after this, or the suite is
      // refused.
      std::string name = param.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(MenuShortcuts, BindTheTableWithCtrlAndAlt) {
  MenuFocus focus = workspace();
  // Ten entries, more than there are digits for: entry i gets Ctrl and i + 1, so dest0 is on
  // Ctrl+1 and dest7 on Ctrl+8, the last.
  for (int i = 0; i < 10; ++i) focus.navigationEntries.push_back({"dest" + std::to_string(i), "KEY" + std::to_string(i)});
  const auto table = shortcutTable(focus);
  std::map<std::string, std::string> byShortcut;
  for (const auto& binding : table) {
    // emplace leaves an existing key alone and returns false, which is how a shortcut bound twice
    // is caught.
    EXPECT_TRUE(byShortcut.emplace(binding.shortcut, binding.command).second) << "bound twice: " << binding.shortcut;
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Ctrl+N", "newChat"},           {"Ctrl+Shift+N", "newChatInFolder"},
      {"Ctrl+Alt+O", "chooseWorkFolder"}, {"Ctrl+Shift+B", "toggleRightPanel"},
      {"Ctrl+Alt+2", "inspector:changes"}, {"Ctrl+Alt+3", "inspector:commands"},
      {"Ctrl+Alt+4", "inspector:progress"}, {"Ctrl+Alt+5", "inspector:files"},
      {"Ctrl+Alt+6", "inspector:browser"}, {"Ctrl+K", "toggleCommandPalette"},
      {"Ctrl+L", "focusComposer"},     {"Ctrl+.", "stopShownChat"},
      {"Ctrl+Shift+V", "toggleVoice"}, {"Ctrl+0", "newChat"},
      {"Ctrl+1", "go:dest0"},          {"Ctrl+8", "go:dest7"},
      {"Ctrl+Y", "go:history"},        {"Ctrl+/", "showShortcuts"}};
  // The list need not be complete: a binding missing from it passes, apart from the two ruled out
  // below.
  for (const auto& [shortcut, command] : expected) {
    // Asserted first, because operator[] would add an empty command for a missing shortcut.
    ASSERT_TRUE(byShortcut.contains(shortcut)) << shortcut;
    EXPECT_EQ(byShortcut[shortcut], command) << shortcut;
  }
  EXPECT_FALSE(byShortcut.contains("Ctrl+Alt+1"));
  EXPECT_FALSE(byShortcut.contains("Ctrl+9"));  // the ninth entry has none
}

TEST(MenuLabels, AreLookedUpWithTheEllipsisWhereItBelongs) {
  // The brackets mark what came from the lookup: an ellipsis after the closing one was added to
  // the label and is no part of the key.
  const auto menus = buildMenus(MenuFocus{}, [](std::string_view key) { return "<" + std::string(key) + ">"; });
  EXPECT_EQ(findItem(menus, "DESKTOP_PREMIUM.CHECK_UPDATES")->label, "<DESKTOP_PREMIUM.CHECK_UPDATES>\u2026");
  EXPECT_EQ(findItem(menus, "DESKTOP_COMMAND_PALETTE.ACTION.WORKSPACE_FOLDER")->label,
            "<DESKTOP_COMMAND_PALETTE.ACTION.WORKSPACE_FOLDER>\u2026");
  EXPECT_EQ(findItem(menus, "DESKTOP_COMMAND_PALETTE.TITLE")->label, "<DESKTOP_COMMAND_PALETTE.TITLE>");
  // Stops here if the count is off, since the indexes below rely on it.
  ASSERT_EQ(menus.size(), 6u);
  EXPECT_EQ(menus[3].title, "<SHARED.NAVIGATION.CHAT>");
  EXPECT_EQ(menus[4].title, "<NATIVE.MENU.GO>");
}

TEST(MenuNavigation, ListsEntriesOnlyWithAWorkspace) {
  MenuFocus focus;
  focus.navigationEntries.push_back({"history", "SHARED.NAVIGATION.GESCHIEDENIS"});
  const auto without = buildMenus(focus, echo);
  focus.hasWorkspace = true;
  const auto with = buildMenus(focus, echo);
  // Compares counts because the history key is found in the menus even without a workspace, so a
  // search for it would prove nothing. Index 4 is the menu titled NATIVE.MENU.GO.
  EXPECT_EQ(with[4].items.size(), without[4].items.size() + 1);
}

}  // namespace
}  // namespace corvane::app
