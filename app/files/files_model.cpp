#include "files/files_model.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QLocale>

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/query.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/cancellation.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/file_names.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/foundation/l10n.h"
#include "inspector/file_tree.h"
#include "rendering/url_opener.h"
#include "ui/gui_tasks.h"

namespace corvane::files {

namespace {

using backend::DocumentPath;
using backend::DocumentValue;
namespace fs = std::filesystem;

constexpr std::string_view kFiles = "bestanden";
constexpr double kProcessTimeoutSeconds = 600;

QString q(const std::string& text) { return QString::fromStdString(text); }
std::string s(const QString& text) { return text.toStdString(); }

DocumentPath recordPath(const std::string& id) { return DocumentPath::fromSegments({std::string(kFiles), id}); }

bool isTransient(const backend::FunctionsError& error) {
  const auto code = error.code();
  return code == backend::FunctionsErrorCode::cancelled || code == backend::FunctionsErrorCode::deadlineExceeded ||
         code == backend::FunctionsErrorCode::unavailable;
}

QString dateText(const std::optional<backend::Timestamp>& time, bool withTime) {
  if (!time) return {};
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(time->toUnixMillis());
  // Month names in the interface language, not the system's.
  const QLocale language(QString::fromStdString(foundation::L10n::sharedLanguage()));
  return language.toString(when, withTime ? QStringLiteral("d MMM yyyy HH:mm") : QStringLiteral("d MMM yyyy"));
}

// A folder of our own (0700), with its missing parents.
void makePrivateFolder(const fs::path& folder) {
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0700);
}

// Writes `file`'s bytes to `destination` through a temporary file beside it,
// so the file that was there stays whole until the new one is complete.
void replaceFile(const fs::path& source, const fs::path& destination) {
  const fs::path partial = destination.parent_path() / (".~" + destination.filename().string() + ".part");
  std::error_code ignored;
  fs::remove(partial, ignored);
  fs::copy_file(source, partial);
  std::error_code renamed;
  fs::rename(partial, destination, renamed);
  if (renamed) {
    fs::remove(partial, ignored);
    throw fs::filesystem_error("cannot replace the file", destination, renamed);
  }
}

void writeBytes(const fs::path& destination, const std::string& bytes) {
  const fs::path partial = destination.parent_path() / (".~" + destination.filename().string() + ".part");
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::error_code ignored;
      fs::remove(partial, ignored);
      throw fs::filesystem_error("cannot write the archive", destination,
                                 std::make_error_code(std::errc::io_error));
    }
  }
  std::error_code renamed;
  fs::rename(partial, destination, renamed);
  if (renamed) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    throw fs::filesystem_error("cannot replace the file", destination, renamed);
  }
}

std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  if (!in && !in.eof()) throw fs::filesystem_error("cannot read", file, std::make_error_code(std::errc::io_error));
  return out.str();
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return text;
}

std::pair<std::string, std::string> splitExtension(const std::string& name) {
  const auto point = name.rfind('.');
  if (point == std::string::npos || point == 0 || point + 1 == name.size()) return {name, ""};
  return {name.substr(0, point), name.substr(point + 1)};
}

std::optional<std::string> statusBerichtOf(const backend::FunctionsError& error) {
  if (const auto value = error.details().string("statusBericht")) return value;
  return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------- uploads

std::string FileUpload::statusText(const Texts& texts) const {
  switch (state) {
    case State::uploading:
      return texts("NATIVE.FILES.UPLOADING", {{"percent", std::to_string(static_cast<int>(progress * 100 + 0.5))}});
    case State::registering: return texts("NATIVE.FILES.REGISTERING", {});
    case State::processing: return stateText ? *stateText : texts("NATIVE.FILES.PROCESSING", {});
    case State::failed: return stateText.value_or("");
    case State::done: return texts("NATIVE.FILES.PROCESSED", {});
  }
  return {};
}

int UploadListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant UploadListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  const QVariantMap& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case IdRole: return row.value("id");
    case NameRole: return row.value("name");
    case ProgressRole: return row.value("progress");
    case StateRole: return row.value("state");
    case StatusTextRole: return row.value("statusText");
    default: return {};
  }
}

QHash<int, QByteArray> UploadListModel::roleNames() const {
  return {{IdRole, "uploadId"}, {NameRole, "name"}, {ProgressRole, "progress"}, {StateRole, "state"},
          {StatusTextRole, "statusText"}};
}

void UploadListModel::setRows(std::vector<QVariantMap> rows) {
  const bool sameShape = rows.size() == rows_.size() &&
                         std::equal(rows.begin(), rows.end(), rows_.begin(), [](const auto& a, const auto& b) {
                           return a.value("id") == b.value("id");
                         });
  if (sameShape) {
    rows_ = std::move(rows);
    if (!rows_.empty()) Q_EMIT dataChanged(index(0), index(count() - 1));
    return;
  }
  const int before = count();
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
  if (before != count()) Q_EMIT countChanged();
}

// ---------------------------------------------------------------- model

FilesModel::FilesModel(Services services, QObject* parent)
    : QAbstractListModel(parent), services_(std::move(services)), self_(this) {
  noticeTimer_.setSingleShot(true);
  noticeTimer_.setInterval(5000);
  connect(&noticeTimer_, &QTimer::timeout, this, [this] {
    notice_.clear();
    Q_EMIT noticeChanged();
    Q_EMIT statusLineChanged();
  });
  const auto line = [this] {
    const QString now = statusLine();
    if (now == lastStatusLine_) return;
    lastStatusLine_ = now;
    Q_EMIT statusLineChanged();
  };
  connect(this, &FilesModel::listingChanged, this, line);
  connect(this, &FilesModel::selectionChanged, this, line);
  connect(this, &FilesModel::activityChanged, this, line);
  connect(this, &FilesModel::noticeChanged, this, line);
  connect(this, &FilesModel::driveChanged, this, line);
  connect(this, &FilesModel::kindChanged, this, &FilesModel::driveChanged);
}

FilesModel::~FilesModel() {
  summary_.reset();
  preview_.reset();
  listener_.reset();
  for (const auto& upload : uploads_) {
    upload->listener.reset();
    upload->stop->request_stop();
  }
  jobs_.stopAll();
  removeFolders(dragFolders_);
  removeFolders(droppedFolders_);
}

std::string FilesModel::t(std::string_view key, const foundation::TextParams& params) const {
  return services_.texts ? services_.texts(key, params) : std::string(key);
}

QString FilesModel::text(const QString& key, const QVariantMap& params) const {
  foundation::TextParams filled;
  for (auto it = params.begin(); it != params.end(); ++it) filled[s(it.key())] = s(it.value().toString());
  return q(t(s(key), filled));
}

std::string FilesModel::newId() {
  return services_.uuids != nullptr ? services_.uuids->next() : core::UuidSource::random().next();
}

fs::path FilesModel::temporaryRoot() const {
  return services_.temporaryRoot.empty() ? fs::temp_directory_path() : services_.temporaryRoot;
}

// ------------------------------------------------------------- listing

void FilesModel::start() {
  listener_.reset();
  const int generation = ++listingGeneration_;
  loaded_ = false;
  loadError_.clear();
  items_.clear();
  refreshVisible();
  if (services_.backend == nullptr) return;
  const backend::Query query = backend::Query(backend::CollectionPath(std::string(kFiles)))
                                   .whereEqualTo("_fl_meta_.createdBy", DocumentValue(services_.context.uid))
                                   .whereEqualTo("type", DocumentValue(s(kind_)))
                                   .orderBy("_fl_meta_.createdDate", backend::SortDirection::descending);
  QPointer<FilesModel> self = self_;
  try {
    listener_ = std::make_unique<backend::ListenerRegistration>(services_.backend->database().listenQuery(
        query,
        [self, generation](const backend::QuerySnapshot& snapshot) {
          std::vector<CloudFileItem> items;
          for (const auto& document : snapshot.documents) {
            auto item = CloudFileItem::fromDocument(document);
            if (!item || item->hidden || foundation::isTranscriptionPartName(item->file)) continue;
            items.push_back(std::move(*item));
          }
          app::postToGuiThread([self, generation, items = std::move(items)]() mutable {
            FilesModel* model = self.data();
            if (model == nullptr || model->listingGeneration_ != generation) return;
            model->applySnapshot(model->kind_, std::move(items));
          });
        },
        [self, generation](const backend::BackendError& error) {
          const QString message = q(foundation::nativeErrorMessage(error));
          app::postToGuiThread([self, generation, message] {
            FilesModel* model = self.data();
            if (model == nullptr || model->listingGeneration_ != generation) return;
            model->setLoadError(message);
          });
        }));
  } catch (const std::exception& error) {
    setLoadError(q(foundation::nativeErrorMessage(error)));
  }
  Q_EMIT listingChanged();
}

