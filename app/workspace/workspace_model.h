#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "chatmodel/chat_message.h"
#include "corvane/core/clock.h"
#include "corvane/foundation/cloud_file_store.h"
#include "chatmodel/desktop_model.h"
#include "corvane/agent/runtime/account_scope.h"
#include "corvane/agent/environment/command_admin_policy.h"
#include "corvane/agent/model/agent_plan.h"
#include "corvane/agent/model/desktop_goal.h"
#include "corvane/agent/runtime/desktop_project.h"
#include "workspace/background_work.h"
#include "workspace/chat_group.h"
#include "workspace/chat_list_store.h"
#include "workspace/chat_row_list.h"
#include "workspace/chat_runner.h"
#include "workspace/closed_mode_access.h"
#include "workspace/follow_up_queue.h"
#include "workspace/model_resolution.h"
#include "workspace/navigation.h"
#include "workspace/run_tracker.h"
#include "workspace/workspace_services.h"

namespace corvane::workspace {

// The hub of one signed-in main window: the screen shown, where new chats
// work, the window's sheets and notice, the inspector state per chat, the
// local models, offline mode and the command policy, and the per-window
// services (chat list, run tracker, closed-mode access). A change of user,
// tenant or role view builds a new window and with it a new model;
// destroying it ends every listener, worker and retry it started.
//
// The shell creates it from the signed-in user and the runtime host, hands
// it to the window's views (property `workspace` of WorkspaceView.qml) and
// to its menus; the run coordinator reaches it through `tracker()` and
// `runDidEnd`.
class WorkspaceModel final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the window")
  Q_PROPERTY(QString destination READ destinationName NOTIFY destinationChanged)
  Q_PROPERTY(QString destinationPayload READ destinationPayload NOTIFY destinationChanged)
  Q_PROPERTY(QString destinationTitle READ destinationTitle NOTIFY destinationChanged)
  // The id of the chat shown; empty when the destination is not a chat.
  Q_PROPERTY(QString shownChatId READ shownChatId NOTIFY destinationChanged)
  Q_PROPERTY(bool offlineMode READ offlineMode WRITE setOfflineMode NOTIFY offlineModeChanged)
  Q_PROPERTY(bool offlineModeAllowed READ offlineModeAllowed NOTIFY offlineModeAllowedChanged)
  Q_PROPERTY(bool showsCommandPalette READ showsCommandPalette WRITE setShowsCommandPalette NOTIFY showsCommandPaletteChanged)
  Q_PROPERTY(bool showsShortcuts READ showsShortcuts WRITE setShowsShortcuts NOTIFY showsShortcutsChanged)
  Q_PROPERTY(bool showsLogbook READ showsLogbook WRITE setShowsLogbook NOTIFY showsLogbookChanged)
  Q_PROPERTY(bool pendingGroupSelection READ pendingGroupSelection WRITE setPendingGroupSelection NOTIFY pendingGroupSelectionChanged)
  Q_PROPERTY(QString notice READ noticeText WRITE setNoticeText NOTIFY noticeChanged)
  Q_PROPERTY(QVariant supportAllowed READ supportAllowedValue NOTIFY supportAllowedChanged)
  Q_PROPERTY(bool ollamaConnected READ ollamaConnected NOTIFY localModelsChanged)
  Q_PROPERTY(QVariantList localModels READ localModelList NOTIFY localModelsChanged)
  Q_PROPERTY(QString localModelsNote READ localModelsNote NOTIFY localModelsChanged)
  Q_PROPERTY(QVariantList navigation READ navigationList NOTIFY navigationChanged)
  Q_PROPERTY(QVariantList chatGroups READ chatGroupList NOTIFY chatGroupsChanged)
  // The same groups as one list for the sidebar: each group's heading row
  // ("heading": true, "id", "label", "first"), then its chats' rows; a list
  // model that follows chatRowList() row by row.
  Q_PROPERTY(QAbstractListModel* chatRows READ chatRows CONSTANT)
  Q_PROPERTY(QString placeLabel READ currentPlaceLabel NOTIFY placeChanged)
  Q_PROPERTY(int activeRuns READ activeRuns NOTIFY runsChanged)
  // The destination is a section closed mode gates, and closed mode is
  // checking or has not allowed it: the detail area waits instead.
  Q_PROPERTY(bool waitsForClosedMode READ waitsForClosedMode NOTIFY closedModeGateChanged)
  Q_PROPERTY(corvane::workspace::ChatListStore* chats READ chats CONSTANT)
  Q_PROPERTY(corvane::workspace::ClosedModeAccess* closedMode READ closedMode CONSTANT)

