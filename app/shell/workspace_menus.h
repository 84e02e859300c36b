#pragma once

#include <functional>

#include "shell/menu_commands.h"

namespace corvane::workspace {
class WorkspaceModel;
}

namespace corvane::app {

class MenuModel;

// What the menus read of the focused window's workspace (none: no focused
// signed-in window).
MenuFocus menuFocusOf(const workspace::WorkspaceModel* workspace);

// Sends the menus' window commands (new chat, palette, inspector, go, ...)
// to the workspace `focused` returns at the moment of the command; with none
// they do nothing. The menus follow that workspace's state through its
// menuStateChanged signal once `follow` has been called for it.
void routeMenusToWorkspace(MenuModel& menus, std::function<workspace::WorkspaceModel*()> focused);
// Keeps the menus' focus at `workspace` (null: no focused window) and at
// every later change of what they read of it.
void followMenuFocus(MenuModel& menus, workspace::WorkspaceModel* workspace);

}  // namespace corvane::app
