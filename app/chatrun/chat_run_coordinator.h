#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "chatmodel/chat_message.h"
#include "chatmodel/desktop_model.h"
#include "chatmodel/settings_catalog.h"
#include "chatrun/assistant_chats.h"
#include "chatrun/chat_run_job.h"
#include "chatrun/chat_run_workspace.h"
#include "chatrun/composer_submission.h"
#include "chatrun/job_write_queue.h"
#include "chatrun/live_run.h"
#include "chatrun/system_prompts.h"
#include "chatrun/workflow_run.h"
#include "corvane/agent/environment/command_remember.h"
#include "corvane/agent/model/agent_event.h"
#include "corvane/agent/model/command_event.h"
#include "corvane/agent/model/desktop_command.h"
#include "corvane/agent/runner/agent_run_request.h"
#include "corvane/agent/environment/managed_policy.h"
#include "corvane/agent/model/recursion_approval.h"
#include "corvane/agent/model/uncertain_tool_call.h"
#include "corvane/foundation/signed_in_context.h"
#include "corvane/foundation/translation_catalogs.h"
#include "host/agent_toolbox.h"
#include "host/command_observers.h"

namespace corvane::agent {
class AgentHost;
class AgentRunner;
class ApprovalCenter;
class OllamaClient;
class RuntimeStore;
class ToolContext;
}  // namespace corvane::agent
namespace corvane::backend {
class Backend;
}
namespace corvane::commands {
class CommandManager;
}
namespace corvane::foundation {
class FlamelinkStore;
class FunctionGateway;
}

namespace corvane::chatrun {

struct JobShared;

// Runs the chat requests of one window: takes a submitted prompt, writes
// the message record, asks the backend's generation policy, runs the agent
// in the chat's approved work folder and writes the answer back. One per
// window, on the GUI thread; each job runs on a worker thread of its own
// and its events come back through core::postToUi, one at a time in the
// order the run emitted them. The record writes of a job go through one
// queue per job (JobWriteQueue), so they land in the order they were made.
class ChatRunCoordinator final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
  Q_PROPERTY(QString notice READ noticeText NOTIFY noticeChanged)

 public:
  // The window's services; every pointer must outlive the coordinator.
  struct Services {
    backend::Backend* backend = nullptr;
    foundation::FunctionGateway* functions = nullptr;
    agent::RuntimeStore* store = nullptr;
    agent::AgentRunner* runner = nullptr;
    agent::ApprovalCenter* approvals = nullptr;
    // The local commands of the window's runs; null: decisions go to the
    // approval center only.
    commands::CommandManager* commands = nullptr;
    // The command manager's events; the coordinator keeps one registration
    // and takes the events of its own account. Null: only what
    // applyCommandEvent is handed.
    app::CommandObservers* commandObservers = nullptr;
    // The organisation's command policy with the device's mode applied, as
    // the window knows it now (the command safety settings save with it).
    std::function<agent::CommandAdminPolicy()> commandPolicy;
    std::shared_ptr<agent::OllamaClient> ollama;
    std::shared_ptr<agent::AgentHost> host;
    foundation::SignedInContext context;
    std::string schoolId;
    // The staff id workflow requests name (empty: none).
    std::string staffId;
    // The user's text of a failed backend call; none: the error's own text.
    std::function<std::string(const std::exception&)> friendlyError;
    ChatRunWorkspace* workspace = nullptr;  // null: a workspace that does nothing
    agent::ManagedPolicy managedPolicy;
    // The localised text of a key (L10n); the key itself without one.
    std::function<std::string(std::string_view key, const foundation::TextParams& params)> text;
    // The interface language code.
    std::function<std::string()> language;
    // What the user's default system prompt is made from.
    PromptSources prompts;
    // The user's own prompt as the settings hold it now, read on the GUI
    // thread as a run starts; none: the one of `prompts`.
    std::function<std::optional<std::string>()> ownPrompt;
    // The effective tool modes of a provider's family (catalogue, the
    // organisation, the user), read on the GUI thread as a run starts;
    // none: no family modes, only the chat's own.
    std::function<chatmodel::ToolModes(const std::string& provider)> familyToolModes;
    // The cloud models the user may use, first the default (a quiz of a
    // chat that runs on a local model is answered by the first).
    std::function<std::vector<chatmodel::DesktopModel>()> cloudModels;
    // The tools of one run (the tool box), told about the turn (with the
    // images an image tool may work from, gathered for online runs that may
    // generate images); without one, the file tools.
    std::function<agent::AgentRunRequest::ToolList(agent::ToolContext&, const app::ToolSelection&)> tools;
    // The reasoning effort chosen for a chat ("default" or none: the
    // model's own); read when its run starts.
    std::function<std::optional<std::string>(const std::string& chatId)> reasoningEffort;
    // The step limit of a run that carries none of its own, in place of the
    // runner's default (a test that needs a run to reach its limit); none:
    // the runner's rule. A run continued with more steps keeps the steps
    // it was given.
    std::optional<std::int64_t> stepLimit;
    // The library items of chats started from an assistant, role, lesson or
    // workflow; null: no chat has one.
    const AssistantChats* assistantChats = nullptr;
  };

