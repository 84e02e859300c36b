/*
 * Holds the signed-in user's file records of one kind and derives from them what the file manager
 * shows. A live query fills items_; search, source filter and sort order turn that into visible_,
 * which supplies the rows. The selection is kept by id, apart from the rows, so it survives
 * filtering and sorting. Setters change their field, emit their own signal and then rebuild the
 * rows or, for another kind, restart the query. Menus, status line, proposed file names and the
 * summary model are worked out from the same state.
 */
#include "files/files_model.h"

#include <algorithm>
#include <functional>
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
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/file_names.h"
#include "inspector/file_tree.h"
#include "ui/gui_tasks.h"
#include "corvane/foundation/private_cache_folder.h"
#include "files/files_model_support.h"

namespace corvane::files {

using namespace files_model_detail;

// ---------------------------------------------------------------- model

FilesModel::FilesModel(Services services, QObject* parent)
    : QAbstractListModel(parent), services_(std::move(services)), self_(this) {
  // A notice disappears by itself after 5000 ms.
  noticeTimer_.setSingleShot(true);
  noticeTimer_.setInterval(5000);
  connect(&noticeTimer_, &QTimer::timeout, this, [this] {
    notice_.clear();
    Q_EMIT noticeChanged();
    Q_EMIT statusLineChanged();
  });
  // The status line depends on many fields, so each signal that may affect it runs this check, and
  // views hear of it only when the resulting text differs from the last one.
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
  // Passed on as driveChanged, so whatever depends on the drive state is read again for the new
  // kind; through the connection above this checks the status line too.
  connect(this, &FilesModel::kindChanged, this, &FilesModel::driveChanged);
}

FilesModel::~FilesModel() {
  // The summary goes first because its text callback calls back into this model. Listeners are
  // released before uploads and jobs are told to stop, and the temporary folders are removed last,
  // since jobs may have been working in them.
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

// Without a text source the key itself is returned, so callers always have something to show.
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
  return services_.temporaryRoot.empty() ? foundation::privateTemporaryRoot() : services_.temporaryRoot;
}

// ------------------------------------------------------------- listing

void FilesModel::start() {
  // Begins the listing anew: the old listener goes, the rows are emptied and the views are told
  // before the new query is made. Without a backend it ends there, with loaded_ still false.
  listener_.reset();
  // Releasing the listener can't recall results already posted to the GUI thread, so each callback
  // carries the number of its start. If listing 3 has a snapshot queued when the kind changes, the
  // new listing is 4 and the queued one is dropped instead of filling the list with the wrong
  // kind.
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
          // Decoding is done here, in the callback, and only the finished list is posted; the
          // model is touched on the GUI thread alone.
          std::vector<CloudFileItem> items;
          for (const auto& document : snapshot.documents) {
            auto item = CloudFileItem::fromDocument(document);
            // Records that can't be decoded, hidden ones and files named as parts of a
            // transcription never reach items_, so they can't be selected or counted either.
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
          // The message is made before posting, because the error is only borrowed for the
          // duration of the callback.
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
  // Makes results still in the queue outdated, so the list stays as it is after stopping. The rows
  // are kept; start() is what clears them.
  ++listingGeneration_;
  for (const auto& upload : uploads_) upload->listener.reset();
  Q_EMIT listingChanged();
}

// A failed load counts as loaded too, which ends the waiting state. Items received earlier stay in
// place.
void FilesModel::setLoadError(const QString& text) {
  loadError_ = text;
  loaded_ = true;
  Q_EMIT listingChanged();
}

// A snapshot is the complete list, not a change to it. Selected ids that are no longer in it are
// dropped, while those merely hidden by search or filter stay selected.
void FilesModel::applySnapshot(const QString&, std::vector<CloudFileItem> items) {
  items_ = std::move(items);
  QSet<QString> kept;
  for (const auto& item : items_) {
    if (selection_.contains(q(item.id))) kept.insert(q(item.id));
  }
  const bool selectionShrank = kept != selection_;
  // Set before refreshVisible(), because views read SelectedRole from selection_ while they
  // rebuild their rows.
  selection_ = kept;
  loaded_ = true;
  refreshVisible();
  if (selectionShrank) Q_EMIT selectionChanged();
}

// Copies the records that pass the search and the source filter, then sorts the copies; items_
// keeps the order of the query.
std::vector<CloudFileItem> FilesModel::visibleItems() const {
  std::vector<CloudFileItem> out;
  const std::string query = s(search_);
  for (const auto& item : items_) {
    if (!item.matches(query)) continue;
    if (source_ == QLatin1String("generated") && !item.isGenerated) continue;
    if (source_ == QLatin1String("uploaded") && item.isGenerated) continue;
    out.push_back(item);
  }
  // A record without a creation time sorts as the oldest: first when ascending, last when
  // descending.
  const auto created = [](const CloudFileItem& item) {
    return item.created ? item.created->toUnixMillis() : std::numeric_limits<std::int64_t>::min();
  };
  // A file that never expires sorts after those with an expiry date when ascending, and before
  // them when descending.
  const auto expires = [](const CloudFileItem& item) {
    return item.expires ? item.expires->toUnixMillis() : std::numeric_limits<std::int64_t>::max();
  };
  const QString key = sortKey_;
  const bool ascending = sortAscending_;
  // The stable sort leaves equal records in query order, newest first. Descending swaps the two
  // arguments rather than negating the result: negation would call equal records less than each
  // other, which breaks the ordering std::stable_sort requires.
  std::stable_sort(out.begin(), out.end(), [&](const CloudFileItem& a, const CloudFileItem& b) {
    const auto less = [&](const CloudFileItem& x, const CloudFileItem& y) {
      if (key == QLatin1String("name")) return x.sortName() < y.sortName();
      if (key == QLatin1String("type")) return x.contentType < y.contentType;
      // False sorts before true, so ascending puts files that are not uploads first.
      if (key == QLatin1String("source")) return x.isUploaded() < y.isUploaded();
      if (key == QLatin1String("expires")) return expires(x) < expires(y);
      // The "date" key has no line of its own and ends up here.
      return created(x) < created(y);
    };
    return ascending ? less(a, b) : less(b, a);
  });
  return out;
}

// Searches all records, also those the filter hides. The pointer goes into items_ and is valid
// only until the next snapshot or start() replaces that list, so don't keep it.
const CloudFileItem* FilesModel::item(const std::string& id) const {
  const auto found = std::find_if(items_.begin(), items_.end(), [&id](const auto& item) { return item.id == id; });
  return found == items_.end() ? nullptr : &*found;
}

// To be called after any change to the items, search, source or sort order. It resets the whole
// model instead of working out which rows moved.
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
      // The text of the current phase comes first; only without one does the status choose between
      // the two general texts.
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

// An unknown kind is ignored. The selection is emptied because its ids belong to the other kind's
// listing; kind_ must be set before start(), which puts it in the query.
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

// Choosing the current key again reverses the order, and another key starts ascending: "name",
// "name", "type" gives name ascending, name descending, type ascending. Unknown keys change
// nothing.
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

// A QSet has no fixed order, so selected ids come in row order first, followed by those the filter
// hides. With rows a, b, c and the selection c, x, a the result is a, c, x.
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
    // Ids without a record are dropped, which also covers ids a view still held from an older
    // list.
    if (item(s(id)) != nullptr) next.insert(id);
  }
  if (next == selection_) return;
  selection_ = next;
  // All rows are announced rather than just the changed ones. The check avoids asking for the row
  // at -1 when nothing is visible.
  if (!visible_.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
  Q_EMIT selectionChanged();
}

// With extend the id is added or removed; without it, the id becomes the whole selection. From a
// and b, extending with b leaves a, extending with c gives a, b and c, and a plain choice of b
// leaves b, even though it was selected already.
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
  // Starting a running timer restarts it, so a new notice gets its full five seconds whatever was
  // left of the previous one.
  noticeTimer_.start();
}

