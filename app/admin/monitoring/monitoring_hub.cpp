#include "admin/monitoring/monitoring_hub.h"

namespace corvane::app::monitoring {

MonitoringHub& MonitoringHub::shared() {
  static MonitoringHub hub;
  return hub;
}

void MonitoringHub::setReportsMaker(ReportsMaker maker) {
  const bool was = reportsAvailable();
  reportsMaker_ = std::move(maker);
  if (was != reportsAvailable()) Q_EMIT reportsAvailableChanged();
}

QObject* MonitoringHub::makeReportsModel(QObject* parent, const QString& groupID) {
  if (!reportsMaker_) return nullptr;
  std::optional<std::string> group;
  if (!groupID.isEmpty()) group = groupID.toStdString();
  QObject* made = reportsMaker_(parent, std::move(group));
  lastReports_ = made;
  return made;
}

void MonitoringHub::setTenantMaker(TenantMaker maker) { tenantMaker_ = std::move(maker); }

QObject* MonitoringHub::makeTenantModel(QObject* parent, QObject* administration) {
  if (!tenantMaker_ || administration == nullptr) return nullptr;
  QObject* made = tenantMaker_(parent, administration);
  lastTenant_ = made;
  return made;
}

}  // namespace corvane::app::monitoring
