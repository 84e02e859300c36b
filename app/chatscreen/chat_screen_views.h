#pragma once

#include <map>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QStringList>

#include "chatscreen/workspace_model_port.h"

namespace corvane::workspace {
class WorkspaceModel;
}
namespace corvane::inspector {
class InspectorModel;
}

namespace corvane::chatscreen {

class ChatDialogsModel;
class ChatScreenHost;
class OpenChat;
class PlanCardModel;
class RunningTasksMenuModel;
class WorkLogModel;
class WorkspaceToolbarModel;

// The window-wide parts of the chat screens' views: the road to the
// workspace and coordinator that the toolbar, the editors and the dialogs
// use, the running-tasks menu and the toolbar of the start view (no chat).
// Made with the host; the menu and the start toolbar exist once attached.
class ChatScreenViews final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* startToolbar READ startToolbarObject NOTIFY attached)
  Q_PROPERTY(QObject* runningTasks READ runningTasksObject NOTIFY attached)

 public:
  explicit ChatScreenViews(ChatScreenHost& host, QObject* parent = nullptr);
  ~ChatScreenViews() override;

  // The workspace must outlive this object.
  void attach(workspace::WorkspaceModel& workspace);

  WorkspaceModelPort& port() { return *port_; }
  RunningTasksMenuModel* runningTasks() const { return runningTasks_; }
  QObject* startToolbarObject() const;
  QObject* runningTasksObject() const;

 Q_SIGNALS:
  void attached();

 private:
  ChatScreenHost& host_;
  std::unique_ptr<WorkspaceModelPort> port_;
  RunningTasksMenuModel* runningTasks_ = nullptr;
  WorkspaceToolbarModel* startToolbar_ = nullptr;
};

// The views of one open chat that act on the workspace: its toolbar (place,
// inspector tabs, running tasks, search), the step-limit and restore alerts
// and the goal row's menu with the goal editor; per exchange the plan card
// of a proposed plan and the work log of the agent's notes.
class OpenChatViews final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* toolbar READ toolbarObject NOTIFY toolbarChanged)
  Q_PROPERTY(QObject* dialogs READ dialogsObject CONSTANT)
  // Where an answer's file links may open files: the chat's work folder.
  Q_PROPERTY(QStringList fileFolders READ fileFolders NOTIFY toolbarChanged)
  // Counts up when an exchange gains or loses its plan card or work log.
  Q_PROPERTY(int exchanges READ exchanges NOTIFY exchangesChanged)
  // The inspector beside the chat (inspector::InspectorModel).
  Q_PROPERTY(QObject* inspector READ inspectorObject CONSTANT)

 public:
  // Made by the open chat, its parent.
  OpenChatViews(OpenChat& chat, ChatScreenHost& host);

  WorkspaceToolbarModel* toolbar() const { return toolbar_; }
  ChatDialogsModel* dialogs() const { return dialogs_; }
  QObject* toolbarObject() const;
  QObject* dialogsObject() const;
  QStringList fileFolders() const;
  int exchanges() const { return exchanges_; }
  inspector::InspectorModel* inspector() const { return inspector_; }
  QObject* inspectorObject() const;
  // The plan card and the work log of a message; null when it has none.
  Q_INVOKABLE QObject* planCard(const QString& messageId) const;
  Q_INVOKABLE QObject* workLog(const QString& messageId) const;

 Q_SIGNALS:
  void toolbarChanged();
  void exchangesChanged();

 private:
  // The plan cards and work logs from the records and the live run.
  void refreshExchanges();
  void followLiveRun();
  // The chat's work folder by the page's one folder rule.
  std::optional<std::string> folder() const;
  // A new toolbar when the chat's folder is known or changed.
  void followFolder();
  void followStepLimit();
  // The progress tab shows the live run, else the last message.
  void refreshProgress();

  OpenChat& chat_;
  ChatScreenHost& host_;
  std::optional<std::optional<std::string>> shownFolder_;
  WorkspaceToolbarModel* toolbar_ = nullptr;
  ChatDialogsModel* dialogs_ = nullptr;
  std::map<std::string, PlanCardModel*> plans_;
  std::map<std::string, WorkLogModel*> logs_;
  int exchanges_ = 0;
  inspector::InspectorModel* inspector_ = nullptr;
  QPointer<QObject> followedRun_;
};

}  // namespace corvane::chatscreen
