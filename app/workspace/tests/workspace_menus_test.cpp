// The application's menus and their shortcuts over a real workspace: every
// item the focused window's state enables changes what it says.
#include <QSignalSpy>
#include <QTest>

#include "shell/menu_model.h"
#include "shell/workspace_menus.h"
#include "workspace_fixture.h"

namespace corvane::workspace {
namespace {

using fixtures::kWaitMs;

// Stands in for the translations: each label in the menus is its own key, so the tests can find
// items without depending on a language.
std::string echo(std::string_view key) { return std::string(key); }

// The command of the item labelled `labelKey`, through the menus as shown.
std::optional<std::string> commandOf(const app::MenuModel& menus, const QString& labelKey, const QString& label = {}) {
  // Held in a std::function because the lambda calls itself for the children of an item. The
  // search goes depth first and stops at the first match.
  const std::function<std::optional<std::string>(const QVariantList&)> search =
      [&](const QVariantList& items) -> std::optional<std::string> {
    for (const QVariant& entry : items) {
      const QVariantMap item = entry.toMap();
      if (item.value("label").toString() == (label.isEmpty() ? labelKey : label)) {
        // An item that has no command gives an empty string here, which differs from the nullopt
        // of a label that was not found.
        return item.value("command").toString().toStdString();
      }
      if (auto found = search(item.value("children").toList())) return found;
    }
    return std::nullopt;
  };
  for (const QVariant& menu : menus.menus()) {
    if (auto found = search(menu.toMap().value("items").toList())) return found;
  }
  return std::nullopt;
}

class WorkspaceMenusTest : public fixtures::WorkspaceFixture {
 protected:
  // The model must exist before the menus follow it. Commands find their window through the lambda
  // at the moment they are triggered, while followMenuFocus sets the window whose state the items
  // show; a test that takes the focus away has to change both.
  WorkspaceMenusTest() {
    model = makeModel();
    app::routeMenusToWorkspace(menus, [this] { return focused ? model.get() : nullptr; });
    app::followMenuFocus(menus, model.get());
    std::filesystem::create_directories(dir.path() / "Essay");
  }

  // Triggers the command bound to `shortcut` for the current focus.
  void press(const std::string& shortcut) {
    // The table is built anew from the model's present state on every press, so a shortcut is
    // looked up among the bindings that hold at that moment.
    for (const auto& binding : app::shortcutTable(app::menuFocusOf(model.get()))) {
      if (binding.shortcut == shortcut) {
        menus.trigger(QString::fromStdString(binding.command));
        return;
      }
    }
    // A missing shortcut is a non-fatal failure, so the checks after the press still run and
    // report too.
    ADD_FAILURE() << "no shortcut " << shortcut;
  }

  bool enabled(const std::string& labelKey) const {
    // The result is an optional so that a disabled item, found with false, ends the search, while
    // a label that is not there lets it go on to the next menu.
    const std::function<std::optional<bool>(const QVariantList&)> search =
        [&](const QVariantList& items) -> std::optional<bool> {
      for (const QVariant& entry : items) {
        const QVariantMap item = entry.toMap();
        if (item.value("label").toString().toStdString() == labelKey) return item.value("enabled").toBool();
        if (auto found = search(item.value("children").toList())) return found;
      }
      return std::nullopt;
    };
    for (const QVariant& menu : menus.menus()) {
      if (auto found = search(menu.toMap().value("items").toList())) return *found;
    }
    // Without this failure a misspelt key would look like a disabled item and satisfy an
    // EXPECT_FALSE.
    ADD_FAILURE() << "no item " << labelKey;
    return false;
  }

