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
    backend::DocumentData record = document.exists() ? *document.data : backend::DocumentData{};
    record["id"] = backend::DocumentValue(document.id());
    records.push_back(std::move(record));
  }
  model.setRoles(grantableRoles(std::move(records), model.identity().roles));
}

}  // namespace

AccountsScreenModel::AccountsScreenModel(AdminWorkspace& workspace, QObject* parent)
    : QObject(parent),
      workspace_(workspace),
      model_(workspace.model()),
      rows_([&workspace](const std::string& key) { return workspace.texts().text(key); },
            toQString(workspace.texts().language())),
      proxy_(toQString(workspace.texts().language())) {
  proxy_.setSourceModel(&rows_);
  proxy_.sort(sortColumn_, sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  // A search the directory left for this screen is taken once.
  query_ = toQString(workspace.takePendingSearch(AdminRoute::accounts));
  proxy_.setQuery(query_);
  school_ = model_.schoolID();
  busy_ = model_.busy();
  // The workspace tells every change of the model on the GUI thread.
  connect(&workspace, &AdminWorkspace::messagesChanged, this, &AccountsScreenModel::modelChanged);
  connect(&proxy_, &QAbstractItemModel::modelReset, this, &AccountsScreenModel::stateChanged);
  connect(&proxy_, &QAbstractItemModel::rowsInserted, this, &AccountsScreenModel::stateChanged);
  connect(&proxy_, &QAbstractItemModel::rowsRemoved, this, &AccountsScreenModel::stateChanged);
  load();
}

AccountsScreenModel::~AccountsScreenModel() = default;

QObject* AccountsScreenModel::table() const { return const_cast<AccountSortProxy*>(&proxy_); }

std::string AccountsScreenModel::text(const std::string& key) const { return workspace_.texts().text(key); }

void AccountsScreenModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  proxy_.setQuery(query);
  Q_EMIT queryChanged();
  Q_EMIT stateChanged();
}

bool AccountsScreenModel::showsEmpty() const { return !loading_ && proxy_.rowCount() == 0; }
int AccountsScreenModel::rowCount() const { return proxy_.rowCount(); }
bool AccountsScreenModel::busy() const { return busy_; }

QVariantList AccountsScreenModel::roles() const {
  QVariantList out;
  const auto roles = model_.roles();
  for (const auto& role : roles) {
    out.push_back(QVariantMap{{"id", toQString(role.id)},
                              {"name", toQString(adminRoleName(role.id, roles, [this](const std::string& key) {
                                 return text(key);
                               }))}});
  }
  return out;
}

QString AccountsScreenModel::deleteMessage() const {
  const auto count = pendingDelete_ ? pendingDelete_->size() : 0;
  return toQString(workspace_.texts().text("SHARED.ACCOUNTS.DIALOGS.DELETE_MESSAGE", {{"count", std::to_string(count)}}));
}

void AccountsScreenModel::modelChanged() {
  const bool busy = model_.busy();
  if (busy != busy_) {
    busy_ = busy;
    Q_EMIT busyChanged();
  }
  // Another school: the accounts of that one.
  const std::string school = model_.schoolID();
  if (school != school_) {
    school_ = school;
    load();
    // The open bulk page starts over for that school.
    if (bulk_) bulk_->prepare();
  }
  Q_EMIT stateChanged();
}

void AccountsScreenModel::load() {
  const int generation = ++generation_;
  // Without a school only the central super administrator sees accounts.
  if (model_.schoolID().empty() && !model_.isCentralSuper()) {
    rows_.setRows({}, model_.roles());
    setSelection({});
    loading_ = false;
    Q_EMIT stateChanged();
    Q_EMIT loaded();
    return;
  }
  // A reload of a filled table keeps its rows without the progress.
  loading_ = rows_.rows().empty();
  Q_EMIT stateChanged();
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [model](std::stop_token stop) {
        auto accounts = model->loadAccounts(stop);
        loadGrantableRoles(*model, stop);
        model->ensureAccess();
        return accounts;
      },
      [this, generation](std::vector<AdminAccount> accounts) {
        if (generation != generation_) return;
        std::set<std::string> kept;
        for (const auto& account : accounts)
          if (selection_.contains(account.id)) kept.insert(account.id);
        rows_.setRows(std::move(accounts), model_.roles());
        setSelection(std::move(kept));
        failure_.clear();
        loading_ = false;
        Q_EMIT stateChanged();
        Q_EMIT loaded();
      },
      [this, generation](std::exception_ptr error) {
        if (generation != generation_) return;
        // The rows and the selection stay; the message shows above them.
        failure_ = toQString(foundation::nativeErrorMessage(error));
        loading_ = false;
        Q_EMIT stateChanged();
        Q_EMIT loaded();
      });
}