  explicit ChatRunCoordinator(Services services, QObject* parent = nullptr);
  // Stops every job and waits for its thread and its queued writes.
  ~ChatRunCoordinator() override;

  // In preparation, or with an unfinished live run.
  bool isRunning(const std::string& chatId) const;
  // Cancelled, and its runner has not unwound yet.
  bool isStopping(const std::string& chatId) const { return stopping_.contains(chatId); }

  // Sends a prompt into an existing chat. False when refused (offline gate,
  // already running, still stopping) — the reason in lastError or notice.
  // The chat is marked as preparing at once, so a second submission before
  // the record exists is refused too.
  bool submit(const ComposerSubmission& submission, const std::string& chatId, const chatmodel::DesktopModel& model,
              const std::optional<std::string>& folder = std::nullopt, const std::vector<std::string>& seedTodos = {});
  Q_INVOKABLE bool submitText(const QString& chatId, const QString& text);

  // Cancels the chat's run: the message keeps the text streamed so far as
  // "gestopt". The chat stays "still stopping" until the runner returned.
  Q_INVOKABLE void stop(const QString& chatId);
  // The same with the reason the record keeps: "user" (the stop button, the
  // stop-task command) or "goal_paused". A request that is still being
  // prepared does not start; an idle chat is left as it is.
  void stop(const std::string& chatId, const std::string& reason);

  // Hands a further instruction to the agent running in the chat, taken
  // between two of its steps. False (and the text stays with the caller)
  // when no run takes it.
  bool steer(const std::string& chatId, const std::string& text);

  // Answers a run parked at its step limit: continue it from its checkpoint
  // with more steps, or end it as stopped.
  void allowMoreSteps(const std::string& chatId);
  void declineMoreSteps(const std::string& chatId);

  // Makes a new answer for a stored message with `model`: the current answer
  // goes into the message's versions and the record is answered again; in
  // closed mode the old record stays and a new one gets the answer.
  // Refusals and failures land in lastError.
  void regenerate(const std::string& chatId, const std::string& messageId, const chatmodel::DesktopModel& model,
                  const std::optional<std::string>& folder);

  // Continues the interrupted run of a stored message from its receipts and
  // checkpoints, into the same record; `acceptedCallIds` are the uncertain
  // tool calls the user accepted.
  void recoverRun(const std::string& chatId, const std::string& messageId, bool offline,
                  const chatmodel::DesktopModel& model, const std::optional<std::string>& folder,
                  std::vector<std::string> acceptedCallIds);

  // Rewinds the chat to before messages[index]: the agent memory moves to
  // the last message that stays, then the messages from the index on are
  // deleted. `done` gets the removed message's prompt, or nothing.
  void restoreCheckpoint(int index, const std::vector<chatmodel::ChatMessage>& messages, const std::string& chatId,
                         std::function<void(std::optional<std::string>)> done = {});