 public:
  struct Services {
    backend::Backend* backend = nullptr;
    RuntimeAccess* runtime = nullptr;
    CallableCaller call;
    foundation::SettingsStore* preferences = nullptr;  // offline flag, inspector states
    core::Clock* clock = nullptr;                       // the system clock when null
    WorkspaceTexts texts = WorkspaceTexts::inLanguage("nl");
    // The machine's managed commands mode ("tenant", "ask" or "disabled").
    std::string managedCommands = "tenant";
    std::function<bool()> applicationActive;
    ChatRunner* runner = nullptr;
    // The folder picker: opens at the start folder and hands `done` the
    // chosen folder, or none when the user cancels (possibly later, from
    // the event loop).
    using FolderChosen = std::function<void(const std::optional<std::string>& folder)>;
    std::function<void(const std::optional<std::string>& startIn, FolderChosen done)> chooseFolder;
    std::function<void()> openSettings;
    // A run ended (chat, succeeded, goal paused), after the follow-up queue
    // has heard of it.
    std::function<void(const std::string& chatId, bool succeeded, bool goalPaused)> runEnded;
    // Runs the follow-up queue's later steps; a Qt timer when null.
    Scheduler* scheduler = nullptr;
    // Holds the keep-awake activity while a follow-up is on its way.
    std::function<void(std::chrono::seconds)> holdKeepAwake;
    // Posts the goal-reached notification (chat title when listed, chat id).
    std::function<void(const std::optional<std::string>& title, const std::string& chatId)> goalReached;
    // Posts a desktop notification of a run's event for a chat: the event's
    // text key ("DESKTOP_NOTIFICATIONS.COMPLETED", ...), the chat's title
    // when listed, the chat id.
    std::function<void(const std::string& kindKey, const std::optional<std::string>& title, const std::string& chatId)>
        notify;
    // The start-up checks (command policy, closed mode and offline policy).
    bool startBackgroundChecks = true;
    // The closed-mode and offline-policy checks wait for startAccessChecks()
    // (the window starts them once its first frame is drawn); the command
    // policy is still asked at once.
    bool accessChecksLater = false;
  };

  static constexpr int kFirstPage = 60;
  static constexpr std::int64_t kLocalChatLimit = 500;

  WorkspaceModel(WorkspaceUser user, Services services, QObject* parent = nullptr);
  ~WorkspaceModel() override;

  const WorkspaceUser& user() const noexcept { return user_; }
  // The user's effective interface mode ("basic" or "advanced"), as the
  // user's settings give it now; the navigation and the help menu follow.
  void setInterfaceMode(const std::string& mode);
  ChatListStore* chats() noexcept { return chats_; }
  ClosedModeAccess* closedMode() noexcept { return closedMode_; }
  ChatRowList* chatRows() noexcept { return chatRows_; }
  RunTracker& tracker() noexcept { return tracker_; }
  // The window's follow-up prompts per chat: made with the workspace, empty
  // and without `send`; the open chat's page installs that.
  FollowUpQueue& followUps() noexcept { return *followUps_; }
  const WorkspaceTexts& texts() const noexcept { return services_.texts; }
  // The time the workspace goes by (the system clock unless a test set one).
  core::Clock& clock() const noexcept { return services_.clock ? *services_.clock : core::Clock::system(); }