void FilesModel::stop() {
  listener_.reset();
  ++listingGeneration_;
  for (const auto& upload : uploads_) upload->listener.reset();
  Q_EMIT listingChanged();
}

void FilesModel::setLoadError(const QString& text) {
  loadError_ = text;
  loaded_ = true;
  Q_EMIT listingChanged();
}

void FilesModel::applySnapshot(const QString&, std::vector<CloudFileItem> items) {
  items_ = std::move(items);
  QSet<QString> kept;
  for (const auto& item : items_) {
    if (selection_.contains(q(item.id))) kept.insert(q(item.id));
  }
  const bool selectionShrank = kept != selection_;
  selection_ = kept;
  loaded_ = true;
  refreshVisible();
  if (selectionShrank) Q_EMIT selectionChanged();
}

std::vector<CloudFileItem> FilesModel::visibleItems() const {
  std::vector<CloudFileItem> out;
  const std::string query = s(search_);
  for (const auto& item : items_) {
    if (!item.matches(query)) continue;
    if (source_ == QLatin1String("generated") && !item.isGenerated) continue;
    if (source_ == QLatin1String("uploaded") && item.isGenerated) continue;
    out.push_back(item);
  }
  const auto created = [](const CloudFileItem& item) {
    return item.created ? item.created->toUnixMillis() : std::numeric_limits<std::int64_t>::min();
  };
  const auto expires = [](const CloudFileItem& item) {
    return item.expires ? item.expires->toUnixMillis() : std::numeric_limits<std::int64_t>::max();
  };
  const QString key = sortKey_;
  const bool ascending = sortAscending_;
  std::stable_sort(out.begin(), out.end(), [&](const CloudFileItem& a, const CloudFileItem& b) {
    const auto less = [&](const CloudFileItem& x, const CloudFileItem& y) {
      if (key == QLatin1String("name")) return x.sortName() < y.sortName();
      if (key == QLatin1String("type")) return x.contentType < y.contentType;
      if (key == QLatin1String("source")) return x.isUploaded() < y.isUploaded();
      if (key == QLatin1String("expires")) return expires(x) < expires(y);
      return created(x) < created(y);
    };
    return ascending ? less(a, b) : less(b, a);
  });
  return out;
}

const CloudFileItem* FilesModel::item(const std::string& id) const {
  const auto found = std::find_if(items_.begin(), items_.end(), [&id](const auto& item) { return item.id == id; });
  return found == items_.end() ? nullptr : &*found;
}

void FilesModel::refreshVisible() {
  beginResetModel();
  visible_ = visibleItems();
  endResetModel();
  Q_EMIT listingChanged();
}

int FilesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

QVariant FilesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const CloudFileItem& item = visible_[static_cast<std::size_t>(index.row())];
  const Texts texts = [this](std::string_view key, const foundation::TextParams& params) { return t(key, params); };
  switch (role) {
    case IdRole: return q(item.id);
    case NameRole: return q(item.displayName());
    case FileRole: return q(item.file);
    case ExtensionRole: return q(upper(lowerExtension(item.file)));
    case IsImageRole: return item.isImage();
    case IsGeneratedRole: return item.isGenerated;
    case SourceTextRole:
      return q(t(item.isGenerated ? "DASHBOARD.BESTANDEN.TOOLTIPS.AI_GENERATED" : "DASHBOARD.BESTANDEN.TOOLTIPS.UPLOADED"));
    case ExpiresTextRole:
      return item.expires ? dateText(item.expires, false) : q(t("DASHBOARD.BESTANDEN.LABELS.NEVER_EXPIRES"));
    case CreatedTextRole: return dateText(item.created, true);
    case StatusTextRole: {
      const auto status = item.statusText(texts);
      return status ? q(status->first) : QString();
    }
    case StatusIsErrorRole: {
      const auto status = item.statusText(texts);
      return status && status->second;
    }
    case ProcessingRole: return item.isProcessing();
    case ProgressTextRole: {
      if (const auto phase = item.phaseText(texts)) return q(*phase);
      return q(t(item.status == "hergenereren" ? "NATIVE.FILES.REPROCESSING" : "NATIVE.FILES.PROCESSING"));
    }
    case AudioDeletedRole: return item.audioDeleted;
    case SelectedRole: return selection_.contains(q(item.id));
    // A picture's sized copy, and its original when the copy is missing
    // (none when they are one path); nothing for other files or a picture
    // whose stored file was removed.
    case ThumbnailPathRole: return item.isImage() && !item.audioDeleted ? q(item.thumbnailPath()) : QString();
    case HasExpiryRole:
      return item.expires.has_value();
    // The symbol of the file's kind, by the extension of its stored name.
    case SymbolRole:
      return q(inspector::fileKindSymbol(fs::path(item.file)));
    case OriginalPathRole:
      return item.isImage() && !item.audioDeleted && item.objectPath() != item.thumbnailPath() ? q(item.objectPath())
                                                                                              : QString();
    default: return {};
  }
}

QHash<int, QByteArray> FilesModel::roleNames() const {
  return {{IdRole, "fileId"},
          {NameRole, "name"},
          {FileRole, "file"},
          {ExtensionRole, "extension"},
          {IsImageRole, "isImage"},
          {IsGeneratedRole, "isGenerated"},
          {SourceTextRole, "sourceText"},
          {ExpiresTextRole, "expiresText"},
          {CreatedTextRole, "createdText"},
          {StatusTextRole, "statusText"},
          {StatusIsErrorRole, "statusIsError"},
          {ProcessingRole, "processing"},
          {ProgressTextRole, "progressText"},
          {AudioDeletedRole, "audioDeleted"},
          {SelectedRole, "selected"},
          {ThumbnailPathRole, "thumbnailPath"},
          {OriginalPathRole, "originalPath"},
          {HasExpiryRole, "hasExpiry"},
          {SymbolRole, "symbol"}};
}

void FilesModel::setKind(const QString& kind) {
  if (kind != QLatin1String("files") && kind != QLatin1String("images")) return;
  if (kind == kind_) return;
  kind_ = kind;
  const bool hadSelection = !selection_.isEmpty();
  selection_.clear();
  Q_EMIT kindChanged();
  if (hadSelection) Q_EMIT selectionChanged();
  start();
}

void FilesModel::setSearch(const QString& search) {
  if (search == search_) return;
  search_ = search;
  Q_EMIT searchChanged();
  refreshVisible();
}

void FilesModel::setSource(const QString& source) {
  if (source != QLatin1String("all") && source != QLatin1String("generated") && source != QLatin1String("uploaded")) {
    return;
  }
  if (source == source_) return;
  source_ = source;
  Q_EMIT sourceChanged();
  refreshVisible();
}

void FilesModel::sortBy(const QString& key) {
  static const QStringList kKeys = {"type", "name", "source", "expires", "date"};
  if (!kKeys.contains(key)) return;
  if (key == sortKey_) {
    sortAscending_ = !sortAscending_;
  } else {
    sortKey_ = key;
    sortAscending_ = true;
  }
  Q_EMIT sortChanged();
  refreshVisible();
}

QStringList FilesModel::selection() const {
  QStringList ids;
  for (const auto& item : visible_) {
    if (selection_.contains(q(item.id))) ids.append(q(item.id));
  }
  for (const auto& id : selection_) {
    if (!ids.contains(id)) ids.append(id);
  }
  return ids;
}

