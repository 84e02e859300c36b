#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::browser_ui {

// Hands the signed-in window's browser panel (the controller hanging on its
// chat screens) to the `Browser` views and lets the agent's page bring it
// on screen beside the chat of its run. The controller goes with the chat
// screens; the handle takes it from the views.
workspace::AreaInstall installBrowserPanel(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::browser_ui
