#include "admin/monitoring/monitoring_install.h"

#include <QPointer>

#include "admin/monitoring/admin_monitoring.h"
#include "admin/monitoring/ai_alerts_model.h"
#include "admin/monitoring/alert_conversation.h"
#include "admin/monitoring/monitoring_values.h"
#include "admin/monitoring/weekly_reports_model.h"
#include "admin/shell/admin_workspace.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/l10n.h"
#include "ui/screen_models.h"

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

workspace::AreaInstall installMonitoring(const workspace::SharedSignedInServices& shared) {
  const workspace::SignedInServices& services = *shared;
  ScreenModels& screens = ScreenModels::shared();
  // Each screen makes its model each time it appears; the model goes with
  // the screen.
  auto alerts = screens.add(QStringLiteral("aiAlerts"), [shared](QObject* parent) -> QObject* {
    const workspace::SignedInServices& own = *shared;
    MonitoringServices alertServices = ownServices(own);
    alertServices.conversation = [appBackend = own.backend, uid = own.context.uid,
                                  tenant = own.context.tenant.tenant](const core::JSONValue& alert,
                                                                           std::stop_token stop) {
      return loadAlertConversation(appBackend->backend(), uid, tenant, alert, stop);
    };
    return new AiAlertsModel(ownViewer(own), std::move(alertServices), parent);
  });
  // The weekly reports of the group the window's destination names, or of
  // all the user's groups.
  auto reports = screens.add(
      QStringLiteral("weeklyReports"),
      [shared, workspace = QPointer<workspace::WorkspaceModel>(services.workspace)](QObject* parent) -> QObject* {
        const workspace::SignedInServices& own = *shared;
        std::optional<std::string> groupID;
        if (!workspace.isNull() && !workspace->destinationPayload().isEmpty())
          groupID = workspace->destinationPayload().toStdString();
        return new WeeklyReportsModel(ownViewer(own), ownServices(own), std::move(groupID), parent);
      });
  // The alerts of the tenant the window's administration works on (the
  // insights route), once the administration is open.
  auto tenantAlerts = screens.add(QStringLiteral("administrationAlerts"), [](QObject* parent) -> QObject* {
    admin::AdminWorkspace* administration = admin::AdminHub::shared().madeWorkspace();
    return administration == nullptr ? nullptr : makeAdministrationAlerts(*administration, parent);
  });
  return std::make_unique<workspace::AreaHandle>([alerts, reports, tenantAlerts] {
    alerts();
    reports();
    tenantAlerts();
  });
}

}  // namespace corvane::app::monitoring
