/*
 * Drives the video list screen: rows_ holds the loaded records, proxy_ filters them by category
 * and search, and backend work runs as jobs on jobs_. Deleting, confirming media and publishing
 * take two steps: an ask method keeps a copy of the record, and the confirming method consumes
 * that copy before it starts the job, so one confirmation starts one job. The editor and the
 * folder picker are sub-states with their own signals. Closing the editor reloads the list, and
 * choosing a folder in the picker starts a workflow through the same path as the confirmations.
 */
#include "admin/content/video_library_model.h"

#include "admin/content/content_operations.h"
#include "admin/content/video_editor_model.h"
#include "admin/content/video_save_scope.h"
#include "admin/model/admin_tables.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_workspace.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {

// The text lookup given to rows_ keeps a reference to the workspace, so the workspace must outlive
// this model. A search left pending for the videos route is applied before the first load, so the
// first rows already arrive filtered.
VideoLibraryModel::VideoLibraryModel(AdminWorkspace& workspace, QObject* parent)
    : AdminTableScreenModel(workspace.model(), -1, true, false, parent),
      workspace_(workspace),
      rows_([&workspace](const std::string& key) { return workspace.texts().text(key); }),
      proxy_(toQString(workspace.texts().language())) {
  proxy_.setSourceModel(&rows_);
  query_ = toQString(workspace.takePendingSearch(AdminRoute::videos));
  applyQuery();
  folder_ = QStringLiteral("/Video Team/") + toQString(std::string(foundation::appTitle(workspace.setup().edition))) + "/";
  follow(workspace);
  // Whether a folder may be chosen follows the busy flag.
  connect(this, &AdminTableScreenModel::busyChanged, this, &VideoLibraryModel::pickerChanged);
  // load() returns at once while loading_ is set, so the flag must be cleared before the first
  // call.
  loading_ = false;
  load();
}

VideoLibraryModel::~VideoLibraryModel() = default;

void VideoLibraryModel::applyQuery() { proxy_.setQuery(query_); }

void VideoLibraryModel::setCategory(const QString& category) {
  if (category == category_) return;
  category_ = category;
  proxy_.setCategory(category.toStdString());
  Q_EMIT stateChanged();
}

// The empty value comes first and equals the initial category_, so an untouched screen matches the
// first entry.
QVariantList VideoLibraryModel::categories() const {
  QVariantList out{QVariantMap{{"value", QString()}, {"label", toQString(workspace_.texts().text("ADMIN.VIDEOS.ALL_CATEGORIES"))}}};
  for (const auto& [value, label] : videoCategoryLabels())
    out.push_back(QVariantMap{{"value", toQString(std::string(value))}, {"label", toQString(workspace_.texts().text(label))}});
  return out;
}

bool VideoLibraryModel::showsEmpty() const { return !loading_ && failure_.isEmpty() && rowCount() == 0; }

// The central tenant can create videos without a school; for another tenant a school must be
// selected first.
bool VideoLibraryModel::canCreate() const {
  if (loading_ || busy()) return false;
  return model_.tenantKey() == NativeAdminModel::kCentralTenant || !model_.schoolID().empty();
}

QObject* VideoLibraryModel::editor() const { return editor_.data(); }
VideoEditorModel* VideoLibraryModel::editorModel() const { return editor_.data(); }

// deletion_ is reset only in deleteRows(), so a question dropped without deleting leaves the copy
// behind. Testing deleteAsked() as well keeps that old title from showing.
QString VideoLibraryModel::deletionTitle() const {
  return deleteAsked() && deletion_ ? toQString(videoRowTitle(*deletion_)) : QString();
}
QString VideoLibraryModel::mediaTitle() const {
  return confirmingMedia_ ? toQString(videoRowTitle(*confirmingMedia_)) : QString();
}

// Searches all loaded rows, including those the filter hides. The pointer goes stale with the next
// setRows(), so callers copy the record instead of keeping the pointer.
const AdminManagedRecord* VideoLibraryModel::find(const std::string& id) const {
  for (const auto& record : rows_.rows())
    if (record.id == id) return &record;
  return nullptr;
}

void VideoLibraryModel::load() {
  // A second request while one runs is dropped; every load shows its
  // progress, and a failure keeps the videos loaded before.
  if (loading_) return;
  failure_.clear();
  readRows(
      jobs_, startLoad(), false, [](NativeAdminModel& model, std::stop_token stop) { return loadVideos(model, stop); },
      [this](std::vector<AdminManagedRecord> records) {
        rows_.setRows(std::move(records));
        return QString();
      });
}