  // Keeps the message's current answer in its "versies" (when it is worth
  // keeping); failures are dropped. `done` runs on the GUI thread after.
  void archiveVersion(const chatmodel::ChatMessage& message, const std::string& chatId,
                      std::function<void()> done = {});
  // Makes a stored version the message's answer again, after archiving the
  // current one. Refused while the chat runs; a failed write sets lastError.
  void useVersion(const chatmodel::MessageVersion& version, const chatmodel::ChatMessage& message,
                  const std::string& chatId, std::function<void()> done = {});

  // A command event of a run's tool in `chatId`: updates the chat's command
  // list (bounded), the tracker's waiting state and asks for a notification
  // when the command waits for approval. Writes no record.
  void applyCommandEvent(const agent::CommandEvent& event, const std::string& chatId);
  // The user's answer on a command's approval card: to the command manager,
  // or else to the approval center, which keeps it for the tool that asks.
  void decideCommand(const agent::DesktopCommand& command, bool approved,
                     std::optional<agent::CommandRemember> remember = std::nullopt);
  // Per chat, the commands of its runs in the order they came.
  const std::map<std::string, std::vector<agent::DesktopCommand>>& commands() const noexcept { return commands_; }
  // The screens empty a chat's list.
  void clearCommands(const std::string& chatId);
  // Stops one queued or running command (a row's stop button); false when
  // it is not active or not of this account.
  bool stopCommand(const agent::DesktopCommand& command);
  // What the command safety settings of a work folder use.
  commands::CommandManager* commandManager() const noexcept { return services_.commands; }
  agent::RuntimeStore* runtimeStore() const noexcept { return services_.store; }
  agent::AccountScope commandScope() const;
  agent::CommandAdminPolicy commandPolicy() const;

  // Sends the answers of a quiz message to the backend, which answers with
  // feedback in a new message of the chat (it writes that record itself).
  // Refusals and failures land in lastError; stop ends it like a run.
  void submitQuiz(const chatmodel::ChatMessage& quizMessage, const chatmodel::QuizAnswers& answers,
                  const std::string& chatId, const chatmodel::DesktopModel& model);
  bool isSubmittingQuiz(const std::string& chatId) const { return submittingQuiz_.contains(chatId); }

  LiveRun* liveRun(const std::string& chatId) const;
  Q_INVOKABLE QObject* liveRunObject(const QString& chatId) const;
  const std::set<std::string>& preparing() const noexcept { return preparing_; }
  // The library item an online chat belongs to, as the cache knows it;
  // none for an offline chat.
  std::optional<AssistantChatContext> libraryItem(const std::string& chatId) const;
  const std::map<std::string, std::vector<agent::UncertainToolCall>>& uncertain() const noexcept { return uncertain_; }

  // A run that stopped at its step limit and waits for the user.
  struct RecursionWait {
    std::string message;
    agent::RecursionApproval approval;
    agent::CheckpointMetadata metadata;
  };
  const std::map<std::string, RecursionWait>& recursionApprovals() const noexcept { return recursionApprovals_; }
  const std::map<std::string, ChatRunJob>& pendingJobs() const noexcept { return pendingJobs_; }

  std::set<std::string>& planMode() noexcept { return planMode_; }
  // Chats of a workflow (the chat screen fills it from the chat record):
  // their requests run in the backend's workflow.
  std::map<std::string, WorkflowContext>& workflowChats() noexcept { return workflowChats_; }
  // Chats in tracked-changes mode: their runs get the edit-mode prompt.
  std::set<std::string>& trackedChangesChats() noexcept { return trackedChanges_; }
  // The model chosen for this chat, as the workspace remembers it.
  void setDefaultModel(chatmodel::DesktopModel model) { defaultModel_ = std::move(model); }

  const std::optional<std::string>& lastError() const noexcept { return lastError_; }
  void setLastError(std::optional<std::string> text);
  const std::optional<std::string>& notice() const noexcept { return notice_; }
  void setNotice(std::optional<std::string> text);

  // The text of a key through the services.
  std::string text(std::string_view key, const foundation::TextParams& params = {}) const;