void FilesModel::setSelection(const QStringList& ids) {
  QSet<QString> next;
  for (const auto& id : ids) {
    if (item(s(id)) != nullptr) next.insert(id);
  }
  if (next == selection_) return;
  selection_ = next;
  if (!visible_.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
  Q_EMIT selectionChanged();
}

void FilesModel::toggleSelected(const QString& id, bool extend) {
  QSet<QString> next = extend ? selection_ : QSet<QString>();
  if (extend && selection_.contains(id)) {
    next.remove(id);
  } else {
    next.insert(id);
  }
  setSelection(QStringList(next.begin(), next.end()));
}

void FilesModel::setAlert(const QString& alert) {
  if (alert == alert_) return;
  alert_ = alert;
  Q_EMIT alertChanged();
}

void FilesModel::setActivity(const QString& text) {
  if (text == activity_) return;
  activity_ = text;
  Q_EMIT activityChanged();
}

void FilesModel::showNotice(const QString& text) {
  notice_ = text;
  Q_EMIT noticeChanged();
  noticeTimer_.start();
}

QString FilesModel::statusLine() const {
  if (driveAuthorizing_) return q(t("NATIVE.SETTINGS.OAUTH_WAITING"));
  if (!activity_.isEmpty()) return activity_;
  if (!notice_.isEmpty()) return notice_;
  if (!selection_.isEmpty()) {
    const auto count = selection_.size();
    return QString::number(count) + QLatin1Char(' ') +
           q(t(count == 1 ? "BESTANDSBEHEER.FILE_SELECTED" : "BESTANDSBEHEER.FILES_SELECTED"));
  }
  if (visible_.size() == 1) return q(t("NATIVE.FILES.COUNT_ONE"));
  return q(t("NATIVE.FILES.COUNT", {{"count", std::to_string(visible_.size())}}));
}


QString FilesModel::noResultsText() const {
  if (!visible_.empty() || items_.empty()) return {};
  if (search_.trimmed().isEmpty()) return q(t("MEDIA.NO_RESULTS_FILTER"));
  return q(t("MEDIA.NO_RESULTS", {{"search", s(search_.trimmed())}}));
}

QString FilesModel::defaultZipName() const {
  return QStringLiteral("bestanden-") +
         QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd-HHmmss")) +
         QStringLiteral(".zip");
}

QString FilesModel::zipLimitMessage(int count) const {
  if (count <= kZipMaxFiles) return {};
  return q(t("BESTANDSBEHEER.DOWNLOAD_ZIP_TOO_MANY", {{"max", std::to_string(kZipMaxFiles)}}));
}

QString FilesModel::proposedName(const QString& id) const {
  const CloudFileItem* record = item(s(id));
  return record ? q(safeLocalFileName(record->displayName())) : QString();
}

namespace {
QUrl fileInSaveFolder(const QString& name) {
  QString folder = QDir::homePath();
  for (const auto location : {QStandardPaths::DownloadLocation, QStandardPaths::DocumentsLocation}) {
    const QString candidate = QStandardPaths::writableLocation(location);
    if (!candidate.isEmpty() && QDir(candidate).exists()) {
      folder = candidate;
      break;
    }
  }
  return QUrl::fromLocalFile(QDir(folder).filePath(name));
}
}  // namespace

QUrl FilesModel::proposedFile(const QString& id) const {
  const QString name = proposedName(id);
  return name.isEmpty() ? QUrl() : fileInSaveFolder(name);
}

QUrl FilesModel::proposedZipFile() const { return fileInSaveFolder(defaultZipName()); }

QVariantMap FilesModel::itemDetails(const QString& id) const {
  const CloudFileItem* record = item(s(id));
  if (record == nullptr) return {};
  const Texts texts = [this](std::string_view key, const foundation::TextParams& params) { return t(key, params); };
  const auto status = record->statusText(texts);
  return {{"id", id},
          {"name", q(record->displayName())},
          {"file", q(record->file)},
          {"isImage", record->isImage()},
          {"hasExpiry", record->expires.has_value()},
          {"status", q(record->status)},
          {"statusText", status ? q(status->first) : QString()},
          {"statusIsError", status && status->second}};
}

QVariantList FilesModel::menuFor(const QStringList& ids) const {
  std::vector<const CloudFileItem*> records;
  for (const auto& id : ids) {
    if (const CloudFileItem* record = item(s(id))) records.push_back(record);
  }
  QVariantList menu;
  const auto entry = [this](const char* action, const std::string& label, bool enabled, bool destructive = false) {
    return QVariantMap{{"action", QString::fromLatin1(action)},
                       {"label", q(label)},
                       {"enabled", enabled},
                       {"destructive", destructive},
                       {"separator", false}};
  };
  const QVariantMap separator{{"separator", true}, {"action", QString()}, {"label", QString()}, {"enabled", false},
                              {"destructive", false}};
  const std::string ellipsis = "\u2026";
  if (records.size() == 1) {
    const CloudFileItem& record = *records.front();
    const bool audioGone = record.audioDeleted;
    menu << entry("open", t("DASHBOARD.BESTANDEN.ACTIONS.OPEN"), !audioGone)
         << entry("openWithDefault", t("NATIVE.FILES.OPEN_WITH_DEFAULT_APP"), !audioGone)
         << entry("download", t("DASHBOARD.BESTANDEN.ACTIONS.DOWNLOAD") + ellipsis, !audioGone)
         << entry("useInChat", t("NATIVE.FILES.USE_IN_CHAT"), !record.notReadyForChat());
    if (canUploadToDrive()) menu << entry("driveUpload", t("BESTANDSBEHEER.DRIVE_UPLOAD") + ellipsis, !audioGone);
    menu << separator;
    if (!record.isImage()) {
      menu << entry("summary", t("DASHBOARD.BESTANDEN.ACTIONS.SUMMARY"), true)
           << entry("regenerate", t("DASHBOARD.BESTANDEN.ACTIONS.REGENERATE"), !audioGone && !record.isProcessing());
    }
    menu << entry("autoDelete",
                  t(record.expires ? "DASHBOARD.BESTANDEN.ACTIONS.DISABLE_AUTO_DELETE"
                                   : "DASHBOARD.BESTANDEN.ACTIONS.ENABLE_AUTO_DELETE"),
                  true)
         << entry("rename", t("DIALOGS.RENAME_FILE_TITLE") + ellipsis, true) << separator
         << entry("delete", t("DASHBOARD.BESTANDEN.ACTIONS.DELETE") + ellipsis, true, true);
  } else if (records.size() > 1) {
    const bool someNotReady =
        std::any_of(records.begin(), records.end(), [](const CloudFileItem* record) { return record->notReadyForChat(); });
    menu << entry("downloadZip", t("BESTANDSBEHEER.DOWNLOAD_ZIP") + ellipsis, true)
         << entry("useInChat", t("NATIVE.FILES.USE_IN_CHAT"), !someNotReady);
    if (canUploadToDrive()) menu << entry("driveUpload", t("BESTANDSBEHEER.DRIVE_UPLOAD") + ellipsis, true);
    menu << separator
         << entry("delete", t("DASHBOARD.BESTANDEN.ACTIONS.DELETE") + ellipsis, true, true);
  }
  return menu;
}

QObject* FilesModel::summary() const { return summary_.get(); }

void FilesModel::openSummary(const QString& id) {
  const CloudFileItem* record = item(s(id));
  if (record == nullptr || services_.backend == nullptr) return;
  const Texts texts = [this](std::string_view key, const foundation::TextParams& params) { return t(key, params); };
  summary_ = std::make_unique<FileSummaryModel>(*services_.backend, *record, services_.context.uid, texts);
  Q_EMIT summaryChanged();
}

void FilesModel::closeSummary() {
  if (!summary_) return;
  // The sheet's view lets go of it first.
  summary_.release()->deleteLater();
  Q_EMIT summaryChanged();
}

// --------------------------------------------------------------- uploads

std::shared_ptr<FileUpload> FilesModel::job(const std::string& id) const {
  const auto found = std::find_if(uploads_.begin(), uploads_.end(), [&id](const auto& job) { return job->id == id; });
  return found == uploads_.end() ? nullptr : *found;
}

void FilesModel::publishUploads() {
  const Texts texts = [this](std::string_view key, const foundation::TextParams& params) { return t(key, params); };
  std::vector<QVariantMap> rows;
  for (const auto& upload : uploads_) {
    static const char* const kStates[] = {"uploading", "registering", "processing", "failed", "done"};
    rows.push_back({{"id", q(upload->id)},
                    {"name", q(upload->name)},
                    {"progress", upload->progress},
                    {"state", QString::fromLatin1(kStates[static_cast<int>(upload->state)])},
                    {"statusText", q(upload->statusText(texts))}});
  }
  uploadRows_.setRows(std::move(rows));
}

void FilesModel::upload(const QList<QUrl>& files) {
  const Texts texts = [this](std::string_view key, const foundation::TextParams& params) { return t(key, params); };
  std::vector<std::string> problems;
  const std::string cache = (temporaryRoot() / "ai-files-cache").lexically_normal().string() + "/";
  const std::string dragged = (temporaryRoot() / "ai-files-drag").lexically_normal().string() + "/";
  for (const QUrl& url : files) {
    if (!url.isLocalFile()) continue;
    const fs::path path = fs::path(s(url.toLocalFile())).lexically_normal();
    // Our own local copies of stored files are not uploaded again.
    if (path.string().rfind(cache, 0) == 0 || path.string().rfind(dragged, 0) == 0) continue;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) continue;
    const auto size = fs::file_size(path, error);
    const std::string name = path.filename().string();
    if (const auto problem = uploadProblem(name, error ? 0 : size, texts)) {
      problems.push_back(*problem);
      continue;
    }
    const fs::path folder = temporaryRoot() / "ai-files-upload" / upper(newId());
    try {
      makePrivateFolder(folder);
      fs::copy_file(path, folder / name);
    } catch (const std::exception& failure) {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
      problems.push_back(name + ": " + foundation::nativeErrorMessage(failure));
      continue;
    }
    auto upload = std::make_shared<FileUpload>();
    upload->id = newId();
    upload->url = folder / name;
    upload->name = name;
    upload->isImage = foundation::isImageFileExtension(lowerExtension(name));
    uploads_.push_back(upload);
    runUpload(upload);
  }
  publishUploads();
  if (!problems.empty()) {
    std::string joined;
    for (const auto& problem : problems) joined += (joined.empty() ? "" : " \u00b7 ") + problem;
    setAlert(q(joined));
  }
}

