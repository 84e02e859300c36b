/*
 * Connects a workspace with the desktop activity object in both directions. Hooks placed in the
 * workspace's services forward notifications, reached goals and keep-awake requests, while a
 * second function pushes the run count and the shown chat and then keeps them current through
 * signals. Weak pointers guard the stored callbacks, which may be called after their target is
 * gone.
 */
#include "shell/workspace_activity.h"

#include <QPointer>

#include "shell/desktop_activity.h"

namespace corvane::app {

void installActivityHooks(workspace::WorkspaceModel::Services& services, DesktopActivity& activity) {
  // Captured by value in each hook; once the activity is destroyed it reads as null and the hooks
  // do nothing.
  QPointer<DesktopActivity> target(&activity);
  services.notify = [target](const std::string& kindKey, const std::optional<std::string>& title,
                             const std::string& chatId) {
    if (!target) return;
    // A key that matches no event is dropped without a notification; a missing title becomes an
    // empty one.
    if (const auto event = DesktopActivity::eventOfKey(kindKey)) target->notify(*event, title.value_or(""), chatId);
  };
  services.goalReached = [target](const std::optional<std::string>& title, const std::string& chatId) {
    if (target) target->notify(DesktopActivity::Event::goalReached, title.value_or(""), chatId);
  };
  services.holdKeepAwake = [target](std::chrono::seconds seconds) {
    if (target) target->hold(seconds);
  };
}

void followWorkspaceActivity(DesktopActivity& activity, workspace::WorkspaceModel* workspace) {
  if (workspace == nullptr) {
    activity.setOpenChat({});
    activity.setVisibleChat(std::nullopt);
    activity.update(0);
    return;
  }
  QPointer<workspace::WorkspaceModel> shown(workspace);
  activity.setOpenChat([shown](const std::string& chatId) {
    if (shown) shown->openChat(QString::fromStdString(chatId));
  });
  // The signals tell only of later changes, so the present values are set by hand first.
  activity.setVisibleChat(workspace->shownChat());
  activity.update(workspace->activeRuns());
  // Passing the activity as context ends the connection when either object is destroyed, which is
  // why the raw captures suffice here.
  QObject::connect(workspace, &workspace::WorkspaceModel::runsChanged, &activity,
                   [&activity, workspace] { activity.update(workspace->activeRuns()); });
  QObject::connect(workspace, &workspace::WorkspaceModel::destinationChanged, &activity,
                   [&activity, workspace] { activity.setVisibleChat(workspace->shownChat()); });
}

}  // namespace corvane::app