  // Navigation.
  const Destination& destination() const noexcept { return destination_; }
  void setDestination(Destination destination);
  Q_INVOKABLE void navigate(const QString& name, const QString& payload = {});
  // Shows a chat and drops its finished run entry.
  Q_INVOKABLE void openChat(const QString& chatId);
  const ChatPlace& place() const noexcept { return place_; }
  void setPlace(ChatPlace place);
  std::string placeLabel(const ChatPlace& place) const;
  std::optional<std::string> folder(const ChatPlace& place) const;
  std::vector<NavigationEntry> roleNavigationEntries() const;
  std::vector<NavigationEntry> visibleNavigation() const;
  const std::optional<WorkspaceCommand>& pendingCommand() const noexcept { return pendingCommand_; }
  void setPendingCommand(std::optional<WorkspaceCommand> command);

  // Inspector state per chat, persisted in the preferences.
  InspectorState inspectorState(const std::string& chatId) const;
  void setInspectorState(const InspectorState& state, const std::string& chatId);
  // The built-in browser asks to be shown beside `chatId` (the chat of the
  // agent's run that opened a page): while the window shows that chat, its
  // inspector opens on the browser, for this window only (nothing is
  // stored); with another chat or screen shown nothing changes.
  void requestBrowserPanel(const std::string& chatId);
  // The file the files tab previews per chat, relative to the chat's work
  // folder (a leading "/" allowed); empty when the tree shows. Kept in
  // memory for the window's life, so it survives switching tabs and chats.
  std::string shownFile(const std::string& chatId) const;
  // An empty path removes the chat's entry.
  void setShownFile(const std::string& chatId, const std::string& path);

  // Sheets and notice.
  bool showsCommandPalette() const noexcept { return showsCommandPalette_; }
  void setShowsCommandPalette(bool value);
  bool showsShortcuts() const noexcept { return showsShortcuts_; }
  void setShowsShortcuts(bool value);
  bool showsLogbook() const noexcept { return showsLogbook_; }
  void setShowsLogbook(bool value);
  // A one-shot request that the groups screen opens its group selection.
  bool pendingGroupSelection() const noexcept { return pendingGroupSelection_; }
  void setPendingGroupSelection(bool value);
  const std::optional<std::string>& notice() const noexcept { return notice_; }
  void setNotice(std::optional<std::string> notice);

  // Offline mode: every assignment stores the flag and restarts the chat
  // list (observers hear only of a change).
  bool offlineMode() const noexcept { return offlineMode_; }
  void setOfflineMode(bool value);
  bool offlineModeAllowed() const noexcept { return offlineModeAllowed_; }
  void setOfflineModeAllowed(bool allowed);
  void reloadOfflineChats();
  const agent::CommandAdminPolicy& commandPolicy() const noexcept { return commandPolicy_; }
  const std::optional<bool>& supportAllowed() const noexcept { return supportAllowed_; }
  // The support check with growing waits until it answers once.
  Q_INVOKABLE void watchSupportAccess();
  // The closed-mode and offline-policy checks, asked every minute until each
  // has answered once; a second call does nothing. Closed mode allows
  // nothing until its check answers.
  void startAccessChecks();

  // Chats and models.
  const std::vector<agent::DesktopProject>& projects() const noexcept { return projects_; }
  void reloadProjects();
  // Links the chat to the project (none: to no project) and reloads the
  // projects, also when the link failed; failures are dropped (an old link
  // the store removed stays removed).
  void moveChat(const std::string& chatId, const std::optional<std::string>& projectId);
  // The local runtime store runs without a file (offline mode needs one).
  bool runtimeVolatile() const;
  // The default work folder, when one is set.
  std::optional<std::string> defaultWorkFolder() const { return defaultRoot(); }
  // The backend the window's lists read (none in tests without one).
  backend::Backend* backend() const noexcept { return services_.backend; }
  const std::vector<chatmodel::DesktopModel>& localModels() const noexcept { return localModels_; }
  bool ollamaConnected() const noexcept { return ollamaConnected_; }
  // Asks the local model server on the worker; empty without an answer.
  Q_INVOKABLE void refreshLocalModels();
  std::optional<chatmodel::DesktopModel> model(const std::optional<std::string>& chatId) const;
  void setModelChoice(const chatmodel::DesktopModel& model, const std::optional<std::string>& chatId);
  void setChatModelIdentifier(const std::string& chatId, const std::string& identifier);
  // Hands a prompt to the run coordinator with the chat's model, work folder
  // and stored tool settings, `toolSettings` over them (a given entry
  // wins); `done` gets false when refused.
  void submit(const std::string& text, const std::string& chatId, const std::vector<std::string>& seedTodos,
              std::function<void(bool)> done = {}, core::JSONValue toolSettings = core::JSONValue::object());
  void runDidEnd(const std::string& chatId, bool succeeded);

