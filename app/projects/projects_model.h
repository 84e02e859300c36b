#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "projects/project_chats.h"
#include "workspace/background_work.h"
#include "workspace/workspace_model.h"

namespace corvane::backend {
class Backend;
}

namespace corvane::projects {

// The projects screen: the list of the user's local projects (the runtime
// store's, as the workspace publishes them), the page of one project with
// its folders and chats, the project editor and the sheet that links chats
// into a project. Projects and their chat links live only in the runtime
// store; deleting a project leaves its chats where they are.
//
// Lives on the GUI thread with its screen; the cloud chats of a project
// that the window's list does not hold are read on the model's worker.
class ProjectsModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the projects screen")
  Q_PROPERTY(QVariantList projects READ projectList NOTIFY changed)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
  // The list's selected project (an id, empty for none), and that project
  // while the store still holds it (empty when it does not).
  // A selection of its own signal: choosing a row does not rebuild the rows.
  Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
  Q_PROPERTY(QVariantMap selectedProject READ selectedProject NOTIFY selectionChanged)
  Q_PROPERTY(QString currentId READ currentId NOTIFY changed)
  Q_PROPERTY(QVariantMap current READ current NOTIFY changed)
  Q_PROPERTY(QVariantList chats READ chatList NOTIFY changed)
  Q_PROPERTY(bool showArchived READ showArchived WRITE setShowArchived NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString editorId READ editorId NOTIFY changed)
  Q_PROPERTY(QStringList editorFolders READ editorFolders NOTIFY changed)
  Q_PROPERTY(QString editorPrimary READ editorPrimary NOTIFY changed)
  Q_PROPERTY(QString editorError READ editorError NOTIFY changed)
  // Approved folders the editor's list does not hold yet, in approval order.
  Q_PROPERTY(QStringList availableApprovedFolders READ availableApprovedFolders NOTIFY changed)
  Q_PROPERTY(int nameLimit READ nameLimit CONSTANT)
  Q_PROPERTY(int instructionsLimit READ instructionsLimit CONSTANT)
  Q_PROPERTY(int folderLimit READ folderLimit CONSTANT)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(QString linkSearch READ linkSearch WRITE setLinkSearch NOTIFY changed)
  Q_PROPERTY(QVariantList linkCandidates READ linkCandidates NOTIFY changed)
  Q_PROPERTY(QStringList linkSelection READ linkSelection NOTIFY changed)
  Q_PROPERTY(QObject* workspace READ workspaceObject CONSTANT)

 public:
  struct Services {
    workspace::WorkspaceModel* workspace = nullptr;
    workspace::RuntimeAccess* runtime = nullptr;
    backend::Backend* backend = nullptr;  // cloud chats not in the window's list
    // Shows a folder in the desktop's file manager; false when nothing on
    // this desktop could (the screen's error then says so).
    std::function<bool(const std::string& path)> reveal;
    // The folder picker: opens at the start folder and hands `done` the
    // chosen folder, or none when the user cancels.
    std::function<void(const std::optional<std::string>& startIn, workspace::WorkspaceModel::Services::FolderChosen done)>
        chooseFolder;
  };

  explicit ProjectsModel(Services services, QObject* parent = nullptr);
  ~ProjectsModel() override;

  Q_INVOKABLE QString text(const QString& key, const QVariantMap& params = {}) const;

  // The list. Opening a project selects it too.
  Q_INVOKABLE void openProject(const QString& id);
  Q_INVOKABLE void back();
  // Deletes the project and its chat links; the chats stay. A project that
  // is already gone counts as deleted, and a deleted project leaves the
  // selection. When the store refuses, `error` holds the save-error text,
  // and the open page, the selection and the projects stay as they were.
  Q_INVOKABLE bool deleteProject(const QString& id);
  // The screen's error alert was closed.
  Q_INVOKABLE void clearError();

  // The page of the open project.
  Q_INVOKABLE void reloadChats();
  Q_INVOKABLE void openChat(const QString& id);
  Q_INVOKABLE void toggleArchived(const QString& id);
  Q_INVOKABLE void unlink(const QString& id);
  Q_INVOKABLE void newChat();
  Q_INVOKABLE void newChatInFolder(const QString& folder);
  // From the list's row menu: a new chat in project `id`, and its folders
  // shown in the file manager (those that exist, in the project's order).
  Q_INVOKABLE void newChatInProject(const QString& id);
  Q_INVOKABLE void revealProject(const QString& id);
  Q_INVOKABLE void revealFolder(const QString& folder);
  // The folder picker opens at `folder`; the folder chosen there is
  // approved (approveChosenFolder). Cancelling changes nothing.
  Q_INVOKABLE void approveFolder(const QString& folder);
  // Approves `chosen` for the agent. A refusal becomes the workspace notice
  // (the store's message); an approved folder that is not `folder` itself
  // (another one chosen, or a path that resolves elsewhere) gives the
  // not-approved notice. The project is never changed.
  void approveChosenFolder(const QString& folder, const std::string& chosen);

