/*
 * Turns a list of accounts into one bulk change or one export. load() fills rows_, the search text
 * narrows only what is shown, and the ticks in selection_ are matched against the whole of rows_
 * when a change or an export starts. A change needs askRun() before confirmRun(), and an export
 * needs prepare() to have made the file service. The slow work runs as jobs on jobs_. Load and
 * export share loading_ as the busy flag, but each has its own generation counter, so a late
 * answer of a superseded run is dropped.
 */
#include "admin/accounts/account_bulk_model.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <QFile>
#include <QSaveFile>

#include "admin/accounts/account_file_rules.h"
#include "corvane/core/uuid.h"
#include "rendering/url_opener.h"

#include "admin/accounts/account_rows.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_texts.h"
#include "admin/values/account_export.h"
#include "admin/values/admin_values.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/private_cache_folder.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

struct Action {
  const char* id;
  const char* title;
};
// The ids are matched as plain text in setAction(), bulkDefaultValue(), values() and
// confirmMessage(), so a new action needs a look at each of them. The titles are text keys, not
// the shown texts.
constexpr Action kActions[] = {
    {"interfaceMode", "ADMIN.INTERFACE_MODE"},
    {"role", "SHARED.ACCOUNTS.ACTIONS.PERMISSIONS"},
    {"enabled", "SHARED.ACCOUNTS.TABLE_HEADERS.CAN_LOGIN"},
    {"delete", "COMMON.DELETE"},
};

}  // namespace

// Walks the accounts in the order shown, so 250 of them give the ids of the first 100. The limit
// counts accounts walked, not ids kept: if two of those 100 shared an id, 99 ticks would result.
std::set<std::string> bulkSelectAll(const std::vector<AdminAccount>& shown) {
  std::set<std::string> ids;
  for (std::size_t i = 0; i < shown.size() && i < kMaxBulkSelection; ++i) ids.insert(shown[i].id);
  return ids;
}

// An id that is neither "enabled" nor "role" falls through to the last line, so "delete" also
// carries "advanced" while values() lists no choice for it.
std::string bulkDefaultValue(const std::string& action, const std::vector<AdminRole>& roles) {
  if (action == "enabled") return "Yes";
  if (action == "role") return roles.empty() ? std::string() : roles.front().id;
  return "advanced";
}

namespace fs = std::filesystem;

AccountBulkModel::AccountBulkModel(NativeAdminModel& model, const AdminTexts& texts, AccountFileService::Setup files,
                                   QObject* parent)
    : AdminScreenState(parent), model_(model), texts_(texts), fileSetup_(std::move(files)) {}

AccountBulkModel::~AccountBulkModel() {
  // Leaving the page: no preview, no export left behind.
  if (files_ != nullptr) files_->closePreview();
  clearExport();
}

// Keeps the loaded order, which decides the accounts that selectAll() reaches before its limit.
std::vector<AdminAccount> AccountBulkModel::shownAccounts() const {
  std::vector<AdminAccount> shown;
  const std::string query = query_.toStdString();
  for (const auto& account : rows_)
    if (adminQueryMatches(query, {account.name, account.email})) shown.push_back(account);
  return shown;
}

// Works on rows_, not on shownAccounts(): typing a search does not take a ticked account out of
// the next change or export.
std::vector<AdminAccount> AccountBulkModel::selectedAccounts() const { return admin::selectedAccounts(selection_, rows_); }

