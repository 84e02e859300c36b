#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "workspace/navigation.h"

namespace corvane::inspector {

class ProgressPanelModel;
class WorkspaceFilesModel;

// Texts in the current interface language; a key without a text comes back
// as the key itself.
using Texts = std::function<std::string(std::string_view key)>;
// The text of `key`, or the key itself when there are no texts.
inline std::string lookupText(const Texts& texts, std::string_view key) {
  return texts ? texts(key) : std::string(key);
}

// The inspector beside one open chat: which of its five panels shows (the
// chat's inspector state in the workspace), whether it is open, the chat's
// work folder and the file its files tab previews. The chat screen owns the
// inspector's width and places the view while the state is open.
class InspectorModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the open chat")
  Q_PROPERTY(QString chatId READ chatId CONSTANT)
  Q_PROPERTY(bool open READ open NOTIFY stateChanged)
  // "changes", "commands", "progress", "files" or "browser".
  Q_PROPERTY(QString panel READ panel NOTIFY stateChanged)
  // The chat's work folder; empty when it has none.
  Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
  Q_PROPERTY(bool hasFolder READ hasFolder NOTIFY folderChanged)
  // The file the files tab previews, relative to the work folder (a leading
  // "/" is allowed); empty: the files tab shows the tree.
  Q_PROPERTY(QString shownFile READ shownFile NOTIFY shownFileChanged)
  Q_PROPERTY(QObject* progress READ progressObject CONSTANT)
  Q_PROPERTY(QObject* files READ filesObject CONSTANT)

 public:
  struct Services {
    std::function<workspace::InspectorState()> state;
    std::function<void(const workspace::InspectorState&)> setState;
    // The shown file is kept by the chat's page, so an answer's file link
    // and the progress panel's eye button open the same preview.
    std::function<QString()> shownFile;
    std::function<void(const QString&)> setShownFile;
    Texts texts;
    // Hands a local file to the system's default application (the app's
    // one opener); may be unset.
    std::function<void(const std::string& path)> openFile;
  };

  InspectorModel(std::string chatId, Services services, QObject* parent = nullptr);
  ~InspectorModel() override;

  QString chatId() const;
  bool open() const { return state_.open; }
  QString panel() const;
  QString folder() const;
  bool hasFolder() const { return folder_.has_value(); }
  void setFolder(std::optional<std::string> folder);
  QString shownFile() const;
  ProgressPanelModel& progressPanel() { return *progress_; }
  WorkspaceFilesModel& filesPanel() { return *files_; }
  QObject* progressObject() const;
  QObject* filesObject() const;

  // The chat's inspector state or its shown file changed elsewhere.
  void refresh();
  void shownFileMoved();

  // Opens the inspector on `panel` (a raw panel value; others are ignored).
  Q_INVOKABLE void showPanel(const QString& panel);
  // Previews `path` (relative to the work folder) in the open files tab.
  Q_INVOKABLE void showFile(const QString& path);
  // Back to the file tree.
  Q_INVOKABLE void closeFile();
  Q_INVOKABLE QString text(const QString& key) const;

 Q_SIGNALS:
  void stateChanged();
  void folderChanged();
  void shownFileChanged();

 private:
  std::string chatId_;
  Services services_;
  workspace::InspectorState state_;
  std::optional<std::string> folder_;
  ProgressPanelModel* progress_ = nullptr;
  WorkspaceFilesModel* files_ = nullptr;
};

}  // namespace corvane::inspector
