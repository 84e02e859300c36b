#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::app::monitoring {

// Registers the makers of the monitoring screens' models with the screen
// models (ScreenModels): "aiAlerts" and "weeklyReports", the signed-in
// user's own of the user's tenant, each asked with the backend's plain
// callables in the interface language of the moment the screen appears
// (the reports of the group the window's destination names, else of all
// the user's groups); "administrationAlerts", those of the tenant the
// window's administration works on (admin_monitoring.h). The handle takes
// the makers back.
workspace::AreaInstall installMonitoring(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::app::monitoring
