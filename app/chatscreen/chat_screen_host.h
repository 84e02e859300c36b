#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include "chatrun/chat_run_coordinator.h"
#include "chatscreen/chat_run_adapters.h"
#include "chatscreen/composer_controls_host.h"
#include "chatscreen/texts.h"
#include "corvane/agent/runtime/account_scope.h"
#include "corvane/foundation/signed_in_context.h"
#include "rendering/response_rules.h"
#include "workspace/background_work.h"

namespace corvane::agent {
class RuntimeStore;
}
namespace corvane::backend {
class Backend;
}
namespace corvane::chatmodel {
class ChatMessagesStore;
struct ChatMessage;
}
namespace corvane::composer {
class AudioInput;
class DictationController;
class SpeechEngines;
class AttachmentStore;
class CloudFileLibrary;
class CloudFilePickerModel;
class ComposerModel;
class ComposerPreferences;
class ComposerTexts;
class ContextControlsModel;
class DraftStore;
class ModelPickerModel;
}  // namespace corvane::composer
namespace corvane::foundation {
class CloudFileStore;
class L10n;
class SettingsStore;
}  // namespace corvane::foundation
namespace corvane::review {
class TrackedChangesModel;
}
namespace corvane::rendering {
class ExportController;
class MessageViewModel;
class StorageFileCache;
class StoredFiles;
}  // namespace corvane::rendering
namespace corvane::workspace {
class WorkspaceModel;
}