  // Goals of the chats: cached here, kept in the runtime store.
  void updateGoal(const agent::DesktopGoal& goal);
  std::optional<agent::DesktopGoal> goal(const std::string& chatId);
  void setGoalStatus(agent::DesktopGoal::Status status, const std::string& chatId);
  void clearGoal(const std::string& chatId);
  // Carries out a proposed plan: out of plan mode, then the plan as the
  // prompt with its steps as the first todos.
  void executePlan(const agent::AgentPlan& plan, const std::string& chatId);
  std::optional<std::string> chatTitle(const std::string& chatId) const;
  // The latest message record of each chat, kept by the message stores
  // (the hook of ChatMessagesStore::Services::setLastMessage) and the
  // coordinator; null removes it.
  void setLastMessage(const std::string& chatId, const chatmodel::ChatMessage* last);
  const chatmodel::ChatMessage* lastMessage(const std::string& chatId) const;
  std::vector<ChatGroup> chatGroups() const;

  // The commands of the menus and their shortcuts; each does nothing
  // without what it acts on (a chat shown, a running chat).
  // The start screen with the composer focused (a focus request already
  // pending is left as it is).
  Q_INVOKABLE void startNewChat();
  // Files another screen hands to a chat not made yet; the start view's
  // composer takes them over and empties the list.
  const std::vector<foundation::PendingChatFile>& pendingChatFiles() const noexcept { return pendingChatFiles_; }
  void setPendingChatFiles(std::vector<foundation::PendingChatFile> files);
  // Hands `files` to a new chat: they replace the pending files, the start
  // page shows and its composer takes the focus.
  void startChatWith(std::vector<foundation::PendingChatFile> files);
  Q_INVOKABLE void toggleCommandPalette();
  Q_INVOKABLE void showShortcuts();
  Q_INVOKABLE void requestComposerFocus();
  // The shown chat's inspector opens or closes on its panel.
  Q_INVOKABLE void toggleRightPanel();
  // The shown chat's inspector opens on `panel`.
  void showInspectorPanel(InspectorPanel panel);
  // Stops the shown chat's run, for the user.
  Q_INVOKABLE void stopShownChat();
  std::optional<std::string> shownChat() const { return destination_.chatId(); }
  bool shownChatRunning() const;
  QString shownChatId() const;
  // A run's desktop notification (the run coordinator reports it).
  void notifyRun(const std::string& kindKey, const std::string& chatId);

  // The folder operations of the palette and the menus.
  Q_INVOKABLE void chooseWorkFolder();
  Q_INVOKABLE void openSettings();
  Q_INVOKABLE void newChatInChosenFolder();
  // The default work folder was chosen elsewhere (the first-run sheet):
  // new chats work there.
  void defaultFolderChosen();
  // What the picker's answer does for each of the two.
  void useChosenWorkFolder(const std::string& chosen);
  void startChatInFolder(const std::string& chosen);

  // Texts for the views, in the current language.
  Q_INVOKABLE QString text(const QString& key, const QVariantMap& params = {}) const;
  Q_INVOKABLE QString runState(const QString& chatId) const;

