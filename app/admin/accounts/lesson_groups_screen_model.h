#pragma once

#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include "admin/accounts/lesson_group_editor_model.h"
#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_state.h"

namespace corvane::app::admin {

class AdminWorkspace;
class NativeAdminModel;

// The login codes screen: the lesson groups of the selected school with
// their school year and, for published groups that use one, the code that
// is valid this hour (renewed every minute), with a search. Reads on job
// threads through the administration model; writes nothing.
class LessonGroupsScreenModel final : public AdminScreenState {
  Q_OBJECT
  // [{"id", "name", "schoolYear", "code", "canEdit"}]: the groups the search
  // shows; "canEdit": the user may change the group (own-lesson mode asks
  // the role's "update" right).
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY changed)
  Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)
  // The open editor sheet; null when none.
  Q_PROPERTY(QObject* editor READ editor NOTIFY editorChanged)

 public:
  explicit LessonGroupsScreenModel(AdminWorkspace& workspace, QObject* parent = nullptr);
  ~LessonGroupsScreenModel() override;

  QVariantList rows() const;
  QString query() const { return query_; }
  void setQuery(const QString& query);
  bool loading() const override { return loading_; }
  QString error() const override { return error_; }
  bool showsEmpty() const { return !loading_ && error_.isEmpty() && records_.empty(); }

  // Dropped while a load or another administration operation runs.
  Q_INVOKABLE void load();
  bool canCreate() const;
  QObject* editor() const { return editor_.data(); }
  LessonGroupEditorModel* editorModel() const { return editor_.data(); }
  // A new lesson group (a fresh id; only with the "create" right), or a
  // loaded one (only with the "update" right); closing reads again.
  Q_INVOKABLE void openNew();
  Q_INVOKABLE void openGroup(const QString& id);
  Q_INVOKABLE void closeEditor();

  const std::vector<AdminManagedRecord>& records() const { return records_; }

 Q_SIGNALS:
  void editorChanged();

 private:
  void modelChanged();

  void openEditor(AdminManagedRecord record);

  AdminWorkspace& workspace_;
  NativeAdminModel& model_;
  QPointer<LessonGroupEditorModel> editor_;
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
