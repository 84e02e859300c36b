#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "admin/model/admin_types.h"
#include "admin/news/lesson_rows.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_table_screen.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::app::admin {

// The lessons of the administered tenant (of the selected school): the
// searchable, sortable table with its selection, the visibility changes,
// copies, deletions after confirmation and the sharing sheet of one lesson.
// Every write goes through "saveLesson" in the administration's operation
// frame; every change ends with a reload. Backend work runs on job threads.
class LessonsScreenModel final : public AdminTableScreenModel {
  Q_OBJECT
  Q_PROPERTY(QString deleteMessage READ deleteMessage NOTIFY deleteChanged)
  // The sharing sheet: the lesson, whether its lists are still loading,
  // [{"path", "name", "chosen"}] of the published groups and of the lesson
  // groups of the school.
  Q_PROPERTY(QString sharingID READ sharingID NOTIFY sharingChanged)
  Q_PROPERTY(QString sharingName READ sharingName NOTIFY sharingChanged)
  Q_PROPERTY(bool sharingLoading READ sharingLoading NOTIFY sharingChanged)
  Q_PROPERTY(QVariantList shareGroups READ shareGroups NOTIFY sharingChanged)
  Q_PROPERTY(QVariantList shareLessonGroups READ shareLessonGroups NOTIFY sharingChanged)

 public:
  LessonsScreenModel(AdminWorkspace& workspace, QObject* parent = nullptr);
  ~LessonsScreenModel() override;

  QString deleteMessage() const;
  QString sharingID() const { return sharing_ ? QString::fromStdString(sharing_->id) : QString(); }
  QString sharingName() const;
  bool sharingLoading() const { return sharingLoading_; }
  QVariantList shareGroups() const;
  QVariantList shareLessonGroups() const;

  // Reads the lessons again; the table has no row ranges.
  void load() override;
  // {"shown", "single"}: single is the one loaded lesson of the set.
  Q_INVOKABLE QVariantMap menuFor(const QStringList& ids) const;
  Q_INVOKABLE void setStatus(const QString& status, const QStringList& ids);
  Q_INVOKABLE void copyLesson(const QString& id);
  Q_INVOKABLE void copyID(const QString& id);
  Q_INVOKABLE void openSharing(const QString& id);
  Q_INVOKABLE void toggleShare(const QString& path, bool on);
  Q_INVOKABLE void closeSharing();
  // Returns false when nothing was started (still loading, or busy).
  Q_INVOKABLE bool share();

  // For tests.
  const std::vector<AdminManagedRecord>& records() const { return rows_.rows(); }

 Q_SIGNALS:
  void sharingChanged();
  // A write of this screen ended (before its reload).
  void finished(bool succeeded);

 private:
  QAbstractItemModel& shownTable() const override { return const_cast<LessonSortProxy&>(proxy_); }
  int idRole() const override { return LessonRowsModel::lessonIdRole; }
  void applyQuery() override;
  void showSelection() override;
  void deleteRows(const QStringList& ids) override;
  // Another school or tenant: its lessons.
  void followTenant();
  const AdminManagedRecord* find(const std::string& id) const;
  std::string text(const std::string& key, const foundation::TextParams& params = {}) const;
  // Runs `operation` in the frame on a job thread; then `finished` and a
  // reload. While another operation runs only the reload.
  template <class Operation>
  void framed(Operation operation, std::string notice);

  AdminWorkspace& workspace_;
  LessonRowsModel rows_;
  LessonSortProxy proxy_;
  std::string tenant_;
  std::optional<AdminManagedRecord> sharing_;
  bool sharingLoading_ = false;
  std::vector<AdminGroup> shareGroups_;
  std::vector<AdminManagedRecord> shareLessonGroups_;
  std::set<std::string> chosen_;
  int sharingGeneration_ = 0;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
