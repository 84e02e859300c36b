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
#include "admin/shell/admin_rows_table_screen.h"

namespace corvane::app::admin {

// The accounts screen of the administered tenant: the login accounts of
// the selected school (every account for a central super administrator
// without a school) in a searchable, sortable table with several rows
// selectable, and the account actions. Reads and writes run on job threads
// through the administration model; an action runs in the model's
// operation frame (one at a time, the access guard before and after) and
// the table reads the accounts again afterwards, whatever the outcome.
class AccountsScreenModel final : public AdminRowsTableScreen<AccountRowsModel, AccountSortProxy> {
  Q_OBJECT
  // [{"id", "name"}]: the roles the administrator may give, in order.
  Q_PROPERTY(QVariantList roles READ roles NOTIFY stateChanged)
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

  QVariantList roles() const;
  QString deleteMessage() const;

  // Reads the accounts again (the refresh, Ctrl+R).
  void load() override;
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

 Q_SIGNALS:
  void sheetsChanged();

 private:
  int idRole() const override { return AccountRowsModel::accountIdRole; }
  void deleteRows(const QStringList& ids) override;
  void schoolChanged() override;
  AccountFileService::Setup fileSetup() const;
  std::string text(const std::string& key) const;
  bool schoolEdition() const { return model_.services().edition() == "school"; }

  QPointer<AccountInspectionModel> inspection_;
  QPointer<AccountStatisticsModel> statistics_;
  QPointer<AccountBulkModel> bulk_;
  // Last member: its threads are joined before the rest goes.
  AdminJobs jobs_;
};

}  // namespace corvane::app::admin
