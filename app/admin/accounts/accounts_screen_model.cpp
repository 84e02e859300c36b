/*
 * Drives the accounts screen: it loads the accounts and grantable roles into the table, runs
 * actions on chosen accounts and opens the inspection, statistics and bulk models as sheets. A
 * load reads in a job and then replaces the rows while keeping the selection where it can. Actions
 * first look their ids up among the loaded rows and then run through startFramed. Each sheet
 * opener closes the former sheet, creates the new model as a child, announces it with
 * sheetsChanged and only then starts its work.
 */
#include "admin/accounts/accounts_screen_model.h"

#include "admin/shell/admin_screen_support.h"

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>

#include "admin/model/admin_records.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_workspace.h"
#include "corvane/backend/query.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

// The roles this administrator may give (the permissions menu, the role
// names of the table and the delete rule read them), read anew with every
// load of the table.
void loadGrantableRoles(NativeAdminModel& model, std::stop_token stop) {
  const auto found =
      model.global().query(backend::Query(backend::CollectionPath("permissies")), backend::Source::server, stop);
  std::vector<backend::DocumentData> records;
  for (const auto& document : found.documents) {
    // A document without data still gives a record holding its id. The id is written after the
    // copy, so it replaces a field named "id" in the data.
    backend::DocumentData record = document.exists() ? *document.data : backend::DocumentData{};
    record["id"] = backend::DocumentValue(document.id());
    records.push_back(std::move(record));
  }
  // Called within the load's job, so the new roles are in the model before the rows that need
  // their names are set.
  model.setRoles(grantableRoles(std::move(records), model.identity().roles));
}

}  // namespace

