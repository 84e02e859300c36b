#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "connections/connections_rules.h"
#include "corvane/agent/model/ollama_client.h"

namespace corvane::foundation {
class SettingsStore;
}
namespace corvane::app {
class RuntimeHost;
}
namespace corvane::workspace {
class WorkspaceModel;
}

namespace corvane::connections {

// The local-mode tab of the settings window: offline mode, the local model
// server (its status and models, checked with the client's short
// time-outs), what a prompt sent during a run does, the approved work
// folders with the default folder, and the folder whose command safety the
// tab shows. Every change goes through the runtime host and its store, the
// window's workspace or the user preferences; results reach the user as
// the settings window's notice.
class LocalModeModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool offlineMode READ offlineMode NOTIFY workspaceChanged)
  Q_PROPERTY(bool offlineToggleEnabled READ offlineToggleEnabled NOTIFY workspaceChanged)
  Q_PROPERTY(QString offlineHint READ offlineHint NOTIFY workspaceChanged)
  Q_PROPERTY(QString offlineFooter READ offlineFooter NOTIFY workspaceChanged)
  // "unchecked" until a check ended, then "connected" or "disconnected".
  Q_PROPERTY(QString ollamaState READ ollamaState NOTIFY ollamaChanged)
  Q_PROPERTY(QString ollamaText READ ollamaText NOTIFY ollamaChanged)
  // {"name", "capabilities", "size"}, in the server's order.
  Q_PROPERTY(QVariantList ollamaModels READ ollamaModels NOTIFY ollamaChanged)
  Q_PROPERTY(bool checking READ checking NOTIFY ollamaChanged)
  Q_PROPERTY(QString downloadAddress READ downloadAddress CONSTANT)
  Q_PROPERTY(QString followUp READ followUp NOTIFY followUpChanged)
  // {"path", "name", "isDefault"}, in approval order.
  Q_PROPERTY(QVariantList folders READ folders NOTIFY foldersChanged)
  Q_PROPERTY(QString commandFolder READ commandFolder NOTIFY foldersChanged)
  Q_PROPERTY(bool deviceBlocksAutoRun READ deviceBlocksAutoRun CONSTANT)
  Q_PROPERTY(QObject* coordinator READ coordinator NOTIFY workspaceChanged)

 public:
  struct Services {
    app::RuntimeHost* runtime = nullptr;
    foundation::SettingsStore* preferences = nullptr;
    TextFunction text;
    // The signed-in window's workspace (none while nobody is signed in).
    std::function<workspace::WorkspaceModel*()> workspace;
    // The window's run coordinator (the command safety form works through it).
    std::function<QObject*()> coordinator;
    // Shows a text as the settings window's notice.
    std::function<void(const QString&)> notice;
    // The folder picker: hands `done` the chosen folder or none.
    using FolderPicker = std::function<void(std::function<void(const std::optional<std::string>&)> done)>;
    FolderPicker chooseFolder;
    std::function<void(const std::string&)> openURL;
    // Shows a folder in the desktop's file manager.
    std::function<void(const std::string&)> reveal;
  };

  // The local model server's download page.
  static constexpr const char* kDownloadAddress = "https://ollama.com/download";

  explicit LocalModeModel(Services services, QObject* parent = nullptr);
  ~LocalModeModel() override;

  // The window's workspace changed (sign-in, sign-out).
  void workspaceReplaced();

  bool offlineMode() const;
  bool offlineToggleEnabled() const;
  QString offlineHint() const;
  QString offlineFooter() const;
  QString ollamaState() const;
  QString ollamaText() const;
  QVariantList ollamaModels() const;
  bool checking() const { return checking_; }
  QString downloadAddress() const { return QString::fromLatin1(kDownloadAddress); }
  QString followUp() const;
  QVariantList folders() const;
  QString commandFolder() const;
  bool deviceBlocksAutoRun() const;
  QObject* coordinator() const { return services_.coordinator ? services_.coordinator() : nullptr; }

  const std::optional<agent::OllamaStatus>& ollama() const noexcept { return ollama_; }

  Q_INVOKABLE void setOfflineMode(bool on);
  // Checks the local model server; a manual check that finds it down says
  // so in the notice.
  Q_INVOKABLE void checkOllama(bool manual);
  Q_INVOKABLE void setFollowUp(const QString& behavior);
  Q_INVOKABLE void addFolder();
  // Approves a folder (the picker's choice); tests call it directly.
  void approveFolder(const std::string& path);
  Q_INVOKABLE void makeDefault(const QString& path);
  Q_INVOKABLE void removeFolder(const QString& path);
  // Shows an approved folder in the file manager; any other path is ignored.
  Q_INVOKABLE void revealFolder(const QString& path);
  Q_INVOKABLE void pickCommandFolder(const QString& path);
  Q_INVOKABLE void openDownloadPage();
  Q_INVOKABLE QString folderName(const QString& path) const;

  // Waits for a check under way (tests).
  void waitForWork();

 Q_SIGNALS:
  void workspaceChanged();
  void ollamaChanged();
  void followUpChanged();
  void foldersChanged();

 private:
  std::string text(std::string_view key, const foundation::TextParams& params = {}) const;
  void notice(const std::string& text) const;
  void reloadRoots();
  workspace::WorkspaceModel* workspaceModel() const;

  Services services_;
  std::optional<agent::OllamaStatus> ollama_;
  std::vector<agent::OllamaModelInfo> models_;
  bool checking_ = false;
  int pending_ = 0;
  std::optional<std::string> picked_;
  std::vector<QMetaObject::Connection> workspaceConnections_;
  // Declared last: joined before anything they report to goes.
  std::vector<std::jthread> work_;
};

}  // namespace corvane::connections