void AccountsScreenModel::sortBy(int column) {
  if (column < 0 || column >= kAccountColumns) return;
  if (column == sortColumn_) {
    sortAscending_ = !sortAscending_;
  } else {
    sortColumn_ = column;
    sortAscending_ = true;
  }
  proxy_.sort(sortColumn_, sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  Q_EMIT sortChanged();
}

std::string AccountsScreenModel::idAt(int row) const {
  if (row < 0 || row >= proxy_.rowCount()) return {};
  return proxy_.index(row, 0).data(AccountRowsModel::accountIdRole).toString().toStdString();
}

void AccountsScreenModel::setSelection(std::set<std::string> ids) {
  if (ids == selection_) return;
  selection_ = std::move(ids);
  rows_.setSelection(selection_);
  Q_EMIT selectionChanged();
}

void AccountsScreenModel::clickRow(int row, bool toggle, bool extend) {
  const std::string id = idAt(row);
  if (id.empty()) return;
  if (extend && !anchor_.empty()) {
    int from = -1;
    for (int r = 0; r < proxy_.rowCount(); ++r)
      if (idAt(r) == anchor_) from = r;
    if (from >= 0) {
      std::set<std::string> range = toggle ? selection_ : std::set<std::string>{};
      for (int r = std::min(from, row); r <= std::max(from, row); ++r) range.insert(idAt(r));
      setSelection(std::move(range));
      return;
    }
  }
  anchor_ = id;
  if (toggle) {
    auto next = selection_;
    if (!next.erase(id)) next.insert(id);
    setSelection(std::move(next));
  } else {
    setSelection({id});
  }
}

void AccountsScreenModel::selectAll() {
  std::set<std::string> all;
  for (int r = 0; r < proxy_.rowCount(); ++r) all.insert(idAt(r));
  setSelection(std::move(all));
}

QStringList AccountsScreenModel::idsFor(int row) const {
  QStringList out;
  const std::string id = idAt(row);
  if (row >= 0 && id.empty()) return out;
  if (row < 0 || selection_.contains(id)) {
    for (const auto& selected : selection_) out.push_back(toQString(selected));
  } else {
    out.push_back(toQString(id));
  }
  return out;
}

QVariantMap AccountsScreenModel::menuFor(const QStringList& ids) const {
  const AccountMenu menu = accountMenuFor(idSet(ids), rows_.rows(), model_.roles(), model_.uid());
  return {{"shown", menu.shown},
          {"single", menu.single ? toQString(menu.single->id) : QString()},
          {"singleEmail", menu.single ? toQString(menu.single->email) : QString()},
          {"resetEnabled", menu.resetLinkEnabled},
          {"permissionsEnabled", menu.permissionsEnabled},
          {"deleteEnabled", menu.deleteEnabled}};
}

QString AccountsScreenModel::primaryFor(int row) const {
  const QStringList ids = idsFor(row);
  if (ids.size() != 1) return {};
  const auto& rows = rows_.rows();
  const std::string id = ids.front().toStdString();
  return std::any_of(rows.begin(), rows.end(), [&](const AdminAccount& a) { return a.id == id; }) ? ids.front()
                                                                                                   : QString();
}

void AccountsScreenModel::applyAction(const QStringList& ids, const QString& action, const QString& value) {
  const auto accounts = selectedAccounts(idSet(ids), rows_.rows());
  if (accounts.empty()) return;
  // Dropped while another operation runs; the table still reads again.
  const auto reload = [this](bool) { load(); };
  if (!startFramed(
          jobs_, this, model_,
          [accounts, action = action.toStdString(), value = value.toStdString()](NativeAdminModel& model,
                                                                                 std::stop_token stop) {
            model.applyBulkAccountAction(accounts, action, value, stop);
          },
          reload))
    load();
}

void AccountsScreenModel::askDelete(const QStringList& ids) {
  if (ids.isEmpty()) return;
  pendingDelete_ = idSet(ids);
  Q_EMIT deleteChanged();
}

void AccountsScreenModel::askDeleteSelection() {
  if (selection_.empty() || busy_) return;
  pendingDelete_ = selection_;
  Q_EMIT deleteChanged();
}

void AccountsScreenModel::confirmDelete() {
  const std::set<std::string> ids = pendingDelete_.value_or(std::set<std::string>{});
  pendingDelete_.reset();
  Q_EMIT deleteChanged();
  QStringList list;
  for (const auto& id : ids) list.push_back(toQString(id));
  applyAction(list, QStringLiteral("delete"), QString());
}

void AccountsScreenModel::cancelDelete() {
  if (!pendingDelete_) return;
  pendingDelete_.reset();
  Q_EMIT deleteChanged();
}

void AccountsScreenModel::sendResetLink(const QString& id) {
  const auto accounts = selectedAccounts({id.toStdString()}, rows_.rows());
  if (accounts.empty()) return;
  startFramed(
      jobs_, this, model_,
      [account = accounts.front()](NativeAdminModel& model, std::stop_token stop) { model.sendPasswordReset(account, stop); },
      [](bool) {});
}

void AccountsScreenModel::openInspection(const QString& id) {
  const auto accounts = selectedAccounts({id.toStdString()}, rows_.rows());
  if (accounts.empty()) return;
  closeInspection();
  inspection_ = new AccountInspectionModel(model_, workspace_.texts(), accounts.front(), std::nullopt, fileSetup(), this);
  Q_EMIT sheetsChanged();
  inspection_->prepare();
}

void AccountsScreenModel::closeInspection() {
  if (!inspection_) return;
  inspection_->deleteLater();
  inspection_.clear();
  Q_EMIT sheetsChanged();
}

void AccountsScreenModel::openStatistics(const QString& id) {
  std::optional<AdminAccount> account;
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
  if (!statistics_) return;
  statistics_->deleteLater();
  statistics_.clear();
  Q_EMIT sheetsChanged();
}

void AccountsScreenModel::openBulk() {
  closeBulk();
  bulk_ = new AccountBulkModel(model_, workspace_.texts(), fileSetup(), this);
  Q_EMIT sheetsChanged();
  bulk_->prepare();
}

void AccountsScreenModel::closeBulk() {
  if (!bulk_) return;
  bulk_->deleteLater();
  bulk_.clear();
  Q_EMIT sheetsChanged();
  load();
}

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
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(id);
}

}  // namespace corvane::app::admin