AccountsScreenModel::AccountsScreenModel(AdminWorkspace& workspace, QObject* parent)
    : AdminRowsTableScreen(workspace, static_cast<int>(AccountColumn::lastLogin), false, true, parent) {
  // Sort and search are set before the first load, so the first rows already arrive ordered and
  // filtered.
  proxy_.sort(sortColumn_, sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  // A search the directory left for this screen is taken once.
  query_ = toQString(workspace.takePendingSearch(AdminRoute::accounts));
  proxy_.setQuery(query_);
  follow(workspace);
  load();
}

AccountsScreenModel::~AccountsScreenModel() = default;

std::string AccountsScreenModel::text(const std::string& key) const { return workspace_.texts().text(key); }


QVariantList AccountsScreenModel::roles() const {
  QVariantList out;
  // One copy serves both the loop and the name lookup, so ids and names agree even if a running
  // load sets new roles meanwhile.
  const auto roles = model_.roles();
  for (const auto& role : roles) {
    out.push_back(QVariantMap{{"id", toQString(role.id)},
                              {"name", toQString(adminRoleName(
                                           role.id, roles, [this](const std::string& key) { return text(key); },
                                           schoolEdition()))}});
  }
  return out;
}

QString AccountsScreenModel::deleteMessage() const {
  const auto count = deleteCount();
  return toQString(workspace_.texts().text("SHARED.ACCOUNTS.DIALOGS.DELETE_MESSAGE", {{"count", std::to_string(count)}}));
}

void AccountsScreenModel::schoolChanged() {
  // Another school: the accounts of that one, and the open bulk page
  // starts over for it.
  load();
  if (bulk_) bulk_->prepare();
}

void AccountsScreenModel::load() {
  const int generation = startLoad();
  // Without a school only the central super administrator sees accounts.
  if (model_.schoolID().empty() && !model_.isCentralSuper()) {
    rows_.setRows({}, model_.roles(), schoolEdition());
    setSelection({});
    // No job starts on this path, so the load begun by startLoad() has to be ended here.
    loadEnded(failure_);
    return;
  }
  readRows(
      jobs_, generation, !rows_.rows().empty(),
      [](NativeAdminModel& model, std::stop_token stop) {
        // An exception from any of these three steps keeps the accounts from reaching the table.
        // The access check stands last, so it also covers a change of access during the reads.
        auto accounts = model.loadAccounts(stop);
        loadGrantableRoles(model, stop);
        model.ensureAccess();
        return accounts;
      },
      [this](std::vector<AdminAccount> accounts) {
        // The kept selection is worked out before `accounts` is moved away, and set only after the
        // rows are replaced, so that it applies to the new ones.
        auto kept = keptSelection(accounts, [](const AdminAccount& account) { return account.id; });
        rows_.setRows(std::move(accounts), model_.roles(), schoolEdition());
        setSelection(std::move(kept));
        return QString();
      });
}

QVariantMap AccountsScreenModel::menuFor(const QStringList& ids) const {
  // The menu is worked out anew at each call, from the loaded rows and the roles of the moment.
  const AccountMenu menu = accountMenuFor(idSet(ids), rows_.rows(), model_.roles(), model_.uid());
  return {{"shown", menu.shown},
          {"single", menu.single ? toQString(menu.single->id) : QString()},
          {"singleEmail", menu.single ? toQString(menu.single->email) : QString()},
          {"resetEnabled", menu.resetLinkEnabled},
          {"permissionsEnabled", menu.permissionsEnabled},
          {"deleteEnabled", menu.deleteEnabled}};
}

QString AccountsScreenModel::primaryFor(int row) const {
  // idsFor can give more than the clicked row: with three rows selected there are three ids, and
  // the answer is empty. A single id must also still be among the loaded rows.
  const QStringList ids = idsFor(row);
  if (ids.size() != 1) return {};
  const auto& rows = rows_.rows();
  const std::string id = ids.front().toStdString();
  return std::any_of(rows.begin(), rows.end(), [&](const AdminAccount& a) { return a.id == id; }) ? ids.front()
                                                                                                   : QString();
}

void AccountsScreenModel::applyAction(const QStringList& ids, const QString& action, const QString& value) {
  // The job gets copies of the accounts, so a load that replaces the rows meanwhile does not
  // change what the action works on. Ids no longer loaded drop out, and with none left nothing
  // starts.
  const auto accounts = selectedAccounts(idSet(ids), rows_.rows());
  if (accounts.empty()) return;
  // Dropped while another operation runs; the table still reads again.
  const auto reload = [this](bool) { load(); };
  // The table is read again on both paths: by the callback once the operation has ended, whatever
  // its result, or by the direct call when startFramed returns false.
  if (!startFramed(
          jobs_, this, model_,
          [accounts, action = action.toStdString(), value = value.toStdString()](NativeAdminModel& model,
                                                                                 std::stop_token stop) {
            model.applyBulkAccountAction(accounts, action, value, stop);
          },
          reload))
    load();
}

void AccountsScreenModel::deleteRows(const QStringList& ids) { applyAction(ids, QStringLiteral("delete"), QString()); }

void AccountsScreenModel::sendResetLink(const QString& id) {
  const auto accounts = selectedAccounts({id.toStdString()}, rows_.rows());
  if (accounts.empty()) return;
  // The finish callback is empty: unlike applyAction, this does not read the table again.
  startFramed(
      jobs_, this, model_,
      [account = accounts.front()](NativeAdminModel& model, std::stop_token stop) { model.sendPasswordReset(account, stop); },
      [](bool) {});
}

void AccountsScreenModel::openInspection(const QString& id) {
  const auto accounts = selectedAccounts({id.toStdString()}, rows_.rows());
  if (accounts.empty()) return;
  // Closed only after the account was found, so an unknown id leaves the open sheet as it is.
  closeInspection();
  inspection_ = new AccountInspectionModel(model_, workspace_.texts(), accounts.front(), std::nullopt, fileSetup(), this);
  // Announced before prepare(), so a view can take up the new model before its work begins.
  Q_EMIT sheetsChanged();
  inspection_->prepare();
}

void AccountsScreenModel::closeInspection() {
  // The signal goes out only when a sheet was really open, so closing twice is harmless.
  if (dropSheet(inspection_)) Q_EMIT sheetsChanged();
}

void AccountsScreenModel::openStatistics(const QString& id) {
  std::optional<AdminAccount> account;
  // An empty id means all accounts. An id that is not loaded must return instead, or `account`
  // would stay empty and the sheet would cover everyone.
  if (!id.isEmpty()) {
    const auto accounts = selectedAccounts({id.toStdString()}, rows_.rows());
    if (accounts.empty()) return;
    account = accounts.front();
  }
  closeStatistics();
  statistics_ = new AccountStatisticsModel(model_, workspace_.texts(), std::move(account), this);
  Q_EMIT sheetsChanged();
  statistics_->load();
}

void AccountsScreenModel::closeStatistics() {
  if (dropSheet(statistics_)) Q_EMIT sheetsChanged();
}

void AccountsScreenModel::openBulk() {
  // If a bulk page is already open, this also starts a table load before the new page is made.
  closeBulk();
  bulk_ = new AccountBulkModel(model_, workspace_.texts(), fileSetup(), this);
  Q_EMIT sheetsChanged();
  bulk_->prepare();
}

void AccountsScreenModel::closeBulk() {
  // Without an open page nothing happens, not even a load. Otherwise the table is read again,
  // since the page may have changed accounts.
  if (!dropSheet(bulk_)) return;
  Q_EMIT sheetsChanged();
  load();
}

// Tenant and owner are those of the moment a sheet opens, while the guard asks the model again at
// each use. The callbacks hold pointers to the model and the texts, not to this screen, so those
// two must outlive whatever uses the setup.
AccountFileService::Setup AccountsScreenModel::fileSetup() const {
  AccountFileService::Setup setup;
  setup.backend = workspace_.setup().backend;
  setup.tenant = model_.tenantKey();
  setup.owner = model_.uid();
  NativeAdminModel* model = &model_;
  setup.guard = [model] { model->ensureAccess(); };
  const AdminTexts* texts = &workspace_.texts();
  setup.text = [texts](std::string_view key) { return texts->text(key); };
  return setup;
}

void AccountsScreenModel::copyID(const QString& id) {
  // The id is copied as given, without a look at the loaded rows.
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(id);
}

}  // namespace corvane::app::admin