  app::MenuModel menus{echo, "Velmora"};
  // Declared in the derived class, so it is destroyed before the base fixture's store, preferences
  // and backend that it points to. It also goes before the menus declared above it.
  std::unique_ptr<WorkspaceModel> model;
  bool focused = true;
};

// What a case's steps reach of the fixture.
struct Env {
  std::string essay;  // a folder that may be chosen
  // A reference to the fixture's own list: what a case's prepare step puts here is what the folder
  // picker hands out.
  std::vector<std::optional<std::string>>& folderPicks;
  fixtures::RecordingRunner& runner;
};

const WorkspaceCommand kFocusComposer{WorkspaceCommand::Kind::focusComposer, InspectorPanel::changes};

struct MenuCase {
  const char* name;
  // How the item is reached: its label key in the menus, or its shortcut.
  const char* labelKey;
  // Each row sets either this or the label key and leaves the other null. If both were set, the
  // shortcut would win.
  const char* shortcut;
  // The state before (a chat shown when set; running when `running`).
  const char* shownChat;
  // Needs a shown chat, because the test uses that id as the key in the runner and the tracker and
  // would otherwise build a string from a null pointer.
  bool running;
  std::function<void(Env&)> prepare;
  // Called without a check, unlike prepare, so a row must supply it.
  std::function<void(WorkspaceModel&, Env&)> expect;
};

class MenuItems : public WorkspaceMenusTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuItems, ChangeWhatTheySay) {
  const MenuCase& c = GetParam();
  Env env{(dir.path() / "Essay").string(), folderPicks, runner};
  // Runs before the destination is set and before the command is triggered, so the picks are in
  // place when the picker opens.
  if (c.prepare) c.prepare(env);
  if (c.shownChat != nullptr) model->setDestination(Destination::chat(c.shownChat));
  if (c.running) {
    // A run is known in two places, the runner's set and the tracker's entries, and both are
    // filled to imitate a real one.
    runner.running.insert(c.shownChat);
    model->tracker().start(c.shownChat, "m1", std::nullopt);
  }
  if (c.shortcut != nullptr) {
    press(c.shortcut);
  } else {
    const auto command = commandOf(menus, c.labelKey);
    ASSERT_TRUE(command) << c.labelKey;
    // The command is triggered by its name and not through the item, so whether the item could be
    // chosen has to be checked separately.
    ASSERT_TRUE(enabled(c.labelKey)) << c.labelKey;
    menus.trigger(QString::fromStdString(*command));
  }
  c.expect(*model, env);
}

// A fresh model already stands on the start screen, so the first check means something only in
// rows that show a chat beforehand, as those using this helper do.
void expectStart(WorkspaceModel& model) {
  EXPECT_EQ(model.destination(), Destination::of(Destination::Kind::start));
  EXPECT_EQ(model.pendingCommand(), kFocusComposer);
}

// The kind is captured by value because the returned function runs long after this call has ended.
std::function<void(WorkspaceModel&, Env&)> goesTo(Destination::Kind kind) {
  return [kind](WorkspaceModel& model, Env&) {
    EXPECT_EQ(model.destination(), Destination::of(kind));
  };
}

// Looks at the state of c1 by name, so a row that uses it has to show that chat.
std::function<void(WorkspaceModel&, Env&)> opensPanel(InspectorPanel panel) {
  return [panel](WorkspaceModel& model, Env&) {
    EXPECT_EQ(model.inspectorState("c1"), (InspectorState{panel, true}));
  };
}

// The rows from Ctrl+1 and Ctrl+2 rely on closed mode not having answered: the navigation then
// starts with knowledge and groups. The lambda at the end turns each row's name into the test's
// name, so names must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuItems,
    ::testing::Values(
        MenuCase{"NewChatItem", "DESKTOP_COMMAND_PALETTE.ACTION.NEW_CHAT", nullptr, "c1", false, {},
                 [](WorkspaceModel& m, Env&) { expectStart(m); }},
        MenuCase{"NewChatShortcut", nullptr, "Ctrl+N", "c1", false, {}, [](WorkspaceModel& m, Env&) { expectStart(m); }},
        MenuCase{"GoNewChatShortcut", nullptr, "Ctrl+0", "c1", false, {},
                 [](WorkspaceModel& m, Env&) { expectStart(m); }},
        MenuCase{"NewChatInFolder", nullptr, "Ctrl+Shift+N", "c1", false,
                 [](Env& f) { f.folderPicks = {f.essay}; },
                 [](WorkspaceModel& m, Env& f) {
                   // The picker's list held one folder, so finding it empty afterwards shows that
                   // the pick was used, and the label is the last part of its path.
                   expectStart(m);
                   EXPECT_EQ(m.placeLabel(m.place()), "Essay");
                   EXPECT_TRUE(f.folderPicks.empty());
                 }},
        MenuCase{"ChooseWorkFolder", nullptr, "Ctrl+Alt+O", nullptr, false,
                 [](Env& f) { f.folderPicks = {f.essay}; },
                 [](WorkspaceModel& m, Env&) {
                   // The place itself stays the default folder; what changes is the folder behind
                   // it, which is why its label now reads Essay.
                   EXPECT_EQ(m.place(), ChatPlace::defaultFolder());
                   EXPECT_EQ(m.placeLabel(m.place()), "Essay");
                   EXPECT_EQ(m.notice(), std::optional<std::string>("New chats now work in Essay."));
                 }},
        MenuCase{"Palette", nullptr, "Ctrl+K", nullptr, false, {},
                 [](WorkspaceModel& m, Env&) { EXPECT_TRUE(m.showsCommandPalette()); }},
        MenuCase{"ShortcutsOverview", nullptr, "Ctrl+/", nullptr, false, {},
                 [](WorkspaceModel& m, Env&) { EXPECT_TRUE(m.showsShortcuts()); }},
        MenuCase{"FocusComposer", nullptr, "Ctrl+L", "c1", false, {},
                 [](WorkspaceModel& m, Env&) {
                   // The same command as for a new chat, but the shown chat must stay where it is.
                   EXPECT_EQ(m.pendingCommand(), kFocusComposer);
                   EXPECT_EQ(m.destination(), Destination::chat("c1"));
                 }},
        MenuCase{"RightPanelOpensOnChanges", nullptr, "Ctrl+Shift+B", "c1", false, {},
                 opensPanel(InspectorPanel::changes)},
        MenuCase{"InspectorChanges", nullptr, "Ctrl+Alt+2", "c1", false, {}, opensPanel(InspectorPanel::changes)},
        MenuCase{"InspectorCommands", nullptr, "Ctrl+Alt+3", "c1", false, {}, opensPanel(InspectorPanel::commands)},
        MenuCase{"InspectorProgress", nullptr, "Ctrl+Alt+4", "c1", false, {}, opensPanel(InspectorPanel::progress)},
        MenuCase{"InspectorFiles", nullptr, "Ctrl+Alt+5", "c1", false, {}, opensPanel(InspectorPanel::files)},
        MenuCase{"InspectorBrowserItem", "DESKTOP_BROWSER.TITLE", nullptr, "c1", false, {},
                 opensPanel(InspectorPanel::browser)},
        MenuCase{"StopShownChat", nullptr, "Ctrl+.", "c1", true, {},
                 [](WorkspaceModel&, Env& f) {
                   // The recording runner notes the stop and leaves its running set alone, so
                   // exactly one stop with the reason user is expected.
                   EXPECT_EQ(f.runner.stops, (std::vector<std::pair<std::string, std::string>>{{"c1", "user"}}));
                 }},
        MenuCase{"History", nullptr, "Ctrl+Y", "c1", false, {}, goesTo(Destination::Kind::history)},
        MenuCase{"Projects", "DESKTOP_PROJECTS.TITLE", nullptr, nullptr, false, {}, goesTo(Destination::Kind::projects)},
        MenuCase{"News", "SHARED.NAVIGATION.NIEUWS", nullptr, nullptr, false, {}, goesTo(Destination::Kind::news)},
        MenuCase{"Account", "SHARED.NAVIGATION.ACCOUNT", nullptr, nullptr, false, {},
                 goesTo(Destination::Kind::account)},
        MenuCase{"FirstNavigationEntry", nullptr, "Ctrl+1", nullptr, false, {}, goesTo(Destination::Kind::knowledge)},
        MenuCase{"SecondNavigationEntry", nullptr, "Ctrl+2", nullptr, false, {}, goesTo(Destination::Kind::groups)}),
    [](const ::testing::TestParamInfo<MenuCase>& param) { return std::string(param.param.name); });

