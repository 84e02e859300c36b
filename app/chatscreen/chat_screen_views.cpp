/*
 * Builds the models behind the chat screen's toolbars, dialogs, inspector, plan cards and work
 * logs, and keeps them in step with the workspace, the message store and the run coordinator. One
 * object serves the window: it owns the port to the workspace and the running-tasks menu, which
 * the toolbars share. The other serves a single open chat and reaches that port through the host.
 * Changes arrive as signals and lead to a recalculation from current state, in which an unfinished
 * live run takes precedence over the message record. Models are children of the object that makes
 * them, and replaced ones are deleted through the event loop.
 */
#include "chatscreen/chat_screen_views.h"
#include "chatscreen/chat_screen_host.h"

#include "chatmodel/chat_messages_store.h"
#include "chatscreen/chat_dialogs_model.h"
#include "chatscreen/chat_page_model.h"
#include "chatscreen/goal_row_model.h"
#include "chatscreen/page_rules.h"
#include "chatscreen/plan_card_model.h"
#include "chatscreen/work_log_model.h"
#include "chatscreen/workspace_toolbar_model.h"
#include "inspector/inspector_model.h"
#include "inspector/progress_panel_model.h"
#include "workspace/workspace_model.h"

namespace corvane::chatscreen {

// ---- ChatScreenViews -----------------------------------------------------------------

ChatScreenViews::ChatScreenViews(ChatScreenHost& host, QObject* parent) : QObject(parent), host_(host) {
  WorkspaceModelPort::Services services;
  services.runtime = host_.services().run.store;
  services.scope = host_.accountScope();
  services.texts = host_.texts();
  // Only the open chat has its messages at hand, so any other id gets an empty list. The lambda
  // returns a copy, which later changes to the store do not touch.
  services.messages = [this](const std::string& chatId) {
    OpenChat* open = host_.openChat();
    if (open == nullptr || open->chatId() != chatId) return std::vector<chatmodel::ChatMessage>{};
    return open->messages().messages();
  };
  port_ = std::make_unique<WorkspaceModelPort>(host_.coordinator(), std::move(services));
}

ChatScreenViews::~ChatScreenViews() = default;

// The order matters: the port gets its workspace first, the menu is made next because the toolbar
// takes it, and attached is emitted once both can be read.
void ChatScreenViews::attach(workspace::WorkspaceModel& workspace) {
  port_->attach(&workspace);
  // The menu keeps the title lookup, so it holds a guarded pointer: once the workspace is
  // destroyed the lookup gives no title instead of reading a dead object.
  QPointer<workspace::WorkspaceModel> guarded(&workspace);
  ChatTitleLookup titles = [guarded](const std::string& chatId) -> std::optional<std::string> {
    return guarded ? guarded->chatTitle(chatId) : std::nullopt;
  };
  runningTasks_ = new RunningTasksMenuModel(workspace.tracker(), std::move(titles), *port_, host_.texts(), this);
  connect(&workspace, &workspace::WorkspaceModel::runsChanged, runningTasks_, &RunningTasksMenuModel::refresh);
  connect(&workspace, &workspace::WorkspaceModel::chatGroupsChanged, runningTasks_, &RunningTasksMenuModel::refresh);
  // The start view has neither a chat nor a folder, hence the two empty values; a chat's own
  // toolbar gets both in followFolder.
  startToolbar_ = new WorkspaceToolbarModel(std::nullopt, std::nullopt, *port_, runningTasks_, host_.texts(), this);
  startToolbar_->setSearchShortcut(host_.services().paletteShortcut);
  Q_EMIT attached();
}

QObject* ChatScreenViews::startToolbarObject() const { return startToolbar_; }
QObject* ChatScreenViews::runningTasksObject() const { return runningTasks_; }

// ---- OpenChatViews -------------------------------------------------------------------

OpenChatViews::OpenChatViews(OpenChat& chat, ChatScreenHost& host) : QObject(&chat), chat_(chat), host_(host) {
  WorkspaceModelPort& port = host_.views().port();
  const std::string& chatId = chat_.chatId();

  if (auto* goal = qobject_cast<GoalRowModel*>(chat_.page().goal())) goal->attach(chatId, port, host_.texts());
  // The port reports goals by chat id, so changes that belong to other chats are filtered out
  // here.
  connect(&port, &WorkspaceModelPort::goalChanged, this, [this](const QString& changed) {
    if (changed.toStdString() == chat_.chatId()) chat_.refreshGoal();
  });

  dialogs_ = new ChatDialogsModel(chatId, port, chat_.composerPort(), *chat_.context_, host_.texts(), this);
  chat_.page().setDialogs(dialogs_);
  connect(&host_.coordinator(), &chatrun::ChatRunCoordinator::recursionApprovalsChanged, this,
          &OpenChatViews::followStepLimit);
  connect(&chat_.messages(), &chatmodel::ChatMessagesStore::messagesChanged, this, [this] {
    dialogs_->setMessageCount(static_cast<std::int64_t>(chat_.messages().messages().size()));
  });
  // A request may already be waiting when the chat is opened, and no signal would announce it
  // again. It needs dialogs_, made above.
  followStepLimit();

  inspector::InspectorModel::Services inspector;
  // The callbacks hold their own copy of the chat id, but only a reference to the port, which
  // therefore has to outlive the inspector.
  inspector.state = [&port, chatId] { return port.inspectorState(chatId); };
  inspector.setState = [&port, chatId](const workspace::InspectorState& state) { port.setInspectorState(state, chatId); };
  inspector.shownFile = [this] { return chat_.page().shownFile(); };
  inspector.setShownFile = [this](const QString& path) { chat_.page().setShownFile(path); };
  inspector.texts = host_.texts();
  inspector.openFile = host_.services().openFile;
  inspector_ = new inspector::InspectorModel(chatId, std::move(inspector), this);
  connect(&chat_.page(), &ChatPageModel::shownFileChanged, inspector_, &inspector::InspectorModel::shownFileMoved);
  connect(&port, &WorkspaceModelPort::inspectorChanged, inspector_, &inspector::InspectorModel::refresh);
  if (workspace::WorkspaceModel* workspace = host_.workspace()) {
    connect(workspace, &workspace::WorkspaceModel::inspectorChanged, inspector_, &inspector::InspectorModel::refresh);
  }

  // The first call makes the toolbar and hands the folder to the inspector, so the inspector has
  // to exist by now.
  followFolder();
  connect(&chat_.messages(), &chatmodel::ChatMessagesStore::chatChanged, this, &OpenChatViews::followFolder);
  if (workspace::WorkspaceModel* workspace = host_.workspace()) {
    connect(workspace, &workspace::WorkspaceModel::projectsChanged, this, &OpenChatViews::followFolder);
    // Reads toolbar_ when the signal fires, because followFolder may have put another toolbar in
    // its place since.
    connect(workspace, &workspace::WorkspaceModel::inspectorChanged, this, [this] {
      if (toolbar_) toolbar_->refresh();
    });
  }
  connect(&port, &WorkspaceModelPort::inspectorChanged, this, [this] {
    if (toolbar_) toolbar_->refresh();
  });

  chatrun::ChatRunCoordinator& coordinator = host_.coordinator();
  connect(&chat_.messages(), &chatmodel::ChatMessagesStore::messagesChanged, this, &OpenChatViews::refreshExchanges);
  connect(&coordinator, &chatrun::ChatRunCoordinator::liveRunsChanged, this, &OpenChatViews::followLiveRun);
  connect(&coordinator, &chatrun::ChatRunCoordinator::runEnded, this, &OpenChatViews::refreshExchanges);
  followLiveRun();
}

// Runs whenever the coordinator's set of live runs changes, which may concern another chat.
// Connections are redone only when this chat's run is a different object, so repeated calls don't
// connect twice.
void OpenChatViews::followLiveRun() {
  chatrun::LiveRun* live = host_.coordinator().liveRun(chat_.chatId());
  if (live != followedRun_.data()) {
    // followedRun_ becomes null by itself when the run is destroyed; one that still exists must
    // stop driving this chat's refreshes.
    if (followedRun_) disconnect(followedRun_, nullptr, this, nullptr);
    followedRun_ = live;
    if (live != nullptr) {
      // The connections end with the live run.
      connect(live, &chatrun::LiveRun::todosChanged, this, &OpenChatViews::refreshProgress);
      connect(live, &chatrun::LiveRun::stepsChanged, this, &OpenChatViews::refreshExchanges);
      connect(live, &chatrun::LiveRun::planChanged, this, &OpenChatViews::refreshExchanges);
      connect(live, &chatrun::LiveRun::finishedChanged, this, &OpenChatViews::refreshExchanges);
    }
  }
  refreshExchanges();
}

// Progress comes from the unfinished live run if there is one, else from the newest message's
// record; a chat without messages shows an empty panel.
void OpenChatViews::refreshProgress() {
  if (inspector_ == nullptr) return;
  const chatrun::LiveRun* live = host_.coordinator().liveRun(chat_.chatId());
  if (live != nullptr && !live->finished()) {
    inspector_->progressPanel().show(live->todos(), live->steps(), true);
    return;
  }
  const auto& messages = chat_.messages().messages();
  if (messages.empty()) {
    inspector_->progressPanel().show({}, {}, false);
    return;
  }
  inspector_->progressPanel().show(messages.back().todos, messages.back().steps, false);
}

void OpenChatViews::refreshExchanges() {
  refreshProgress();
  const auto& messages = chat_.messages().messages();
  const chatrun::LiveRun* live = host_.coordinator().liveRun(chat_.chatId());
  // A finished run counts as none, so from here on the messages' recorded steps and plans are
  // used.
  if (live != nullptr && live->finished()) live = nullptr;
  bool changed = false;
  std::map<std::string, PlanCardModel*> plans;
  std::map<std::string, WorkLogModel*> logs;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const auto& message = messages[i];
    const chatrun::LiveRun* own = live != nullptr && live->chatberichtId() == message.id ? live : nullptr;

    // A plan the run proposes shows as soon as it comes; it is carried out
    // or discussed only once the run is over and it is the newest message.
    const std::optional<agent::AgentPlan>& plan = own != nullptr && own->plan() ? own->plan() : message.plan;
    if (plan) {
      // The reference points into the map, so a card made below is stored at once and is found
      // again on the next refresh.
      PlanCardModel*& card = plans_[message.id];
      if (card == nullptr) {
        card = new PlanCardModel(chat_.chatId(), host_.views().port(), host_.texts(), this);
        changed = true;
      }
      // With three messages and no live run, only the one at index 2 gets true, as 2 + 1 equals 3.
      // While a run works on that message it gets false.
      card->setPlan(*plan, own == nullptr && i + 1 == messages.size());
      plans.emplace(message.id, card);
    }

    // The work log holds the agent's notes only.
    std::vector<WorkNote> notes;
    for (const auto& step : own != nullptr ? own->steps() : message.steps) {
      if (step.kind == agent::AgentTimelineStep::Kind::note) notes.push_back({step.id, step.label});
    }
    // Without notes no entry reaches logs, so a log made earlier for this message is removed
    // below.
    if (!notes.empty()) {
      WorkLogModel*& log = logs_[message.id];
      if (log == nullptr) {
        log = new WorkLogModel(host_.texts(), this);
        changed = true;
      }
      log->setNotes(notes, own != nullptr);
      logs.emplace(message.id, log);
    }
  }
  // What no message holds any more goes once the views let go of it.
  for (auto& [id, card] : plans_) {
    // plans holds the messages that have a plan in this pass; an entry missing from it lost its
    // plan or its message.
    if (!plans.contains(id)) {
      if (card != nullptr) card->deleteLater();
      changed = true;
    }
  }
  for (auto& [id, log] : logs_) {
    if (!logs.contains(id)) {
      if (log != nullptr) log->deleteLater();
      changed = true;
    }
  }
  // Replaces the old map only after the loop above has compared both, which also drops the
  // pointers to cards awaiting deletion.
  plans_ = std::move(plans);
  logs_ = std::move(logs);
  // Only a card or log made or removed counts as a change. New content in an existing one goes
  // through setPlan or setNotes, and lookups by message id still give the same object.
  if (changed) {
    ++exchanges_;
    Q_EMIT exchangesChanged();
  }
}