void FilesModel::runUpload(std::shared_ptr<FileUpload> upload) {
  upload->state = FileUpload::State::uploading;
  upload->progress = 0;
  upload->stateText.reset();
  upload->stop = std::make_shared<std::stop_source>();
  publishUploads();
  jobs_.start([this, upload, stop = upload->stop](std::stop_token workerStop) {
    std::stop_callback forward(workerStop, [stop] { stop->request_stop(); });
    const std::stop_token token = stop->get_token();
    backend::Backend& backend = *services_.backend;
    const foundation::SignedInContext& context = services_.context;
    std::string objectPath;
    bool objectStored = false;
    bool recordWritten = false;
    const auto cancelled = [&] {
      // Nothing of a stopped upload stays stored.
      if (recordWritten) {
        try {
          backend.database().commit(backend::WriteBatch().remove(recordPath(upload->id)));
        } catch (const std::exception&) {
        }
      }
      if (objectStored) {
        try {
          backend.storage().remove(objectPath);
        } catch (const std::exception&) {
        }
      }
      std::error_code ignored;
      fs::remove_all(upload->url.parent_path(), ignored);
      post([this] { Q_EMIT operationFinished(QStringLiteral("upload")); });
    };
    try {
      const std::string objectName = foundation::storedObjectName(upload->id, upload->name);
      const std::string folder = foundation::userFileStorageFolder(context.tenant.tenant, context.uid, upload->id);
      objectPath = folder + objectName;
      const std::string contentType = foundation::mimeTypeForExtension(lowerExtension(upload->name));
      backend::UploadOptions options;
      options.contentType = contentType;
      const std::string id = upload->id;
      backend.storage().putFile(
          objectPath, upload->url, options,
          [this, id](std::int64_t done, std::optional<std::int64_t> total) {
            const double fraction =
                total && *total > 0 ? std::min(1.0, static_cast<double>(done) / static_cast<double>(*total)) : 0.0;
            post([this, id, fraction] {
              if (auto running = job(id); running && running->state == FileUpload::State::uploading) {
                running->progress = fraction;
                publishUploads();
              }
            });
          },
          token);
      objectStored = true;
      if (token.stop_requested()) return cancelled();
      post([this, id] {
        if (auto running = job(id)) {
          running->state = FileUpload::State::registering;
          running->progress = 1;
          publishUploads();
        }
      });
      foundation::CloudFileStore(backend, *services_.gateway, context).ensureFolders(token);
      const auto expiry = foundation::FlamelinkStore(backend, context).retentionExpiry(kFiles, token);
      if (token.stop_requested()) return cancelled();
      backend::DocumentData record{
          {"id", upload->id},
          {"contentType", contentType},
          {"isGegenereerd", false},
          {"file", objectName},
          {"originalFileName", upload->name},
          {"type", upload->isImage ? "images" : "files"},
          {"storagePath", folder},
          {"tenant", context.tenant.tenant},
          {"ownerUid", context.uid},
          {"visibility", "owner"},
          {"isOpenbaar", false},
          {"status", upload->isImage ? "afgerond" : "verwerken"},
          {"folderId", DocumentValue(backend::DocumentReference{std::string(backend::kDefaultDatabase),
                                                                "folders/" + context.uid})},
          {"_fl_meta_", backend::DocumentData{{"createdBy", context.uid},
                                              {"createdDate", DocumentValue::serverTimestamp()},
                                              {"docId", upload->id},
                                              {"locale", context.tenant.tenant}}},
          {"vervaltOp", expiry ? DocumentValue(*expiry) : DocumentValue(nullptr)},
      };
      backend.database().commit(backend::WriteBatch().set(recordPath(upload->id), std::move(record)), token);
      recordWritten = true;
      if (token.stop_requested()) return cancelled();
      post([this, id] {
        auto running = job(id);
        if (!running) return;
        running->recordCreated = true;
        if (running->isImage) {
          finishUpload(running);
        } else {
          processFile(running);
        }
        Q_EMIT operationFinished(QStringLiteral("upload"));
      });
    } catch (const std::exception& error) {
      if (token.stop_requested()) return cancelled();
      const std::string message =
          t("DASHBOARD.BESTANDEN.MESSAGES.UPLOAD_FAILED", {{"error", foundation::nativeErrorMessage(error)}});
      const std::string id = upload->id;
      post([this, id, message] {
        if (auto running = job(id)) failUpload(running, message);
        Q_EMIT operationFinished(QStringLiteral("upload"));
      });
    }
  });
}

void FilesModel::failUpload(std::shared_ptr<FileUpload> upload, std::string text) {
  upload->state = FileUpload::State::failed;
  upload->stateText = std::move(text);
  publishUploads();
}

void FilesModel::processFile(std::shared_ptr<FileUpload> upload) {
  upload->state = FileUpload::State::processing;
  upload->stateText.reset();
  publishUploads();
  followRecord(upload);
  const std::string id = upload->id;
  jobs_.start([this, id](std::stop_token stop) {
    const Texts texts = [this](std::string_view key, const foundation::TextParams& params) { return t(key, params); };
    try {
      foundation::BackendCallable process(*services_.gateway, "verwerkBestand", kProcessTimeoutSeconds);
      process.call(core::JSONValue::object({{"fileId", id}}), stop);
      post([this] { Q_EMIT operationFinished(QStringLiteral("process")); });
      return;
    } catch (const backend::FunctionsError& error) {
      if (isTransient(error)) {
        const std::string remark = t("DASHBOARD.BESTANDEN.MESSAGES.PROCESSING_UNCONFIRMED");
        post([this, id, remark] {
          if (auto running = job(id); running && running->state != FileUpload::State::done) {
            running->state = FileUpload::State::processing;
            running->stateText = remark;
            publishUploads();
          }
          Q_EMIT operationFinished(QStringLiteral("process"));
        });
        return;
      }
      const auto statusBericht = statusBerichtOf(error);
      // Nothing else will finish the record when the call was refused: it
      // carries the failure, so the file shows why and stays usable.
      try {
        services_.backend->database().commit(backend::WriteBatch().update(
            recordPath(id), {{"status", DocumentValue("error")},
                             {"statusBericht", DocumentValue(statusBericht.value_or("FILE_PROCESSING.UNKNOWN_ERROR"))}}));
      } catch (const std::exception&) {
      }
      const std::string failure = processingFailureText(statusBericht, texts);
      post([this, id, failure] {
        if (auto running = job(id); running && running->state != FileUpload::State::done) failUpload(running, failure);
        Q_EMIT operationFinished(QStringLiteral("process"));
      });
    } catch (const std::exception&) {
      const std::string failure = processingFailureText(std::nullopt, texts);
      post([this, id, failure] {
        if (auto running = job(id); running && running->state != FileUpload::State::done) failUpload(running, failure);
        Q_EMIT operationFinished(QStringLiteral("process"));
      });
    }
  });
}

void FilesModel::followRecord(std::shared_ptr<FileUpload> upload) {
  upload->listener.reset();
  upload->processingSeen = false;
  QPointer<FilesModel> self = self_;
  std::weak_ptr<FileUpload> weak = upload;
  try {
    upload->listener = std::make_shared<backend::ListenerRegistration>(services_.backend->database().listenDocument(
        recordPath(upload->id), [self, weak](const backend::DocumentSnapshot& snapshot) {
          auto record = CloudFileItem::fromDocument(snapshot);
          if (!record) return;
          app::postToGuiThread([self, weak, record = std::move(*record)] {
            auto running = weak.lock();
            FilesModel* model = self.data();
            if (model == nullptr || !running || !running->listener) return;
            model->applyRecord(running, record);
          });
        }));
  } catch (const std::exception&) {
    // Without a listener the call's outcome still ends the job.
  }
}