// One editor at a time: a second request is ignored while editor_ is set. An empty record opens
// the editor for a new video. Saving and closing both end in closeEditor().
void VideoLibraryModel::openEditor(std::optional<AdminManagedRecord> record) {
  if (editor_) return;
  editor_ = new VideoEditorModel(workspace_, std::move(record), this);
  connect(editor_, &VideoEditorModel::saved, this, &VideoLibraryModel::closeEditor);
  connect(editor_, &VideoEditorModel::closed, this, &VideoLibraryModel::closeEditor);
  Q_EMIT editorChanged();
}

void VideoLibraryModel::createVideo() {
  if (!canCreate()) return;
  openEditor(std::nullopt);
}

void VideoLibraryModel::openVideo(const QString& id) {
  if (busy()) return;
  if (const auto* record = find(id.toStdString())) openEditor(*record);
}

void VideoLibraryModel::closeEditor() {
  VideoEditorModel* open = editor_.data();
  if (open == nullptr) return;
  if (open->locked()) return;  // an upload or save runs: the sheet stays
  // closeEditor() runs from the editor's own signals, so deleting it directly would destroy an
  // object still in use. editor_ is cleared by hand because the QPointer would stay set until the
  // deferred deletion, and openEditor() would refuse until then.
  open->deleteLater();
  editor_.clear();
  Q_EMIT editorChanged();
  load();
}

void VideoLibraryModel::askDelete(const QStringList& ids) {
  if (busy() || ids.size() != 1) return;
  if (const auto* record = find(ids.front().toStdString())) {
    // The copy is stored before the base class is told, so deletionTitle() already finds its
    // record.
    deletion_ = *record;
    AdminTableScreenModel::askDelete(ids);
  }
}

void VideoLibraryModel::deleteRows(const QStringList& ids) {
  // Deletes only what was asked about: with deletion_ holding "a", the lists ["b"] and ["a", "b"]
  // both do nothing.
  if (!deletion_ || ids != QStringList{toQString(deletion_->id)}) return;
  const AdminManagedRecord record = *deletion_;
  deletion_.reset();
  startFramed(
      jobs_, this, model_,
      [record](NativeAdminModel& model, std::stop_token stop) {
        // A deletion goes through the ordinary save operation: remove is set, the values are an
        // empty object, and original carries the record as it was when the question was asked.
        VideoSave save;
        save.id = record.id;
        save.remove = true;
        save.values = core::JSONValue::object();
        save.original = record;
        saveVideoRecord(model, save, stop);
      },
      [this](bool done) {
        Q_EMIT finished(done);
        load();
      },
      workspace_.texts().text("ADMIN.VIDEOS.VIDEO_DELETED"));
}

void VideoLibraryModel::askConfirmMedia(const QString& id) {
  if (busy()) return;
  if (const auto* record = find(id.toStdString())) {
    confirmingMedia_ = *record;
    Q_EMIT stateChanged();
  }
}

void VideoLibraryModel::cancelConfirmMedia() {
  confirmingMedia_.reset();
  Q_EMIT stateChanged();
}

void VideoLibraryModel::confirmMedia() {
  if (!confirmingMedia_) return;
  // The id is copied out first because the reset destroys the record it belongs to. Unlike a
  // deletion, this job ends without a reload.
  const std::string id = confirmingMedia_->id;
  confirmingMedia_.reset();
  Q_EMIT stateChanged();
  startFramed(
      jobs_, this, model_, [id](NativeAdminModel& model, std::stop_token stop) { authorizeVideoMedia(model, id, stop); },
      [this](bool done) { Q_EMIT finished(done); }, workspace_.texts().text("NATIVE.CONTENT_MEDIA.CONFIRMED"));
}

}  // namespace corvane::app::admin

