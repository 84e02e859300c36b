#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::app::monitoring {

// Makes the signed-in user's own monitoring screens' models from now on:
// the AI alerts and the weekly reports of the user's tenant, each asked
// with the backend's plain callables, in the interface language of the
// moment the screen appears. The handle takes the makers back. (The
// administration's alerts and reports are made of its workspace:
// admin_monitoring.h.)
workspace::AreaInstall installMonitoring(const workspace::SignedInServices& services);

}  // namespace corvane::app::monitoring
