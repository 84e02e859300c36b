#include "admin/accounts/account_bulk_model.h"

#include <algorithm>

#include <QSaveFile>

#include "admin/accounts/account_rows.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_texts.h"
#include "admin/values/account_export.h"
#include "admin/values/admin_values.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

struct Action {
  const char* id;
  const char* title;
};
constexpr Action kActions[] = {
    {"interfaceMode", "ADMIN.INTERFACE_MODE"},
    {"role", "SHARED.ACCOUNTS.ACTIONS.PERMISSIONS"},
    {"enabled", "SHARED.ACCOUNTS.TABLE_HEADERS.CAN_LOGIN"},
    {"delete", "COMMON.DELETE"},
};

}  // namespace

std::set<std::string> bulkSelectAll(const std::vector<AdminAccount>& shown) {
  std::set<std::string> ids;
  for (std::size_t i = 0; i < shown.size() && i < kMaxBulkSelection; ++i) ids.insert(shown[i].id);
  return ids;
}

std::string bulkDefaultValue(const std::string& action, const std::vector<AdminRole>& roles) {
  if (action == "enabled") return "Yes";
  if (action == "role") return roles.empty() ? std::string() : roles.front().id;
  return "advanced";
}

AccountBulkModel::AccountBulkModel(NativeAdminModel& model, const AdminTexts& texts, QObject* parent)
    : QObject(parent), model_(model), texts_(texts) {}

AccountBulkModel::~AccountBulkModel() = default;

std::vector<AdminAccount> AccountBulkModel::shownAccounts() const {
  std::vector<AdminAccount> shown;
  const std::string query = query_.toStdString();
  for (const auto& account : rows_)
    if (adminQueryMatches(query, {account.name, account.email})) shown.push_back(account);
  return shown;
}

std::vector<AdminAccount> AccountBulkModel::selectedAccounts() const { return admin::selectedAccounts(selection_, rows_); }

QVariantList AccountBulkModel::rows() const {
  QVariantList out;
  for (const auto& account : shownAccounts()) {
    out.push_back(QVariantMap{{"id", q(account.id)},
                              {"title", q(accountDisplayName(account))},
                              {"email", q(account.email)},
                              {"selected", selection_.contains(account.id)}});
  }
  return out;
}

void AccountBulkModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  Q_EMIT changed();
}

void AccountBulkModel::setAction(const QString& action) {
  const std::string next = action.toStdString();
  if (next == action_) return;
  if (std::none_of(std::begin(kActions), std::end(kActions), [&](const Action& a) { return next == a.id; })) return;
  action_ = next;
  value_ = bulkDefaultValue(action_, model_.roles());
  Q_EMIT changed();
}

void AccountBulkModel::setValue(const QString& value) {
  if (value.toStdString() == value_) return;
  value_ = value.toStdString();
  Q_EMIT changed();
}

QVariantList AccountBulkModel::actions() const {
  QVariantList out;
  for (const auto& action : kActions)
    out.push_back(QVariantMap{{"id", QString::fromLatin1(action.id)}, {"title", q(texts_.text(action.title))}});
  return out;
}

QVariantList AccountBulkModel::values() const {
  QVariantList out;
  const auto add = [&](const std::string& id, const std::string& title) {
    out.push_back(QVariantMap{{"id", q(id)}, {"title", q(title)}});
  };
  if (action_ == "interfaceMode") {
    add("basic", texts_.text("ADMIN.INTERFACE_MODE_BASIC"));
    add("advanced", texts_.text("ADMIN.INTERFACE_MODE_ADVANCED"));
  } else if (action_ == "role") {
    const auto roles = model_.roles();
    for (const auto& role : roles)
      add(role.id, adminRoleName(role.id, roles, [this](const std::string& key) { return texts_.text(key); }));
  } else if (action_ == "enabled") {
    add("Yes", texts_.text("COMMON.YES"));
    add("No", texts_.text("COMMON.NO"));
  }
  return out;
}

bool AccountBulkModel::canRun() const {
  const auto count = selectedAccounts().size();
  return !loading_ && count > 0 && count <= kMaxBulkSelection;
}

QString AccountBulkModel::confirmTitle() const {
  return q(texts_.text(action_ == "delete" ? "SHARED.ACCOUNTS.DIALOGS.DELETE_TITLE" : "NATIVE.PEOPLE_ACTIONS"));
}

