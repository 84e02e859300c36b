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
#include "admin/shell/admin_jobs.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::app::admin {

class AdminWorkspace;
class NativeAdminModel;

// The lessons of the administered tenant (of the selected school): the
// searchable, sortable table with its selection, the visibility changes,
// copies, deletions after confirmation and the sharing sheet of one lesson.
// Every write goes through "saveLesson" in the administration's operation
// frame; every change ends with a reload. Backend work runs on job threads.
class LessonsScreenModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
  Q_PROPERTY(QString failure READ failure NOTIFY stateChanged)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY stateChanged)
  // [{"id", "name", "model", "createdBy", "createdOn", "published",
  //   "status"}], filtered and sorted.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  Q_PROPERTY(QStringList selectedIDs READ selectedIDs NOTIFY selectionChanged)
  Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY stateChanged)
  Q_PROPERTY(int sortColumn READ sortColumn NOTIFY rowsChanged)
  Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY rowsChanged)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
  Q_PROPERTY(bool deleteAsked READ deleteAsked NOTIFY deleteChanged)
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

  bool loading() const { return loading_; }
  bool busy() const;
  QString failure() const { return failure_; }
  QString query() const { return query_; }
  void setQuery(const QString& query);
  QVariantList rows() const;
  bool showsEmpty() const { return !loading_ && visible().empty(); }
  int sortColumn() const { return sortColumn_; }
  bool sortAscending() const { return sortAscending_; }
  int selectedCount() const { return static_cast<int>(selection_.size()); }
  QStringList selectedIDs() const;
  bool deleteAsked() const { return pendingDelete_.has_value(); }
  QString deleteMessage() const;
  QString sharingID() const { return sharing_ ? QString::fromStdString(sharing_->id) : QString(); }
  QString sharingName() const;
  bool sharingLoading() const { return sharingLoading_; }
  QVariantList shareGroups() const;
  QVariantList shareLessonGroups() const;

  Q_INVOKABLE void load();
  Q_INVOKABLE void sortBy(int column);
  // A click on a visible row: select it alone, or toggle it.
  Q_INVOKABLE void clickRow(int row, bool toggle);
  // The ids a row's menu acts on: the selection when the row is selected
  // (or row < 0), else that row alone.
  Q_INVOKABLE QStringList idsFor(int row) const;
  // {"shown", "single"}: single is the one loaded lesson of the set.
  Q_INVOKABLE QVariantMap menuFor(const QStringList& ids) const;
  Q_INVOKABLE void setStatus(const QString& status, const QStringList& ids);
  Q_INVOKABLE void copyLesson(const QString& id);
  Q_INVOKABLE void copyID(const QString& id);
  Q_INVOKABLE void askDelete(const QStringList& ids);
  Q_INVOKABLE void askDeleteSelection();
  Q_INVOKABLE void confirmDelete();
  Q_INVOKABLE void cancelDelete();
  Q_INVOKABLE void openSharing(const QString& id);
  Q_INVOKABLE void toggleShare(const QString& path, bool on);
  Q_INVOKABLE void closeSharing();
  // Returns false when nothing was started (still loading, or busy).
  Q_INVOKABLE bool share();

  // For tests.
  const std::vector<AdminManagedRecord>& records() const { return rows_; }
  const std::set<std::string>& selection() const { return selection_; }

 Q_SIGNALS:
  void stateChanged();
  // The rows shown (their data, the search or the sort) changed; the
  // selection has a signal of its own so a click keeps the row items.
  void rowsChanged();
  void selectionChanged();
  void deleteChanged();
  void sharingChanged();
  // Every load that ended, whatever its outcome.
  void loaded();
  // A write of this screen ended (before its reload).
  void finished(bool succeeded);

 private:
  std::vector<const AdminManagedRecord*> visible() const;
  std::vector<std::string> visibleIDs() const;
  const AdminManagedRecord* find(const std::string& id) const;
  std::string text(const std::string& key, const foundation::TextParams& params = {}) const;
  void modelChanged();
  // Claims busy and runs `operation` in the frame on a job thread; then
  // `finished` and a reload. Without the claim only the reload.
  template <class Operation>
  void framed(Operation operation, std::string notice);

  AdminWorkspace& workspace_;
  NativeAdminModel& model_;
  std::vector<AdminManagedRecord> rows_;
  std::set<std::string> selection_;
  // The last clicked row's id.
  std::string anchor_;
  std::optional<std::set<std::string>> pendingDelete_;
  QString query_;
  QString failure_;
  int sortColumn_ = 3;
  bool sortAscending_ = false;
  bool loading_ = true;
  bool busy_ = false;
  std::string key_;
  int generation_ = 0;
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