QVariantList AccountBulkModel::rows() const {
  QVariantList out;
  for (const auto& account : shownAccounts()) {
    out.push_back(QVariantMap{{"id", toQString(account.id)},
                              {"title", toQString(accountDisplayName(account))},
                              {"email", toQString(account.email)},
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
  // An unknown id leaves both the action and its value as they were.
  if (std::none_of(std::begin(kActions), std::end(kActions), [&](const Action& a) { return next == a.id; })) return;
  action_ = next;
  // The value of the previous action would mean nothing to the new one: after a role id, a switch
  // to "enabled" has to start at "Yes".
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
    out.push_back(QVariantMap{{"id", QString::fromLatin1(action.id)}, {"title", toQString(texts_.text(action.title))}});
  return out;
}

// The ids are what confirmRun() hands on once chosen, so the defaults of bulkDefaultValue()
// ("Yes", "advanced", the first role) have to stay among them. For "delete" the list is empty.
QVariantList AccountBulkModel::values() const {
  QVariantList out;
  const auto add = [&](const std::string& id, const std::string& title) {
    out.push_back(QVariantMap{{"id", toQString(id)}, {"title", toQString(title)}});
  };
  if (action_ == "interfaceMode") {
    add("basic", texts_.text("ADMIN.INTERFACE_MODE_BASIC"));
    add("advanced", texts_.text("ADMIN.INTERFACE_MODE_ADVANCED"));
  } else if (action_ == "role") {
    const auto roles = model_.roles();
    for (const auto& role : roles)
      add(role.id, adminRoleName(role.id, roles, [this](const std::string& key) { return texts_.text(key); },
                                  model_.services().edition() == "school"));
  } else if (action_ == "enabled") {
    add("Yes", texts_.text("COMMON.YES"));
    add("No", texts_.text("COMMON.NO"));
  }
  return out;
}

// setSelected() does not limit the ticks, so the ceiling is kept here: 100 accounts pass, 101 do
// not, and neither does an empty selection.
bool AccountBulkModel::canRun() const {
  const auto count = selectedAccounts().size();
  return !loading_ && count > 0 && count <= kMaxBulkSelection;
}

QString AccountBulkModel::confirmTitle() const {
  return toQString(texts_.text(action_ == "delete" ? "SHARED.ACCOUNTS.DIALOGS.DELETE_TITLE" : "NATIVE.PEOPLE_ACTIONS"));
}

// Builds a heading and then one email per line; two accounts give three lines with no line break
// at the end. The heading is the sentence with the count for "delete" and the action's title
// otherwise.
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
  return toQString(message);
}

void AccountBulkModel::load() {
  // Two quick loads get the numbers 1 and 2. When the answer of 1 arrives after that, it no longer
  // equals generation_, so it touches neither rows_ nor loading_ and the page stays busy until
  // load 2 answers.
  const int generation = ++generation_;
  loading_ = true;
  error_.clear();
  // The ticks go at once, while the old rows stay in place until the answer arrives.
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
        // A failed read leaves no rows, so the error never stands beside an outdated list that
        // could still be ticked.
        rows_.clear();
        error_ = toQString(foundation::nativeErrorMessage(error));
        loading_ = false;
        Q_EMIT changed();
      });
}

void AccountBulkModel::setSelected(const QString& id, bool selected) {
  const std::string key = id.toStdString();
  // insert() reports false for an id already ticked and erase() reports 0 for one that was not; in
  // both cases nothing changed and no signal goes out.
  if (selected ? !selection_.insert(key).second : selection_.erase(key) == 0) return;
  Q_EMIT changed();
}

// Replaces the ticks instead of adding to them: an account ticked earlier but hidden by the search
// loses its tick.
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

// Needs the question raised by askRun() and clears it first, so a second call for the same
// question starts no second change.
void AccountBulkModel::confirmRun() {
  if (!confirm_) return;
  confirm_ = false;
  const auto accounts = selectedAccounts();
  Q_EMIT changed();
  // Dropped while another operation runs; the list still reads again.
  const auto reload = [this](bool) { load(); };
  // The job holds its own copies of the accounts, the action and the value, so later edits on the
  // page do not alter what runs. The reload ignores its flag and reads the list whatever the flag
  // says.
  if (!startFramed(
          jobs_, this, model_,
          [accounts, action = action_, value = value_](NativeAdminModel& model, std::stop_token stop) {
            model.applyBulkAccountAction(accounts, action, value, stop);
          },
          reload))
    load();
}

