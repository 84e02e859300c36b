// The state one chat run shares between the coordinator on the GUI thread,
// its worker thread and its write queue, and the worker's entry point.
// Internal to the chat run area.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <QPointer>

#include "chatrun/chat_run_coordinator.h"
#include "chatrun/job_write_queue.h"
#include "corvane/core/ui_dispatcher.h"
#include "corvane/foundation/flamelink_store.h"

namespace corvane::chatrun {

// A document's fields as the record store takes them.
foundation::RecordFields recordFields(const backend::DocumentData& data);
// The account the run's local records and commands belong to.
agent::AccountScope accountScope(const foundation::SignedInContext& context);
std::int64_t nowMillis();
// Appends `entry` to the stored versions of one message. Cloud records in one
// transaction; offline messages read and merged on the caller's queue, which
// is the only writer of offline versions in this window.
void storeVersion(foundation::FlamelinkStore& records, agent::RuntimeStore* store, const agent::AccountScope& scope,
                  const std::string& chatId, const std::string& messageId, backend::DocumentData entry);

// One job, shared between the GUI thread (which owns it through the
// coordinator), its worker thread (the run) and its write queue (the record
// writes). The worker and the queue use it only through a raw pointer; the
// coordinator joins both before it lets go of it.
struct JobShared {
  // How the job comes to its run: a new message record, a stored message
  // answered again, an interrupted run continued, or a job that is ready
  // (a run continued after its step limit).
  enum class Preparation { submit, regenerate, recover, ready };

  ChatRunJob job;  // the worker's until the job is registered
  std::string chat;  // fixed: the chat id the GUI thread looks jobs up by
  std::string key;     // its entry in the coordinator's jobs
  Preparation preparation = Preparation::submit;
  // regenerate / recover: the stored message and how to run it again.
  std::string sourceMessageId;
  std::vector<std::string> acceptedCallIds;
  JobWriteQueue* versionWrites = nullptr;
  // A request of a workflow chat: the backend runs it.
  std::optional<WorkflowContext> workflow;
  // The first request of a chat started from a workflow item (its record
  // gets the item's workflow).
  bool firstOfWorkflowItem = false;
  // The library item the chat belongs to, if any.
  std::optional<AssistantChatContext> libraryItem;
  std::string schoolId;
  // GUI thread: the job's run has been registered, or stop was pressed.
  bool registered = false;
  bool stopRequested = false;
  // The stop reason the worker writes when it is stopped in preparation.
  std::mutex stopMutex;
  std::string stopReason = "user";
  QPointer<ChatRunCoordinator> owner;  // made on the GUI thread
  std::weak_ptr<JobShared> self;
  const ChatRunCoordinator::Services* services = nullptr;
  foundation::FlamelinkStore* flamelink = nullptr;
  // What the run takes from the GUI thread's state when it starts.
  bool planMode = false;
  std::optional<std::string> reasoningEffort;
  bool trackedChanges = false;
  std::string language = "nl";
  PromptSources prompts;
  chatmodel::ToolModes familyModes;
  bool closed = false;  // GUI thread: the run has been closed
  // GUI thread: a stopped workflow's end waits once behind the queued
  // "gestopt" write.
  bool endDeferredBehindWrites = false;
  // GUI thread: what the live run showed when the user stopped it; the
  // finishing reads it once the live run is gone.
  std::optional<LiveRunSnapshot> stoppedAt;
  // Declared before the thread: the thread is joined first, then the
  // writes it queued are flushed.
  JobWriteQueue writes;
  std::jthread thread;

  // Posts `apply` to the GUI thread; dropped when the coordinator or the
  // job is gone by then.
  template <class F>
  void toGui(F apply) {
    core::postToUi([owner = owner, weak = self, apply = std::move(apply)]() mutable {
      if (!owner) return;
      const auto current = weak.lock();
      if (!current) return;
      apply(*owner, current);
    });
  }

  // Online an upsert of the message record, offline a merge into the local
  // message; errors are dropped (writes never end a run).
  void writeMessageFields(backend::DocumentData fields);

  // Keeps the images of an image event as the user's files and notes them
  // in the message, on the job's queue (ahead of the run's final writes).
  // Offline runs keep none; an image that cannot be stored is left out.
  void storeGeneratedImages(agent::AgentEvent::Image event);

  void refreshChatTitle(std::string answer, std::string interactionId);

  void saveAgentMemory(const std::string& threadId, const std::string& checkpointId);
};

// The worker side of a job, on its own thread: everything that blocks, from
// the message record to the end of the agent run.
void runJob(JobShared& shared, const ChatRunCoordinator::Services& services, std::stop_token stop);

}  // namespace corvane::chatrun