  // The editor: for a new project (empty id) or the open one.
  Q_INVOKABLE void beginCreate();
  Q_INVOKABLE void beginEdit(const QString& id);
  Q_INVOKABLE QString editorName() const;
  Q_INVOKABLE QString editorInstructions() const;
  // Whether the typed `name` and `instructions`, or the folders, differ
  // from what the editor began with.
  Q_INVOKABLE bool editorHoldsChanges(const QString& name, const QString& instructions) const;
  // A folder the folder dialog chose (a local path or file URL).
  // Characters as the user sees them (grapheme clusters), and `text` cut to
  // its first `limit` of them: the editor holds a name to nameLimit and the
  // instructions to instructionsLimit while the user types or pastes.
  Q_INVOKABLE int characterCount(const QString& text) const;
  Q_INVOKABLE QString cutText(const QString& text, int limit) const;
  // Adds a folder unless it is listed already or the list holds folderLimit;
  // an added folder clears the error line.
  Q_INVOKABLE void addEditorFolder(const QString& folder);
  // A folder the user chose in the folder dialog: approved for the agent at
  // once (the approval stays when the editor is cancelled), then added by
  // its canonical path. A refusal becomes the error line.
  Q_INVOKABLE void addChosenFolder(const QString& folder);
  Q_INVOKABLE void removeEditorFolder(const QString& folder);
  Q_INVOKABLE void setEditorPrimary(const QString& folder);
  // Approves the chosen folders and saves; the store's refusal stays in
  // editorError and nothing is written. A new project opens at once.
  Q_INVOKABLE bool saveEditor(const QString& name, const QString& instructions);

  // The link sheet: the window's chats not linked to the project.
  Q_INVOKABLE void toggleLinkSelection(const QString& id);
  Q_INVOKABLE void linkSelected();
  Q_INVOKABLE void resetLink();

  // Properties.
  QVariantList projectList() const;
  QString search() const { return search_; }
  void setSearch(const QString& value);
  QString selection() const { return selection_; }
  void setSelection(const QString& value);
  QVariantMap selectedProject() const;
  QString currentId() const { return currentId_; }
  QVariantMap current() const;
  QVariantList chatList() const;
  bool showArchived() const noexcept { return showArchived_; }
  void setShowArchived(bool value);
  bool loading() const noexcept { return loading_; }
  QString editorId() const { return editorId_; }
  QStringList editorFolders() const;
  QString editorPrimary() const { return editorPrimary_; }
  QString editorError() const { return editorError_; }
  QStringList availableApprovedFolders() const;
  static constexpr int nameLimit() { return 120; }
  static constexpr int instructionsLimit() { return 20000; }
  static constexpr int folderLimit() { return 20; }
  QString error() const { return error_; }
  QString linkSearch() const { return linkSearch_; }
  void setLinkSearch(const QString& value);
  QVariantList linkCandidates() const;
  QStringList linkSelection() const;
  QObject* workspaceObject() const { return workspace_; }

  // For C++ callers and tests.
  const std::vector<ChatSummary>& projectChats() const noexcept { return chats_; }
  std::optional<agent::DesktopProject> project(const std::string& id) const;

 Q_SIGNALS:
  void changed();
  void selectionChanged();

 private:
  agent::AccountScope account() const;
  std::string say(std::string_view key, const std::map<std::string, std::string, std::less<>>& params = {}) const;
  std::vector<ChatSummary> knownChats() const;
  void setChats(std::vector<ChatSummary> chats);

  Services services_;
  workspace::WorkspaceModel* workspace_ = nullptr;
  std::unique_ptr<workspace::WorkerQueue> worker_;
  QString search_;
  QString selection_;
  QString currentId_;
  bool showArchived_ = false;
  bool loading_ = false;
  std::vector<ChatSummary> chats_;
  std::shared_ptr<ProjectChatsCache> cache_ = std::make_shared<ProjectChatsCache>();
  std::uint64_t loadGeneration_ = 0;
  QString editorId_;
  std::string editorName_;
  std::string editorInstructions_;
  std::vector<std::string> editorFolders_;
  QString editorPrimary_;
  // The folders the editor began with.
  std::vector<std::string> begunFolders_;
  QString begunPrimary_;
  QString editorError_;
  QString error_;
  QString linkSearch_;
  std::set<std::string> linkSelection_;
};

}  // namespace corvane::projects
