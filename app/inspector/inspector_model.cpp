/*
 * Connects one chat's inspector to state that its owner keeps: panel and shown file are written
 * through the services and read back, while the folder is set directly. A request stores its
 * values first, then refresh compares the service's state with the copy held here and signals only
 * a difference. The owner reports a changed shown file through shownFileMoved, the one place that
 * passes it on to the files panel after construction.
 */
#include "inspector/inspector_model.h"

#include "inspector/progress_panel_model.h"
#include "inspector/workspace_files_model.h"
#include "ui/qt_conversions.h"

namespace corvane::inspector {

// Both panels are children of this object, so the callbacks that capture it do not outlive it. The
// progress panel goes through showFile, which also switches to the files tab; the files panel only
// sets the file.
InspectorModel::InspectorModel(std::string chatId, Services services, QObject* parent)
    : QObject(parent), chatId_(std::move(chatId)), services_(std::move(services)) {
  if (services_.state) state_ = services_.state();
  progress_ = new ProgressPanelModel(services_.texts, [this](const QString& path) { showFile(path); }, this);
  WorkspaceFilesModel::Services files;
  files.texts = services_.texts;
  files.show = [this](const QString& path) {
    if (services_.setShownFile) services_.setShownFile(path);
  };
  files.back = [this] { closeFile(); };
  files.openFile = services_.openFile;
  files_ = new WorkspaceFilesModel(std::move(files), this);
  files_->setShownFile(shownFile());
}

InspectorModel::~InspectorModel() = default;

QString InspectorModel::chatId() const { return app::toQString(chatId_); }
QString InspectorModel::panel() const { return app::toQString(workspace::rawValue(state_.panel)); }
QString InspectorModel::folder() const { return folder_ ? app::toQString(*folder_) : QString(); }
QString InspectorModel::shownFile() const { return services_.shownFile ? services_.shownFile() : QString(); }
QObject* InspectorModel::progressObject() const { return progress_; }
QObject* InspectorModel::filesObject() const { return files_; }

void InspectorModel::setFolder(std::optional<std::string> folder) {
  // An empty path becomes none before the comparison, so hasFolder is never true for "".
  if (folder && folder->empty()) folder.reset();
  if (folder == folder_) return;
  folder_ = std::move(folder);
  files_->setRoot(folder_ ? std::optional<std::filesystem::path>(*folder_) : std::nullopt);
  Q_EMIT folderChanged();
}

void InspectorModel::refresh() {
  if (!services_.state) return;
  const workspace::InspectorState state = services_.state();
  if (state == state_) return;
  // Each visit of the files tab starts with its tree collapsed and hidden
  // files off; the shown file stays.
  const bool toFiles = state.panel == workspace::InspectorPanel::files && state_.panel != state.panel;
  state_ = state;
  if (toFiles) files_->reset();
  Q_EMIT stateChanged();
}

void InspectorModel::shownFileMoved() {
  files_->setShownFile(shownFile());
  Q_EMIT shownFileChanged();
}

void InspectorModel::showPanel(const QString& panel) {
  const auto parsed = workspace::inspectorPanelFromRaw(app::toStdString(panel));
  if (!parsed || !services_.setState) return;
  services_.setState({*parsed, true});
  // If setState already led to a refresh, this one finds equal states and signals nothing.
  refresh();
}

void InspectorModel::showFile(const QString& path) {
  if (path.isEmpty()) return;
  // The file is stored before the panel changes, so the files tab does not appear with the
  // previous one.
  if (services_.setShownFile) services_.setShownFile(path);
  if (services_.setState) services_.setState({workspace::InspectorPanel::files, true});
  refresh();
}

void InspectorModel::closeFile() {
  if (services_.setShownFile) services_.setShownFile(QString());
}

QString InspectorModel::text(const QString& key) const {
  return app::toQString(services_.texts ? services_.texts(app::toStdString(key)) : app::toStdString(key));
}

}  // namespace corvane::inspector