TEST_F(WorkspaceMenusTest, TheItemsFollowTheWorkspacesState) {
  // The start screen: nothing of a chat.
  EXPECT_TRUE(enabled("DESKTOP_COMMAND_PALETTE.ACTION.NEW_CHAT"));
  // These keys must exist in the menus even on the start screen, since the helper reports a
  // failure for an item it cannot find.
  EXPECT_FALSE(enabled("DESKTOP_COMMAND_PALETTE.SHORTCUTS.TOGGLE_RIGHT_PANEL"));
  EXPECT_FALSE(enabled("DESKTOP_COMMAND_PALETTE.SHORTCUTS.STOP_TASK"));
  // The go menu lists the window's navigation (before closed mode answers:
  // knowledge and groups).
  EXPECT_EQ(commandOf(menus, "SHARED.NAVIGATION.KENNISBANK"), std::optional<std::string>("go:knowledge"));

  model->setDestination(Destination::chat("c1"));
  EXPECT_TRUE(enabled("DESKTOP_COMMAND_PALETTE.SHORTCUTS.TOGGLE_RIGHT_PANEL"));
  EXPECT_FALSE(enabled("DESKTOP_COMMAND_PALETTE.SHORTCUTS.STOP_TASK"));
  // A request of the chat starts: stop is offered; it ends: no more.
  runner.running.insert("c1");
  // The runner's set is a plain container that tells nobody of a change. It is filled first, so
  // whatever reacts to the tracker finds the runner already up to date; the end of the run below
  // keeps the same order.
  model->tracker().start("c1", "m1", std::nullopt);
  EXPECT_TRUE(enabled("DESKTOP_COMMAND_PALETTE.SHORTCUTS.STOP_TASK"));
  runner.running.clear();
  model->tracker().finish("c1", "m1", RunTracker::State::done);
  EXPECT_FALSE(enabled("DESKTOP_COMMAND_PALETTE.SHORTCUTS.STOP_TASK"));
}