void FilesModel::applyRecord(std::shared_ptr<FileUpload> upload, const CloudFileItem& record) {
  const Texts texts = [this](std::string_view key, const foundation::TextParams& params) { return t(key, params); };
  if (record.status == "afgerond") {
    if (!record.isPublic && !upload->processingSeen && !record.processingStarted) return;
    finishUpload(upload);
  } else if (record.isProcessing()) {
    if (record.status == "verwerken") upload->processingSeen = true;
    if (upload->state == FileUpload::State::failed) return;
    upload->state = FileUpload::State::processing;
    // A phase the record names replaces what the job shows; a record that
    // names none (the same "verwerken" arriving late) leaves a remark such
    // as "not confirmed yet" in place.
    if (auto phase = record.phaseText(texts); phase || !upload->stateText) upload->stateText = std::move(phase);
    publishUploads();
  } else if (record.status == "error") {
    upload->listener.reset();
    failUpload(upload, processingFailureText(record.statusBericht, texts));
  }
}

void FilesModel::finishUpload(std::shared_ptr<FileUpload> upload) {
  upload->listener.reset();
  if (upload->state == FileUpload::State::done) return;
  upload->state = FileUpload::State::done;
  upload->progress = 1;
  upload->stateText.reset();
  publishUploads();
  showNotice(q(t("APP_MESSAGES.M_1FA53C674994", {{"value1", upload->name}})));
  const std::string id = upload->id;
  QTimer::singleShot(1500, this, [this, id] { removeUploadJob(id); });
}

void FilesModel::removeUploadJob(const std::string& id) {
  const auto found = job(id);
  if (!found) return;
  found->listener.reset();
  std::error_code ignored;
  fs::remove_all(found->url.parent_path(), ignored);
  std::erase_if(uploads_, [&id](const auto& upload) { return upload->id == id; });
  publishUploads();
}

void FilesModel::retryUpload(const QString& id) {
  auto upload = job(s(id));
  if (!upload || upload->state != FileUpload::State::failed) return;
  if (!upload->recordCreated) {
    runUpload(upload);
  } else if (!upload->isImage) {
    processFile(upload);
  } else {
    finishUpload(upload);
  }
}

void FilesModel::discardUpload(const QString& qid) {
  auto upload = job(s(qid));
  if (!upload) return;
  upload->listener.reset();
  const bool running =
      upload->state == FileUpload::State::uploading || upload->state == FileUpload::State::registering;
  if (running && !upload->recordCreated) {
    // The worker sees the stop and removes what it stored.
    upload->stop->request_stop();
    std::erase_if(uploads_, [&upload](const auto& other) { return other == upload; });
    publishUploads();
    return;
  }
  if (!upload->recordCreated) {
    removeUploadJob(upload->id);
    Q_EMIT operationFinished(QStringLiteral("discard"));
    return;
  }
  const std::string id = upload->id;
  jobs_.start([this, id](std::stop_token stop) {
    bool removed = true;
    try {
      services_.backend->database().commit(backend::WriteBatch().remove(recordPath(id)), stop);
    } catch (const std::exception&) {
      removed = false;
    }
    post([this, id, removed] {
      if (removed) {
        removeUploadJob(id);
      } else {
        setAlert(q(t("APP_MESSAGES.M_673AABE66962")));
      }
      Q_EMIT operationFinished(QStringLiteral("discard"));
    });
  });
}

// --------------------------------------------------------------- actions

void FilesModel::deleteFiles(const QStringList& ids) {
  std::vector<CloudFileItem> records;
  for (const auto& id : ids) {
    if (const CloudFileItem* record = item(s(id))) records.push_back(*record);
  }
  if (records.empty() || !activity_.isEmpty()) return;
  setActivity(q(t("DASHBOARD.BESTANDEN.MESSAGES.DELETING")));
  jobs_.start([this, records, ids](std::stop_token stop) {
    int deleted = 0;
    int failed = 0;
    for (const auto& record : records) {
      try {
        if (record.isAudio()) {
          foundation::BackendCallable(*services_.gateway, "verwijderAudioBestand")
              .call(core::JSONValue::object({{"fileId", record.id}}), stop);
        } else {
          // The record first: when it cannot go, the stored file stays with
          // it. A stored file that is already gone is no failure.
          services_.backend->database().commit(backend::WriteBatch().remove(recordPath(record.id)), stop);
          for (const std::string& path :
               {record.objectPath(), record.storagePath + "sized/240/" + record.file}) {
            if (path == record.objectPath() || record.isImage()) {
              try {
                services_.backend->storage().remove(path, stop);
              } catch (const std::exception&) {
              }
            }
          }
        }
        ++deleted;
      } catch (const std::exception&) {
        ++failed;
      }
    }
    post([this, ids, deleted, failed] {
      QSet<QString> next = selection_;
      for (const auto& id : ids) next.remove(id);
      setSelection(QStringList(next.begin(), next.end()));
      if (failed > 0) {
        setAlert(q(t("DASHBOARD.BESTANDEN.MESSAGES.DELETE_RESULT",
                     {{"count", std::to_string(deleted)}, {"failed", std::to_string(failed)}})));
      } else if (deleted == 1) {
        showNotice(q(t("DASHBOARD.BESTANDEN.MESSAGES.FILE_DELETED")));
      } else {
        showNotice(q(t("DASHBOARD.BESTANDEN.MESSAGES.FILES_DELETED", {{"count", std::to_string(deleted)}})));
      }
      setActivity({});
      Q_EMIT operationFinished(QStringLiteral("delete"));
    });
  });
}

bool renameSaveEnabled(const QString& typed, const QString& current) {
  qsizetype first = 0;
  qsizetype last = typed.size();
  const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
  while (first < last && blank(typed[first])) ++first;
  while (last > first && blank(typed[last - 1])) --last;
  if (first == last) return false;
  return typed.normalized(QString::NormalizationForm_C) != current.normalized(QString::NormalizationForm_C);
}

QString renameTarget(const QString& typed, const QString& current) {
  const QString name = typed.trimmed();
  if (name.isEmpty()) return {};
  if (name.normalized(QString::NormalizationForm_C) == current.normalized(QString::NormalizationForm_C)) return {};
  return name;
}

bool FilesModel::renameEnabled(const QString& id, const QString& typed) const {
  const CloudFileItem* record = item(s(id));
  return record != nullptr && renameSaveEnabled(typed, q(record->displayName()));
}

bool FilesModel::saveRename(const QString& id, const QString& typed) {
  const CloudFileItem* record = item(s(id));
  if (record == nullptr) return false;
  const QString name = renameTarget(typed, q(record->displayName()));
  if (name.isEmpty()) return false;
  rename(id, name);
  return true;
}

