#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "inspector/file_preview_model.h"
#include "inspector/inspector_model.h"
#include "ui/map_list_model.h"

namespace corvane::inspector {



// The rows of the file tree: every listed entry of the work folder and of
// each expanded folder below it, in tree order, as
// {key, name, path, depth, folder, expanded, symbol, placeholder}; an
// expanded empty folder has one placeholder row.
class FileTreeRows final : public app::MapListModel {
  Q_OBJECT

 public:
  using MapListModel::MapListModel;
  void assign(const QVariantList& rows);
};

// The files tab: the chat's work folder as a tree that expands folder by
// folder, hidden entries on demand, and the preview of the file the chat
// keeps shown. Listed folders are watched, so a file a run makes shows
// while the tab is open; the refresh button lists everything again.
class WorkspaceFilesModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the inspector")
  Q_PROPERTY(bool hasRoot READ hasRoot NOTIFY rootChanged)
  Q_PROPERTY(QString root READ rootText NOTIFY rootChanged)
  Q_PROPERTY(bool showHidden READ showHidden WRITE setShowHidden NOTIFY treeChanged)
  // Changes with every hidden-files switch and refresh: the list is made
  // anew, every folder collapsed.
  Q_PROPERTY(QString identity READ identity NOTIFY treeChanged)
  Q_PROPERTY(QAbstractListModel* tree READ tree CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY treeChanged)
  // The preview of the shown file; null while the tree shows.
  Q_PROPERTY(QObject* preview READ previewObject NOTIFY previewChanged)

 public:
  struct Services {
    Texts texts;
    std::function<void(const QString& relativePath)> show;  // keeps the chat's shown file
    std::function<void()> back;                             // forgets it
    std::function<void(const std::string& path)> openFile;  // the default application
  };

  explicit WorkspaceFilesModel(Services services, QObject* parent = nullptr);
  ~WorkspaceFilesModel() override;

  bool hasRoot() const { return root_.has_value(); }
  QString rootText() const;
  void setRoot(std::optional<std::filesystem::path> root);
  bool showHidden() const { return showHidden_; }
  void setShowHidden(bool on);
  QString identity() const;
  QAbstractListModel* tree() { return &rows_; }
  int count() const { return static_cast<int>(rows_.rowCount()); }
  QObject* previewObject() const;
  FilePreviewModel* preview() const { return preview_; }
  // The chat's shown file changed (empty: none).
  void setShownFile(const QString& path);

  // Expands or collapses the folder at `path` (absolute).
  Q_INVOKABLE void toggle(const QString& path);
  // Previews the file at `path` (absolute).
  Q_INVOKABLE void open(const QString& path);
  Q_INVOKABLE void refresh();
  // As the tab comes back: hidden files off, every folder collapsed.
  void reset();
  Q_INVOKABLE void back();
  Q_INVOKABLE void openWithDefaultApp(const QString& path);
  // Opens the folder that holds `path` in the file manager.
  Q_INVOKABLE void showInFolder(const QString& path);
  Q_INVOKABLE QString text(const QString& key) const;

 Q_SIGNALS:
  void rootChanged();
  void treeChanged();
  void previewChanged();

 private:
  void rebuild();
  void listInto(QVariantList& rows, std::vector<QString>& keys, const std::filesystem::path& folder, int depth);

  Services services_;
  std::optional<std::filesystem::path> root_;
  bool showHidden_ = false;
  int reload_ = 0;
  std::set<std::string> expanded_;
  FileTreeRows rows_;
  QFileSystemWatcher watcher_;
  QString shownFile_;
  QPointer<FilePreviewModel> preview_;
};

}  // namespace corvane::inspector
