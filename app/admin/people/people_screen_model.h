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
#include "admin/people/person_rows.h"
#include "admin/shell/admin_jobs.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::app::admin {

class AdminWorkspace;
class NativeAdminModel;

// The employees or the students of the selected school in a searchable,
// sortable table with several rows selectable, the row and toolbar actions,
// their confirmations and the expiry and departments sheets. Reads and
// writes run on job threads through the administration model; every write
// runs in the model's operation frame (one at a time, the access guard
// before and after) and the table reads its people again afterwards,
// whatever the outcome.
class PeopleScreenModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* table READ table CONSTANT)
  // "employees" or "students".
  Q_PROPERTY(QString kind READ kindName CONSTANT)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  // The group whose students show; "" shows all (students only).
  Q_PROPERTY(QString groupFilter READ groupFilter WRITE setGroupFilter NOTIFY queryChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
  Q_PROPERTY(QString failure READ failure NOTIFY stateChanged)
  Q_PROPERTY(bool noSchool READ noSchool NOTIFY stateChanged)
  Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY stateChanged)
  Q_PROPERTY(int rowCount READ rowCount NOTIFY stateChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
  Q_PROPERTY(int sortColumn READ sortColumn NOTIFY sortChanged)
  Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY sortChanged)
  // [{"id", "name"}]: the school's groups (students), in load order.
  Q_PROPERTY(QVariantList groups READ groups NOTIFY stateChanged)
  // [{"id", "name"}]: the administrator's schools, and those but the
  // selected one (the assignment's targets).
  Q_PROPERTY(QVariantList schools READ schools NOTIFY stateChanged)
  Q_PROPERTY(QVariantList otherSchools READ otherSchools NOTIFY stateChanged)
  // The board may move employees to another of its schools.
  Q_PROPERTY(bool canAssignSchool READ canAssignSchool NOTIFY stateChanged)
  Q_PROPERTY(QStringList departments READ departments NOTIFY stateChanged)
  // The open confirmation ("delete", "welcome", "assign" or "") and its
  // title and message.
  Q_PROPERTY(QString confirmation READ confirmation NOTIFY dialogsChanged)
  Q_PROPERTY(QString confirmationTitle READ confirmationTitle NOTIFY dialogsChanged)
  Q_PROPERTY(QString confirmationMessage READ confirmationMessage NOTIFY dialogsChanged)
  Q_PROPERTY(QString confirmationButton READ confirmationButton NOTIFY dialogsChanged)
  // The open sheet ("expiry", "departments" or "") and what it shows.
  Q_PROPERTY(QString sheet READ sheet NOTIFY dialogsChanged)
  Q_PROPERTY(QString sheetNames READ sheetNames NOTIFY dialogsChanged)
  Q_PROPERTY(int sheetCount READ sheetCount NOTIFY dialogsChanged)
  // "yyyy-MM-dd": a calendar month after today, the expiry sheet's start.
  Q_PROPERTY(QString proposedExpiry READ proposedExpiry NOTIFY dialogsChanged)

 public:
  PeopleScreenModel(AdminWorkspace& workspace, PeopleKind kind, QObject* parent = nullptr);
  ~PeopleScreenModel() override;

  QObject* table() const;
  QString kindName() const { return kind_ == PeopleKind::employees ? "employees" : "students"; }
  PeopleKind kind() const { return kind_; }
  QString query() const { return query_; }
  void setQuery(const QString& query);
  QString groupFilter() const { return groupFilter_; }
  void setGroupFilter(const QString& group);
  bool loading() const { return loading_; }
  QString failure() const { return failure_; }
  bool noSchool() const;
  bool showsEmpty() const;
  int rowCount() const;
  bool busy() const { return busy_; }
  int selectedCount() const { return static_cast<int>(selection_.size()); }
  int sortColumn() const { return sortColumn_; }
  bool sortAscending() const { return sortAscending_; }
  QVariantList groups() const;
  QVariantList schools() const;
  QVariantList otherSchools() const;
  bool canAssignSchool() const;
  QStringList departments() const;
  QString confirmation() const;
  QString confirmationTitle() const;
  QString confirmationMessage() const;
  QString confirmationButton() const;
  QString sheet() const;
  QString sheetNames() const;
  int sheetCount() const;
  QString proposedExpiry() const;

  // Reads the people again (the refresh, Ctrl+R).
  Q_INVOKABLE void load();
  // A header click: that column, ascending first, the other way on a
  // second click. The access column does not sort.
  Q_INVOKABLE void sortBy(int column);
  // A click on a shown row: alone, Ctrl toggles it, Shift extends from the
  // last clicked row.
  Q_INVOKABLE void clickRow(int row, bool toggle, bool extend);
  Q_INVOKABLE void selectAll();
  Q_INVOKABLE bool isSelected(const QString& id) const { return selection_.contains(id.toStdString()); }
  // The ids a context click on a shown row applies to: the selection when
  // the row belongs to it, else the row alone; -1 (the toolbar) the
  // selection.
  Q_INVOKABLE QStringList idsFor(int row) const;
  // Double-click or Return on a shown row: the one id to edit, or "".
  Q_INVOKABLE QString primaryFor(int row) const;
  // The write of an action on the loaded people of `ids` (see
  // applyBulkAction); then the table reads again.
  Q_INVOKABLE void applyAction(const QStringList& ids, const QString& action, const QString& value);
  Q_INVOKABLE void askDelete(const QStringList& ids);
  // The Delete key: the confirmation for the selection.
  Q_INVOKABLE void askDeleteSelection();
  Q_INVOKABLE void askWelcome(const QStringList& ids);
  Q_INVOKABLE void askAssign(const QStringList& ids, const QString& school);
  Q_INVOKABLE void confirm();
  Q_INVOKABLE void cancelConfirmation();
  Q_INVOKABLE void openExpiry(const QStringList& ids);
  Q_INVOKABLE void openDepartments(const QStringList& ids);
  // The expiry sheet's day ("yyyy-MM-dd"), or the chosen departments in the
  // order of `departments`.
  Q_INVOKABLE void applyExpiry(const QString& day);
  Q_INVOKABLE void applyDepartments(const QStringList& chosen);
  Q_INVOKABLE void closeSheet();

  // For tests.
  const std::vector<AdminManagedRecord>& rows() const { return rows_.rows(); }
  const std::set<std::string>& selection() const { return selection_; }
  PersonSortProxy& proxy() { return proxy_; }
  std::vector<std::string> shownIDs() const;

 Q_SIGNALS:
  void queryChanged();
  void stateChanged();
  void busyChanged();
  void selectionChanged();
  void sortChanged();
  void dialogsChanged();
  // Every load that ended (for tests and the view).
  void loaded();

 private:
  struct Loaded {
    std::vector<AdminManagedRecord> people;
    std::optional<std::vector<AdminGroup>> groups;
    std::optional<std::vector<std::string>> departments;
    std::optional<std::string> failure;
  };
  void setSelection(std::set<std::string> ids);
  void modelChanged();
  std::string idAt(int row) const;
  std::string text(const std::string& key, const foundation::TextParams& params = {}) const;
  void sendWelcome(std::vector<std::string> ids);

  AdminWorkspace& workspace_;
  NativeAdminModel& model_;
  const PeopleKind kind_;
  PersonRowsModel rows_;
  PersonSortProxy proxy_;
  QString query_;
  QString groupFilter_;
  bool loading_ = true;
  QString failure_;
  std::vector<std::string> departments_;
  std::set<std::string> selection_;
  std::string anchor_;
  int sortColumn_ = -1;
  bool sortAscending_ = true;
  // The open confirmation or sheet and the ids it is for.
  std::string confirmation_;
  std::string sheet_;
  std::set<std::string> pendingIDs_;
  std::string pendingSchool_;
  std::string school_;
  bool busy_ = false;
  int generation_ = 0;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
