#pragma once

#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"

namespace corvane::app::admin {

class AdminWorkspace;
class NativeAdminModel;

// The login codes screen: the lesson groups of the selected school with
// their school year and, for published groups that use one, the code that
// is valid this hour (renewed every minute), with a search. Reads on job
// threads through the administration model; writes nothing.
class LessonGroupsScreenModel final : public QObject {
  Q_OBJECT
  // [{"id", "name", "schoolYear", "code"}]: the groups the search shows.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY changed)

 public:
  explicit LessonGroupsScreenModel(AdminWorkspace& workspace, QObject* parent = nullptr);
  ~LessonGroupsScreenModel() override;

  QVariantList rows() const;
  QString query() const { return query_; }
  void setQuery(const QString& query);
  bool loading() const { return loading_; }
  QString error() const { return error_; }
  bool showsEmpty() const { return !loading_ && error_.isEmpty() && records_.empty(); }

  // Dropped while a load or another administration operation runs.
  Q_INVOKABLE void load();

  const std::vector<AdminManagedRecord>& records() const { return records_; }

 Q_SIGNALS:
  void changed();

 private:
  void modelChanged();

  NativeAdminModel& model_;
  std::vector<AdminManagedRecord> records_;
  QString query_;
  bool loading_ = false;
  QString error_;
  std::string school_;
  bool reloadPending_ = false;
  QTimer minute_;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