void FilesModel::rename(const QString& id, const QString& newName) {
  const CloudFileItem* found = item(s(id));
  if (found == nullptr) return;
  const CloudFileItem record = *found;
  const auto& context = services_.context;
  std::string folder;
  try {
    folder = foundation::userFileStorageFolder(context.tenant.tenant, context.uid, record.id);
  } catch (const std::exception&) {
    folder.clear();
  }
  if (folder.empty() || record.storagePath != folder) {
    setAlert(q(t("BESTANDSBEHEER.RENAME_NOT_ALLOWED")));
    return;
  }
  std::string clean;
  try {
    clean = foundation::sanitizedFileName(s(newName));
  } catch (const std::exception& error) {
    setAlert(q(t("APP_MESSAGES.M_93EE6B5F256A", {{"value1", foundation::nativeErrorMessage(error)}})));
    return;
  }
  if (lowerExtension(clean).empty()) {
    setAlert(q(t("DASHBOARD.BESTANDEN.MESSAGES.NO_EXTENSION")));
    return;
  }
  jobs_.start([this, record, folder, clean](std::stop_token stop) {
    backend::Backend& backend = *services_.backend;
    std::vector<std::pair<backend::FieldPath, DocumentValue>> fields{
        {"originalFileName", DocumentValue(clean)},
        {"_fl_meta_.lastModifiedDate", DocumentValue::serverTimestamp()},
        {"_fl_meta_.status", DocumentValue("publish")},
    };
    try {
      if (clean == record.file) {
        backend.database().commit(backend::WriteBatch().update(recordPath(record.id), fields), stop);
      } else {
        // The stored file moves under the new name. The old one goes only
        // once the record names the new one, so a failure on the way leaves
        // the record and its file as they were.
        const fs::path copy = localCopy(record.id, record.objectPath(), record.displayName(), stop);
        std::string contentType = foundation::mimeTypeForExtension(lowerExtension(clean));
        if (contentType == "application/octet-stream" && !record.contentType.empty()) contentType = record.contentType;
        backend::UploadOptions options;
        options.contentType = contentType;
        backend.storage().putFile(folder + clean, copy, options, {}, stop);
        fields.emplace_back("file", DocumentValue(clean));
        try {
          backend.database().commit(backend::WriteBatch().update(recordPath(record.id), fields), stop);
        } catch (...) {
          try {
            backend.storage().remove(folder + clean);
          } catch (const std::exception&) {
          }
          throw;
        }
        for (const std::string& old : {record.objectPath(), folder + "sized/240/" + record.file}) {
          if (old != record.objectPath() && !record.isImage()) continue;
          try {
            backend.storage().remove(old);
          } catch (const std::exception&) {
          }
        }
      }
      const std::string renamed = record.id;
      post([this, renamed] {
        dragCopies_.erase(renamed);
        showNotice(q(t("DASHBOARD.BESTANDEN.MESSAGES.FILE_RENAMED")));
        Q_EMIT operationFinished(QStringLiteral("rename"));
      });
    } catch (const std::exception& error) {
      const std::string message =
          t("APP_MESSAGES.M_93EE6B5F256A", {{"value1", foundation::nativeErrorMessage(error)}});
      post([this, message] {
        setAlert(q(message));
        Q_EMIT operationFinished(QStringLiteral("rename"));
      });
    }
  });
}

void FilesModel::toggleAutoDelete(const QString& id) {
  const CloudFileItem* found = item(s(id));
  if (found == nullptr) return;
  const CloudFileItem record = *found;
  jobs_.start([this, record](std::stop_token stop) {
    const bool switchingOn = !record.expires.has_value();
    try {
      DocumentValue expiry(nullptr);
      if (switchingOn) {
        if (const auto date = foundation::FlamelinkStore(*services_.backend, services_.context)
                                   .retentionExpiry(kFiles, stop)) {
          expiry = DocumentValue(*date);
        }
      }
      services_.backend->database().commit(
          backend::WriteBatch().update(recordPath(record.id),
                                       {{"vervaltOp", expiry},
                                        {"_fl_meta_.lastModifiedDate", DocumentValue::serverTimestamp()},
                                        {"_fl_meta_.status", DocumentValue("publish")}}),
          stop);
      post([this, switchingOn] {
        showNotice(q(t(switchingOn ? "DASHBOARD.BESTANDEN.MESSAGES.AUTO_DELETE_ENABLED"
                                   : "DASHBOARD.BESTANDEN.MESSAGES.AUTO_DELETE_DISABLED")));
        Q_EMIT operationFinished(QStringLiteral("autoDelete"));
      });
    } catch (const std::exception& error) {
      const QString message = q(foundation::nativeErrorMessage(error));
      post([this, message] {
        setAlert(message);
        Q_EMIT operationFinished(QStringLiteral("autoDelete"));
      });
    }
  });
}

void FilesModel::regenerate(const QString& qid) {
  if (item(s(qid)) == nullptr) return;
  showNotice(q(t("DASHBOARD.BESTANDEN.MESSAGES.REGENERATION_STARTED")));
  const std::string id = s(qid);
  jobs_.start([this, id](std::stop_token stop) {
    bool failed = false;
    try {
      foundation::BackendCallable(*services_.gateway, "verwerkBestand", kProcessTimeoutSeconds)
          .call(core::JSONValue::object({{"fileId", id}, {"isHergenereren", true}}), stop);
    } catch (const backend::FunctionsError& error) {
      failed = !isTransient(error);
    } catch (const std::exception&) {
      failed = true;
    }
    post([this, failed] {
      if (failed) setAlert(q(t("DASHBOARD.BESTANDEN.MESSAGES.REGENERATION_FAILED")));
      Q_EMIT operationFinished(QStringLiteral("regenerate"));
    });
  });
}

fs::path FilesModel::localCopy(const std::string& id, const std::string& objectPath, const std::string& name,
                               std::stop_token stop) const {
  const auto hash = static_cast<std::uint32_t>(std::hash<std::string>{}(objectPath)) & 0x7fffffffu;
  const fs::path folder = temporaryRoot() / "ai-files-cache" / (id + "-" + std::to_string(hash));
  const fs::path file = folder / safeLocalFileName(name);
  std::error_code error;
  if (fs::is_regular_file(file, error)) return file;
  const auto metadata = services_.backend->storage().metadata(objectPath, stop);
  if (metadata.size < 0 || static_cast<std::uint64_t>(metadata.size) > services_.downloadMaxBytes) {
    throw foundation::FileFailure(foundation::FileFailureCode::tooLarge, "the stored file is over the download limit");
  }
  makePrivateFolder(folder);
  services_.backend->storage().downloadToFile(objectPath, file, {}, stop);
  return file;
}

namespace {
std::string downloadFailure(const std::exception& error, const Texts& texts, std::uint64_t maxBytes) {
  const auto* failure = dynamic_cast<const foundation::FileFailure*>(&error);
  if (failure != nullptr && failure->code() == foundation::FileFailureCode::tooLarge) {
    return texts("BESTANDSBEHEER.DOWNLOAD_TOO_LARGE", {{"max", std::to_string(maxBytes / (1024 * 1024))}});
  }
  return texts("BESTANDSBEHEER.DOWNLOAD_FAILED", {});
}
}  // namespace

void FilesModel::download(const QString& id, const QUrl& destination) {
  const CloudFileItem* found = item(s(id));
  if (found == nullptr || !destination.isLocalFile()) return;
  const CloudFileItem record = *found;
  const fs::path target = fs::path(s(destination.toLocalFile()));
  jobs_.start([this, record, target](std::stop_token stop) {
    const Texts texts = [this](std::string_view key, const foundation::TextParams& params) { return t(key, params); };
    try {
      const fs::path copy = localCopy(record.id, record.objectPath(), record.displayName(), stop);
      // The place was chosen in the save dialog, which asked before an
      // existing file is replaced; the old one stays whole until the copy is.
      replaceFile(copy, target);
      post([this] { Q_EMIT operationFinished(QStringLiteral("download")); });
    } catch (const std::exception& error) {
      const QString message = q(downloadFailure(error, texts, services_.downloadMaxBytes));
      post([this, message] {
        setAlert(message);
        Q_EMIT operationFinished(QStringLiteral("download"));
      });
    }
  });
}

void FilesModel::downloadZip(const QStringList& ids, const QUrl& destination) {
  std::vector<CloudFileItem> records;
  for (const auto& id : ids) {
    if (const CloudFileItem* record = item(s(id))) records.push_back(*record);
  }
  if (records.empty() || !activity_.isEmpty() || !destination.isLocalFile()) return;
  if (const QString limit = zipLimitMessage(static_cast<int>(records.size())); !limit.isEmpty()) {
    setAlert(limit);
    return;
  }
  const fs::path target = fs::path(s(destination.toLocalFile()));
  const fs::path work = temporaryRoot() / "ai-files-zip" / upper(newId());
  std::string content = target.stem().string();
  if (content.empty() || content == "." || content == "..") content = "bestanden";
  const std::string total = std::to_string(records.size());
  setActivity(q(t("BESTANDSBEHEER.DOWNLOAD_ZIP_PROGRESS", {{"current", "0"}, {"total", total}})));
  jobs_.start([this, records, target, work, content, total](std::stop_token stop) {
    int current = 0;
    int added = 0;
    int failed = 0;
    std::string alertKey;
    foundation::TextParams alertParams;
    try {
      makePrivateFolder(work / content);
      std::set<std::string> used;
      office::ZipPackage archive;
      std::uint64_t bytes = 0;
      for (std::size_t first = 0; first < records.size(); first += kZipBatch) {
        for (std::size_t i = first; i < std::min(records.size(), first + kZipBatch); ++i) {
          const CloudFileItem& record = records[i];
          ++current;
          post([this, current, total] {
            setActivity(q(t("BESTANDSBEHEER.DOWNLOAD_ZIP_PROGRESS",
                            {{"current", std::to_string(current)}, {"total", total}})));
          });
          try {
            const fs::path copy = localCopy(record.id, record.objectPath(), record.displayName(), stop);
            const std::string entry = uniqueEntryName(safeLocalFileName(record.displayName()), used);
            fs::copy_file(copy, work / content / entry);
            bytes += fs::file_size(work / content / entry);
            archive.setEntry(content + "/" + entry, readBytes(work / content / entry));
            ++added;
          } catch (const std::exception&) {
            ++failed;
          }
        }
      }
      if (bytes > kZipMaxBytes) {
        alertKey = "BESTANDSBEHEER.DOWNLOAD_ZIP_TOO_LARGE";
        alertParams = {{"max", "500"}};
      } else if (added == 0) {
        alertKey = "BESTANDSBEHEER.DOWNLOAD_ZIP_FAILED";
      } else {
        writeBytes(target, archive.write());
      }
    } catch (const std::exception&) {
      alertKey = "BESTANDSBEHEER.DOWNLOAD_ZIP_FAILED";
    }
    std::error_code ignored;
    fs::remove_all(work, ignored);
    post([this, alertKey, alertParams, added, failed] {
      if (!alertKey.empty()) {
        setAlert(q(t(alertKey, alertParams)));
      } else {
        setSelection({});
        if (failed > 0) {
          setAlert(q(t("BESTANDSBEHEER.DOWNLOAD_ZIP_PARTIAL",
                       {{"success", std::to_string(added)}, {"failed", std::to_string(failed)}})));
        } else {
          showNotice(q(t("BESTANDSBEHEER.DOWNLOAD_ZIP_SUCCESS", {{"count", std::to_string(added)}})));
        }
      }
      setActivity({});
      Q_EMIT operationFinished(QStringLiteral("zip"));
    });
  });
}

