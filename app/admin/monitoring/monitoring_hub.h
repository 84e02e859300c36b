#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QPointer>
#include <QString>

#include "admin/monitoring/ai_alerts_model.h"
#include "admin/monitoring/weekly_reports_model.h"
#include "ui/model_hub.h"

namespace corvane::app::monitoring {

// How the monitoring screens make their models (QML singleton "Monitoring"
// of Corvane.Monitoring): the AI alerts screen through makeModel (or
// makeTenantModel inside the administration), the weekly reports screen
// through makeReportsModel with its group. installMonitoring sets the
// makers of the signed-in user.
class MonitoringHub final : public app::ModelHub {
  Q_OBJECT
  Q_PROPERTY(bool reportsAvailable READ reportsAvailable NOTIFY reportsAvailableChanged)

 public:
  using ReportsMaker = std::function<QObject*(QObject* parent, std::optional<std::string> groupID)>;

  static MonitoringHub& shared();

  bool reportsAvailable() const { return static_cast<bool>(reportsMaker_); }
  void setReportsMaker(ReportsMaker maker);
  // A new reports model owned by `parent`: of one group when `groupID` is
  // not empty, else of all the user's groups; null while nobody is signed in.
  Q_INVOKABLE QObject* makeReportsModel(QObject* parent, const QString& groupID);
  // A new alerts model of the tenant the administration `administration`
  // (the window's AdminWorkspace) works on, owned by `parent`
  // (makeAdministrationAlerts); null for another object.
  Q_INVOKABLE QObject* makeTenantModel(QObject* parent, QObject* administration);

  // The models of the screens shown, for the window's tests.
  AiAlertsModel* alertsModel() const { return lastMade<AiAlertsModel>(); }
  AiAlertsModel* tenantAlertsModel() const { return qobject_cast<AiAlertsModel*>(lastTenant_.data()); }
  WeeklyReportsModel* reportsModel() const { return qobject_cast<WeeklyReportsModel*>(lastReports_.data()); }

 Q_SIGNALS:
  void reportsAvailableChanged();

 private:
  ReportsMaker reportsMaker_;
  QPointer<QObject> lastReports_;
  QPointer<QObject> lastTenant_;
};

}  // namespace corvane::app::monitoring