TEST_F(WorkspaceMenusTest, ANewChatWhileOneIsPendingChangesNothing) {
  model->startNewChat();
  // The spies are attached after the first new chat, so they count just what the second one
  // causes.
  QSignalSpy moved(model.get(), &WorkspaceModel::destinationChanged);
  QSignalSpy pending(model.get(), &WorkspaceModel::pendingCommandChanged);
  press("Ctrl+N");
  EXPECT_EQ(moved.count(), 0);
  EXPECT_EQ(pending.count(), 0);
}

TEST_F(WorkspaceMenusTest, TheRightPanelToggleKeepsItsPanel) {
  model->setDestination(Destination::chat("c1"));
  // Opens c1 on files. The first toggle then gives files and closed, the second files and open,
  // whereas a chat without a stored state opens on changes.
  press("Ctrl+Alt+5");
  press("Ctrl+Shift+B");
  EXPECT_EQ(model->inspectorState("c1"), (InspectorState{InspectorPanel::files, false}));
  press("Ctrl+Shift+B");
  EXPECT_EQ(model->inspectorState("c1"), (InspectorState{InspectorPanel::files, true}));
}

TEST_F(WorkspaceMenusTest, WithoutAFocusedWindowTheWindowCommandsDoNothing) {
  // Cuts the route of the commands; the null focus on the next line switches the items off. The
  // model lives on, so the test can see that nothing reached it.
  focused = false;
  app::followMenuFocus(menus, nullptr);
  EXPECT_FALSE(enabled("DESKTOP_COMMAND_PALETTE.ACTION.NEW_CHAT"));
  // Set on the model directly so that the inspector commands would have a chat to work on if they
  // did get through.
  model->setDestination(Destination::chat("c1"));
  for (const char* command : {"newChat", "toggleCommandPalette", "showShortcuts", "go:history", "inspector:files",
                              "toggleRightPanel", "focusComposer"}) {
    menus.trigger(command);
  }
  EXPECT_EQ(model->destination(), Destination::chat("c1"));
  EXPECT_FALSE(model->showsCommandPalette());
  EXPECT_FALSE(model->showsShortcuts());
  EXPECT_FALSE(model->pendingCommand());
  EXPECT_EQ(model->inspectorState("c1"), InspectorState{});
}

TEST_F(WorkspaceMenusTest, AnUnknownDestinationOrPanelChangesNothing) {
  model->setDestination(Destination::chat("c1"));
  // The prefix is one the menus know and the rest is not, so it is the lookup of the name after
  // the colon that has to turn it down.
  menus.trigger("go:nowhere");
  menus.trigger("go:chat");  // a chat needs its id
  menus.trigger("inspector:terminal");
  EXPECT_EQ(model->destination(), Destination::chat("c1"));
  // A default state means that no panel was opened or stored for the chat.
  EXPECT_EQ(model->inspectorState("c1"), InspectorState{});
}

}  // namespace
}  // namespace corvane::workspace