 Q_SIGNALS:
  void liveRunsChanged();
  void recursionApprovalsChanged();
  void preparingChanged();
  void lastErrorChanged();
  void noticeChanged();
  void commandsChanged(const QString& chatId);
  // A job's run has ended and its record writes are done (tests, screens).
  void runEnded(const QString& chatId, const QString& messageId);
  // An office tool of a run in the chat finished with this file of the work
  // folder (its path inside the folder): the window shows it in the chat's
  // files panel.
  void officeFileShown(const QString& chatId, const QString& path);
  // A quiz's submission started or ended (its records written): the chat
  // is busy while it runs (isRunning).
  void submittingQuizChanged();

 private:
  friend struct JobBody;

  QString lastErrorText() const { return QString::fromStdString(lastError_.value_or("")); }
  QString noticeText() const { return QString::fromStdString(notice_.value_or("")); }

  ChatRunWorkspace& workspace() const;
  // What the default prompt is made from now, the user's own prompt read.
  PromptSources currentPrompts() const;
  void setPreparing(const std::string& chatId, bool on);
  std::shared_ptr<JobShared> makeJob();
  void startJob(std::shared_ptr<JobShared> job);
  // Ends the chat's step-limit offer; the offer and its waiting job, or
  // nothing when either is gone.
  std::optional<std::pair<RecursionWait, ChatRunJob>> takeStepLimitOffer(const std::string& chatId);
  // A job that ended before its run started (refused, failed or stopped
  // while it was prepared).
  void jobAbandoned(const std::shared_ptr<JobShared>& job, const std::optional<std::string>& error);
  void workflowEnded(const std::shared_ptr<JobShared>& job, const std::optional<std::string>& error);
  JobShared* runningJob(const std::string& chatId) const;
  // The steps that come back to the GUI thread from a job.
  void jobRegistered(const std::shared_ptr<JobShared>& job);
  void jobCreateFailed(const std::shared_ptr<JobShared>& job, const std::string& error);
  void handleEvent(const std::shared_ptr<JobShared>& job, const agent::AgentEvent& event);
  void failJob(const std::shared_ptr<JobShared>& job, const std::string& message, bool notify);
  void completeRun(const std::shared_ptr<JobShared>& job, const std::string& text);
  void finishAgentRun(const std::shared_ptr<JobShared>& job, const agent::AgentRunResult& result);
  void closeRun(const std::shared_ptr<JobShared>& job, const FinishingPlan& plan,
                std::vector<agent::UncertainToolCall> uncertain);
  void removeLiveRun(const std::string& chatId, const std::string& messageId);
  // Ends the local servers the chat's runs started.
  void stopServers(const std::string& chatId);
  void reapFinishedJobs();

  Services services_;
  std::optional<chatmodel::DesktopModel> defaultModel_;
  std::map<std::string, LiveRun*> liveRuns_;
  std::map<std::string, std::vector<agent::UncertainToolCall>> uncertain_;
  std::map<std::string, RecursionWait> recursionApprovals_;
  std::map<std::string, std::vector<agent::DesktopCommand>> commands_;
  std::map<std::string, ChatRunJob> pendingJobs_;
  std::set<std::string> planMode_;
  std::map<std::string, WorkflowContext> workflowChats_;
  std::set<std::string> trackedChanges_;
  std::set<std::string> preparing_;
  std::set<std::string> stopping_;
  std::map<std::string, std::string> rememberedModels_;
  std::optional<std::string> lastError_;
  std::optional<std::string> notice_;
  // Jobs by message id, until their thread and writes are done.
  std::map<std::string, std::shared_ptr<JobShared>> jobs_;
  std::vector<std::shared_ptr<JobShared>> finishedJobs_;
  std::unique_ptr<foundation::FlamelinkStore> flamelink_;
  std::vector<std::unique_ptr<struct RestoreTask>> restores_;
  std::set<std::string> submittingQuiz_;
  std::map<std::string, std::unique_ptr<struct QuizTask>> quizzes_;
  app::CommandObservers::Registration commandEvents_;
  // Version archives and switches, one at a time (declared last: it is
  // drained before the stores it writes through go away).
  std::unique_ptr<JobWriteQueue> versionWrites_;
};

}  // namespace corvane::chatrun