QObject* OpenChatViews::planCard(const QString& messageId) const {
  const auto found = plans_.find(messageId.toStdString());
  return found == plans_.end() ? nullptr : found->second;
}

QObject* OpenChatViews::workLog(const QString& messageId) const {
  const auto found = logs_.find(messageId.toStdString());
  return found == logs_.end() ? nullptr : found->second;
}

std::optional<std::string> OpenChatViews::folder() const {
  return chatFolder(chat_.context_->projectPrimaryFolder(chat_.chatId()), chat_.context_->chatWorkingDirectory(),
                    chat_.context_->defaultRoot());
}

void OpenChatViews::followFolder() {
  std::optional<std::string> current = folder();
  // shownFolder_ has two levels: the outer one is empty until the first call, the inner one when
  // the chat has no folder. A chat without a folder thus still gets a toolbar the first time.
  if (shownFolder_ && *shownFolder_ == current) {
    // Same folder; the project's name may have changed.
    if (toolbar_) toolbar_->refresh();
    return;
  }
  shownFolder_ = current;
  if (inspector_ != nullptr) inspector_->setFolder(current);
  WorkspaceToolbarModel* previous = toolbar_;
  // The folder is given at construction, so a new folder means a new toolbar. current is moved
  // from here, after its last other use.
  toolbar_ = new WorkspaceToolbarModel(chat_.chatId(), std::move(current), host_.views().port(),
                                       host_.views().runningTasks(), host_.texts(), this);
  toolbar_->setSearchShortcut(host_.services().paletteShortcut);
  toolbar_->setModelPicker(chat_.pickerObject());
  Q_EMIT toolbarChanged();
  // The view lets go of the old toolbar first.
  if (previous) previous->deleteLater();
}

void OpenChatViews::followStepLimit() {
  const auto& waits = host_.coordinator().recursionApprovals();
  const auto found = waits.find(chat_.chatId());
  // No waiting entry for this chat clears the dialog's request, for instance once it has been
  // answered.
  if (found == waits.end()) {
    dialogs_->setStepLimitRequest(std::nullopt);
    return;
  }
  dialogs_->setStepLimitRequest(
      StepLimitRequest{found->second.approval.completedSteps, found->second.approval.additionalSteps});
}

QObject* OpenChatViews::toolbarObject() const { return toolbar_; }
QObject* OpenChatViews::dialogsObject() const { return dialogs_; }
QObject* OpenChatViews::inspectorObject() const { return inspector_; }

QStringList OpenChatViews::fileFolders() const {
  // Empty both before the folder is first determined and when the chat has none.
  if (!shownFolder_ || !*shownFolder_) return {};
  return {QString::fromStdString(**shownFolder_)};
}

}  // namespace corvane::chatscreen