// The first case that applies wins: waiting for the drive sign-in, running activity, a notice, the
// selection, and last the number of visible files. A notice that arrives during an activity
// therefore shows only if the activity ends in time.
QString FilesModel::statusLine() const {
  if (driveAuthorizing_) return q(t("NATIVE.SETTINGS.OAUTH_WAITING"));
  if (!activity_.isEmpty()) return activity_;
  if (!notice_.isEmpty()) return notice_;
  if (!selection_.isEmpty()) {
    // Counts selected files hidden by the filter too, so it can exceed the number of selected rows
    // in view.
    const auto count = selection_.size();
    return QString::number(count) + QLatin1Char(' ') +
           q(t(count == 1 ? "BESTANDSBEHEER.FILE_SELECTED" : "BESTANDSBEHEER.FILES_SELECTED"));
  }
  if (visible_.size() == 1) return q(t("NATIVE.FILES.COUNT_ONE"));
  return q(t("NATIVE.FILES.COUNT", {{"count", std::to_string(visible_.size())}}));
}

QString FilesModel::noResultsText() const {
  // Speaks only when there are files but none pass the filters; an empty listing gets no text from
  // here.
  if (!visible_.empty() || items_.empty()) return {};
  if (search_.trimmed().isEmpty()) return q(t("MEDIA.NO_RESULTS_FILTER"));
  return q(t("MEDIA.NO_RESULTS", {{"search", s(search_.trimmed())}}));
}