void FilesModel::useInChat(const QStringList& ids) {
  std::vector<foundation::PendingChatFile> files;
  for (const auto& id : ids) {
    const CloudFileItem* record = item(s(id));
    if (record == nullptr) continue;
    foundation::CloudFileStore::Uploaded file;
    file.id = record->id;
    file.fileName = record->file;
    file.storagePath = record->storagePath;
    file.mimeType = record->contentType.empty() ? "application/octet-stream" : record->contentType;
    file.isImage = record->isImage();
    file.label = record->displayName();
    files.push_back({std::move(file), record->displayName()});
  }
  if (files.empty() || !services_.useInChat) return;
  services_.useInChat(std::move(files));
}

void FilesModel::openWithDefaultApplication(const QString& id) {
  const CloudFileItem* found = item(s(id));
  if (found == nullptr) return;
  const CloudFileItem record = *found;
  jobs_.start([this, record](std::stop_token stop) {
    const Texts texts = [this](std::string_view key, const foundation::TextParams& params) { return t(key, params); };
    try {
      const fs::path copy = localCopy(record.id, record.objectPath(), record.displayName(), stop);
      const QUrl url = QUrl::fromLocalFile(q(copy.string()));
      post([this, url] {
        // Nothing on this computer opens it: said, not left to look as if
        // nothing happened.
        if (services_.opener != nullptr && !services_.opener->tryOpen(url)) setAlert(q(t("NATIVE.FILES.OPEN_IN_APP_FAILED")));
        Q_EMIT operationFinished(QStringLiteral("open"));
      });
    } catch (const std::exception& error) {
      const QString message = q(downloadFailure(error, texts, services_.downloadMaxBytes));
      post([this, message] {
        setAlert(message);
        Q_EMIT operationFinished(QStringLiteral("open"));
      });
    }
  });
}

void FilesModel::openPreview(const QString& id) {
  const CloudFileItem* found = item(s(id));
  if (found == nullptr || found->audioDeleted) return;
  const CloudFileItem record = *found;
  jobs_.start([this, record](std::stop_token stop) {
    std::optional<fs::path> copy;
    try {
      copy = localCopy(record.id, record.objectPath(), record.displayName(), stop);
    } catch (const std::exception&) {
    }
    post([this, record, copy] {
      if (!copy) {
        setAlert(q(t("BESTANDSBEHEER.DOWNLOAD_FAILED")));
      } else {
        const Texts texts = [this](std::string_view key, const foundation::TextParams& params) { return t(key, params); };
        closePreview();
        preview_ = std::make_unique<CloudFilePreview>(record.id, *copy, record.displayName(), texts, services_.opener,
                                                      [this] { closePreview(); });
        preview_->setFailureNotice([this](const QString& text) { setAlert(text); });
        Q_EMIT previewChanged();
      }
      Q_EMIT operationFinished(QStringLiteral("preview"));
    });
  });
}

void FilesModel::closePreview() {
  if (!preview_) return;
  // The pane lets go of it first.
  preview_.release()->deleteLater();
  Q_EMIT previewChanged();
}

QUrl FilesModel::dragCopy(const QString& qid) {
  const std::string id = s(qid);
  const CloudFileItem* listed = item(id);
  if (const auto cached = dragCopies_.find(id); cached != dragCopies_.end() && listed != nullptr) {
    const fs::path source = fs::path(s(cached->second.toLocalFile()));
    std::error_code missing;
    if (fs::is_regular_file(source, missing)) {
      // A new drag: the copies of the last one (dropped, or never told
      // ended) have had their time; one drag runs at a time.
      removeFolders(droppedFolders_);
      removeFolders(dragFolders_);
      const fs::path folder = temporaryRoot() / "ai-files-drag" / upper(newId());
      const fs::path copy = folder / safeLocalFileName(listed->displayName());
      try {
        makePrivateFolder(folder);
        fs::copy_file(source, copy);
      } catch (const std::exception&) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        return {};
      }
      dragFolders_.push_back(folder);
      const QUrl url = QUrl::fromLocalFile(q(copy.string()));
      Q_EMIT dragCopyMade(url);
      return url;
    }
    dragCopies_.erase(cached);
  }
  const CloudFileItem* found = listed;
  if (found == nullptr || dragFetches_.count(id) != 0) return {};
  auto fetch = std::make_shared<std::stop_source>();
  dragFetches_[id] = fetch;
  const CloudFileItem record = *found;
  jobs_.start([this, record, fetch](std::stop_token workerStop) {
    std::stop_callback forward(workerStop, [fetch] { fetch->request_stop(); });
    std::optional<QUrl> url;
    try {
      url = QUrl::fromLocalFile(
          q(localCopy(record.id, record.objectPath(), record.displayName(), fetch->get_token()).string()));
    } catch (const std::exception&) {
    }
    const std::string fetched = record.id;
    post([this, fetched, url, fetch] {
      if (const auto running = dragFetches_.find(fetched); running != dragFetches_.end() && running->second == fetch) {
        dragFetches_.erase(running);
      }
      // An abandoned drag's copy waits for no one.
      if (url && !fetch->stop_requested()) dragCopies_[fetched] = *url;
      Q_EMIT operationFinished(QStringLiteral("dragCopy"));
    });
  });
  return {};
}

// ---------------------------------------------------------- drive upload

QVariantList FilesModel::driveLinkRows() const {
  QVariantList rows;
  for (const auto& link : driveLinks_) {
    const auto name = link.data.find("naam");
    const std::string* named = name == link.data.end() ? nullptr : name->second.stringValue();
    const std::string title = named != nullptr && !named->empty() ? *named : t(externalDriveTitleKey(link.data));
    rows << QVariantMap{{"id", q(link.id)},
                        {"title", q(title)},
                        {"folder", q(externalDriveFolderName(link.data).value_or(std::string()))},
                        {"icon", q(externalDriveIcon(link.data))}};
  }
  return rows;
}

QVariantMap FilesModel::driveConsentView() const {
  if (!driveConsent_) return {};
  const std::string& provider = driveConsent_->required.provider;
  const std::string message = t("MCP.CONSENT.BRIEF_INTRO", {{"provider", provider}, {"app", services_.productName}}) +
                              "\n\n" + t("MCP.CONSENT.BRIEF_WRITE") + " " + t("MCP.CONSENT.FILES_UPLOAD") + ".\n\n" +
                              t("MCP.CONSENT.RETENTION");
  return {{"id", q(driveConsent_->id)},
          {"provider", q(provider)},
          {"title", q(t("MCP.CONSENT.TITLE", {{"provider", provider}}))},
          {"message", q(message)},
          {"continueText", q(t("MCP.CONSENT.CONTINUE", {{"provider", provider}}))},
          {"count", static_cast<int>(driveConsent_->items.size())}};
}

void FilesModel::setDriveAuthorizationCancelled(bool cancelled) {
  if (driveCancelled_->exchange(cancelled) == cancelled) return;
  Q_EMIT driveChanged();
}

