#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <thread>
#include <vector>

#include "corvane/backend/listener_registration.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/signed_in_context.h"
#include "files/cloud_file_item.h"
#include "files/cloud_file_preview.h"
#include "files/drive_upload.h"
#include "files/file_summary_model.h"
#include "ui/background_jobs.h"

namespace corvane::backend {
class Backend;
}
namespace corvane::foundation {
class FunctionGateway;
}
namespace corvane::rendering {
class UrlOpener;
}

namespace corvane::files {

// The rename sheet's rules, compared as canonically equivalent text (case
// counts). Save is enabled when the typed text, without spaces and tabs at
// its ends, is not empty and the untrimmed text differs from `current`.
bool renameSaveEnabled(const QString& typed, const QString& current);
// The name Save hands on: the typed text trimmed of all white space, or
// empty when that is empty or equal to `current` (the sheet stays open).
QString renameTarget(const QString& typed, const QString& current);

// One upload job: the private copy of a chosen file on its way into the
// cloud library (storage, record, processing).
struct FileUpload {
  enum class State { uploading, registering, processing, failed, done };

  std::string id;  // the future record's id, a lower-case UUID
  std::filesystem::path url;  // the private copy
  std::string name;           // the name the user chose
  bool isImage = false;
  double progress = 0;
  State state = State::uploading;
  std::optional<std::string> stateText;  // processing remark or failure text
  bool recordCreated = false;
  bool processingSeen = false;
  std::shared_ptr<std::stop_source> stop = std::make_shared<std::stop_source>();
  std::shared_ptr<backend::ListenerRegistration> listener;

  std::string statusText(const Texts& texts) const;
};

// The running uploads, as the upload list shows them.
class UploadListModel final : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { IdRole = Qt::UserRole + 1, NameRole, ProgressRole, StateRole, StatusTextRole };
  explicit UploadListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return static_cast<int>(rows_.size()); }

  void setRows(std::vector<QVariantMap> rows);

 Q_SIGNALS:
  void countChanged();

 private:
  std::vector<QVariantMap> rows_;
};