namespace corvane::chatscreen {

class ChatPageModel;
class ChatScreenHost;
class ChatScreenViews;
class OpenChatViews;
class FollowUpPanelModel;
class GoalRowModel;
class RecoveryCardModel;
class RunProgressModel;
class StartViewModel;

// The open chat of a window, put together from the real parts: the live
// message store of the chat, its composer, the page model with its goal and
// follow-up rows, one message view per exchange, and the submission
// controller that takes the composer's prompts to the run coordinator.
class OpenChat final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString chatId READ chatIdText CONSTANT)
  Q_PROPERTY(QObject* page READ pageObject CONSTANT)
  Q_PROPERTY(QObject* composer READ composerObject CONSTANT)
  Q_PROPERTY(QObject* controls READ controlsObject CONSTANT)
  Q_PROPERTY(QObject* picker READ pickerObject CONSTANT)
  Q_PROPERTY(bool running READ running NOTIFY runningChanged)
  Q_PROPERTY(int messageCount READ messageCount NOTIFY messagesChanged)
  Q_PROPERTY(QObject* views READ viewsObject CONSTANT)
  // The tracked-changes editor while the page's switch is on; else null.
  Q_PROPERTY(QObject* trackedChanges READ trackedChangesObject NOTIFY trackedChangesChanged)

 public:
  // `initialFolder`: the work folder of a chat just made, until its record
  // has been read back.
  OpenChat(ChatScreenHost& host, std::string chatId, std::optional<std::string> initialFolder = std::nullopt,
           QObject* parent = nullptr);
  ~OpenChat() override;

  const std::string& chatId() const noexcept { return chatId_; }
  QString chatIdText() const { return QString::fromStdString(chatId_); }
  ChatPageModel& page() { return *page_; }
  composer::ComposerModel& composer() { return *composer_; }
  ComposerModelPort& composerPort() { return *composerPort_; }
  SubmissionController& controller() { return *controller_; }
  chatmodel::ChatMessagesStore& messages() { return *store_; }
  QObject* pageObject() const;
  QObject* composerObject() const;
  QObject* viewsObject() const;
  // The composer's effort and plan-mode controls; null without texts or
  // preferences.
  composer::ContextControlsModel* controls() const { return controls_; }
  QObject* controlsObject() const;
  // The chat's model picker of the window's toolbar; null without texts or
  // preferences.
  composer::ModelPickerModel* picker() const { return picker_; }
  // The composer's dictation.
  composer::DictationController* dictation() const { return dictation_.get(); }
  QObject* pickerObject() const;
  bool running() const { return running_; }
  // The exchanges in the message list (a long chat's older ones join it
  // shortly after it opens).
  int messageCount() const { return static_cast<int>(views_.size()); }
  // The view model of a message, null when the message is not shown.
  rendering::MessageViewModel* messageView(const std::string& messageId) const;
  // A work-folder file an answer links to: the inspector opens on its files
  // panel showing it.
  Q_INVOKABLE void openWorkspaceFile(const QString& path);
  QObject* trackedChangesObject() const;
  // The goal row from the workspace's goal of the chat.
  void refreshGoal();

 Q_SIGNALS:
  void runningChanged();
  void messagesChanged();
  void trackedChangesChanged();

 private:
  friend class OpenChatViews;
  friend class ChatScreenHost;
  void refresh();
  // One more step of older exchanges into the list.
  void showOlder();
  void followLiveRun();
  void showLive();
  // Keeps the coordinator's set of tracked-changes chats (what runs read)
  // and the editor in step with the page's switch.
  void followTrackedChanges();
  // Mirrors the chat document's "modelIdentifier" into the workspace (the
  // model the chat's runs and its toolbar use) and its workflow into the
  // coordinator, each time one of them changes.
  void followChatDocument();
  // A finished run's last live answer, kept for its message until the
  // record has an answer; endedAnswer gives it while the record has none.
  void rememberEnded(const chatrun::LiveRun& live);
  std::optional<rendering::LiveAnswer> endedAnswer(const std::string& messageId);
  void refreshRecovery(bool running);
  // Takes a message view's actions, version choices and notices to the
  // controller, the coordinator and the window's notice.
  void connectView(rendering::MessageViewModel& view, const std::string& messageId);
  // Opens the annotation sheet on a message's prompt or answer ("prompt",
  // "response"); what it adds goes into the composer.
  void annotate(const chatmodel::ChatMessage& message, const std::string& field);

  ChatScreenHost& host_;
  const std::string chatId_;
  chatmodel::ChatMessagesStore* store_;
  composer::ComposerModel* composer_;
  composer::ContextControlsModel* controls_ = nullptr;
  composer::ModelPickerModel* picker_ = nullptr;
  // The composer's dictation and the microphone it listens to (the
  // controller goes first).
  std::unique_ptr<composer::AudioInput> microphone_;
  std::unique_ptr<composer::DictationController> dictation_;
  std::unique_ptr<ComposerModelPort> composerPort_;
  std::unique_ptr<OpenChatContext> context_;
  std::unique_ptr<SubmissionController> controller_;
  GoalRowModel* goal_;
  FollowUpPanelModel* followUps_;
  ChatPageModel* page_;
  review::TrackedChangesModel* tracked_ = nullptr;
  RunProgressModel* progress_ = nullptr;
  // The recovery card under the last message, and that message's id.
  RecoveryCardModel* recovery_ = nullptr;
  std::string recoveryFor_;
  std::map<std::string, rendering::MessageViewModel*> views_;
  // The views of messages no longer in the chat (see refresh).
  QObject retiredViews_;
  std::vector<std::string> shownIds_;
  // The index of the oldest exchange in the list; none before the first
  // messages arrive.
  std::optional<std::size_t> shownFrom_;
  // Between two steps of older exchanges the window draws a frame or so.
  static constexpr std::chrono::milliseconds kOlderStepPause{15};
  QTimer olderTimer_;
  QPointer<chatrun::LiveRun> live_;
  // What followChatDocument saw last: the model identifier and the
  // workflow id; none before the chat document names one.
  std::optional<std::string> seenModel_;
  std::optional<std::string> seenWorkflow_;
  // The last live answer of runs that have ended, by message id, kept until
  // the message's record carries an answer: the record's last write can
  // reach the store after the run reports its end (or is gone), and showing
  // the record before that would empty the answer for a moment and make its
  // Markdown blocks again.
  std::map<std::string, rendering::LiveAnswer> endedLive_;
  bool running_ = false;
  OpenChatViews* screenViews_ = nullptr;
};

