#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include "admin/values/admin_route.h"

namespace corvane::app::admin {

class AdminWorkspace;

// The screen of one administration route that an area of its own builds
// (people, tenants, policy, content, usage, ...). The area registers it once
// at start-up; the workspace makes the screen's model when the route is
// selected, under the workspace, and drops it when the selection or the
// administered tenant changes. The view named by `qml` is loaded into the
// administration area with two properties set: `admin` (the workspace) and
// `model` (what `make` returned; the view declares both).
struct AdminScreen {
  // "qrc:/Corvane/<Module>/<View>.qml"
  QString qml;
  // Makes the route's model, parented to `parent`. The workspace gives its
  // administration model, texts, audience and setup (the signed-in user,
  // the backend and the function gateway). May return nullptr: the view is
  // still shown, with `model` null.
  std::function<QObject*(AdminWorkspace& workspace, QObject* parent)> make;
};

// Adds (or replaces) the screen of `route`. Call from the GUI thread before
// the first window is made.
void registerAdminScreen(AdminRoute route, AdminScreen screen);
// The registered screen of `route`, if any.
std::optional<AdminScreen> adminScreenFor(AdminRoute route);
// Drops every registration (tests that register their own).
void clearAdminScreens();

}  // namespace corvane::app::admin
