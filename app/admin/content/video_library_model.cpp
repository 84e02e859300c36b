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
namespace {


const std::string* textField(const backend::DocumentData& data, const char* key) {
  const auto found = data.find(key);
  return found == data.end() ? nullptr : found->second.stringValue();
}

bool isPublished(const backend::DocumentData& data) {
  const auto found = data.find("_fl_meta_");
  const auto* meta = found == data.end() ? nullptr : found->second.mapValue();
  if (meta == nullptr) return false;
  const auto status = meta->find("status");
  return status != meta->end() && status->second.stringValue() && *status->second.stringValue() == "publish";
}

std::string titleOf(const AdminManagedRecord& record) {
  const auto* title = textField(record.data, "titel");
  return title ? *title : record.id;
}

}  // namespace

VideoLibraryModel::VideoLibraryModel(AdminWorkspace& workspace, QObject* parent)
    : QObject(parent), workspace_(workspace), model_(workspace.model()) {
  search_ = toQString(workspace.takePendingSearch(AdminRoute::videos));
  busy_ = model_.busy();
  school_ = model_.schoolID();
  folder_ = QStringLiteral("/Video Team/") + toQString(std::string(foundation::appTitle(workspace.setup().edition))) + "/";
  connect(&workspace, &AdminWorkspace::messagesChanged, this, &VideoLibraryModel::modelChanged);
  load();
}

VideoLibraryModel::~VideoLibraryModel() = default;

void VideoLibraryModel::modelChanged() {
  const bool wasBusy = busy_;
  busy_ = model_.busy();
  if (busy_ != wasBusy) Q_EMIT pickerChanged();
  // Another school: its videos (a load under way finishes first, refused).
  if (model_.schoolID() != school_) {
    school_ = model_.schoolID();
    load();
  }
  Q_EMIT stateChanged();
}

void VideoLibraryModel::setSearch(const QString& search) {
  if (search == search_) return;
  search_ = search;
  Q_EMIT stateChanged();
}

void VideoLibraryModel::setCategory(const QString& category) {
  if (category == category_) return;
  category_ = category;
  Q_EMIT stateChanged();
}

QVariantList VideoLibraryModel::categories() const {
  QVariantList out{QVariantMap{{"value", QString()}, {"label", toQString(workspace_.texts().text("ADMIN.VIDEOS.ALL_CATEGORIES"))}}};
  for (const auto& [value, label] : videoCategoryLabels())
    out.push_back(QVariantMap{{"value", toQString(std::string(value))}, {"label", toQString(workspace_.texts().text(label))}});
  return out;
}

QVariantList VideoLibraryModel::rows() const {
  QVariantList out;
  const std::string search = search_.toStdString();
  const std::string category = category_.toStdString();
  for (const auto& record : records_) {
    if (!videoMatches(record.data, search, category)) continue;
    const bool published = isPublished(record.data);
    out.push_back(QVariantMap{{"id", toQString(record.id)},
                              {"title", toQString(titleOf(record))},
                              {"published", published},
                              {"status", toQString(workspace_.texts().text(published ? "ADMIN.VISIBLE" : "ADMIN.DRAFT"))}});
  }
  return out;
}

bool VideoLibraryModel::showsEmpty() const { return !loading_ && failure_.isEmpty() && rows().isEmpty(); }

bool VideoLibraryModel::canCreate() const {
  if (loading_ || busy_) return false;
  return model_.tenantKey() == NativeAdminModel::kCentralTenant || !model_.schoolID().empty();
}

QObject* VideoLibraryModel::editor() const { return editor_.data(); }
VideoEditorModel* VideoLibraryModel::editorModel() const { return editor_.data(); }

QString VideoLibraryModel::deletionTitle() const { return deletion_ ? toQString(titleOf(*deletion_)) : QString(); }
QString VideoLibraryModel::mediaTitle() const { return confirmingMedia_ ? toQString(titleOf(*confirmingMedia_)) : QString(); }

const AdminManagedRecord* VideoLibraryModel::find(const std::string& id) const {
  for (const auto& record : records_)
    if (record.id == id) return &record;
  return nullptr;
}

void VideoLibraryModel::load() {
  // A second request while one runs is dropped.
  if (loading_) return;
  loading_ = true;
  failure_.clear();
  Q_EMIT stateChanged();
  NativeAdminModel* model = &model_;
  jobs_.run(
      this, [model](std::stop_token stop) { return loadVideos(*model, stop); },
      [this](std::vector<AdminManagedRecord> records) {
        records_ = std::move(records);
        loading_ = false;
        Q_EMIT stateChanged();
        Q_EMIT loaded();
      },
      [this](std::exception_ptr error) {
        // The records loaded before stay listed.
        failure_ = toQString(foundation::nativeErrorMessage(error));
        loading_ = false;
        Q_EMIT stateChanged();
        Q_EMIT loaded();
      });
}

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
  if (busy_) return;
  if (const auto* record = find(id.toStdString())) openEditor(*record);
}

void VideoLibraryModel::closeEditor() {
  VideoEditorModel* open = editor_.data();
  if (open == nullptr) return;
  if (open->locked()) return;  // an upload or save runs: the sheet stays
  open->deleteLater();
  editor_.clear();
  Q_EMIT editorChanged();
  load();
}

void VideoLibraryModel::askDelete(const QString& id) {
  if (busy_) return;
  if (const auto* record = find(id.toStdString())) {
    deletion_ = *record;
    Q_EMIT stateChanged();
  }
}

void VideoLibraryModel::cancelDelete() {
  deletion_.reset();
  Q_EMIT stateChanged();
}

void VideoLibraryModel::confirmDelete() {
  if (!deletion_) return;
  const AdminManagedRecord record = *deletion_;
  deletion_.reset();
  Q_EMIT stateChanged();
  startFramed(
      jobs_, this, model_,
      [record](NativeAdminModel& model, std::stop_token stop) {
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
  if (busy_) return;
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

QString VideoLibraryModel::publishingTitle() const { return publishing_ ? toQString(titleOf(*publishing_)) : QString(); }

void VideoLibraryModel::askStartWorkflow() {
  if (!platformSuper() || busy_ || folder_.isEmpty()) return;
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
  startWorkflow("videoCreate", std::nullopt, folder_.toStdString());
}

void VideoLibraryModel::askPublish(const QString& id) {
  if (!platformSuper() || busy_) return;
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
  publishing_.reset();
  Q_EMIT stateChanged();
  startWorkflow("videoYoutubePublish", std::move(record), {});
}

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
  if (!platformSuper() || busy_) return;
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
  closeFolderPicker();
  startWorkflow("videoCreate", std::nullopt, chosen.toStdString());
}

void VideoLibraryModel::closeFolderPicker() {
  if (!pickerOpen_) return;
  pickerOpen_ = false;
  ++pickerGeneration_;
  pickerLoading_ = false;
  Q_EMIT pickerChanged();
}

}  // namespace corvane::app::admin