QVariantList AccountBulkModel::formats() const {
  QVariantList out;
  for (const auto& format : accountExportFormats())
    out.push_back(QVariantMap{{"label", QString::fromLatin1(format.label)}, {"value", QString::fromLatin1(format.value)}});
  return out;
}

void AccountBulkModel::setFormat(const QString& format) {
  const std::string next = format.toStdString();
  if (next == format_ || !isAccountExportFormat(next)) return;
  format_ = next;
  Q_EMIT changed();
}

void AccountBulkModel::prepare() {
  try {
    // A refused access check shows its error and ends here: no new file service and no load, while
    // an earlier service and the rows stay as they are.
    model_.ensureAccess();
  } catch (...) {
    error_ = toQString(foundation::nativeErrorMessage(std::current_exception()));
    Q_EMIT changed();
    return;
  }
  if (files_ != nullptr) {
    files_->closePreview();
    // deleteLater() leaves the deletion to the event loop, so code still running inside the old
    // service can return first.
    files_->deleteLater();
  }
  // Owned by this object through the Qt parent. The changed() that load() emits below also
  // announces the new service to the bindings of "files".
  files_ = new AccountFileService(fileSetup_, this);
  connect(files_, &AccountFileService::changed, this, &AccountBulkModel::changed);
  clearExport();
  load();
}

void AccountBulkModel::clearExport() {
  const bool had = !exportedFile_.isEmpty();
  if (had) {
    std::error_code ignored;
    // Removes the folder, not just the file: "<root>/native-account-export-<UUID>/Accounts.csv"
    // loses its last part, the UUID folder goes and the root stays. This relies on writeCSV()
    // giving each export its own folder; neighbours in a shared one would be deleted too. A failed
    // removal is passed over and the path is forgotten anyway.
    fs::remove_all(fs::path(exportedFile_.toStdString()).parent_path(), ignored);
  }
  exportedFile_.clear();
  if (had) Q_EMIT changed();
}

namespace {

// The rows of an export, or FileFailure(unavailable) when two header texts
// are the same (the backend pairs cells with headers by text).
struct ExportTable {
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
};
ExportTable exportTable(const std::vector<core::JSONValue>& records, const AdminTexts& texts, bool schoolEdition) {
  const AdminTextLookup text = [&texts](std::string_view key) { return texts.text(key); };
  ExportTable table{accountExportHeaders(text), {}};
  // In a document item the header text is the key, so with two equal texts the second cell would
  // overwrite the first. Five headers with one pair alike make a set of four, and the export
  // stops, for CSV as well.
  if (std::set<std::string>(table.headers.begin(), table.headers.end()).size() != table.headers.size())
    throw unavailable("two export headers are the same text");
  table.rows = accountExportRows(records, text, schoolEdition);
  return table;
}

// "Accounts.csv" in a new private folder of `root`; the folder goes again
// when anything fails, also the check that the administrator may still
// see these accounts.
fs::path writeCSV(const std::string& csv, const fs::path& root, const std::function<void()>& stillAllowed) {
  const fs::path folder = root / accountExportFolderName(core::randomUuid());
  fs::create_directories(folder);
  const fs::path file = folder / kAccountExportFileName;
  try {
    // The folder is narrowed to its owner before any account data is written into it.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    // QSaveFile writes to a temporary file and puts it in place in commit(), so a short write
    // never leaves a partial CSV under the final name.
    QSaveFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size()) || !out.commit())
      throw unavailable("the export file cannot be written");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    // Comes after the commit, so access lost during the fetch or the write still takes the
    // finished file away.
    stillAllowed();
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    throw;
  }
  return file;
}

// What an export's job hands back: the CSV written, or the stored
// document's id.
struct ExportResult {
  // The success callback tells the two results apart by this field alone, so it has to stay empty
  // for a stored document.
  QString csvFile;
  std::string fileID;
};

}  // namespace

