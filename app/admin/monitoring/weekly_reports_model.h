#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "admin/monitoring/ai_alerts_model.h"
#include "admin/monitoring/weekly_reports.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"
#include "admin/shell/admin_texts.h"

namespace corvane::app::monitoring {

// The weekly AI reports of the user's groups (or of one group) for the
// weekly reports screen: the sections by group, the selected group and the
// reports opened in it. Lives on the GUI thread; the request runs on a job
// thread and the last load to end decides the state.
class WeeklyReportsModel final : public admin::AdminSplitScreenState {
  Q_OBJECT
  Q_PROPERTY(bool canView READ canView CONSTANT)
  Q_PROPERTY(bool showsGroupsBack READ showsGroupsBack CONSTANT)
  Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
  Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
  Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
  Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
  Q_PROPERTY(QVariantMap selectedSection READ selectedSection NOTIFY selectionChanged)
  Q_PROPERTY(QStringList expanded READ expanded NOTIFY expandedChanged)
  // Without a group: the organisation level the reports are asked at
  // ("school", "groep", "leerling"); another value reloads.
  Q_PROPERTY(bool showsHierarchy READ showsHierarchy CONSTANT)
  Q_PROPERTY(QString scopeType READ scopeType WRITE setScopeType NOTIFY scopeTypeChanged)
  Q_PROPERTY(QVariantList scopeOptions READ scopeOptions CONSTANT)

 public:
  // `scopeType`: the level the reports of every group are first asked at
  // (one of kWeeklyReportScopes, else "groep").
  WeeklyReportsModel(MonitoringViewer viewer, MonitoringServices services, std::optional<std::string> groupID,
                     QObject* parent = nullptr, std::string_view scopeType = "groep");
  ~WeeklyReportsModel() override;

  bool canView() const { return canViewMonitoring(viewer_.edition, viewer_.roles, viewer_.isDocent); }
  bool showsGroupsBack() const;
  bool loading() const override { return loading_; }
  bool loaded() const { return loaded_; }
  bool failed() const { return failed_; }
  QVariantList sections() const;
  QString selection() const { return QString::fromStdString(selection_); }
  // A new selection opens its first report.
  void setSelection(const QString& id);
  QVariantMap selectedSection() const;
  QStringList expanded() const;
  bool showsHierarchy() const { return !groupID_.has_value(); }
  QString scopeType() const { return QString::fromStdString(scopeType_); }
  // A level outside kWeeklyReportScopes, or with a group, is ignored.
  void setScopeType(const QString& scopeType);
  QVariantList scopeOptions() const;

  Q_INVOKABLE QString text(const QString& key, const QVariantMap& params = {}) const;
  // Loads; the first load also selects the first group and opens its first
  // report.
  Q_INVOKABLE void load();
  Q_INVOKABLE void toggle(const QString& reportID);

  const std::vector<WeeklyReportSection>& reportSections() const { return sections_; }
  // "5 gesprekken · 0 meldingen": the conversations, the guided ones when
  // there are any, and the alerts.
  std::string summary(const WeeklyReport& report) const;
  std::string periodText(const WeeklyReport& report) const;

 Q_SIGNALS:
  void sectionsChanged();
  void selectionChanged();
  void expandedChanged();
  void scopeTypeChanged();

 private:
  std::string textFor(std::string_view key, const foundation::TextParams& params = {}) const;
  QVariantMap sectionMap(const WeeklyReportSection& section) const;
  void expandFirstOf(const std::string& sectionID);

  const MonitoringViewer viewer_;
  MonitoringServices services_;
  const std::optional<std::string> groupID_;
  admin::AdminTexts texts_;
  std::vector<WeeklyReportSection> sections_;
  bool loading_ = false;
  bool loaded_ = false;
  bool failed_ = false;
  bool selectedOnce_ = false;
  std::string scopeType_ = "groep";
  std::int64_t loadToken_ = 0;
  std::string selection_;
  std::set<std::string> expanded_;

  admin::AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::monitoring
