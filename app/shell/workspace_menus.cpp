/*
 * Ties the application menus to a workspace. One function takes a snapshot of what the menus need
 * to know, another pushes that snapshot now and again on each menu state change, and a third turns
 * menu commands into calls on the workspace in focus. The target is looked up when a command
 * arrives, not when the handlers are installed.
 */
#include "shell/workspace_menus.h"

#include "shell/menu_model.h"
#include "voice/live_voice_controller.h"
#include "workspace/workspace_model.h"

namespace corvane::app {

MenuFocus menuFocusOf(const workspace::WorkspaceModel* workspace) {
  MenuFocus focus;
  // Without a workspace the menus get a default MenuFocus, and the voice state is not asked for.
  if (workspace == nullptr) return focus;
  focus.hasWorkspace = true;
  focus.shownChat = workspace->shownChat();
  focus.shownChatRunning = workspace->shownChatRunning();
  for (const workspace::NavigationEntry& entry : workspace->visibleNavigation()) {
    focus.navigationEntries.push_back({std::string(entry.destination.name()), entry.titleKey});
  }
  // The hub may have no controller, in which case both voice flags keep their defaults.
  if (const voice::LiveVoiceController* voice = voice::LiveVoiceHub::shared().controller()) {
    focus.voiceAvailable = voice->available();
    focus.voiceActive = voice->active();
  }
  return focus;
}

void routeMenusToWorkspace(MenuModel& menus, std::function<workspace::WorkspaceModel*()> focused) {
  using Workspace = workspace::WorkspaceModel;
  // Handlers outlive this call, so they hold their own copies of `focused` and the action. Since
  // `focused` runs per command, a change of focus needs no new handlers, and a command without a
  // workspace does nothing.
  const auto route = [&menus, focused](const std::string& command, std::function<void(Workspace&)> act) {
    menus.setHandler(command, [focused, act = std::move(act)](const std::string&) {
      if (Workspace* workspace = focused()) act(*workspace);
    });
  };
  route("newChat", [](Workspace& w) { w.startNewChat(); });
  route("newChatInFolder", [](Workspace& w) { w.newChatInChosenFolder(); });
  route("chooseWorkFolder", [](Workspace& w) { w.chooseWorkFolder(); });
  route("toggleRightPanel", [](Workspace& w) { w.toggleRightPanel(); });
  route("toggleCommandPalette", [](Workspace& w) { w.toggleCommandPalette(); });
  route("focusComposer", [](Workspace& w) { w.requestComposerFocus(); });
  route("stopShownChat", [](Workspace& w) { w.stopShownChat(); });
  route("showShortcuts", [](Workspace& w) { w.showShortcuts(); });
  // Starts live voice in the shown chat (a new voice chat without one), or
  // ends the conversation that runs.
  route("toggleVoice", [](Workspace& w) {
    voice::LiveVoiceController* voice = voice::LiveVoiceHub::shared().controller();
    if (voice == nullptr) return;
    // Running is tested before availability, so a conversation can be ended even when a new one
    // could not be started.
    if (voice->active()) return voice->stop();
    if (voice->available()) voice->start(w.shownChat());
  });
  // "go" and "inspector" are set directly because they need the command's argument, which `route`
  // discards. A name that maps to no destination is ignored.
  menus.setHandler("go", [focused](const std::string& name) {
    Workspace* workspace = focused();
    if (workspace == nullptr) return;
    if (auto destination = workspace::Destination::fromName(name)) workspace->setDestination(std::move(*destination));
  });
  menus.setHandler("inspector", [focused](const std::string& raw) {
    Workspace* workspace = focused();
    if (workspace == nullptr) return;
    if (const auto panel = workspace::inspectorPanelFromRaw(raw)) workspace->showInspectorPanel(*panel);
  });
}

void followMenuFocus(MenuModel& menus, workspace::WorkspaceModel* workspace) {
  // Set before the null check, so that losing the workspace also resets the menus. Later signals
  // rebuild the whole snapshot, not just the part that changed.
  menus.setFocus(menuFocusOf(workspace));
  if (workspace == nullptr) return;
  QObject::connect(workspace, &workspace::WorkspaceModel::menuStateChanged, &menus,
                   [&menus, workspace] { menus.setFocus(menuFocusOf(workspace)); });
}

}  // namespace corvane::app