void AccountBulkModel::exportSelected() {
  // A preview that is still loading blocks a new export too, since a document export shows its
  // result through the same file service.
  if (loading_ || model_.busy() || files_ == nullptr || files_->previewLoading()) return;
  const auto accounts = selectedAccounts();
  if (accounts.empty() || accounts.size() > kMaxBulkSelection) return;
  loading_ = true;
  error_.clear();
  files_->setError({});
  // The earlier CSV goes before the new one is made, so after a failed export there is no old file
  // to open or save by mistake.
  clearExport();
  Q_EMIT changed();
  const int generation = ++exportGeneration_;
  // The job captures pointers to the model and the texts and copies of everything else, but not
  // this, so it reads no page state that may change meanwhile. Both objects have to outlive the
  // job.
  NativeAdminModel* model = &model_;
  const AdminTexts* texts = &texts_;
  const bool schoolEdition = model_.services().edition() == "school";
  const fs::path root = fileSetup_.temporaryRoot.empty() ? foundation::privateTemporaryRoot() : fileSetup_.temporaryRoot;
  jobs_.run(
      this,
      [model, texts, schoolEdition, accounts, format = format_, root](std::stop_token stop) {
        // Read before the records are fetched, so the check after the write is given the school
        // the export began with.
        const std::string school = model->schoolID();
        const auto records = model->exportAccountRecords(accounts, stop);
        const ExportTable table = exportTable(records, *texts, schoolEdition);
        if (format == "csv") {
          const fs::path file = writeCSV(accountExportCSV(table.headers, table.rows), root,
                                         [&] { model->ensureStillCurrent(school); });
          return ExportResult{QString::fromStdString(file.string()), {}};
        }
        std::vector<core::JSONValue> items;
        for (const auto& row : table.rows) {
          core::JSONValue item = core::JSONValue::object();
          // Stops at the shorter side: three headers and a row of two cells give an item with two
          // keys.
          for (std::size_t i = 0; i < table.headers.size() && i < row.size(); ++i) item[table.headers[i]] = row[i];
          items.push_back(std::move(item));
        }
        const std::string response = accountExportMarkdown(table.headers, table.rows);
        return ExportResult{{}, model->exportAccountDocument(items, format, response, stop)};
      },
      [this, generation](ExportResult result) {
        if (generation != exportGeneration_) return;
        if (!result.csvFile.isEmpty()) {
          exportedFile_ = result.csvFile;
          loading_ = false;
          Q_EMIT changed();
          return;
        }
        // The stored document in the preview; the page stays busy until it
        // is there or has failed (the failure shows under the export).
        // The service is this page's own: its answers never outlive it.
        loadingWhilePreviewed(
            *files_, *this, loading_, [this, generation] { return generation == exportGeneration_; },
            [&](std::function<void()> ended) { files_->previewStoredFile(result.fileID, std::move(ended)); });
      },
      [this, generation](std::exception_ptr error) {
        if (generation != exportGeneration_) return;
        error_ = toQString(foundation::nativeErrorMessage(error));
        loading_ = false;
        Q_EMIT changed();
      });
}

// Only the CSV branch of an export sets exportedFile_, so after a document export this does
// nothing.
void AccountBulkModel::openExport() {
  if (exportedFile_.isEmpty()) return;
  rendering::UrlOpener::system().open(QUrl::fromLocalFile(exportedFile_));
}

void AccountBulkModel::saveExportTo(const QUrl& file) {
  if (exportedFile_.isEmpty() || loading_) return;
  // An address that is not a local file gives an empty target, which ends in the same error as a
  // failed write.
  const QString target = file.isLocalFile() ? file.toLocalFile() : QString();
  QFile source(exportedFile_);
  QSaveFile out(target);
  // The chain stops at the first failure and its order matters: the source opens before the
  // target, and commit() comes last, so the chosen file is replaced only once the full length has
  // been written.
  const bool saved = !target.isEmpty() && source.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) &&
                     out.write(source.readAll()) == source.size() && out.commit();
  if (saved) return;
  out.cancelWriting();
  error_ = toQString(foundation::nativeErrorMessage(std::make_exception_ptr(unavailable("the copy cannot be written"))));
  Q_EMIT changed();
}

}  // namespace corvane::app::admin
