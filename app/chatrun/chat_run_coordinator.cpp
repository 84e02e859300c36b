/*
 * Starts, follows, stops and closes the runs and quiz submissions of chats, and queues the
 * version, decline and restore writes around them. submit, regenerate, recoverRun and
 * allowMoreSteps each fill a JobShared and pass it to startJob, which gives it a thread;
 * jobRegistered then shows a LiveRun, handleEvent feeds it, and an ending method takes the job out
 * of jobs_. The tables of chats have no lock, so work done on other threads here comes back
 * through core::postToUi before it touches them. A stop hides the run at once, while stopping_
 * blocks the chat until the old job has ended.
 */
#include "chatrun/chat_run_coordinator.h"
#include "chatrun/job_shared.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "chatrun/chat_run_texts.h"
#include "chatrun/chat_history.h"
#include "chatrun/chat_title.h"
#include "chatrun/chat_title_text.h"
#include "chatrun/command_list.h"
#include "chatrun/context_memory.h"
#include "chatrun/generation_policy.h"
#include "chatrun/image_sources.h"
#include "chatrun/job_write_queue.h"
#include "chatrun/message_fields.h"
#include "chatrun/message_versions.h"
#include "chatrun/quiz_submission.h"
#include "chatrun/regeneration.h"
#include "chatmodel/offline_record.h"
#include "chatrun/run_request_rules.h"
#include "corvane/agent/runner/agent_runner.h"
#include "corvane/agent/runner/goals.h"
#include "corvane/agent/model/ollama_chat_model.h"
#include "corvane/agent/model/ollama_client.h"
#include "corvane/agent/runner/runtime_catalog.h"
#include "corvane/agent/runner/system_prompt.h"
#include "corvane/agent/runner/token_estimates.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/environment/workspace.h"
#include "corvane/backend/backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/ui_dispatcher.h"
#include "corvane/core/uuid.h"
#include "corvane/commands/command_manager.h"
#include "corvane/documents/document_reader.h"
#include "corvane/integrations/mcp/mcp_protocol_versions.h"
#include "corvane/integrations/tools/dynamic_tool_selection.h"
#include "corvane/integrations/tools/native_provider_tools.h"
#include "corvane/integrations/tools/shared_tool_definitions.h"
#include "corvane/documents/workspace_documents.h"
#include "corvane/agent/environment/approval_center.h"
#include "corvane/files/file_tools.h"
#include "corvane/agent/model/remote_chat_model.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/callable_provider_transport.h"
#include "corvane/foundation/cloud_file_store.h"
#include "composer/image_data_uri.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/generated_image_store.h"

