// The coordinator's headers first: they bring the agent's headers, which
// name a member emit(). This library builds without Qt's keyword macros;
// the headers of the other areas use them, so they get them back here.
#include "chatscreen/chat_screen_views.h"
#include "chatscreen/chat_screen_host.h"

#define signals Q_SIGNALS
#define slots Q_SLOTS
#define emit
#include "chatmodel/chat_messages_store.h"
#include "chatscreen/chat_dialogs_model.h"
#include "chatscreen/chat_page_model.h"
#include "chatscreen/goal_row_model.h"
#include "chatscreen/page_rules.h"
#include "chatscreen/workspace_toolbar_model.h"
#include "workspace/workspace_model.h"
#undef emit
#undef slots
#undef signals

namespace corvane::chatscreen {

// ---- ChatScreenViews -----------------------------------------------------------------

ChatScreenViews::ChatScreenViews(ChatScreenHost& host, QObject* parent) : QObject(parent), host_(host) {
  WorkspaceModelPort::Services services;
  services.runtime = host_.services().run.store;
  services.scope = host_.accountScope();
  services.texts = host_.texts();
  services.messages = [this](const std::string& chatId) {
    OpenChat* open = host_.openChat();
    if (open == nullptr || open->chatId() != chatId) return std::vector<chatmodel::ChatMessage>{};
    return open->messages().messages();
  };
  port_ = std::make_unique<WorkspaceModelPort>(host_.coordinator(), std::move(services));
}

ChatScreenViews::~ChatScreenViews() = default;

void ChatScreenViews::attach(workspace::WorkspaceModel& workspace) {
  port_->attach(&workspace);
  QPointer<workspace::WorkspaceModel> guarded(&workspace);
  ChatTitleLookup titles = [guarded](const std::string& chatId) -> std::optional<std::string> {
    return guarded ? guarded->chatTitle(chatId) : std::nullopt;
  };
  runningTasks_ = new RunningTasksMenuModel(workspace.tracker(), std::move(titles), *port_, host_.texts(), this);
  connect(&workspace, &workspace::WorkspaceModel::runsChanged, runningTasks_, &RunningTasksMenuModel::refresh);
  connect(&workspace, &workspace::WorkspaceModel::chatGroupsChanged, runningTasks_, &RunningTasksMenuModel::refresh);
  startToolbar_ = new WorkspaceToolbarModel(std::nullopt, std::nullopt, *port_, runningTasks_, host_.texts(), this);
  Q_EMIT attached();
}

QObject* ChatScreenViews::startToolbarObject() const { return startToolbar_; }
QObject* ChatScreenViews::runningTasksObject() const { return runningTasks_; }

// ---- OpenChatViews -------------------------------------------------------------------

OpenChatViews::OpenChatViews(OpenChat& chat, ChatScreenHost& host) : QObject(&chat), chat_(chat), host_(host) {
  WorkspaceModelPort& port = host_.views().port();
  const std::string& chatId = chat_.chatId();

  if (auto* goal = qobject_cast<GoalRowModel*>(chat_.page().goal())) goal->attach(chatId, port, host_.texts());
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
  followStepLimit();

  followFolder();
  connect(&chat_.messages(), &chatmodel::ChatMessagesStore::chatChanged, this, &OpenChatViews::followFolder);
  if (workspace::WorkspaceModel* workspace = host_.workspace()) {
    connect(workspace, &workspace::WorkspaceModel::projectsChanged, this, &OpenChatViews::followFolder);
    connect(workspace, &workspace::WorkspaceModel::inspectorChanged, this, [this] {
      if (toolbar_) toolbar_->refresh();
    });
  }
  connect(&port, &WorkspaceModelPort::inspectorChanged, this, [this] {
    if (toolbar_) toolbar_->refresh();
  });
}

std::optional<std::string> OpenChatViews::folder() const {
  return chatFolder(chat_.context_->projectPrimaryFolder(chat_.chatId()), chat_.context_->chatWorkingDirectory(),
                    chat_.context_->defaultRoot());
}

void OpenChatViews::followFolder() {
  std::optional<std::string> current = folder();
  if (shownFolder_ && *shownFolder_ == current) {
    // Same folder; the project's name may have changed.
    if (toolbar_) toolbar_->refresh();
    return;
  }
  shownFolder_ = current;
  WorkspaceToolbarModel* previous = toolbar_;
  toolbar_ = new WorkspaceToolbarModel(chat_.chatId(), std::move(current), host_.views().port(),
                                       host_.views().runningTasks(), host_.texts(), this);
  Q_EMIT toolbarChanged();
  // The view lets go of the old toolbar first.
  if (previous) previous->deleteLater();
}

void OpenChatViews::followStepLimit() {
  const auto& waits = host_.coordinator().recursionApprovals();
  const auto found = waits.find(chat_.chatId());
  if (found == waits.end()) {
    dialogs_->setStepLimitRequest(std::nullopt);
    return;
  }
  dialogs_->setStepLimitRequest(
      StepLimitRequest{found->second.approval.completedSteps, found->second.approval.additionalSteps});
}

QObject* OpenChatViews::toolbarObject() const { return toolbar_; }
QObject* OpenChatViews::dialogsObject() const { return dialogs_; }

}  // namespace corvane::chatscreen
