#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "admin/accounts/group_editor_model.h"
#include "admin/accounts/group_rows.h"
#include "admin/people/people_import_model.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_rows_table_screen.h"

namespace corvane::app::admin {

// The groups of the selected school: every stored group (drafts too) with
// its number of published students, searchable and sortable, several rows
// selectable, and the actions on them: visible, draft, one place up or
// down in the order, and deletion after a confirmation, refused while a
// group still has students by its count. Every write runs in the
// administration model's operation frame through the one write path of a
// bulk action; the table reads the groups again afterwards.
class GroupsScreenModel final : public AdminRowsTableScreen<GroupRowsModel, GroupSortProxy> {
  Q_OBJECT
  Q_PROPERTY(bool noSchool READ noSchool NOTIFY stateChanged)
  // The open group editor (a sheet) and the open import; null when none.
  Q_PROPERTY(QObject* editor READ editor NOTIFY editorChanged)
  Q_PROPERTY(QObject* importer READ importer NOTIFY importerChanged)

 public:
  explicit GroupsScreenModel(AdminWorkspace& workspace, QObject* parent = nullptr);
  ~GroupsScreenModel() override;

  // Reads the groups again; the table has no row ranges.
  void load() override;
  // {"shown", "single", "upEnabled", "downEnabled", "deleteEnabled"}.
  Q_INVOKABLE QVariantMap menuFor(const QStringList& ids) const;
  // "publish" or "draft" on the groups of `ids`; "delete" after the guard.
  Q_INVOKABLE void applyAction(const QStringList& ids, const QString& action);
  Q_INVOKABLE void move(const QString& id, int delta);
  // The editor of a new group (Ctrl+Shift+N), of the group of a shown row
  // (a double click), of a loaded group; and its close.
  Q_INVOKABLE void addGroup();
  Q_INVOKABLE void editRow(int row);
  Q_INVOKABLE void editGroup(const QString& id);
  Q_INVOKABLE void closeEditor();
  // The spreadsheet import of groups, and its close (not while it runs).
  Q_INVOKABLE void openImport();
  Q_INVOKABLE void closeImport();

  bool noSchool() const;
  QObject* editor() const { return editor_.data(); }
  GroupEditorModel* editorModel() const { return editor_.data(); }
  QObject* importer() const { return importer_.data(); }
  PeopleImportModel* importModel() const { return importer_.data(); }

 Q_SIGNALS:
  void editorChanged();
  void importerChanged();

 private:
  int idRole() const override { return GroupRowsModel::groupIdRole; }
  void deleteRows(const QStringList& ids) override;

  QPointer<GroupEditorModel> editor_;
  QPointer<PeopleImportModel> importer_;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