QString AccountBulkModel::confirmMessage() const {
  const auto accounts = selectedAccounts();
  std::string first;
  if (action_ == "delete") {
    first = texts_.text("SHARED.ACCOUNTS.DIALOGS.DELETE_MESSAGE", {{"count", std::to_string(accounts.size())}});
  } else {
    for (const auto& action : kActions)
      if (action_ == action.id) first = texts_.text(action.title);
  }
  std::string message = first + "\n";
  for (std::size_t i = 0; i < accounts.size(); ++i) message += (i ? "\n" : "") + accounts[i].email;
  return q(message);
}

void AccountBulkModel::load() {
  const int generation = ++generation_;
  loading_ = true;
  error_.clear();
  selection_.clear();
  Q_EMIT changed();
  NativeAdminModel* model = &model_;
  jobs_.run(
      this, [model](std::stop_token stop) { return model->loadAccounts(stop); },
      [this, generation](std::vector<AdminAccount> accounts) {
        if (generation != generation_) return;
        rows_ = std::move(accounts);
        loading_ = false;
        Q_EMIT changed();
      },
      [this, generation](std::exception_ptr error) {
        if (generation != generation_) return;
        rows_.clear();
        error_ = q(foundation::nativeErrorMessage(error));
        loading_ = false;
        Q_EMIT changed();
      });
}

void AccountBulkModel::setSelected(const QString& id, bool selected) {
  const std::string key = id.toStdString();
  if (selected ? !selection_.insert(key).second : selection_.erase(key) == 0) return;
  Q_EMIT changed();
}

void AccountBulkModel::selectAll() {
  if (loading_) return;
  selection_ = bulkSelectAll(shownAccounts());
  Q_EMIT changed();
}

void AccountBulkModel::askRun() {
  if (!canRun()) return;
  confirm_ = true;
  Q_EMIT changed();
}

void AccountBulkModel::cancelRun() {
  if (!confirm_) return;
  confirm_ = false;
  Q_EMIT changed();
}

void AccountBulkModel::confirmRun() {
  if (!confirm_) return;
  confirm_ = false;
  const auto accounts = selectedAccounts();
  Q_EMIT changed();
  // Dropped while another operation runs; the list still reads again.
  if (!model_.claimBusy()) {
    load();
    return;
  }
  model_.setError(std::nullopt);
  model_.setNotice(std::nullopt);
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [model, accounts, action = action_, value = value_](std::stop_token stop) {
        try {
          model->ensureAccess();
          model->applyBulkAccountAction(accounts, action, value, stop);
          model->ensureAccess();
        } catch (...) {
          model->setError(model->errorMessage(std::current_exception()));
        }
        model->setBusy(false);
        return true;
      },
      [this](bool) { load(); }, [this](std::exception_ptr) { load(); });
}

void AccountBulkModel::exportTo(const QUrl& file) {
  if (loading_ || model_.busy()) return;
  const auto accounts = selectedAccounts();
  if (accounts.empty() || accounts.size() > kMaxBulkSelection) return;
  const QString path = file.isLocalFile() ? file.toLocalFile() : QString();
  if (path.isEmpty()) {
    error_ = q(foundation::nativeErrorMessage(std::make_exception_ptr(unavailable("not a local file"))));
    Q_EMIT changed();
    return;
  }
  loading_ = true;
  error_.clear();
  exportedFile_.clear();
  Q_EMIT changed();
  const int generation = ++generation_;
  NativeAdminModel* model = &model_;
  const AdminTexts* texts = &texts_;
  jobs_.run(
      this,
      [model, texts, accounts, path](std::stop_token stop) {
        const std::string school = model->schoolID();
        const auto records = model->exportAccountRecords(accounts, stop);
        const AdminTextLookup text = [texts](std::string_view key) { return texts->text(key); };
        const auto headers = accountExportHeaders(text);
        if (std::set<std::string>(headers.begin(), headers.end()).size() != headers.size())
          throw unavailable("two export headers are the same text");
        const std::string csv = accountExportCSV(headers, accountExportRows(records, text));
        // Written beside the chosen file and put in its place only when
        // whole and still allowed: a failure leaves the file as it was.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly)) throw unavailable("the export file cannot be written");
        if (out.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size())) {
          out.cancelWriting();
          throw unavailable("the export file cannot be written");
        }
        try {
          model->ensureStillCurrent(school);
        } catch (...) {
          out.cancelWriting();
          throw;
        }
        if (!out.commit()) throw unavailable("the export file cannot be written");
        return path;
      },
      [this, generation](QString written) {
        if (generation != generation_) return;
        exportedFile_ = written;
        loading_ = false;
        Q_EMIT changed();
      },
      [this, generation](std::exception_ptr error) {
        if (generation != generation_) return;
        error_ = q(foundation::nativeErrorMessage(error));
        loading_ = false;
        Q_EMIT changed();
      });
}

}  // namespace corvane::app::admin
