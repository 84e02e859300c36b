#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "admin/accounts/account_bulk_model.h"
#include "admin/accounts/account_inspection_model.h"
#include "admin/accounts/account_rows.h"
#include "admin/accounts/account_statistics_model.h"
#include "admin/model/admin_types.h"
#include "admin/shell/admin_jobs.h"

namespace corvane::app::admin {

class AdminWorkspace;
class NativeAdminModel;

// The accounts screen of the administered tenant: the login accounts of
// the selected school (every account for a central super administrator
// without a school) in a searchable, sortable table with several rows
// selectable, and the account actions. Reads and writes run on job threads
// through the administration model; an action runs in the model's
// operation frame (one at a time, the access guard before and after) and
// the table reads the accounts again afterwards, whatever the outcome.
class AccountsScreenModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* table READ table CONSTANT)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
  Q_PROPERTY(QString failure READ failure NOTIFY stateChanged)
  Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY stateChanged)
  Q_PROPERTY(int rowCount READ rowCount NOTIFY stateChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
  Q_PROPERTY(int sortColumn READ sortColumn NOTIFY sortChanged)
  Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY sortChanged)
  // [{"id", "name"}]: the roles the administrator may give, in order.
  Q_PROPERTY(QVariantList roles READ roles NOTIFY stateChanged)
  Q_PROPERTY(bool deleteAsked READ deleteAsked NOTIFY deleteChanged)
  Q_PROPERTY(QString deleteMessage READ deleteMessage NOTIFY deleteChanged)
  // The open inspection of one account (a sheet); null when none.
  Q_PROPERTY(QObject* inspection READ inspection NOTIFY sheetsChanged)
  // The open session statistics (of one account or of all); null when none.
  Q_PROPERTY(QObject* statistics READ statistics NOTIFY sheetsChanged)
  // The open export and bulk actions page; null when none.
  Q_PROPERTY(QObject* bulk READ bulk NOTIFY sheetsChanged)

 public:
  AccountsScreenModel(AdminWorkspace& workspace, QObject* parent = nullptr);
  ~AccountsScreenModel() override;

  QObject* table() const;
  QString query() const { return query_; }
  void setQuery(const QString& query);
  bool loading() const { return loading_; }
  QString failure() const { return failure_; }
  bool showsEmpty() const;
  int rowCount() const;
  bool busy() const;
  int selectedCount() const { return static_cast<int>(selection_.size()); }
  int sortColumn() const { return sortColumn_; }
  bool sortAscending() const { return sortAscending_; }
  QVariantList roles() const;
  bool deleteAsked() const { return pendingDelete_.has_value(); }
  QString deleteMessage() const;

  // Reads the accounts again (the refresh, Ctrl+R).
  Q_INVOKABLE void load();
  // A header click: that column, ascending first, the other way on a
  // second click.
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
  // The row menu of those ids: {"shown", "single" (the one account's id,
  // or ""), "singleEmail", "resetEnabled", "permissionsEnabled",
  // "deleteEnabled"}.
  Q_INVOKABLE QVariantMap menuFor(const QStringList& ids) const;
  // Double-click or Return on a shown row: the inspection of exactly one
  // account (none when several are selected).
  Q_INVOKABLE QString primaryFor(int row) const;
  // "role" (a role id), "enabled" ("Yes"/"No"), "interfaceMode"
  // ("basic"/"advanced") or "delete" ("") for the loaded accounts of `ids`.
  Q_INVOKABLE void applyAction(const QStringList& ids, const QString& action, const QString& value);
  // The delete confirmation for `ids`, or for the selection (Delete key).
  Q_INVOKABLE void askDelete(const QStringList& ids);
  Q_INVOKABLE void askDeleteSelection();
  Q_INVOKABLE void confirmDelete();
  Q_INVOKABLE void cancelDelete();
  Q_INVOKABLE void sendResetLink(const QString& id);
  Q_INVOKABLE void copyID(const QString& id);
  // The inspection sheet of one loaded account, and its close.
  Q_INVOKABLE void openInspection(const QString& id);
  Q_INVOKABLE void closeInspection();
  QObject* inspection() const { return inspection_.data(); }
  AccountInspectionModel* inspectionModel() const { return inspection_.data(); }
  // The statistics of one loaded account, or of all with an empty id.
  Q_INVOKABLE void openStatistics(const QString& id);
  Q_INVOKABLE void closeStatistics();
  QObject* statistics() const { return statistics_.data(); }
  AccountStatisticsModel* statisticsModel() const { return statistics_.data(); }
  // The export and bulk actions page; it loads its own accounts. Closing
  // it reads the table again.
  Q_INVOKABLE void openBulk();
  Q_INVOKABLE void closeBulk();
  QObject* bulk() const { return bulk_.data(); }
  AccountBulkModel* bulkModel() const { return bulk_.data(); }

  // For tests.
  const std::vector<AdminAccount>& rows() const { return rows_.rows(); }
  const std::set<std::string>& selection() const { return selection_; }
  AccountSortProxy& proxy() { return proxy_; }

 Q_SIGNALS:
  void queryChanged();
  void stateChanged();
  void busyChanged();
  void selectionChanged();
  void sortChanged();
  void deleteChanged();
  void sheetsChanged();
  // Every load that ended (for tests and the view).
  void loaded();

 private:
  void setSelection(std::set<std::string> ids);
  void modelChanged();
  std::string idAt(int row) const;
  AccountFileService::Setup fileSetup() const;
  std::string text(const std::string& key) const;

  AdminWorkspace& workspace_;
  NativeAdminModel& model_;
  AccountRowsModel rows_;
  AccountSortProxy proxy_;
  QString query_;
  bool loading_ = true;
  QString failure_;
  std::set<std::string> selection_;
  std::string anchor_;
  int sortColumn_ = static_cast<int>(AccountColumn::lastLogin);
  bool sortAscending_ = false;
  std::optional<std::set<std::string>> pendingDelete_;
  QPointer<AccountInspectionModel> inspection_;
  QPointer<AccountStatisticsModel> statistics_;
  QPointer<AccountBulkModel> bulk_;
  std::string school_;
  bool busy_ = false;
  int generation_ = 0;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
