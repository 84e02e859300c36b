/*
 * Flattens a work folder into the rows of a tree and holds the preview of one chosen file. The
 * root, the hidden-files switch and the set of expanded paths decide the rows; a change to them
 * ends in rebuild(), which lists and watches the folders afresh before announcing the new tree.
 * Choosing a file takes two steps: open() only passes a path to the show service, and
 * setShownFile() is what swaps the preview.
 */
#include "inspector/workspace_files_model.h"

#include <QDir>
#include <QVariantMap>

#include "inspector/file_preview_model.h"
#include "inspector/file_tree.h"
#include "ui/qt_conversions.h"

namespace corvane::inspector {

namespace fs = std::filesystem;

// The keys let assignByKey tell which rows are the same as before. They are read from the rows
// themselves, so each row map needs its "key" entry.
void FileTreeRows::assign(const QVariantList& rows) {
  std::vector<QString> keys;
  keys.reserve(static_cast<std::size_t>(rows.size()));
  for (const auto& row : rows) keys.push_back(row.toMap().value(QStringLiteral("key")).toString());
  assignByKey(rows, std::move(keys));
}

WorkspaceFilesModel::WorkspaceFilesModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), rows_(this) {
  // A change on disk relists the whole tree but leaves expanded_ alone, so open folders stay open.
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { rebuild(); });
}

WorkspaceFilesModel::~WorkspaceFilesModel() = default;

QString WorkspaceFilesModel::rootText() const { return root_ ? app::toQString(root_->string()) : QString(); }

void WorkspaceFilesModel::setRoot(std::optional<fs::path> root) {
  if (root == root_) return;
  root_ = std::move(root);
  // The set holds full paths, which mean nothing under another root.
  expanded_.clear();
  rebuild();
  Q_EMIT rootChanged();
  // The shown file is below the folder.
  const QString shown = shownFile_;
  // Cleared first because setShownFile() returns early for an unchanged path. With "a.txt" shown,
  // it would otherwise keep the preview of the old folder's a.txt.
  shownFile_.clear();
  setShownFile(shown);
}

void WorkspaceFilesModel::setShowHidden(bool on) {
  if (on == showHidden_) return;
  showHidden_ = on;
  expanded_.clear();
  rebuild();
}

QString WorkspaceFilesModel::identity() const {
  // Gives "false-0" after reset() and "false-1" after one refresh(), so a reload changes the
  // identity even when the files are the same.
  return QStringLiteral("%1-%2").arg(showHidden_ ? QStringLiteral("true") : QStringLiteral("false")).arg(reload_);
}

QObject* WorkspaceFilesModel::previewObject() const { return preview_; }

void WorkspaceFilesModel::refresh() {
  ++reload_;
  expanded_.clear();
  rebuild();
}

void WorkspaceFilesModel::reset() {
  showHidden_ = false;
  reload_ = 0;
  expanded_.clear();
  rebuild();
}

void WorkspaceFilesModel::rebuild() {
  QVariantList rows;
  std::vector<QString> keys;
  const QStringList watched = watcher_.directories();
  // Old watches go before listInto() adds the new ones, which leaves only the root and the open
  // folders watched. Qt warns about an empty list, hence the check.
  if (!watched.isEmpty()) watcher_.removePaths(watched);
  if (root_) {
    watcher_.addPath(app::toQString(root_->string()));
    listInto(rows, keys, *root_, 0);
  }
  rows_.assign(rows);
  Q_EMIT treeChanged();
}

void WorkspaceFilesModel::listInto(QVariantList& rows, std::vector<QString>& keys, const fs::path& folder, int depth) {
  const auto entries = listFolder(folder, showHidden_);
  if (entries.empty()) {
    // The suffix keeps this key apart from the folder's own row: an empty /w/a has the key "/w/a",
    // its placeholder "/w/a/\n".
    const QString key = app::toQString(folder.string()) + QStringLiteral("/\n");
    rows.push_back(QVariantMap{{"key", key},
                               {"name", text(QStringLiteral("DESKTOP_FILE_VIEWER.EMPTY_FOLDER"))},
                               {"path", QString()},
                               {"depth", depth},
                               {"folder", false},
                               {"expanded", false},
                               {"symbol", QString()},
                               {"placeholder", true}});
    keys.push_back(key);
    return;
  }
  for (const auto& entry : entries) {
    const std::string path = entry.path.string();
    const bool expanded = entry.folder && expanded_.contains(path);
    rows.push_back(QVariantMap{{"key", app::toQString(path)},
                               {"name", app::toQString(entry.name)},
                               {"path", app::toQString(path)},
                               {"depth", depth},
                               {"folder", entry.folder},
                               {"expanded", expanded},
                               {"symbol", app::toQString(entry.folder ? "folder" : fileKindSymbol(entry.path))},
                               {"placeholder", false}});
    keys.push_back(app::toQString(path));
    if (expanded) {
      watcher_.addPath(app::toQString(path));
      // Recursing here puts the children directly below their folder, one level deeper. Folders
      // inside a collapsed one are not visited but stay in expanded_, so they are open again when
      // the outer folder is.
      listInto(rows, keys, entry.path, depth + 1);
    }
  }
}

void WorkspaceFilesModel::toggle(const QString& path) {
  const std::string key = app::toStdString(path);
  // erase() returns 0 when the path was not there, which means the folder was closed and must now
  // be added. The string has to equal the row's "path", since listInto() looks it up as it is.
  if (!expanded_.erase(key)) expanded_.insert(key);
  rebuild();
}

void WorkspaceFilesModel::open(const QString& path) {
  if (!root_ || path.isEmpty()) return;
  const QString relative = app::toQString(relativePath(app::toStdString(path), *root_));
  if (services_.show) services_.show(relative);
}

void WorkspaceFilesModel::back() {
  if (services_.back) services_.back();
}

void WorkspaceFilesModel::setShownFile(const QString& path) {
  // The second half compares having a preview with needing one. A path set while there was no root
  // has no preview yet, so the same path is tried again.
  if (path == shownFile_ && (preview_ != nullptr) == !path.isEmpty()) return;
  shownFile_ = path;
  // Deletion waits for the event loop, as views may still be using the old preview until
  // previewChanged reaches them.
  if (preview_) preview_->deleteLater();
  preview_ = nullptr;
  if (!path.isEmpty() && root_) {
    const std::string kept = app::toStdString(path);
    const auto file = shownFilePath(*root_, kept);
    const QString name = app::toQString(fs::path(kept).filename().string());
    preview_ = new FilePreviewModel(file, name, services_.texts, this);
  }
  Q_EMIT previewChanged();
}

void WorkspaceFilesModel::openWithDefaultApp(const QString& path) {
  if (!path.isEmpty() && services_.openFile) services_.openFile(app::toStdString(path));
}

void WorkspaceFilesModel::showInFolder(const QString& path) {
  if (path.isEmpty() || !services_.openFile) return;
  // The parent folder goes through the same service as a file: /w/data/x.csv opens /w/data.
  services_.openFile(fs::path(app::toStdString(path)).parent_path().string());
}

QString WorkspaceFilesModel::text(const QString& key) const {
  // Without a text service the key itself is shown.
  return app::toQString(services_.texts ? services_.texts(app::toStdString(key)) : app::toStdString(key));
}

}  // namespace corvane::inspector