  // For the view properties.
  QString destinationName() const;
  QString destinationPayload() const;
  QString destinationTitle() const;
  QString noticeText() const;
  void setNoticeText(const QString& text);
  QVariant supportAllowedValue() const;
  QVariantList localModelList() const;
  QString localModelsNote() const;
  QVariantList navigationList() const;
  QVariantList chatGroupList() const;
  QVariantList chatRowList() const;
  QString currentPlaceLabel() const { return QString::fromStdString(placeLabel(place_)); }
  int activeRuns() const { return tracker_.activeCount(); }
  bool waitsForClosedMode() const;

 Q_SIGNALS:
  void destinationChanged();
  void placeChanged();
  void offlineModeChanged();
  void offlineModeAllowedChanged();
  void showsCommandPaletteChanged();
  void showsShortcutsChanged();
  void showsLogbookChanged();
  void pendingGroupSelectionChanged();
  void noticeChanged();
  void supportAllowedChanged();
  void interfaceModeChanged();
  void localModelsChanged();
  void navigationChanged();
  void chatGroupsChanged();
  void projectsChanged();
  void inspectorChanged();
  void shownFileChanged();
  void pendingCommandChanged();
  // The user asked for the composer's focus (each time, also while the
  // focus command is already pending).
  void composerFocusRequested();
  void pendingChatFilesChanged();
  void commandPolicyChanged();
  void runsChanged();
  void lastMessageChanged();
  // What the menus read changed: the destination, the navigation entries
  // or the runs.
  void menuStateChanged();
  void closedModeGateChanged();

 private:
  void offlineModeDidChange();
  void destinationDidChange(const Destination& previous);
  void startBackgroundChecks();
  bool refreshOfflinePolicyFromWorker(std::stop_token stop);
  bool refreshSupportFromWorker(std::stop_token stop);
  void refreshCommandPolicy();
  void setSupportAllowed(std::optional<bool> value);
  // Tells the views of waitsForClosedMode only when its value changes: each
  // closed-mode check (its start, its answer) and each destination asks.
  void followClosedModeGate();
  void setLocalModels(std::vector<chatmodel::DesktopModel> models, bool connected);
  agent::AccountScope accountScope() const;
  std::optional<std::string> defaultRoot() const;

  WorkspaceUser user_;
  Services services_;
  // Made on the GUI thread; workers copy it to post results back.
  QPointer<WorkspaceModel> guard_;
  WorkerQueue worker_;
  RunTracker tracker_;
  ClosedModeAccess* closedMode_;
  ChatListStore* chats_;
  ChatRowList* chatRows_;
  Destination destination_;
  ChatPlace place_;
  std::vector<agent::DesktopProject> projects_;
  bool offlineMode_ = false;
  bool offlineModeAllowed_ = false;
  bool waitsForClosedMode_ = false;
  std::optional<WorkspaceCommand> pendingCommand_;
  std::vector<foundation::PendingChatFile> pendingChatFiles_;
  bool showsCommandPalette_ = false;
  bool showsShortcuts_ = false;
  bool showsLogbook_ = false;
  bool pendingGroupSelection_ = false;
  std::optional<bool> supportAllowed_;
  std::optional<std::string> notice_;
  std::map<std::string, InspectorState> inspector_;
  std::map<std::string, std::string> shownFile_;
  agent::CommandAdminPolicy commandPolicy_;
  std::vector<chatmodel::DesktopModel> localModels_;
  bool ollamaConnected_ = false;
  std::map<std::string, chatmodel::DesktopModel> modelChoice_;
  std::map<std::string, std::string> chatModelIdentifiers_;
  std::map<std::string, agent::DesktopGoal> goals_;
  std::map<std::string, chatmodel::ChatMessage> lastMessage_;
  // The follow-up queue and its own timers (when none is given); its steps
  // go with it.
  std::unique_ptr<Scheduler> ownScheduler_;
  std::unique_ptr<FollowUpQueue> followUps_;
  // Declared last: destroyed first, so no retry runs into a half-gone model.
  std::unique_ptr<RetryWorker> accessAndPolicy_;
  std::unique_ptr<RetryWorker> supportWatch_;
};

}  // namespace corvane::workspace