// The chat screens of one signed-in window: the run coordinator with the
// bridge to the workspace, the composer services, the
// start view with its composer for a new chat, and the open chat of the
// workspace's destination (made when a chat is shown, dropped when not).
//
// Made before the workspace model (whose runner it provides), then attached
// to it; the workspace owns the follow-up queue. Lives on the GUI thread.
class ChatScreenHost final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* chat READ chatObject NOTIFY chatChanged)
  Q_PROPERTY(QObject* start READ startObject CONSTANT)
  Q_PROPERTY(QObject* startComposer READ startComposerObject CONSTANT)
  Q_PROPERTY(QObject* startControls READ startControlsObject CONSTANT)
  Q_PROPERTY(QObject* startPicker READ startPickerObject CONSTANT)
  Q_PROPERTY(QObject* composerTexts READ composerTextsObject CONSTANT)
  Q_PROPERTY(QObject* coordinator READ coordinatorObject CONSTANT)
  Q_PROPERTY(QObject* storedFiles READ storedFilesObject CONSTANT)
  // The user's cloud library for the composers ("select existing files",
  // "process per file"); null without a backend.
  Q_PROPERTY(QObject* filePicker READ filePickerObject CONSTANT)
  Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
  Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
  Q_PROPERTY(bool starting READ starting NOTIFY startingChanged)
  Q_PROPERTY(QObject* views READ viewsObject CONSTANT)
  // The open chat's settings panel (a ChatSettingsHost, set by the window);
  // null until then.
  Q_PROPERTY(QObject* chatSettings READ chatSettings NOTIFY chatSettingsChanged)

 public:
  struct Services {
    // The coordinator's services; its `workspace` is the host's bridge.
    chatrun::ChatRunCoordinator::Services run;
    foundation::L10n* l10n = nullptr;  // must outlive the host
    TextLookup texts;
    // The preferences the page keeps (the inspector width); may be null.
    std::function<std::optional<double>()> readInspectorWidth;
    std::function<void(double)> writeInspectorWidth;
    // The user preferences the composer keeps (reasoning effort per chat);
    // null: no effort and plan-mode controls. Must outlive the host.
    foundation::SettingsStore* preferences = nullptr;
    // The signed-in user may delete their own chat messages, so may rewind
    // a cloud chat to before one of them.
    bool canDeleteOwnMessages = false;
    // The catalogue's effort levels of a cloud model.
    WorkspaceComposerControls::ReasoningOptions reasoningOptions;
    // This installation's own backend answers the cloud models' requests
    // with a model of the local server.
    bool cloudModelsAnsweredLocally = false;
    // The microphone a composer's dictation listens to; unset: the
    // system's default input (tests hand in a recording).
    std::function<std::unique_ptr<composer::AudioInput>()> makeMicrophone;
    // The shortcut that opens the command palette, as the menus bind it and
    // as the toolbar's search tooltip names it ("Ctrl+K").
    std::string paletteShortcut;
    // The user's interface mode ("basic" or "advanced"); unset: advanced.
    // In the basic interface an answer offers no export.
    std::function<std::string()> interfaceMode;
    // Whether the user switched voice support on ("heeftSpraakOndersteuning"
    // of their settings): read aloud is offered only then. Unset: never.
    std::function<bool()> speechSupport;
    // Hands a local file or folder to its default application (the
    // inspector's file actions); unset: nothing opens.
    std::function<void(const std::string& path)> openFile;
  };

  explicit ChatScreenHost(Services services, QObject* parent = nullptr);
  // Drops the open chat, then stops every run and waits for it.
  ~ChatScreenHost() override;

  // What the workspace model is made with.
  workspace::ChatRunner& runner() { return bridge_; }
  // Follows the workspace's destination from now on; it must outlive the host.
  void attach(workspace::WorkspaceModel& workspace);

  chatrun::ChatRunCoordinator& coordinator() { return *coordinator_; }
  workspace::WorkspaceModel* workspace() const { return workspace_; }
  composer::ComposerModel& startComposer() { return *startComposer_; }
  WorkspaceComposerControls& composerControls() { return *controls_; }
  // The start screen's model picker and run controls; null without texts
  // or preferences.
  composer::ModelPickerModel* startPicker() const { return startPicker_; }
  composer::ContextControlsModel* startControls() const { return startControls_; }
  // The start composer's dictation; each open chat's composer has its own.
  composer::DictationController* startDictation() const { return startDictation_.get(); }
  OpenChat* openChat() const { return open_.get(); }
  ChatScreenViews& views() { return *views_; }
  QObject* viewsObject() const;
  const TextLookup& texts() const { return services_.texts; }
  const Services& services() const { return services_; }
  agent::AccountScope accountScope() const;

  // A new chat from the start view's composer: writes the chat record, shows
  // the chat and sends the composer's prompt into it. Refused while a start
  // is under way; a failure shows in lastError and keeps the prompt.
  Q_INVOKABLE void startChat();
  // The user's interface mode changed (Services::interfaceMode): the
  // composers' controls and the open chat's answers follow it.
  void interfaceModeChanged();

  QObject* chatSettings() const { return chatSettings_; }
  void setChatSettings(QObject* host);

  QObject* chatObject() const { return open_.get(); }
  QObject* startObject() const;
  QObject* startComposerObject() const;
  QObject* startControlsObject() const;
  QObject* startPickerObject() const;
  QObject* composerTextsObject() const;
  QObject* coordinatorObject() const { return coordinator_.get(); }
  // The signed-in user's stored files (attachment chips, thumbnails,
  // generated images); null without a backend.
  rendering::StoredFiles* storedFiles() const { return storedFiles_.get(); }
  QObject* storedFilesObject() const;
  composer::CloudFilePickerModel* filePicker() const { return filePicker_; }
  QObject* filePickerObject() const;
  QString lastError() const;
  QString notice() const;
  bool starting() const { return starting_; }

  // Writes an answer edited by hand into its message (the chat's record in
  // the backend, or the offline message on this computer) off the GUI
  // thread; `done` gets the failure's description, or nothing, on the GUI
  // thread.
  void saveAnswer(const std::string& chatId, const std::string& messageId, const std::string& text,
                  std::function<void(std::optional<std::string> failure)> done);

  // Runs the answers' exports; null without a backend.
  rendering::ExportController* exporter() const { return exporter_.get(); }
  // Asks where an exported document goes: given the proposed name, the
  // chosen place or none (cancelled). Unset, the window's save dialog asks
  // (saveRequested).
  using SaveDialog = std::function<std::optional<QUrl>(const QString& proposedName)>;
  void setSaveDialog(SaveDialog dialog) { saveDialog_ = std::move(dialog); }
  // The save dialog's answer for an exported document: copies it there and
  // opens the copy; a failed copy shows the export's error notice.
  Q_INVOKABLE void saveExport(const QString& localFile, const QUrl& destination);

 Q_SIGNALS:
  // An exported document is ready: the window's save dialog proposes
  // `proposedName` and answers with saveExport.
  void saveRequested(const QString& localFile, const QString& proposedName);
  void chatChanged();
  void chatSettingsChanged();
  void lastErrorChanged();
  void noticeChanged();
  void startingChanged();

 private:
  friend class OpenChat;
  void followDestination();
  // A pending "focus the composer" of the workspace reaches the composer
  // shown: the open chat's, else the start view's.
  void followFocusCommand();
  void refreshStart();
  // Files another screen handed to a new chat go into the start composer.
  void takePendingChatFiles();
  void started(const std::string& chatId, std::optional<std::string> error);
  void setStarting(bool value);
  // A composer's refusals show in the window's notice; its offline and
  // local-model gates follow the workspace (see refreshComposerGates).
  void connectComposer(composer::ComposerModel& composer);
  void refreshComposerGates(composer::ComposerModel& composer, const std::optional<std::string>& chatId) const;
  // A dictation of its own for a composer, over a new microphone; both are
  // the caller's and must outlive the composer's use of them.
  void giveDictation(composer::ComposerModel& composer, std::unique_ptr<composer::AudioInput>& microphone,
                     std::unique_ptr<composer::DictationController>& dictation);

  Services services_;
  WorkspaceRunBridge bridge_;
  std::unique_ptr<chatrun::ChatRunCoordinator> coordinator_;
  std::unique_ptr<CoordinatorRunPort> runPort_;
  std::unique_ptr<foundation::CloudFileStore> files_;
  std::unique_ptr<composer::AttachmentStore> attachments_;
  std::unique_ptr<rendering::StorageFileCache> fileCache_;
  std::unique_ptr<rendering::StoredFiles> storedFiles_;
  std::unique_ptr<rendering::ExportController> exporter_;
  std::unique_ptr<composer::CloudFileLibrary> library_;
  composer::CloudFilePickerModel* filePicker_ = nullptr;
  SaveDialog saveDialog_;
  std::unique_ptr<composer::DraftStore> drafts_;
  std::unique_ptr<composer::ComposerTexts> composerTexts_;
  // The recognisers of this machine, for every composer's dictation.
  std::unique_ptr<composer::SpeechEngines> speech_;
  std::unique_ptr<composer::AudioInput> startMicrophone_;
  std::unique_ptr<composer::DictationController> startDictation_;
  std::unique_ptr<composer::ComposerModel> startComposer_;
  std::unique_ptr<WorkspaceComposerControls> controls_;
  std::unique_ptr<composer::ComposerPreferences> preferences_;
  composer::ModelPickerModel* startPicker_ = nullptr;
  composer::ContextControlsModel* startControls_ = nullptr;
  std::unique_ptr<ComposerModelPort> startPort_;
  std::unique_ptr<StartViewModel> start_;
  workspace::WorkspaceModel* workspace_ = nullptr;
  std::unique_ptr<OpenChat> open_;
  // The prompt of a chat being made, handed to its composer once shown.
  std::optional<ComposerContent> pendingStart_;
  std::string pendingStartChat_;
  std::optional<std::string> pendingStartFolder_;
  // Chats no longer shown whose deletion is still queued.
  std::vector<QPointer<OpenChat>> retired_;
  bool starting_ = false;
  QPointer<QObject> chatSettings_;
  std::unique_ptr<ChatScreenViews> views_;
  // Chat records are written here, off the GUI thread (declared last: it
  // ends before what its jobs post back to).
  std::unique_ptr<workspace::WorkerQueue> worker_;
};

}  // namespace corvane::chatscreen