void FilesModel::refreshDriveLinks() {
  const bool student = std::find(services_.roles.begin(), services_.roles.end(), "leerling") != services_.roles.end();
  if (student || services_.backend == nullptr || services_.gateway == nullptr) {
    if (!driveLinks_.empty()) {
      driveLinks_.clear();
      Q_EMIT driveChanged();
    }
    return;
  }
  const std::string uid = services_.context.uid;
  jobs_.start([this, uid](std::stop_token stop) {
    std::vector<DriveLink> links;
    try {
      links = DriveUpload(*services_.backend, *services_.gateway).loadLinks(uid, stop);
    } catch (const std::exception&) {
      links.clear();
    }
    post([this, links = std::move(links)]() mutable {
      driveLinks_ = std::move(links);
      Q_EMIT driveChanged();
      Q_EMIT operationFinished(QStringLiteral("driveLinks"));
    });
  });
}

bool FilesModel::prepareDriveUpload(const QStringList& ids) {
  if (ids.isEmpty()) return false;
  if (driveLinks_.empty()) {
    setAlert(q(t("BESTANDSBEHEER.DRIVE_NO_ACTIVE_CONNECTION")));
    return false;
  }
  return true;
}

void FilesModel::uploadToDrive(const QStringList& ids, const QString& linkId) {
  const auto link = std::find_if(driveLinks_.begin(), driveLinks_.end(),
                                 [&linkId](const DriveLink& candidate) { return candidate.id == s(linkId); });
  if (link == driveLinks_.end()) return;
  std::vector<CloudFileItem> items;
  for (const auto& id : ids) {
    if (const CloudFileItem* record = item(s(id))) items.push_back(*record);
  }
  runDriveUpload(std::move(items), *link, true);
}

void FilesModel::runDriveUpload(std::vector<CloudFileItem> items, DriveLink link, bool allowConsent) {
  if (items.empty() || !activity_.isEmpty() || driveAuthorizing_) return;
  if (services_.backend == nullptr || services_.gateway == nullptr) return;
  setActivity(q(t("BESTANDSBEHEER.DRIVE_UPLOAD") + "\u2026"));
  jobs_.start([this, items = std::move(items), link = std::move(link), allowConsent](std::stop_token stop) {
    const DriveUpload drive(*services_.backend, *services_.gateway);
    std::size_t uploaded = 0;
    std::size_t failed = 0;
    std::optional<DriveConsent> consent;
    for (std::size_t index = 0; index < items.size(); ++index) {
      try {
        drive.upload(items[index], link.id, stop);
        ++uploaded;
      } catch (const DriveConnectRequired& required) {
        if (allowConsent) {
          consent = DriveConsent{std::string(), required,
                                 std::vector<CloudFileItem>(items.begin() + static_cast<std::ptrdiff_t>(index), items.end()),
                                 link};
        } else {
          failed += items.size() - index;
        }
        break;
      } catch (const std::exception&) {
        ++failed;
      }
    }
    std::string target;
    const auto folder = link.data.find("doelFolderNaam");
    const auto name = link.data.find("naam");
    if (folder != link.data.end() && folder->second.stringValue() && !folder->second.stringValue()->empty()) {
      target = *folder->second.stringValue();
    } else if (name != link.data.end() && name->second.stringValue()) {
      target = *name->second.stringValue();
    }
    post([this, uploaded, failed, consent = std::move(consent), target]() mutable {
      if (consent) {
        consent->id = newId();
        driveConsent_ = std::move(consent);
        Q_EMIT driveChanged();
      } else if (failed > 0) {
        setAlert(q(t("BESTANDSBEHEER.DRIVE_UPLOAD_PARTIAL",
                     {{"success", std::to_string(uploaded)}, {"failed", std::to_string(failed)}})));
      } else {
        showNotice(q(t(uploaded == 1 ? "BESTANDSBEHEER.DRIVE_UPLOAD_SUCCESS_SINGLE"
                                     : "BESTANDSBEHEER.DRIVE_UPLOAD_SUCCESS_MULTIPLE",
                       {{"count", std::to_string(uploaded)}, {"target", target}})));
      }
      setActivity({});
      Q_EMIT operationFinished(QStringLiteral("driveUpload"));
    });
  });
}

void FilesModel::declineDriveConsent() {
  if (!driveConsent_) return;
  driveConsent_.reset();
  Q_EMIT driveChanged();
}

void FilesModel::continueDriveConsent() {
  if (!driveConsent_ || driveAuthorizing_ || services_.backend == nullptr || services_.gateway == nullptr) return;
  DriveConsent consent = std::move(*driveConsent_);
  driveConsent_.reset();
  driveCancelled_->store(false);
  driveAuthorizing_ = true;
  Q_EMIT driveChanged();
  jobs_.start([this, consent = std::move(consent), cancelled = driveCancelled_](std::stop_token stop) mutable {
    DriveUpload::SignIn signIn;
    signIn.openBrowser = [this](const std::string& url) {
      const QUrl page(q(url));
      post([this, page] {
        if (services_.opener != nullptr) services_.opener->open(page);
      });
    };
    signIn.cancelled = [cancelled] { return cancelled->load(); };
    signIn.pause = services_.drivePause;
    if (!signIn.pause) {
      signIn.pause = [](std::chrono::seconds wait, std::stop_token token) {
        std::mutex mutex;
        std::condition_variable_any woken;
        std::unique_lock lock(mutex);
        woken.wait_for(lock, token, wait, [] { return false; });
        return !token.stop_requested();
      };
    }
    signIn.now = services_.driveClock;
    enum class Outcome { signedIn, stopped, failed } outcome = Outcome::failed;
    try {
      DriveUpload(*services_.backend, *services_.gateway)
          .authorize(consent.required.provider, consent.required.scopes, services_.microsoftTenantId, signIn, stop);
      outcome = Outcome::signedIn;
    } catch (const core::CancelledError&) {
      outcome = Outcome::stopped;
    } catch (const std::exception&) {
      outcome = Outcome::failed;
    }
    post([this, outcome, consent = std::move(consent)]() mutable {
      driveAuthorizing_ = false;
      Q_EMIT driveChanged();
      if (outcome == Outcome::signedIn) {
        runDriveUpload(std::move(consent.items), std::move(consent.link), false);
      } else if (outcome == Outcome::failed) {
        setAlert(q(t("BESTANDSBEHEER.DRIVE_UPLOAD_PARTIAL",
                     {{"success", "0"}, {"failed", std::to_string(consent.items.size())}})));
      }
      Q_EMIT operationFinished(QStringLiteral("driveSignIn"));
    });
  });
}

void FilesModel::dragAbandoned(const QString& id) {
  const auto running = dragFetches_.find(s(id));
  if (running == dragFetches_.end()) return;
  running->second->request_stop();
  // A new drag of the file fetches afresh.
  dragFetches_.erase(running);
}

void FilesModel::dragFinished(bool dropped) {
  if (dropped) {
    droppedFolders_.insert(droppedFolders_.end(), dragFolders_.begin(), dragFolders_.end());
    dragFolders_.clear();
  } else {
    removeFolders(dragFolders_);
  }
}

void FilesModel::removeFolders(std::vector<std::filesystem::path>& folders) {
  for (const auto& folder : folders) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  folders.clear();
}

std::string FilesModel::safeLocalFileName(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const bool reserved = std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos ||
                          static_cast<unsigned char>(c) < 0x20;
    out.push_back(reserved ? '_' : c);
  }
  const auto first = out.find_first_not_of(" \t");
  out = first == std::string::npos ? std::string() : out.substr(first, out.find_last_not_of(" \t") - first + 1);
  // Only a plain name of our own folder: never "." or "..", never hidden.
  while (!out.empty() && out.front() == '.') out.erase(out.begin());
  if (out.empty()) out = "bestand";
  auto [base, extension] = splitExtension(out);
  if (base.size() > 200) {
    std::size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    base.resize(cut);
  }
  return extension.empty() ? base : base + "." + extension;
}

std::string FilesModel::uniqueEntryName(const std::string& name, std::set<std::string>& used) {
  const auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
  };
  const auto [base, extension] = splitExtension(name);
  std::string candidate = name;
  for (int n = 1; used.count(lower(candidate)) != 0; ++n) {
    candidate = base + " (" + std::to_string(n) + ")" + (extension.empty() ? "" : "." + extension);
  }
  used.insert(lower(candidate));
  return candidate;
}

}  // namespace corvane::files