namespace corvane::chatrun {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// A restore runs its deletes on a thread of its own.
struct RestoreTask {
  // A jthread joins when it is destroyed, so clearing restores_ waits for the deletes to finish.
  std::jthread thread;
};

// A quiz submission on a thread of its own; its stop request is the user's
// stop, with the reason the record keeps.
struct QuizTask {
  // Guards stopReason, which stop() writes while the quiz thread may be reading it.
  std::mutex mutex;
  std::string stopReason = "user";
  // Declared last so that it is destroyed, and with that joined, first, while the mutex and the
  // reason its code uses still exist.
  std::jthread thread;
};

namespace {

// The stored "versies" of one offline message; none when it is not stored.
std::optional<DocumentValue> offlineVersions(agent::RuntimeStore& store, const agent::AccountScope& scope,
                                             const std::string& chatId, const std::string& messageId) {
  for (const auto& message : store.localChatMessages(scope, chatId)) {
    const auto id = message.find("id");
    if (id == message.end() || id->second.get<std::string>() == nullptr || *id->second.get<std::string>() != messageId) {
      continue;
    }
    if (const auto versions = message.find("versies"); versions != message.end())
      return chatmodel::recordValue(versions->second);
    // The message is stored but has no list. That is a value and not nullopt, so useVersion still
    // writes "versies" for it.
    return DocumentValue();
  }
  return std::nullopt;
}

}  // namespace


ChatRunCoordinator::ChatRunCoordinator(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  if (services_.commandObservers != nullptr) {
    // Called on the GUI thread, and never after this registration ended.
    commandEvents_ = services_.commandObservers->add([this](const agent::ChatScope& scope, const agent::CommandEvent& event) {
      // Events of another account are ignored, so its commands do not show up under a chat of this
      // one.
      if (scope.account == accountScope(services_.context)) applyCommandEvent(event, scope.chatId);
    });
  }
}

// Asks all jobs to stop before joining the first, so that they wind down side by side and not one
// after another. The threads and the write queue are ended in this body because they hold raw
// pointers to services_ and flamelink_, which have to outlive them. What the workers still post to
// the UI finds the owner pointer empty.
ChatRunCoordinator::~ChatRunCoordinator() {
  for (auto& [id, job] : jobs_) job->thread.request_stop();
  for (auto& [id, job] : jobs_) {
    if (job->thread.joinable()) job->thread.join();
  }
  jobs_.clear();
  finishedJobs_.clear();
  quizzes_.clear();
  restores_.clear();
  versionWrites_.reset();
}

std::optional<AssistantChatContext> ChatRunCoordinator::libraryItem(const std::string& chatId) const {
  // An offline chat has no library item here, whatever the table holds under its id.
  if (services_.assistantChats == nullptr || isOfflineChatId(chatId)) return std::nullopt;
  return services_.assistantChats->cachedContext(chatId);
}

ChatRunWorkspace& ChatRunCoordinator::workspace() const {
  // Stands in when no workspace was given, so that callers can use the result without a null
  // check.
  static ChatRunWorkspace none;
  return services_.workspace != nullptr ? *services_.workspace : none;
}

std::string ChatRunCoordinator::text(std::string_view key, const foundation::TextParams& params) const {
  // Without a text service the key itself is shown.
  return services_.text ? services_.text(key, params) : std::string(key);
}

void ChatRunCoordinator::setLastError(std::optional<std::string> text) {
  if (text == lastError_) return;
  lastError_ = std::move(text);
  Q_EMIT lastErrorChanged();
}

void ChatRunCoordinator::setNotice(std::optional<std::string> text) {
  if (text == notice_) return;
  notice_ = std::move(text);
  Q_EMIT noticeChanged();
}

void ChatRunCoordinator::setPreparing(const std::string& chatId, bool on) {
  // insert and erase tell whether the set changed, so setting the same state twice emits one
  // signal.
  const bool changed = on ? preparing_.insert(chatId).second : preparing_.erase(chatId) > 0;
  if (changed) Q_EMIT preparingChanged();
}

bool ChatRunCoordinator::isRunning(const std::string& chatId) const {
  // Preparation and quiz submissions count as running although they have no live run yet; this is
  // what keeps a second submission out. A live run that is marked finished no longer counts.
  if (preparing_.contains(chatId) || submittingQuiz_.contains(chatId)) return true;
  const auto it = liveRuns_.find(chatId);
  return it != liveRuns_.end() && !it->second->finished();
}

LiveRun* ChatRunCoordinator::liveRun(const std::string& chatId) const {
  const auto it = liveRuns_.find(chatId);
  return it == liveRuns_.end() ? nullptr : it->second;
}

QObject* ChatRunCoordinator::liveRunObject(const QString& chatId) const { return liveRun(chatId.toStdString()); }

bool ChatRunCoordinator::submitText(const QString& chatId, const QString& text) {
  // Without a default model the text is refused with no error or notice; the caller has the return
  // value alone.
  if (!defaultModel_) return false;
  return submit(ComposerSubmission::plainText(text.toStdString()), chatId.toStdString(), *defaultModel_);
}

// True means a worker was started, not that the message is stored: a failure to create it comes
// later through jobCreateFailed. Each refusal returns before setPreparing, so there is nothing to
// undo on those paths. A busy chat is refused without a message, since the interface already shows
// the run.
bool ChatRunCoordinator::submit(const ComposerSubmission& submission, const std::string& chatId,
                                const chatmodel::DesktopModel& model, const std::optional<std::string>& folder,
                                const std::vector<std::string>& seedTodos) {
  const bool offline = isOfflineChatId(chatId);
  if (workspace().offlineMode() && !offline) {
    setLastError(text(keys::kCloudChatBlocked));
    return false;
  }
  if (isRunning(chatId)) return false;
  if (stopping_.contains(chatId)) {
    // The cancelled run still holds the chat's thread; a second run would be
    // refused by the runner. Not an error: the user just has to wait.
    setNotice(text(keys::kStillStopping));
    return false;
  }
  // Marked before anything is awaited, so a second submission meanwhile is
  // refused instead of making a second record and run.
  setPreparing(chatId, true);
  auto job = makeJob();
  job->chat = chatId;
  job->key = core::randomUuid();
  job->job.chatId = chatId;
  job->job.messageId = core::UuidSource::random().next();
  // The chat's library item brings its own files along.
  if (!offline) job->libraryItem = libraryItem(chatId);
  // The model prompt is built from the merged submission, so it is made after the item's files
  // have been added.
  const ComposerSubmission merged = job->libraryItem ? job->libraryItem->apply(submission) : submission;
  job->job.prompt = merged.modelPrompt();
  job->job.submission = merged;
  job->job.model = model;
  job->job.folder = folder;
  job->job.offline = offline;
  job->job.seedTodos = seedTodos;
  if (!offline) {
    // An entry in workflowChats_ goes before the library item, so the request counts as the item's
    // first when the chat has no entry there.
    if (const auto workflow = workflowChats_.find(chatId); workflow != workflowChats_.end()) {
      job->workflow = workflow->second;
    } else if (job->libraryItem && job->libraryItem->kind == AssistantChatContext::Kind::workflow) {
      // The first request of a workflow item: the record gets the item's
      // workflow, and the backend runs it from there.
      job->workflow = WorkflowContext{job->libraryItem->recordID, job->libraryItem->workflowVersion};
      job->firstOfWorkflowItem = true;
    }
  }
  startJob(std::move(job));
  return true;
}

// The common last step of submit, regenerate, recoverRun and allowMoreSteps, which have marked the
// chat as preparing before they call it. Plan mode, tracked changes, language, prompts and tool
// modes are copied into the job before its thread starts, so a change of settings during the run
// does not reach it, and the worker has no need to read the coordinator's sets.
void ChatRunCoordinator::startJob(std::shared_ptr<JobShared> job) {
  if (!flamelink_) {
    flamelink_ = std::make_unique<foundation::FlamelinkStore>(*services_.backend, services_.context);
  }
  job->flamelink = flamelink_.get();
  job->planMode = planMode_.contains(job->job.chatId);
  // A local model is started without a reasoning effort, even when the chat has one set.
  if (services_.reasoningEffort && !job->job.model.isLocal) {
    try {
      job->reasoningEffort = services_.reasoningEffort(job->job.chatId);
    } catch (const std::exception&) {
      job->reasoningEffort.reset();  // unreadable preferences: the model's default
    }
    // The stored word "default" means the same as no choice and is not passed on as a level.
    if (job->reasoningEffort == "default") job->reasoningEffort.reset();
  }
  job->trackedChanges = trackedChanges_.contains(job->job.chatId);
  job->language = runLanguage(services_.language ? services_.language() : "nl");
  job->prompts = currentPrompts();
  if (services_.familyToolModes) job->familyModes = services_.familyToolModes(job->job.model.provider);
  JobShared* raw = job.get();
  // The key is random for each job and not the message id, which regenerate and recoverRun take
  // over from an existing message.
  if (job->key.empty()) job->key = core::randomUuid();
  jobs_[job->key] = job;
  // The worker gets a raw pointer on purpose: with a shared one it could become the last owner and
  // destroy the jthread from its own thread. In return the job has to stay in jobs_ or
  // finishedJobs_ until the thread has ended.
  raw->thread = std::jthread([raw, services = &services_](std::stop_token stop) {
    runJob(*raw, *services, std::move(stop));
  });
}

// Makes a prepared job visible: creates its LiveRun, ends the preparing state and tells the
// tracker. From here on stop() takes its path for running jobs, because registered is set and the
// live run carries the job's message id.
void ChatRunCoordinator::jobRegistered(const std::shared_ptr<JobShared>& job) {
  const ChatRunJob& j = job->job;
  job->registered = true;
  if (job->stopRequested) {
    // Stopped after its preparation but before this step: the run unwinds
    // at once and its record shows the stop.
    std::string reason;
    {
      // stop() writes the reason under this mutex; it is copied out so that the lock is not held
      // while the record is queued.
      std::lock_guard lock(job->stopMutex);
      reason = job->stopReason;
    }
    // The record keeps its text: a continued or recovered run's earlier
    // answer, nothing for a new one.
    job->writeMessageFields({{"id", j.messageId}, {"status", "gestopt"}, {"stopReason", reason}});
    return;
  }
  auto* live = new LiveRun(j.chatId, j.messageId, this);
  live->setWorkflow(job->workflow.has_value());
  if (j.recovery) {
    live->setReasoning(j.recovery->reasoning);
    live->setTodos(j.recovery->todos);
    live->setSteps(j.recovery->steps);
  }
  // An older live run may still be connected to views, so it is deleted from the event loop and
  // not on the spot.
  if (auto old = liveRuns_.find(j.chatId); old != liveRuns_.end()) old->second->deleteLater();
  liveRuns_[j.chatId] = live;
  // The live run and the end of preparation in one step: the chat never
  // looks idle in between.
  setPreparing(j.chatId, false);
  Q_EMIT liveRunsChanged();
  if (job->workflow) return;  // the backend's run: no tracker entry
  workspace().trackerStart(j.messageId, j.chatId, j.folder);
  // operator[] gives an empty identifier for a chat not seen before, so its first run writes the
  // model, and later runs do so when the model has changed. The write goes through the job's queue
  // and does not hold up the UI.
  if (!j.offline && rememberedModels_[j.chatId] != j.model.identifier) {
    rememberedModels_[j.chatId] = j.model.identifier;
    auto* records = job->flamelink;
    job->writes.post([records, chatId = j.chatId, identifier = j.model.identifier] {
      records->upsert(kChatsSchema, chatId, foundation::RecordFields{{"id", chatId}, {"modelIdentifier", identifier}});
    });
  }
}

void ChatRunCoordinator::jobCreateFailed(const std::shared_ptr<JobShared>& job, const std::string& error) {
  setPreparing(job->job.chatId, false);
  setLastError(text(keys::kCreateMessageError, {{"message", error}}));
  // There is no live run yet and runEnded is not emitted; the cleared preparing mark and the error
  // text are what the interface sees.
  job->closed = true;
  jobs_.erase(job->key);
  // The thread may still be on its way out. Keeping the job here moves the wait for it to the next
  // makeJob, when it is likely over.
  finishedJobs_.push_back(job);
}

// Ends a job that does not get as far as a live run. The closed flag makes a second call do
// nothing, so the ending methods may overlap without emitting runEnded twice.
void ChatRunCoordinator::jobAbandoned(const std::shared_ptr<JobShared>& job, const std::optional<std::string>& error) {
  if (job->closed) return;
  job->closed = true;
  // After a stop the preparing mark is already gone and stopping_ holds the chat; otherwise it is
  // the other way round. The chat is free again once the right one is cleared.
  if (job->stopRequested) {
    stopping_.erase(job->chat);
  } else {
    setPreparing(job->chat, false);
  }
  if (error) setLastError(*error);
  jobs_.erase(job->key);
  finishedJobs_.push_back(job);
  Q_EMIT runEnded(QString::fromStdString(job->chat), QString::fromStdString(job->job.messageId));
}

void ChatRunCoordinator::workflowEnded(const std::shared_ptr<JobShared>& job, const std::optional<std::string>& error) {
  if (job->closed) return;
  // The flag lets the call that comes back through the queue pass this branch and close the run;
  // without it the method would defer itself again and again.
  if (job->stopRequested && !job->endDeferredBehindWrites) {
    // The stop queued the record's "gestopt" on the job's writes, possibly
    // after the worker's last drain: the run ends once that write is done,
    // so whoever hears runEnded reads the stopped record.
    job->endDeferredBehindWrites = true;
    // The queue is part of the job, so its task holds the job weakly; a shared pointer would let
    // the job keep itself alive through its own queue.
    job->writes.post([weak = job->self, owner = job->owner, error] {
      core::postToUi([weak, owner, error] {
        const auto ending = weak.lock();
        if (owner && ending) owner->workflowEnded(ending, error);
      });
    });
    return;
  }
  job->closed = true;
  if (error && !job->stopRequested) setLastError(*error);
  // Does nothing after a stop, which has already removed the live run. For a run that ended by
  // itself this is where it leaves the screen.
  removeLiveRun(job->chat, job->job.messageId);
  setPreparing(job->chat, false);
  stopping_.erase(job->chat);
  jobs_.erase(job->key);
  finishedJobs_.push_back(job);
  Q_EMIT runEnded(QString::fromStdString(job->chat), QString::fromStdString(job->job.messageId));
}

// Finds the job a stop can still act on. A stopped job stays in jobs_ until its worker has wound
// down, so it is passed over here. The pointer is borrowed from jobs_ and is good while the job is
// in a table.
JobShared* ChatRunCoordinator::runningJob(const std::string& chatId) const {
  for (const auto& [key, job] : jobs_) {
    if (job->chat == chatId && !job->closed && !job->stopRequested) return job.get();
  }
  return nullptr;
}

namespace {

bool isOfficeTool(std::string_view name) {
  for (const char* tool : {"create_local_document", "edit_local_document", "create_local_spreadsheet",
                           "edit_local_spreadsheet", "render_local_document"}) {
    if (name == tool) return true;
  }
  return false;
}

}  // namespace

void ChatRunCoordinator::handleEvent(const std::shared_ptr<JobShared>& job, const agent::AgentEvent& event) {
  using Case = agent::AgentEvent::Case;
  LiveRun* live = liveRun(job->job.chatId);
  // After a stop the chat has no live run, or later one of another message. Events of the old job
  // then no longer change the display, while their record writes below still go out.
  if (live == nullptr || live->chatberichtId() != job->job.messageId) live = nullptr;
  if (live != nullptr) live->setLastChunkAt(core::Clock::system().now());
  // A case that returns has dealt with its event in full. One that breaks goes on to live->apply
  // below, so goal and image events reach the display as well as the workspace or the store.
  switch (event.kind()) {
    case Case::documentProgress: {
      // Reading done clears the line; every other stage shows its text.
      const auto& progress = *event.get<agent::AgentEvent::DocumentProgress>();
      if (live == nullptr) return;
      if (progress.stage == "reading" && progress.progress >= 1.0) {
        live->setDocumentProgress(std::nullopt);
      } else {
        live->setDocumentProgress(documentProgressText(
            progress, [this](std::string_view key, const foundation::TextParams& params) { return text(key, params); }));
      }
      return;
    }
    case Case::checkpoint: {
      // Queued behind the job's earlier writes and ahead of its final ones.
      const auto& checkpoint = event.get<agent::AgentEvent::Checkpoint>()->checkpoint;
      job->writeMessageFields(checkpointFields(job->job.messageId, checkpoint));
      // The chat's agent memory moves on for a finished checkpoint alone, so a run that breaks off
      // halfway does not become the starting point of the next one.
      if (checkpoint.status == "afgerond" && checkpoint.outputCheckpointId) {
        job->saveAgentMemory(checkpoint.threadId, *checkpoint.outputCheckpointId);
      }
      return;
    }
    case Case::plan: {
      const auto& plan = event.get<agent::AgentEvent::Plan>()->plan;
      // Applied here because this case returns; letting it fall through to the shared call as well
      // would apply the plan twice.
      if (live != nullptr) live->apply(event);
      job->writeMessageFields({{"id", job->job.messageId}, {"agentPlan", DocumentValue(chatmodel::planRecordData(plan))}});
      return;
    }
    case Case::policyNotice: setNotice(event.get<agent::AgentEvent::PolicyNotice>()->text); return;
    case Case::goal: workspace().updateGoal(job->job.chatId, event.get<agent::AgentEvent::Goal>()->goal); break;
    case Case::image: job->storeGeneratedImages(*event.get<agent::AgentEvent::Image>()); break;
    default: break;
  }
  if (live != nullptr) live->apply(event);
  if (event.kind() == Case::step) {
    // A document the office tools made, changed or looked at opens in the
    // chat's files panel once its step is done.
    const auto& step = event.get<agent::AgentEvent::Step>()->step;
    // The step's label is matched against the tool names, so a step with another label opens
    // nothing even when it has a file path.
    if (step.status == agent::AgentTimelineStep::Status::completed && step.filePath && isOfficeTool(step.label)) {
      Q_EMIT officeFileShown(QString::fromStdString(job->job.chatId), QString::fromStdString(*step.filePath));
    }
  }
}

// Closes a run that ended in an error. The record, the tracker, the error text and, if asked for,
// a notification all travel in the plan, so they take effect after the run's earlier writes.
void ChatRunCoordinator::failJob(const std::shared_ptr<JobShared>& job, const std::string& message, bool notify) {
  FinishingPlan plan;
  // stop() fills stoppedAt on both of its paths for jobs, with an empty snapshot when the run was
  // still being prepared, so this test covers either kind of stop.
  if (job->stoppedAt) {
    // Stopped while it prepared: the cancelled call is no failure, and the
    // stop has already written the message.
    plan.outcome = FinishOutcome::stopped;
    plan.tracker = TrackerEnd::removed;
    plan.runDidEnd = false;
    closeRun(job, plan, {});
    return;
  }
  plan.outcome = FinishOutcome::failed;
  plan.writes.push_back(failureFields(job->job, message));
  plan.tracker = TrackerEnd::error;
  if (notify) plan.notification = "DESKTOP_NOTIFICATIONS.FAILED";
  plan.runDidEnd = false;
  plan.lastError = message;
  closeRun(job, plan, {});
}

// Ends a run whose whole answer is already there, with no AgentRunResult to plan from. The live
// text is set first, so the answer is on screen while the final write waits in the queue.
void ChatRunCoordinator::completeRun(const std::shared_ptr<JobShared>& job, const std::string& answer) {
  if (LiveRun* live = liveRun(job->job.chatId)) live->setText(answer);
  FinishingPlan plan;
  plan.outcome = FinishOutcome::completed;
  plan.writes.push_back(readyAnswerFields(job->job.messageId, answer));
  plan.tracker = TrackerEnd::done;
  plan.runDidEnd = true;
  closeRun(job, plan, {});
}

void ChatRunCoordinator::finishAgentRun(const std::shared_ptr<JobShared>& job, const agent::AgentRunResult& result) {
  LiveRun* live = liveRun(job->job.chatId);
  // Three sources in order: the live run when it still belongs to this message, the snapshot
  // stop() took before removing it, or an empty one. Without the second, a stopped run would be
  // planned as if it had shown nothing.
  const LiveRunSnapshot snapshot = live != nullptr && live->chatberichtId() == job->job.messageId
                                       ? live->snapshot()
                                       : job->stoppedAt.value_or(LiveRunSnapshot{});
  const auto keyText = [this](std::string_view key) { return text(key); };
  FinishingPlan plan = planFinishing(job->job, snapshot, result, keyText);
  if (job->stopRequested) plan = keptStopped(std::move(plan));
  closeRun(job, plan, result.uncertainTools);
}

// Works in two halves. The planned writes are queued first, then a last task that goes back to the
// UI thread and carries out the rest of the plan. Until that task arrives the live run or the
// stopping_ mark keeps the chat busy, so a new run cannot start before the old record is complete.
void ChatRunCoordinator::closeRun(const std::shared_ptr<JobShared>& job, const FinishingPlan& plan,
                                  std::vector<agent::UncertainToolCall> uncertain) {
  // The final writes go behind every write the run queued, and the run is
  // closed only once they are done.
  for (const auto& fields : plan.writes) job->writeMessageFields(fields);
  if (plan.memory) job->saveAgentMemory(plan.memory->first, plan.memory->second);
  if (plan.refreshTitle) {
    std::string answer;
    // The title is made from the "response" of the last planned write; when there is no write, or
    // no text under that name, the answer passed on is empty.
    if (!plan.writes.empty()) {
      const auto response = plan.writes.back().find("response");
      if (response != plan.writes.back().end() && response->second.stringValue() != nullptr) {
        answer = *response->second.stringValue();
      }
    }
    std::string interactionId = job->job.messageId;
    if (LiveRun* live = liveRun(job->job.chatId); live != nullptr && live->chatberichtId() == job->job.messageId) {
      // Without an interaction id of its own the run is known by its message id.
      interactionId = live->interactionId().value_or(job->job.messageId);
    }
    job->refreshChatTitle(std::move(answer), std::move(interactionId));
  }
  job->writes.post([weak = job->self, owner = job->owner, plan, uncertain = std::move(uncertain)]() mutable {
    core::postToUi([weak, owner, plan = std::move(plan), uncertain = std::move(uncertain)]() mutable {
      const auto closing = weak.lock();
      // The coordinator or the job may be gone by now, or another ending may have closed the job;
      // in each case nothing is left to do.
      if (!owner || !closing || closing->closed) return;
      ChatRunCoordinator& c = *owner;
      const ChatRunJob& j = closing->job;
      closing->closed = true;
      if (plan.storeUncertain) c.uncertain_[j.messageId] = std::move(uncertain);
      // The two tables are filled together because takeStepLimitOffer gives an offer when it finds
      // the chat in both. The job description is copied, since allowMoreSteps builds the continued
      // run from it after this job is gone.
      if (plan.approval && plan.pausedAt) {
        c.recursionApprovals_[j.chatId] = RecursionWait{j.messageId, *plan.approval, *plan.pausedAt};
        c.pendingJobs_[j.chatId] = j;
        Q_EMIT c.recursionApprovalsChanged();
      }
      c.removeLiveRun(j.chatId, j.messageId);
      switch (plan.tracker) {
        case TrackerEnd::removed: c.workspace().trackerRemove(j.chatId); break;
        default: c.workspace().trackerFinish(j.chatId, j.messageId, plan.tracker); break;
      }
      if (plan.notification) c.workspace().notify(*plan.notification, j.chatId);
      // The field is an optional bool: false, as failJob sets it, still makes the call, and an
      // unset one skips it.
      if (plan.runDidEnd) c.workspace().runDidEnd(j.chatId, *plan.runDidEnd);
      if (plan.lastError) c.setLastError(plan.lastError);
      // All marks of the chat are cleared before runEnded goes out, so a listener that submits
      // again at once is not refused as still running or still stopping.
      c.stopping_.erase(j.chatId);
      c.jobs_.erase(closing->key);
      c.finishedJobs_.push_back(closing);
      Q_EMIT c.runEnded(QString::fromStdString(j.chatId), QString::fromStdString(j.messageId));
    });
  });
}

void ChatRunCoordinator::removeLiveRun(const std::string& chatId, const std::string& messageId) {
  const auto it = liveRuns_.find(chatId);
  // The message id is compared so that a late ending of an old job leaves the live run of a newer
  // message alone.
  if (it == liveRuns_.end() || it->second->chatberichtId() != messageId) return;
  it->second->setFinished(true);
  // The object lives until the event loop runs again, so listeners of the signal below, such as
  // ChatPromptModel::follow, can still disconnect from it.
  it->second->deleteLater();
  liveRuns_.erase(it);
  Q_EMIT liveRunsChanged();
}

void ChatRunCoordinator::stop(const QString& chatIdText) { stop(chatIdText.toStdString(), "user"); }

// Tells three states apart: a quiz submission, a run still in preparation and a registered run.
// The first two request the stop and leave the record to their thread. The third saves what was
// shown, writes the stopped record itself and removes the live run before the worker has noticed.
void ChatRunCoordinator::stop(const std::string& chatId, const std::string& reason) {
  // quizzes_ keeps a finished submission until the next one, so the entry alone does not prove
  // that one is under way.
  if (const auto quiz = quizzes_.find(chatId); quiz != quizzes_.end() && submittingQuiz_.contains(chatId)) {
    // The generation call is cancelled; its thread marks the record.
    {
      std::lock_guard lock(quiz->second->mutex);
      quiz->second->stopReason = reason;
    }
    quiz->second->thread.request_stop();
    return;
  }
  JobShared* job = runningJob(chatId);
  LiveRun* live = liveRun(chatId);
  if (live == nullptr || job == nullptr || !job->registered || live->chatberichtId() != job->job.messageId) {
    // Still being prepared: the job does not start its run. Its worker
    // marks its record itself when it has one.
    const bool wasPreparing = preparing_.contains(chatId);
    setPreparing(chatId, false);
    // Neither a preparing job nor a registered run was found, so no stopping_ mark is set; with no
    // job to clear it later, the chat would stay blocked.
    if (!wasPreparing || job == nullptr) return;
    {
      std::lock_guard lock(job->stopMutex);
      // Written before the stop is requested, so a worker that reacts at once already finds the
      // right reason.
      job->stopReason = reason;
    }
    job->stopRequested = true;
    job->stoppedAt = LiveRunSnapshot{};
    stopping_.insert(chatId);
    job->thread.request_stop();
    return;
  }
  stopping_.insert(chatId);
  job->stopRequested = true;
  // Has to come before removeLiveRun below: finishAgentRun plans from this snapshot when the
  // cancelled run returns.
  job->stoppedAt = live->snapshot();
  job->thread.request_stop();
  stopServers(chatId);
  DocumentData stopped{{"id", job->job.messageId}, {"status", "gestopt"}, {"stopReason", reason}};
  // A workflow's answer is the backend's to write; a run keeps what it showed.
  if (!job->workflow) stopped["response"] = live->text();
  job->writeMessageFields(std::move(stopped));
  // The notice follows the write, also when the write failed.
  job->writes.post([owner = job->owner] {
    core::postToUi([owner] {
      if (owner) owner->setNotice(owner->text(keys::kGenerationStopped));
    });
  });
  // The run leaves the screen now, though its worker may need more time. Until closeRun or
  // workflowEnded clears stopping_, submit answers with the notice that the chat is still
  // stopping.
  removeLiveRun(chatId, job->job.messageId);
  workspace().trackerRemove(chatId);
}

bool ChatRunCoordinator::steer(const std::string& chatId, const std::string& instruction) {
  LiveRun* live = liveRun(chatId);
  if (live == nullptr || live->finished()) return false;
  try {
    // Thrown inside the try so that a missing runner and a refused instruction end in the same
    // notice.
    if (services_.runner == nullptr) throw Error("no agent runner");
    services_.runner->sendInstruction(live->chatberichtId(), instruction);
  } catch (const std::exception&) {
    // The runner's own reason is no text for the user.
    setNotice(text(keys::kSteeringFailed));
    return false;
  }
  setNotice(text(keys::kSteeringQueued));
  return true;
}

// Takes the offer out of the tables before anything is done with it, so a second click on the same
// card finds none and cannot start a second run. When the job description is missing, the offer is
// removed all the same and the caller gets nothing.
std::optional<std::pair<ChatRunCoordinator::RecursionWait, ChatRunJob>> ChatRunCoordinator::takeStepLimitOffer(
    const std::string& chatId) {
  const auto offer = recursionApprovals_.find(chatId);
  if (offer == recursionApprovals_.end()) return std::nullopt;
  RecursionWait wait = offer->second;
  recursionApprovals_.erase(offer);
  Q_EMIT recursionApprovalsChanged();
  const auto pending = pendingJobs_.find(chatId);
  if (pending == pendingJobs_.end()) return std::nullopt;
  ChatRunJob job = std::move(pending->second);
  pendingJobs_.erase(pending);
  return std::pair{std::move(wait), std::move(job)};
}

void ChatRunCoordinator::allowMoreSteps(const std::string& chatId) {
  auto taken = takeStepLimitOffer(chatId);
  if (!taken) return;
  // The kept description is turned into the continued one with the approval from the paused run,
  // so the new job works on from the same request.
  ChatRunJob continued = continuedJob(std::move(taken->second), taken->first.approval);
  if (isRunning(chatId) || stopping_.contains(chatId)) return;
  setPreparing(chatId, true);
  auto job = makeJob();
  job->chat = chatId;
  job->job = std::move(continued);
  if (!job->job.offline) job->libraryItem = libraryItem(chatId);
  // Prompt, model and folder come from the kept job, so it is passed on as ready, where regenerate
  // and recoverRun ask for their own kind of preparation.
  job->preparation = JobShared::Preparation::ready;
  startJob(std::move(job));
}

// Closes the paused message as declined without starting a job. The run that paused has already
// been closed along with its queue, so the write goes through the coordinator's own
// versionWrites_.
void ChatRunCoordinator::declineMoreSteps(const std::string& chatId) {
  auto taken = takeStepLimitOffer(chatId);
  if (!taken) return;
  const RecursionWait& wait = taken->first;
  const ChatRunJob& declined = taken->second;
  workspace().trackerRemove(chatId);
  DocumentData fields = declinedFields(wait.message, wait.metadata, text(keys::kStoppedBeforeCompletion));
  if (!flamelink_) flamelink_ = std::make_unique<foundation::FlamelinkStore>(*services_.backend, services_.context);
  if (!versionWrites_) versionWrites_ = std::make_unique<JobWriteQueue>();
  // The task holds copies and raw pointers to the stores but nothing of the coordinator's tables,
  // since it runs on the queue and not on the UI thread.
  versionWrites_->post([records = flamelink_.get(), store = services_.store, scope = accountScope(services_.context),
                        offline = declined.offline, fields = std::move(fields), id = wait.message] {
    try {
      if (!offline) {
        records->upsert(kMessagesSchema, id, recordFields(fields));
      } else if (store != nullptr) {
        store->updateLocalMessage(scope, id, localDocument(fields));
      }
    } catch (const std::exception&) {
      // Dropped, as every message write of a run.
    }
  });
}

// Joins the finished jobs first, so their number does not grow with each run, then fills in what
// all jobs share. self is a weak pointer, because a job holding a shared one to itself would not
// be released.
std::shared_ptr<JobShared> ChatRunCoordinator::makeJob() {
  reapFinishedJobs();
  auto job = std::make_shared<JobShared>();
  job->self = job;
  job->owner = this;
  job->services = &services_;
  return job;
}

// Runs an existing message again under its own id. It passes the same guards as submit; prompt and
// submission stay unset here, and the job's kind of preparation and sourceMessageId tell the
// worker where to start.
void ChatRunCoordinator::regenerate(const std::string& chatId, const std::string& messageId,
                                    const chatmodel::DesktopModel& model, const std::optional<std::string>& folder) {
  const bool offline = isOfflineChatId(chatId);
  if (workspace().offlineMode() && !offline) {
    setLastError(text(keys::kCloudChatBlocked));
    return;
  }
  if (isRunning(chatId)) return;
  if (stopping_.contains(chatId)) {
    setNotice(text(keys::kStillStopping));
    return;
  }
  setPreparing(chatId, true);
  // The job shares this queue with archiveVersion and useVersion, so writes to the list of
  // versions go one after another and do not overtake each other. It has to exist before its
  // pointer is put in the job below.
  if (!versionWrites_) versionWrites_ = std::make_unique<JobWriteQueue>();
  auto job = makeJob();
  job->chat = chatId;
  job->preparation = JobShared::Preparation::regenerate;
  job->sourceMessageId = messageId;
  job->versionWrites = versionWrites_.get();
  job->job.chatId = chatId;
  job->job.messageId = messageId;
  job->job.model = model;
  job->job.folder = folder;
  job->job.offline = offline;
  if (!offline) job->libraryItem = libraryItem(chatId);
  startJob(std::move(job));
}

// Starts a job on a message whose run was broken off. Unlike submit and regenerate it takes
// offline from the caller and does not derive it from the chat id. The uncertain calls are erased
// after the guards, so a refused attempt leaves them in place for the card.
void ChatRunCoordinator::recoverRun(const std::string& chatId, const std::string& messageId, bool offline,
                                    const chatmodel::DesktopModel& model, const std::optional<std::string>& folder,
                                    std::vector<std::string> acceptedCallIds) {
  if (isRunning(chatId)) return;
  if (stopping_.contains(chatId)) {
    setNotice(text(keys::kStillStopping));
    return;
  }
  setPreparing(chatId, true);
  // The card is answered: its uncertain calls are the run's business now.
  uncertain_.erase(messageId);
  auto job = makeJob();
  job->chat = chatId;
  job->preparation = JobShared::Preparation::recover;
  job->sourceMessageId = messageId;
  job->acceptedCallIds = std::move(acceptedCallIds);
  job->job.chatId = chatId;
  job->job.messageId = messageId;
  job->job.model = model;
  job->job.folder = folder;
  job->job.offline = offline;
  if (!offline) job->libraryItem = libraryItem(chatId);
  startJob(std::move(job));
}

void ChatRunCoordinator::applyCommandEvent(const agent::CommandEvent& event, const std::string& chatId) {
  auto& list = commands_[chatId];
  // The namespace is spelled out to reach the free function; the bare name would find this method.
  chatrun::applyCommandEvent(list, event);
  if (const auto* state = std::get_if<agent::CommandEvent::State>(&event.value)) {
    // The tracker hears whether some command in the whole list awaits approval, not just this one,
    // so one finished command does not hide another that is still waiting.
    workspace().trackerUpdate(chatId, awaitsApproval(list));
    if (state->command.status == agent::CommandStatus::approval) {
      workspace().notify("DESKTOP_NOTIFICATIONS.COMMAND_APPROVAL", chatId);
    }
  }
  Q_EMIT commandsChanged(QString::fromStdString(chatId));
}

// Offers the decision to the command manager first and to the approval center when the manager is
// absent, does not take it or throws. A tool that waits for approval outside the manager is
// answered that way too.
void ChatRunCoordinator::decideCommand(const agent::DesktopCommand& command, bool approved,
                                       std::optional<agent::CommandRemember> remember) {
  const agent::ChatScope scope{accountScope(services_.context), command.chatId};
  // The card stays until the command's next state event replaces it.
  try {
    if (services_.commands != nullptr &&
        services_.commands->resolveApproval(command.id, scope, approved, remember)) {
      return;
    }
  } catch (const std::exception&) {
    // The approval center below still answers the tool.
  }
  // remember was not moved in the call above, so it is still whole here and can be handed over.
  if (services_.approvals != nullptr) services_.approvals->resolve(command.id, {approved, std::move(remember)});
}

void ChatRunCoordinator::stopServers(const std::string& chatId) {
  if (services_.commands == nullptr) return;
  // A local server outlives the tool call that started it, not its run's stop.
  const agent::ChatScope scope{accountScope(services_.context), chatId};
  // Errors end here so that stop() can go on to write the stopped record and remove the live run.
  try {
    for (const auto& server : services_.commands->servers(scope)) services_.commands->cancel(server.id, scope);
  } catch (const std::exception&) {
  }
}

// False covers a missing manager and a failed call as well as a cancel the manager turned down.
bool ChatRunCoordinator::stopCommand(const agent::DesktopCommand& command) {
  if (services_.commands == nullptr) return false;
  try {
    return services_.commands->cancel(command.id, agent::ChatScope{accountScope(services_.context), command.chatId});
  } catch (const std::exception&) {
    return false;
  }
}

PromptSources ChatRunCoordinator::currentPrompts() const {
  PromptSources prompts = services_.prompts;
  // Asked for at each call, so a changed prompt counts from the next run or quiz without a
  // restart.
  if (services_.ownPrompt) prompts.ownPrompt = services_.ownPrompt();
  return prompts;
}

agent::AccountScope ChatRunCoordinator::commandScope() const { return accountScope(services_.context); }

agent::CommandAdminPolicy ChatRunCoordinator::commandPolicy() const {
  if (services_.commandPolicy) return services_.commandPolicy();
  // Without a policy of its own the default one applies, narrowed or widened by the device's
  // managed mode.
  return agent::CommandAdminPolicy().applyingDeviceMode(services_.managedPolicy.commands);
}

// The signal goes out when there was a list to drop; clearing an unknown chat stays silent.
void ChatRunCoordinator::clearCommands(const std::string& chatId) {
  if (commands_.erase(chatId) > 0) Q_EMIT commandsChanged(QString::fromStdString(chatId));
}

// Sends quiz answers to a backend function as a new message of the chat. Checks, texts and both
// payloads are made on the calling thread; a thread of its own then stores the message, calls the
// function and, after an error or a stop, closes the record. While it works, submittingQuiz_ makes
// isRunning true for the chat.
void ChatRunCoordinator::submitQuiz(const chatmodel::ChatMessage& quizMessage, const chatmodel::QuizAnswers& answers,
                                    const std::string& chatId, const chatmodel::DesktopModel& chatModel) {
  if (workspace().offlineMode() || isOfflineChatId(chatId)) {
    setLastError(text(keys::kCloudFeatureUnavailable));
    return;
  }
  if (isRunning(chatId) || stopping_.contains(chatId) || !quizMessage.quizJSON) return;
  chatmodel::DesktopModel model = chatModel;
  // The answer comes from a backend function, so a local model is replaced by the first cloud
  // model on offer, and with none on offer the submission is refused.
  if (model.isLocal) {
    const auto models = services_.cloudModels ? services_.cloudModels() : std::vector<chatmodel::DesktopModel>{};
    if (models.empty()) {
      setLastError(text(keys::kModelMissing));
      return;
    }
    model = models.front();
  }
  submittingQuiz_.insert(chatId);
  Q_EMIT submittingQuizChanged();
  if (!flamelink_) flamelink_ = std::make_unique<foundation::FlamelinkStore>(*services_.backend, services_.context);
  // Destroying the entry joins its thread. That is short, because isRunning was false: the old
  // submission has already posted its finish, the last thing its thread does.
  quizzes_.erase(chatId);  // an earlier, finished submission of the chat

  const DocumentData result = quizResult(*quizMessage.quizJSON, answers);
  const std::string prompt = text(keys::kQuizSubmittedPrompt);
  // A chat of a library item answers with the item's prompt, even an empty one.
  const auto item = libraryItem(chatId);
  const std::string systemPrompt =
      item ? item->systemPrompt.value_or("")
           : defaultSystemPrompt(currentPrompts(), [this](std::string_view key) { return text(key); });
  // Made here so that the stored record and the request to the function name the same message.
  const std::string messageId = core::randomUuid();
  auto& chats = flamelink_->database(kChatsSchema);
  const backend::DocumentReference chat{
      chats.name(), backend::DocumentPath::fromSegments({std::string(kChatsSchema), chatId}).string()};
  const DocumentData fields = quizMessageFields(chat, prompt, model, systemPrompt, result);
  const JSONValue request = quizRequest(messageId, chatId, model, prompt, systemPrompt, services_.context.tenant.tenant,
                                        services_.language ? services_.language() : "nl", result);

  auto task = std::make_unique<QuizTask>();
  QuizTask* raw = task.get();
  // The worker passes this pointer along; it is tested and used on the UI thread, inside the
  // posted task.
  QPointer<ChatRunCoordinator> owner(this);
  task->thread = std::jthread([owner, raw, records = flamelink_.get(), functions = services_.functions,
                               texts = services_.text, chatId, messageId, quizId = quizMessage.id, fields, result,
                               request](std::stop_token stop) {
    const auto textOf = [&texts](std::string_view key, const foundation::TextParams& params = {}) {
      return texts ? texts(key, params) : std::string(key);
    };
    // The one way out for the thread. The texts are set before the mark is cleared, so whoever
    // reacts to submittingQuizChanged finds the error or notice already there.
    const auto finish = [&](std::optional<std::string> error, std::optional<std::string> notice) {
      core::postToUi([owner, chatId, error, notice] {
        if (!owner) return;
        if (error) owner->setLastError(error);
        if (notice) owner->setNotice(notice);
        owner->submittingQuiz_.erase(chatId);
        Q_EMIT owner->submittingQuizChanged();
      });
    };
    try {
      // Stores the new message and puts the result on the quiz message. If this fails the function
      // is not called, so no answer is made for a message that is not there.
      records->createAndUpsert(kMessagesSchema, messageId, recordFields(fields), quizId,
                               foundation::RecordFields{{"id", quizId}, {"quizResultaat", DocumentValue(result)}}, stop);
    } catch (const std::exception&) {
      // A stop at this point is the user's wish and shows no error.
      finish(stop.stop_requested() ? std::nullopt : std::optional<std::string>(textOf(keys::kGenericError)), std::nullopt);
      return;
    }
    std::optional<std::string> error;
    try {
      if (functions == nullptr) throw Error("no backend functions");
      error = quizFailure(foundation::BackendCallable(*functions, std::string(kQuizFunction), kQuizTimeoutSeconds)
                              .call(request, stop));
    } catch (const std::exception& e) {
      // A cancelled call may end up here too; stopped is looked at first below, so its text is not
      // shown as an error.
      error = e.what();
    }
    const bool stopped = stop.stop_requested();
    // On success the message is left as it is, since the function has written the answer.
    if (!stopped && !error) {
      finish(std::nullopt, std::nullopt);
      return;
    }
    if (error && error->empty()) error = textOf(keys::kUnknownError);
    // Closed by the backend already (its own error, its answer): it stays.
    bool inProgress = true;
    // When the read fails or the record has no status, inProgress stays true and the record is
    // closed below, so it does not go on looking busy.
    try {
      const auto snapshot = records->database(kMessagesSchema)
                                .get(backend::DocumentPath::fromSegments({std::string(kMessagesSchema), messageId}));
      if (snapshot.exists() && snapshot.data) {
        const auto status = snapshot.data->find("status");
        if (status != snapshot.data->end() && status->second.stringValue() != nullptr) {
          inProgress = chatmodel::ChatMessage::inProgressStatuses().contains(*status->second.stringValue());
        }
      }
    } catch (const std::exception&) {
    }
    std::string reason;
    {
      std::lock_guard lock(raw->mutex);
      reason = raw->stopReason;
    }
    if (inProgress) {
      // Without a stop there must be an error here, as the case with neither returned above; that
      // is why *error can be read in the second branch.
      const foundation::RecordFields closing =
          stopped ? foundation::RecordFields{{"id", messageId}, {"status", "gestopt"}, {"stopReason", reason}}
                  : foundation::RecordFields{{"id", messageId}, {"status", "error"}, {"response", *error}};
      try {
        records->upsert(kMessagesSchema, messageId, closing);
      } catch (const std::exception&) {
        // The record keeps what the backend left.
      }
    }
    if (stopped) {
      finish(std::nullopt, textOf(keys::kGenerationStopped));
    } else {
      finish(textOf(keys::kGenerationError, {{"message", *error}}), std::nullopt);
    }
  });
  // The thread is already running and may even be done, but its finish is a task for the UI thread
  // and comes after this method.
  quizzes_[chatId] = std::move(task);
}

void ChatRunCoordinator::reapFinishedJobs() {
  // Their threads have posted their last task; joining them is short.
  finishedJobs_.clear();
}

// Takes the chat back to just before messages[index]. Of five messages with index 2, those at 2, 3
// and 4 are deleted, the memory goes back to message 1, and done receives the prompt of message 2.
// A refused or failed restore calls done with nothing.
void ChatRunCoordinator::restoreCheckpoint(int index, const std::vector<chatmodel::ChatMessage>& messages,
                                           const std::string& chatId,
                                           std::function<void(std::optional<std::string>)> done) {
  // An empty function is replaced, so the calls below need no check.
  if (!done) done = [](std::optional<std::string>) {};
  // The negative case is tested first, because the cast would turn -1 into a huge index.
  if (index < 0 || static_cast<std::size_t>(index) >= messages.size() || isRunning(chatId)) {
    done(std::nullopt);
    return;
  }
  const bool offline = isOfflineChatId(chatId);
  // The memory the chat keeps afterwards; none leaves it as it is.
  std::optional<DocumentValue> memory;
  if (index == 0) {
    // No message is left, so the memory is overwritten with null. That differs from nullopt, which
    // skips the write.
    memory = DocumentValue(nullptr);
  } else {
    const auto& keep = messages[static_cast<std::size_t>(index) - 1];
    // When the last kept message has no thread or output checkpoint there is nothing to point back
    // to, and the stored memory is left alone.
    if (keep.deepAgent && !keep.deepAgent->threadId.empty() && keep.deepAgent->outputCheckpointId) {
      memory = agentMemoryValue(keep.deepAgent->threadId, *keep.deepAgent->outputCheckpointId, keep.id);
    }
  }
  std::vector<std::string> ids;
  for (std::size_t i = static_cast<std::size_t>(index); i < messages.size(); ++i) ids.push_back(messages[i].id);
  const std::string prompt = messages[static_cast<std::size_t>(index)].prompt;
  if (!flamelink_) flamelink_ = std::make_unique<foundation::FlamelinkStore>(*services_.backend, services_.context);
  auto task = std::make_unique<RestoreTask>();
  QPointer<ChatRunCoordinator> owner(this);
  // The function takes no stop token, so a restore that has begun runs to its end, also while the
  // coordinator is being destroyed and waits for it.
  task->thread = std::jthread([owner, records = flamelink_.get(), store = services_.store,
                               scope = accountScope(services_.context), chatId, offline, memory, ids, prompt,
                               done = std::move(done)] {
    // The messages go first, the cloud ones in one batch: a restore that
    // fails leaves the agent memory as it was, still naming a checkpoint of
    // a message that is there.
    std::optional<std::string> error;
    try {
      if (offline) {
        for (const auto& id : ids) store->deleteLocalMessage(scope, id);
      } else {
        backend::WriteBatch batch;
        for (const auto& id : ids) batch.remove(backend::DocumentPath::fromSegments({std::string(kMessagesSchema), id}));
        records->database(kMessagesSchema).commit(batch);
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
    // Runs after the deletes succeeded; the other order could leave the memory pointing back while
    // the later messages are still there.
    if (!error && memory) {
      try {
        if (offline) {
          store->saveLocalChat(scope, chatId, localDocument(DocumentData{{"deepAgentMemory", *memory}}), true);
        } else {
          records->upsert(kChatsSchema, chatId, foundation::RecordFields{{"id", chatId}, {"deepAgentMemory", *memory}});
        }
      } catch (const std::exception&) {
        // As with every memory write, a failure does not undo the restore.
      }
    }
    core::postToUi([owner, error, count = ids.size(), prompt, done] {
      if (!owner) return;
      if (error) {
        owner->setLastError(owner->text(keys::kRestoreError, {{"message", *error}}));
        done(std::nullopt);
        return;
      }
      owner->setNotice(owner->text(keys::kRestoreSuccess, {{"count", std::to_string(count)}}));
      done(prompt);
    });
  });
  // Kept so that the thread has an owner and the destructor can wait for it before the stores go.
  restores_.push_back(std::move(task));
}


// Puts the current answer in the message's list of versions. done runs at once when there is
// nothing to archive, otherwise on the UI thread after the write, also when the write failed. It
// is dropped when the coordinator has gone by then.
void ChatRunCoordinator::archiveVersion(const chatmodel::ChatMessage& message, const std::string& chatId,
                                        std::function<void()> done) {
  // Made at the call and not in the queue, so it holds the answer and the time of this moment even
  // when other writes are waiting.
  auto entry = versionEntry(message, nowMillis());
  if (!entry) {
    if (done) done();
    return;
  }
  if (!flamelink_) flamelink_ = std::make_unique<foundation::FlamelinkStore>(*services_.backend, services_.context);
  if (!versionWrites_) versionWrites_ = std::make_unique<JobWriteQueue>();
  QPointer<ChatRunCoordinator> owner(this);
  versionWrites_->post([owner, records = flamelink_.get(), store = services_.store, scope = accountScope(services_.context),
                        chatId, messageId = message.id, entry = std::move(*entry), done = std::move(done)]() mutable {
    try {
      storeVersion(*records, store, scope, chatId, messageId, std::move(entry));
    } catch (const std::exception&) {
      // The list stays as it was; the caller goes on.
    }
    if (done) core::postToUi([owner, done] {
      if (owner) done();
    });
  });
}

// Swaps the shown answer for an earlier one in two queued steps: archive the current answer, then
// write the chosen one. With v1 and v2 stored and c shown, choosing v1 first gives a list with v1,
// v2 and c, and then v1 leaves it. In a running chat nothing changes and done is called at once.
void ChatRunCoordinator::useVersion(const chatmodel::MessageVersion& version, const chatmodel::ChatMessage& message,
                                    const std::string& chatId, std::function<void()> done) {
  if (isRunning(chatId)) {
    if (done) done();
    return;
  }
  if (!flamelink_) flamelink_ = std::make_unique<foundation::FlamelinkStore>(*services_.backend, services_.context);
  if (!versionWrites_) versionWrites_ = std::make_unique<JobWriteQueue>();
  QPointer<ChatRunCoordinator> owner(this);
  // The queue and the stores live as long as the coordinator, which the
  // callback checks first.
  archiveVersion(message, chatId, [owner, queue = versionWrites_.get(), records = flamelink_.get(),
                                   store = services_.store, scope = accountScope(services_.context),
                                   fields = versionSwitchFields(version), versionId = version.id, messageId = message.id,
                                   chatId, done = std::move(done)]() mutable {
    if (!owner) return;
    // Posted from the archive's callback, so the list read here already holds the answer that is
    // being replaced; read earlier, the write below would drop it again.
    queue->post([owner, records, store, scope, fields, versionId, messageId, chatId, done = std::move(done)]() mutable {
      std::optional<std::string> error;
      try {
        // The chosen version is the answer now: it leaves the earlier ones
        // (the answer it replaces was archived just before).
        if (!isOfflineChatId(chatId)) {
          const auto stored = records->database(kMessagesSchema)
                                  .get(backend::DocumentPath::fromSegments({std::string(kMessagesSchema), messageId}));
          if (stored.exists())
            fields["versies"] = DocumentValue(withoutVersion(stored.get(backend::FieldPath("versies")), versionId));
          records->update(kMessagesSchema, messageId, recordFields(fields), foundation::FlamelinkStore::kStatusPublished);
        } else if (store != nullptr) {
          // When the message is not stored there is no list to rewrite and fields stays without
          // "versies".
          if (const auto stored = offlineVersions(*store, scope, chatId, messageId))
            fields["versies"] = DocumentValue(withoutVersion(&*stored, versionId));
          store->updateLocalMessage(scope, messageId, localDocument(fields));
        }
      } catch (const std::exception& e) {
        error = e.what();
      }
      // An error is shown, but done still runs, so a caller waiting for the switch is released
      // either way.
      core::postToUi([owner, error, done] {
        if (!owner) return;
        if (error) owner->setLastError(error);
        if (done) done();
      });
    });
  });
}

}  // namespace corvane::chatrun
