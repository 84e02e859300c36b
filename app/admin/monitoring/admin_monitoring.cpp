/*
 * Builds the alerts and weekly reports models from one administration workspace. Both get the same
 * callbacks around the workspace's model, for calls, the operation frame and the language; the
 * alerts also get a reader for chats. The callbacks keep a plain pointer to that model, so it must
 * outlive the screens and any call still running.
 */
#include "admin/monitoring/admin_monitoring.h"

#include <optional>
#include <string>

#include "admin/model/admin_operation_frame.h"
#include "admin/model/admin_types.h"
#include "admin/model/native_admin_model.h"
#include "admin/monitoring/ai_alerts_model.h"
#include "admin/monitoring/alert_conversation.h"
#include "admin/monitoring/monitoring_calls.h"
#include "admin/monitoring/weekly_reports_model.h"
#include "admin/shell/admin_workspace.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::monitoring {
namespace {

// The guarded invoker and the operation frame of the administration's model.
MonitoringServices administrationServices(admin::AdminWorkspace& workspace) {
  admin::NativeAdminModel* model = &workspace.model();
  MonitoringServices services;
  services.call = [model](const std::string& name, const core::JSONValue& request, std::stop_token stop) {
    return admin::callMonitoringFunction(*model, name, request, stop);
  };
  services.claimFrame = [model] { return admin::claimFrame(*model); };
  // This clears busy without checking who holds it, so it may only follow a claim that succeeded;
  // otherwise it would end another operation's frame.
  services.releaseFrame = [model] { model->setBusy(false); };
  services.language = workspace.setup().language;
  return services;
}

}  // namespace

QObject* makeAdministrationAlerts(admin::AdminWorkspace& workspace, QObject* parent) {
  const admin::AdminWorkspace::Setup& setup = workspace.setup();
  admin::NativeAdminModel* model = &workspace.model();
  const std::string tenant = model->tenantKey();
  MonitoringServices services = administrationServices(workspace);
  // The backend, user id and tenant are captured by value, because the reader runs long after this
  // function and its local references are gone.
  services.conversation = [model, backend = setup.backend, uid = setup.context.uid, tenant](
                              const core::JSONValue& alert, std::stop_token stop) {
    // The alert as the backend holds it now, and the access checked again
    // once the chat is read.
    const std::string id = alert.string("id").value_or(std::string());
    const core::JSONValue answer =
        admin::callMonitoringFunction(*model, "getAiAlert", core::JSONValue::object({{"alertId", id}}), stop);
    const core::JSONValue* fresh = answer.member("alert");
    // A missing alert, a value that is no object or an answer with another id all stop here,
    // before any chat is read.
    if (fresh == nullptr || !fresh->isObject() || fresh->string("id") != std::optional<std::string>(id))
      throw foundation::FileFailure(foundation::FileFailureCode::unavailable, "the alert was not read again");
    // The chat is looked up from the fresh alert, not from the one the screen passed in.
    auto messages = loadAlertConversation(*backend, uid, tenant, *fresh, stop);
    // If this check throws, the messages already read are dropped and never reach the screen.
    model->ensureAccess(admin::AccessLevel::teachers());
    return messages;
  };
  return new AiAlertsModel({setup.context.uid, tenant, setup.context.roles(), setup.context.isDocent(), setup.edition},
                           std::move(services), parent);
}

QObject* makeAdministrationReports(admin::AdminWorkspace& workspace, QObject* parent) {
  const admin::NativeAdminModel& model = workspace.model();
  MonitoringViewer viewer{model.uid(), model.tenantKey(), model.identity().roles, false, workspace.setup().edition};
  // No conversation reader is filled in for the reports; only the alerts set one.
  return new WeeklyReportsModel(std::move(viewer), administrationServices(workspace), std::nullopt, parent, "school");
}

}  // namespace corvane::app::monitoring
