#include "admin/monitoring/monitoring_install.h"

#include "admin/monitoring/alert_conversation.h"
#include "admin/monitoring/monitoring_hub.h"
#include "admin/monitoring/monitoring_values.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/l10n.h"

namespace corvane::app::monitoring {
namespace {

// The user's own requests: the backend's callable, with the monitoring
// screens' time-out.
MonitoringServices ownServices(const workspace::SignedInServices& services) {
  MonitoringServices own;
  own.call = [appBackend = services.backend](const std::string& name, const core::JSONValue& request,
                                             std::stop_token stop) {
    return foundation::BackendCallable(appBackend->gateway(), name, kMonitoringTimeoutSeconds).call(request, stop);
  };
  own.language = services.l10n->language();
  return own;
}

MonitoringViewer ownViewer(const workspace::SignedInServices& services) {
  const session::SignedInContext& user = services.context;
  return {user.uid, user.tenant.tenant, user.roles(), user.isDocent(), services.brand};
}

}  // namespace

workspace::AreaInstall installMonitoring(const workspace::SignedInServices& services) {
  MonitoringHub& hub = MonitoringHub::shared();
  // Each screen makes its model each time it appears; the model goes with
  // the screen.
  hub.setMaker([services](QObject* parent) -> QObject* {
    MonitoringServices alertServices = ownServices(services);
    alertServices.conversation = [appBackend = services.backend, uid = services.context.uid,
                                  tenant = services.context.tenant.tenant](const core::JSONValue& alert,
                                                                           std::stop_token stop) {
      return loadAlertConversation(appBackend->backend(), uid, tenant, alert, stop);
    };
    return new AiAlertsModel(ownViewer(services), std::move(alertServices), parent);
  });
  // The weekly reports of the destination's group, or of all the user's.
  hub.setReportsMaker([services](QObject* parent, std::optional<std::string> groupID) -> QObject* {
    return new WeeklyReportsModel(ownViewer(services), ownServices(services), std::move(groupID), parent);
  });
  return std::make_unique<workspace::AreaHandle>([] {
    MonitoringHub& made = MonitoringHub::shared();
    made.setMaker({});
    made.setReportsMaker({});
  });
}

}  // namespace corvane::app::monitoring
