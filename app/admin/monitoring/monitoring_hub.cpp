/*
 * Hands screens their models through one shared hub, and remembers the last one made of each kind
 * without owning it.
 */
#include "admin/monitoring/monitoring_hub.h"

#include "admin/monitoring/admin_monitoring.h"
#include "admin/shell/admin_workspace.h"

namespace corvane::app::monitoring {

MonitoringHub& MonitoringHub::shared() {
  static MonitoringHub hub;
  return hub;
}

void MonitoringHub::setReportsMaker(ReportsMaker maker) {
  // Compared before and after the swap, so replacing one maker by another emits nothing.
  const bool was = reportsAvailable();
  reportsMaker_ = std::move(maker);
  if (was != reportsAvailable()) Q_EMIT reportsAvailableChanged();
}

QObject* MonitoringHub::makeReportsModel(QObject* parent, const QString& groupID) {
  if (!reportsMaker_) return nullptr;
  std::optional<std::string> group;
  // An empty text becomes no group at all, which the maker reads as all groups.
  if (!groupID.isEmpty()) group = groupID.toStdString();
  QObject* made = reportsMaker_(parent, std::move(group));
  lastReports_ = made;
  return made;
}

QObject* MonitoringHub::makeTenantModel(QObject* parent, QObject* administration) {
  // The cast also gives null for a null object.
  auto* workspace = qobject_cast<admin::AdminWorkspace*>(administration);
  if (workspace == nullptr) return nullptr;
  QObject* made = makeAdministrationAlerts(*workspace, parent);
  lastTenant_ = made;
  return made;
}

}  // namespace corvane::app::monitoring