QString FilesModel::defaultZipName() const {
  // The C locale keeps the digits plain whatever the user's language, and the time down to the
  // second keeps successive proposals apart.
  return QStringLiteral("bestanden-") +
         QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd-HHmmss")) +
         QStringLiteral(".zip");
}

QString FilesModel::zipLimitMessage(int count) const {
  // The limit itself is still allowed; an empty text means the number of files is acceptable.
  if (count <= kZipMaxFiles) return {};
  return q(t("BESTANDSBEHEER.DOWNLOAD_ZIP_TOO_MANY", {{"max", std::to_string(kZipMaxFiles)}}));
}

QString FilesModel::proposedName(const QString& id) const {
  const CloudFileItem* record = item(s(id));
  // An unknown id gives an empty name, which proposedFile() turns into an empty URL.
  return record ? q(safeLocalFileName(record->displayName())) : QString();
}

namespace {
// Takes the first folder that exists, downloads before documents, and falls back to the home
// folder.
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

// Unknown ids are left out before the choice of menu, so two ids of which one still has a record
// get the menu for a single file. With no records at all the menu is empty.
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
    // Once the stored file was removed, entries that need its content are disabled, while the
    // summary, renaming and deletion stay available.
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
    // One file that isn't ready disables chat for the whole selection, since they would be sent
    // together.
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

// The summary model gets its own copy of the record, so later snapshots of the list can't
// invalidate it; it follows the file through its own listener.
void FilesModel::openSummary(const QString& id) {
  const CloudFileItem* record = item(s(id));
  if (record == nullptr || services_.backend == nullptr) return;
  const Texts texts = [this](std::string_view key, const foundation::TextParams& params) { return t(key, params); };
  summary_ = std::make_unique<FileSummaryModel>(*services_.backend, *record, services_.context.uid, texts);
  Q_EMIT summaryChanged();
}

// Ownership is given up before the signal, so summary() already returns null when views read it,
// while the object itself lives until the event loop deletes it.
void FilesModel::closeSummary() {
  if (!summary_) return;
  // The sheet's view lets go of it first.
  summary_.release()->deleteLater();
  Q_EMIT summaryChanged();
}

}  // namespace corvane::files