namespace corvane::app::admin {

bool VideoLibraryModel::platformSuper() const { return model_.isPlatformSuper(); }

void VideoLibraryModel::setFolder(const QString& folder) {
  if (folder == folder_) return;
  folder_ = folder;
  Q_EMIT stateChanged();
}

QString VideoLibraryModel::publishingTitle() const { return publishing_ ? toQString(videoRowTitle(*publishing_)) : QString(); }

void VideoLibraryModel::askStartWorkflow() {
  if (!platformSuper() || busy() || folder_.isEmpty()) return;
  workflowAsked_ = true;
  Q_EMIT stateChanged();
}

void VideoLibraryModel::cancelWorkflow() {
  workflowAsked_ = false;
  Q_EMIT stateChanged();
}

void VideoLibraryModel::confirmWorkflow() {
  if (!workflowAsked_) return;
  workflowAsked_ = false;
  Q_EMIT stateChanged();
  // The folder is read now, not when the question was asked, so a change made in between counts.
  startWorkflow("videoCreate", std::nullopt, folder_.toStdString());
}

void VideoLibraryModel::askPublish(const QString& id) {
  if (!platformSuper() || busy()) return;
  if (const auto* record = find(id.toStdString())) {
    publishing_ = *record;
    Q_EMIT stateChanged();
  }
}

void VideoLibraryModel::cancelPublish() {
  publishing_.reset();
  Q_EMIT stateChanged();
}

void VideoLibraryModel::confirmPublish() {
  if (!publishing_) return;
  auto record = std::move(publishing_);
  // Moving from an optional leaves it engaged with an emptied record; without the reset
  // publishing_ would still count as set and confirmPublish() could run again.
  publishing_.reset();
  Q_EMIT stateChanged();
  startWorkflow("videoYoutubePublish", std::move(record), {});
}

// Shared by creation, which passes a folder and no record, and publication, which passes a record
// and an empty folder. The job works on copies of its arguments. Success reloads the list; failure
// only stores the message in failure_, which the next load clears.
void VideoLibraryModel::startWorkflow(const std::string& workflow, std::optional<AdminManagedRecord> record,
                                      const std::string& folder) {
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [model, workflow, record, folder](std::stop_token stop) {
        return triggerVideoWorkflow(*model, workflow, record, folder, stop).value_or("");
      },
      [this](std::string) {
        Q_EMIT finished(true);
        load();
      },
      [this](std::exception_ptr error) {
        failure_ = toQString(foundation::nativeErrorMessage(error));
        Q_EMIT stateChanged();
        Q_EMIT finished(false);
      });
}

void VideoLibraryModel::openFolderPicker() {
  if (!platformSuper() || busy()) return;
  // Each showing starts afresh: nothing of an earlier one can be chosen.
  pickerOpen_ = true;
  pickerPath_.clear();
  pickerParent_.clear();
  pickerFolders_.clear();
  pickerError_.clear();
  pickerStart_ = folder_.isEmpty() ? QStringLiteral("/") : folder_;
  Q_EMIT pickerChanged();
  browseFolder(pickerStart_);
}

void VideoLibraryModel::retryFolder() { browseFolder(pickerPath_.isEmpty() ? pickerStart_ : pickerPath_); }

void VideoLibraryModel::browseFolder(const QString& path) {
  if (!pickerOpen_) return;
  // Each request gets its own number. If a second folder is opened while request 1 runs,
  // pickerGeneration_ becomes 2, the predicate of request 1 turns false and its late answer no
  // longer counts as current.
  const int generation = ++pickerGeneration_;
  pickerLoading_ = true;
  pickerError_.clear();
  Q_EMIT pickerChanged();
  NativeAdminModel* model = &model_;
  const std::string wanted = path.toStdString();
  startRead(
      jobs_, this, [model, wanted](std::stop_token stop) { return listMediaServerFolders(*model, wanted, stop); },
      [this, generation] { return generation == pickerGeneration_; },
      [this](MediaServerListing listing) {
        pickerLoading_ = false;
        // The path comes from the listing rather than from the request, and chooseFolder()
        // compares against this form.
        pickerPath_ = toQString(listing.currentPath);
        pickerParent_ = listing.parentPath ? toQString(*listing.parentPath) : QString();
        pickerFolders_.clear();
        for (const auto& entry : listing.folders)
          pickerFolders_.push_back(QVariantMap{{"name", toQString(entry.name)}, {"path", toQString(entry.path)}});
        Q_EMIT pickerChanged();
      },
      [this](std::string error) {
        // The folders shown before stay, with the message.
        pickerLoading_ = false;
        pickerError_ = toQString(error);
        Q_EMIT pickerChanged();
      });
}

void VideoLibraryModel::chooseFolder(const QString& path) {
  // Only the folder the last listing gave, and only while it stands.
  if (!canChooseFolder() || path != pickerPath_) return;
  const QString chosen = pickerPath_;
  setFolder(chosen);
  // Closing makes canChooseFolder() false, so a second call for the same folder starts no second
  // workflow.
  closeFolderPicker();
  startWorkflow("videoCreate", std::nullopt, chosen.toStdString());
}

void VideoLibraryModel::closeFolderPicker() {
  if (!pickerOpen_) return;
  pickerOpen_ = false;
  // Outdates a listing still running, so it cannot write into the closed picker or into its next
  // showing.
  ++pickerGeneration_;
  pickerLoading_ = false;
  Q_EMIT pickerChanged();
}

}  // namespace corvane::app::admin