// The file manager's model: the signed-in user's "bestanden" records of one
// kind, listed live, filtered, sorted and selected; the uploads of local
// files; and the actions on stored files (delete, rename, automatic
// deletion, processing again, downloads, ZIP bundles, opening). Blocking
// backend work runs on worker threads that the model joins when it goes;
// results come back on the GUI thread. Outcomes reach the screen as
// `notice` (5 s), `alert` and `activity`.
class FilesModel final : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
  Q_PROPERTY(bool loaded READ loaded NOTIFY listingChanged)
  Q_PROPERTY(QString loadError READ loadError NOTIFY listingChanged)
  Q_PROPERTY(int itemCount READ itemCount NOTIFY listingChanged)
  Q_PROPERTY(int visibleCount READ visibleCount NOTIFY listingChanged)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
  Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(QString sortKey READ sortKey NOTIFY sortChanged)
  Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY sortChanged)
  Q_PROPERTY(QStringList selection READ selection WRITE setSelection NOTIFY selectionChanged)
  Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
  Q_PROPERTY(QString alert READ alert WRITE setAlert NOTIFY alertChanged)
  Q_PROPERTY(QString activity READ activity NOTIFY activityChanged)
  Q_PROPERTY(QString statusLine READ statusLine NOTIFY statusLineChanged)
  Q_PROPERTY(QString noResultsText READ noResultsText NOTIFY listingChanged)
  Q_PROPERTY(QObject* uploads READ uploadsObject CONSTANT)
  Q_PROPERTY(QString defaultZipName READ defaultZipName NOTIFY selectionChanged)
  Q_PROPERTY(QString uid READ uid CONSTANT)
  Q_PROPERTY(QObject* summary READ summary NOTIFY summaryChanged)
  // The in-app preview of one file while it is open (a CloudFilePreview).
  Q_PROPERTY(QObject* preview READ preview NOTIFY previewChanged)
  Q_PROPERTY(bool listening READ listening NOTIFY listingChanged)
  // The user's active drive links as the drive sheet lists them:
  // {id, title, folder, icon}.
  Q_PROPERTY(QVariantList driveLinks READ driveLinkRows NOTIFY driveChanged)
  // Files of this kind may go to a linked drive (files, at least one link).
  Q_PROPERTY(bool canUploadToDrive READ canUploadToDrive NOTIFY driveChanged)
  // The consent the connector waits for, while one is pending: {id,
  // provider, title, message, continueText}; empty otherwise.
  Q_PROPERTY(QVariantMap driveConsent READ driveConsentView NOTIFY driveChanged)
  Q_PROPERTY(bool driveAuthorizing READ driveAuthorizing NOTIFY driveChanged)
  Q_PROPERTY(bool driveAuthorizationCancelled READ driveAuthorizationCancelled WRITE setDriveAuthorizationCancelled
                 NOTIFY driveChanged)

 public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    NameRole,
    FileRole,
    ExtensionRole,
    IsImageRole,
    IsGeneratedRole,
    SourceTextRole,
    ExpiresTextRole,
    CreatedTextRole,
    StatusTextRole,
    StatusIsErrorRole,
    ProcessingRole,
    ProgressTextRole,
    AudioDeletedRole,
    SelectedRole,
    ThumbnailPathRole,
    OriginalPathRole,
    HasExpiryRole,
    SymbolRole,
  };

  // Most files in one ZIP bundle, most bytes they may total, and how many
  // are fetched at once.
  static constexpr int kZipMaxFiles = 100;
  static constexpr std::uint64_t kZipMaxBytes = 524'288'000;
  static constexpr std::size_t kZipBatch = 5;

  struct Services {
    backend::Backend* backend = nullptr;
    foundation::FunctionGateway* gateway = nullptr;
    foundation::SignedInContext context;
    Texts texts;
    // Where opened and dragged local copies go to the desktop.
    rendering::UrlOpener* opener = nullptr;
    core::UuidSource* uuids = nullptr;  // null: random
    // The folder under which the private copies live (the system's
    // temporary folder when empty).
    std::filesystem::path temporaryRoot;
    // The largest stored file saved or opened locally.
    std::uint64_t downloadMaxBytes = 1024ull * 1024 * 1024;
    // Hands stored files to a new chat (the workspace's start page).
    std::function<void(std::vector<foundation::PendingChatFile>)> useInChat;
    // The signed-in user's effective roles: a student ("leerling") is
    // offered no drive links.
    std::vector<std::string> roles;
    // The tenant's Microsoft directory id, for the Microsoft connector.
    std::optional<std::string> microsoftTenantId;
    // The edition's product name, named in the connector consent.
    std::string productName;
    // How the drive sign-in waits and tells the time (empty: real seconds
    // on the steady clock); tests script both.
    std::function<bool(std::chrono::seconds, std::stop_token)> drivePause;
    std::function<std::chrono::steady_clock::time_point()> driveClock;
  };

  // A consent the user gives before an upload to a drive can go on: the
  // connector's request, the files still to send and the chosen link.
  struct DriveConsent {
    std::string id;
    DriveConnectRequired required;
    std::vector<CloudFileItem> items;
    DriveLink link;
  };

  explicit FilesModel(Services services, QObject* parent = nullptr);
  ~FilesModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  QString kind() const { return kind_; }
  void setKind(const QString& kind);
  bool loaded() const { return loaded_; }
  QString loadError() const { return loadError_; }
  int itemCount() const { return static_cast<int>(items_.size()); }
  int visibleCount() const { return static_cast<int>(visible_.size()); }
  QString search() const { return search_; }
  void setSearch(const QString& search);
  QString source() const { return source_; }
  void setSource(const QString& source);
  QString sortKey() const { return sortKey_; }
  bool sortAscending() const { return sortAscending_; }
  QStringList selection() const;
  void setSelection(const QStringList& ids);
  QString notice() const { return notice_; }
  QString alert() const { return alert_; }
  void setAlert(const QString& alert);
  QString activity() const { return activity_; }
  QString statusLine() const;
  QString noResultsText() const;
  QObject* uploadsObject() { return &uploadRows_; }
  QString defaultZipName() const;
  QString uid() const { return QString::fromStdString(services_.context.uid); }
  QObject* summary() const;
  QObject* preview() const { return preview_.get(); }
  CloudFilePreview* openPreviewModel() const { return preview_.get(); }
  QVariantList driveLinkRows() const;
  bool canUploadToDrive() const { return kind_ == QStringLiteral("files") && !driveLinks_.empty(); }
  QVariantMap driveConsentView() const;
  bool driveAuthorizing() const { return driveAuthorizing_; }
  bool driveAuthorizationCancelled() const { return driveCancelled_->load(); }
  void setDriveAuthorizationCancelled(bool cancelled);
  const std::vector<DriveLink>& driveLinks() const { return driveLinks_; }
  const std::optional<DriveConsent>& pendingDriveConsent() const { return driveConsent_; }

  // The records as listed (all of the kind) and as the table shows them.
  const std::vector<CloudFileItem>& items() const { return items_; }
  std::vector<CloudFileItem> visibleItems() const;
  const CloudFileItem* item(const std::string& id) const;
  const std::vector<std::shared_ptr<FileUpload>>& uploadJobs() const { return uploads_; }
  bool listening() const { return listener_ != nullptr; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void stop();
  Q_INVOKABLE void sortBy(const QString& key);
  Q_INVOKABLE void toggleSelected(const QString& id, bool extend);
  // The row menu for these ids: entries {action, label, enabled,
  // destructive} and {separator: true}.
  Q_INVOKABLE QVariantList menuFor(const QStringList& ids) const;
  // What the sheets and dialogs show of one record; empty when it is gone.
  Q_INVOKABLE QVariantMap itemDetails(const QString& id) const;
  Q_INVOKABLE QString text(const QString& key, const QVariantMap& params = {}) const;

  Q_INVOKABLE void upload(const QList<QUrl>& files);
  Q_INVOKABLE void retryUpload(const QString& id);
  // Stops a running upload (nothing of it stays stored) or removes a
  // finished or failed one, with its record when it has one.
  Q_INVOKABLE void discardUpload(const QString& id);

  Q_INVOKABLE void deleteFiles(const QStringList& ids);
  Q_INVOKABLE void rename(const QString& id, const QString& newName);
  // The rename sheet of record `id` with `typed` in its field: whether Save
  // is enabled, and Save itself, true when it renamed and the sheet closes.
  Q_INVOKABLE bool renameEnabled(const QString& id, const QString& typed) const;
  Q_INVOKABLE bool saveRename(const QString& id, const QString& typed);
  Q_INVOKABLE void toggleAutoDelete(const QString& id);
  Q_INVOKABLE void regenerate(const QString& id);
  Q_INVOKABLE void download(const QString& id, const QUrl& destination);
  Q_INVOKABLE void downloadZip(const QStringList& ids, const QUrl& destination);
  Q_INVOKABLE void openWithDefaultApplication(const QString& id);
  // Hands the records, in this order, to a new chat; records not found are
  // left out, and nothing happens when none is left.
  Q_INVOKABLE void useInChat(const QStringList& ids);
  // A private copy for dragging a file out, made anew for each drag from
  // the cached local copy once that is fetched (fetching starts on the
  // first ask); empty until then. The receiver never gets our cache.
  Q_INVOKABLE QUrl dragCopy(const QString& id);
  // The drag ended: cancelled, its copies go at once; dropped, they stay
  // for the receiver until the next drag starts or the model goes.
  Q_INVOKABLE void dragFinished(bool dropped);
  // The pointer let go before the file's copy was fetched: the fetch stops
  // where it is, and what it fetched is not handed to a later drag.
  Q_INVOKABLE void dragAbandoned(const QString& id);
  // Reads the user's active drive links again (none for a student; none,
  // silently, when they cannot be read).
  Q_INVOKABLE void refreshDriveLinks();
  // Whether the drive sheet may open for these files; without a link the
  // alert says that no drive is connected.
  Q_INVOKABLE bool prepareDriveUpload(const QStringList& ids);
  // Sends the listed records among `ids`, in order, to the first link with
  // `linkId`; records no longer listed are left out.
  Q_INVOKABLE void uploadToDrive(const QStringList& ids, const QString& linkId);
  // The pending consent accepted: the connector's sign-in in the browser,
  // then the files that were left. Declining only forgets it.
  Q_INVOKABLE void continueDriveConsent();
  Q_INVOKABLE void declineDriveConsent();
  void runDriveUpload(std::vector<CloudFileItem> items, DriveLink link, bool allowConsent);
  // The ZIP limit text for `count` files, empty within the limit.
  Q_INVOKABLE QString zipLimitMessage(int count) const;
  // The local file name a save proposes for a record.
  Q_INVOKABLE QString proposedName(const QString& id) const;
  // Where the save dialog proposes to write: the file's name (or a new
  // ZIP name) in the user's downloads folder, else documents, else home,
  // whichever exists first; a full file URL, so the dialog shows the name.
  Q_INVOKABLE QUrl proposedFile(const QString& id) const;
  Q_INVOKABLE QUrl proposedZipFile() const;

  // The preview of a record's private local copy (fetched first when
  // needed); nothing for a recording whose audio was removed. A copy that
  // cannot be made says so in the alert.
  Q_INVOKABLE void openPreview(const QString& id);
  Q_INVOKABLE void closePreview();

  // The summary sheet's paragraphs of one record, until closed.
  Q_INVOKABLE void openSummary(const QString& id);
  Q_INVOKABLE void closeSummary();

  void showNotice(const QString& text);
  // Where opened files go (tests hand in a recorder).
  void setUrlOpener(rendering::UrlOpener* opener) { services_.opener = opener; }

  // Names made safe for the local disk and unique within one bundle.
  static std::string safeLocalFileName(std::string_view name);
  static std::string uniqueEntryName(const std::string& name, std::set<std::string>& used);

 Q_SIGNALS:
  void kindChanged();
  void listingChanged();
  void searchChanged();
  void sourceChanged();
  void sortChanged();
  void selectionChanged();
  void noticeChanged();
  void alertChanged();
  void activityChanged();
  void statusLineChanged();
  // An action that ran on a worker finished (tests and the road wait on it).
  void operationFinished(const QString& operation);
  void summaryChanged();
  // A private copy went to a drag (tests follow it).
  void dragCopyMade(const QUrl& copy);
  void previewChanged();
  void driveChanged();

 private:
  template <class Done>
  void post(Done done) {
    app::postGuarded(self_, std::move(done));
  }
  std::string t(std::string_view key, const foundation::TextParams& params = {}) const;
  void applySnapshot(const QString& kind, std::vector<CloudFileItem> items);
  void refreshVisible();
  void setActivity(const QString& text);
  void setLoadError(const QString& text);
  void publishUploads();
  std::shared_ptr<FileUpload> job(const std::string& id) const;
  void runUpload(std::shared_ptr<FileUpload> job);
  void processFile(std::shared_ptr<FileUpload> job);
  void followRecord(std::shared_ptr<FileUpload> job);
  void applyRecord(std::shared_ptr<FileUpload> job, const CloudFileItem& record);
  void finishUpload(std::shared_ptr<FileUpload> job);
  void failUpload(std::shared_ptr<FileUpload> job, std::string text);
  void removeUploadJob(const std::string& id);
  std::filesystem::path temporaryRoot() const;
  // Blocking: the cached local copy of a stored object (fetched when
  // missing), within the download limit.
  std::filesystem::path localCopy(const std::string& id, const std::string& objectPath, const std::string& name,
                                  std::stop_token stop) const;
  std::string newId();
  static void removeFolders(std::vector<std::filesystem::path>& folders);

  Services services_;
  QString kind_ = QStringLiteral("files");
  bool loaded_ = false;
  QString loadError_;
  QString search_;
  QString source_ = QStringLiteral("all");
  QString sortKey_ = QStringLiteral("date");
  bool sortAscending_ = false;
  QSet<QString> selection_;
  QString notice_;
  QString alert_;
  QString activity_;
  QString lastStatusLine_;
  std::vector<CloudFileItem> items_;
  std::vector<CloudFileItem> visible_;
  std::vector<std::shared_ptr<FileUpload>> uploads_;
  UploadListModel uploadRows_;
  std::unique_ptr<QObject> summary_;
  std::unique_ptr<CloudFilePreview> preview_;
  std::map<std::string, QUrl> dragCopies_;
  // The running fetches of dragged files, each with its own stop.
  std::map<std::string, std::shared_ptr<std::stop_source>> dragFetches_;
  std::vector<std::filesystem::path> dragFolders_;
  std::vector<std::filesystem::path> droppedFolders_;
  std::vector<DriveLink> driveLinks_;
  std::optional<DriveConsent> driveConsent_;
  bool driveAuthorizing_ = false;
  // Read by the sign-in's worker between its waits.
  std::shared_ptr<std::atomic<bool>> driveCancelled_ = std::make_shared<std::atomic<bool>>(false);
  QTimer noticeTimer_;
  std::unique_ptr<backend::ListenerRegistration> listener_;
  int listingGeneration_ = 0;
  QPointer<FilesModel> self_;
  // Last: joined first when the model goes, before anything they report to.
  app::BackgroundJobs jobs_;
};

}  // namespace corvane::files
