#pragma once

#include "workspace/workspace_model.h"

namespace corvane::app {

class DesktopActivity;

// The window's run events reach the desktop: the workspace's notification,
// goal-reached and keep-awake hooks post through `activity`.
void installActivityHooks(workspace::WorkspaceModel::Services& services, DesktopActivity& activity);

// Keeps `activity` at `workspace` (null: none signed in): the number of
// active runs for keep-awake, the chat on screen, and the chat a click on
// a notification opens.
void followWorkspaceActivity(DesktopActivity& activity, workspace::WorkspaceModel* workspace);

}  // namespace corvane::app
