#include "chatrun/chat_run_coordinator.h"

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

namespace {

foundation::RecordFields recordFields(const DocumentData& data) {
  foundation::RecordFields fields;
  for (const auto& [key, value] : data) fields.emplace(key, foundation::FieldValue(value));
  return fields;
}

agent::AccountScope accountScope(const foundation::SignedInContext& context) {
  return agent::AccountScope{context.uid, context.tenant.tenant, std::string(kEnvironment)};
}

std::int64_t nowMillis();
void storeVersion(foundation::FlamelinkStore& records, agent::RuntimeStore* store, const agent::AccountScope& scope,
                  const std::string& chatId, const std::string& messageId, DocumentData entry);

// The title the local model gives, trimmed; none when its server fails.
std::optional<std::string> localModelTitle(agent::OllamaClient& ollama, const ChatRunJob& job) {
  std::string text;
  try {
    ollama.chatStream(localTitleRequest(job), [&text](const JSONValue& element) {
      const JSONValue* message = element.member("message");
      const JSONValue* content = message != nullptr ? message->member("content") : nullptr;
      if (content != nullptr && content->stringValue() != nullptr) text += *content->stringValue();
    });
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return text;
}

// Gives the chat a title when no model has made one yet and refreshes its
// search text. Blocking (a write-queue task); every failure is dropped: the
// chat keeps its old title and search text.
void updateChatTitle(const ChatRunCoordinator::Services& services, foundation::FlamelinkStore* records,
                     const ChatRunJob& job, const std::string& answer, const std::string& interactionId,
                     const std::string& language) {
  const auto scope = accountScope(services.context);
  ChatTitleState state;
  try {
    if (job.offline) {
      if (services.store == nullptr) return;
      if (auto data = services.store->localChatData(scope, job.chatId)) state = titleState(*data);
    } else {
      const auto snapshot = records->database(kChatsSchema)
                                .get(backend::DocumentPath::fromSegments({std::string(kChatsSchema), job.chatId}));
      if (snapshot.exists()) state = titleState(*snapshot.data);
    }
  } catch (const std::exception&) {
    return;
  }
  if (!state.exists) return;
  std::optional<ChatTitle> title;
  if (!state.hasModelTitle) {
    std::optional<std::string> made;
    if (job.offline) {
      if (services.ollama) {
        if (auto text = localModelTitle(*services.ollama, job)) made = modelTitleText(*text);
      }
    } else if (!job.model.isLocal && services.functions != nullptr) {
      try {
        foundation::CallableProviderTransport transport(*services.functions);
        const JSONValue reply = transport.request(
            "chat-title",
            titleRequestPayload(job, interactionId, core::randomUuid(), services.context.tenant.tenant, language));
        if (auto text = backendTitle(reply)) made = modelTitleText(*text);
      } catch (const std::exception&) {
        // The prompt's own title below.
      }
    }
    title = made ? ChatTitle{*made, true} : ChatTitle{promptTitle(job.prompt), false};
  }
  const DocumentData fields = chatTitleFields(job, state, title, answer);
  try {
    if (job.offline) {
      services.store->saveLocalChat(scope, job.chatId, localDocument(fields), true);
    } else {
      records->upsert(kChatsSchema, job.chatId, recordFields(fields));
    }
  } catch (const std::exception&) {
  }
}

}  // namespace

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
  void writeMessageFields(DocumentData fields) {
    const bool offline = job.offline;
    const std::string messageId = job.messageId;
    auto* records = flamelink;
    auto* store = services->store;
    const auto scope = accountScope(services->context);
    writes.post([=, fields = std::move(fields)] {
      if (!offline) {
        records->upsert(kMessagesSchema, messageId, recordFields(fields));
      } else if (store != nullptr) {
        store->updateLocalMessage(scope, messageId, localDocument(fields));
      }
    });
  }

  // Keeps the images of an image event as the user's files and notes them
  // in the message, on the job's queue (ahead of the run's final writes).
  // Offline runs keep none; an image that cannot be stored is left out.
  void storeGeneratedImages(agent::AgentEvent::Image event) {
    if (job.offline || services->backend == nullptr || services->functions == nullptr) return;
    writes.post([this, event = std::move(event)] {
      foundation::GeneratedImageStore store(*services->backend, *services->functions, services->context);
      std::vector<std::string> ids;
      for (const auto& image : event.images) {
        try {
          ids.push_back(store.save(image));
        } catch (const std::exception&) {
        }
      }
      const auto fields = generatedImageFields(job.messageId, ids, event.modelIdentifier, event.label);
      if (!fields) return;
      try {
        flamelink->upsert(kMessagesSchema, job.messageId, recordFields(*fields));
      } catch (const std::exception&) {
        // The files and their records stay.
      }
    });
  }

  void refreshChatTitle(std::string answer, std::string interactionId) {
    auto* records = flamelink;
    writes.post([this, records, answer = std::move(answer), interactionId = std::move(interactionId)] {
      updateChatTitle(*services, records, job, answer, interactionId, language);
    });
  }

  void saveAgentMemory(const std::string& threadId, const std::string& checkpointId) {
    const bool offline = job.offline;
    const std::string chatId = job.chatId;
    const DocumentValue memory = agentMemoryValue(threadId, checkpointId, job.messageId);
    auto* records = flamelink;
    auto* store = services->store;
    const auto scope = accountScope(services->context);
    writes.post([=] {
      if (!offline) {
        records->upsert(kChatsSchema, chatId, foundation::RecordFields{{"id", chatId}, {"deepAgentMemory", memory}});
      } else if (store != nullptr) {
        store->saveLocalChat(scope, chatId, localDocument(DocumentData{{"deepAgentMemory", memory}}), true);
      }
    });
  }
};

// A restore runs its deletes on a thread of its own.
struct RestoreTask {
  std::jthread thread;
};

// A quiz submission on a thread of its own; its stop request is the user's
// stop, with the reason the record keeps.
struct QuizTask {
  std::mutex mutex;
  std::string stopReason = "user";
  std::jthread thread;
};

// The worker side of a job: everything that blocks, from the message record
// to the end of the agent run.
struct JobBody {
  JobShared& shared;
  const ChatRunCoordinator::Services& services;
  std::stop_token stop;

  const ChatRunJob& job() const { return shared.job; }
  std::string text(std::string_view key, const foundation::TextParams& params = {}) const {
    return services.text ? services.text(key, params) : std::string(key);
  }

  void run() {
    using Preparation = JobShared::Preparation;
    switch (shared.preparation) {
      case Preparation::submit:
        if (!createMessage()) return;
        break;
      case Preparation::regenerate:
        if (!prepareRegeneration()) return;
        break;
      case Preparation::recover:
        if (!prepareRecovery()) return;
        break;
      case Preparation::ready: break;
    }
    if (stop.stop_requested()) {
      stoppedInPreparation();
      return;
    }
    shared.toGui([](ChatRunCoordinator& c, const std::shared_ptr<JobShared>& j) { c.jobRegistered(j); });
    if (shared.workflow) {
      runWorkflow();
      return;
    }
    runLocal();
  }

  // The backend runs the workflow and writes its messages; only a failure
  // is ours to write. After a stop the record keeps its "gestopt".
  void runWorkflow() {
    std::optional<std::string> error;
    try {
      if (services.functions == nullptr) throw Error("no backend functions");
      foundation::BackendCallable(*services.functions, std::string(kWorkflowFunction), kWorkflowTimeoutSeconds)
          .call(workflowRequest(*shared.workflow, job().chatId, job().messageId, job().submission, job().model,
                                services.language ? services.language() : "nl", services.context.tenant.tenant,
                                services.schoolId, services.staffId),
                stop);
    } catch (const std::exception& e) {
      if (!stop.stop_requested()) error = services.friendlyError ? services.friendlyError(e) : std::string(e.what());
    }
    if (error) {
      // The record says only that the request failed; the text is the
      // user's, in the window.
      shared.writeMessageFields({{"id", job().messageId}, {"status", "fout"}});
      shared.writes.drain();
    }
    shared.toGui([error](ChatRunCoordinator& c, const std::shared_ptr<JobShared>& j) { c.workflowEnded(j, error); });
  }

  // Ends the job before its run: `error` for the user, none after a stop.
  void abandon(std::optional<std::string> error) {
    if (error && stop.stop_requested()) {
      // A call cancelled by the stop is no failure.
      stoppedInPreparation();
      return;
    }
    shared.toGui([error = std::move(error)](ChatRunCoordinator& c, const std::shared_ptr<JobShared>& j) {
      c.jobAbandoned(j, error);
    });
  }

  // Stopped while it was prepared: its record says so, and no run starts.
  void stoppedInPreparation() {
    std::string reason;
    {
      std::lock_guard lock(shared.stopMutex);
      reason = shared.stopReason;
    }
    if (!job().messageId.empty()) {
      shared.writeMessageFields({{"id", job().messageId}, {"status", "gestopt"}, {"stopReason", reason}});
      shared.writes.drain();
    }
    abandon(std::nullopt);
  }

  // A stored message with its record map; none when it is not there.
  // Throws the store's error.
  std::optional<std::pair<chatmodel::ChatMessage, DocumentData>> loadMessage(const std::string& messageId) {
    if (job().offline) {
      if (services.store == nullptr) return std::nullopt;
      for (const auto& stored : services.store->localChatMessages(accountScope(services.context), job().chatId)) {
        const auto id = stored.find("id");
        if (id == stored.end() || id->second.get<std::string>() == nullptr || *id->second.get<std::string>() != messageId) {
          continue;
        }
        DocumentData data = chatmodel::recordData(stored);
        return std::make_pair(chatmodel::ChatMessage::fromDocument(messageId, data), std::move(data));
      }
      return std::nullopt;
    }
    const auto snapshot = shared.flamelink->database(kMessagesSchema)
                              .get(backend::DocumentPath::fromSegments({std::string(kMessagesSchema), messageId}));
    if (!snapshot.exists() || !snapshot.data) return std::nullopt;
    return std::make_pair(chatmodel::ChatMessage::fromDocument(messageId, *snapshot.data), *snapshot.data);
  }

  // Online a plain update of the message record, offline a merge into the
  // stored message (which fails when it is gone). Throws.
  void updateMessage(const std::string& messageId, const DocumentData& fields) {
    if (job().offline) {
      if (services.store == nullptr) throw Error("no runtime store");
      services.store->updateLocalMessage(accountScope(services.context), messageId, localDocument(fields));
    } else {
      shared.flamelink->update(kMessagesSchema, messageId, recordFields(fields),
                               foundation::FlamelinkStore::kStatusPublished, stop);
    }
  }

  // Keeps the message's current answer among its versions, on the window's
  // version queue (the one writer of offline versions); waits for it.
  void archiveCurrentAnswer(const chatmodel::ChatMessage& message) {
    auto entry = versionEntry(message, nowMillis());
    if (!entry || shared.versionWrites == nullptr) return;
    std::promise<void> done;
    auto finished = done.get_future();
    shared.versionWrites->post([&, entry = std::move(*entry)]() mutable {
      try {
        storeVersion(*shared.flamelink, services.store, accountScope(services.context), job().chatId, message.id,
                     std::move(entry));
      } catch (const std::exception&) {
        // The answer is not archived; the regeneration goes on.
      }
      done.set_value();
    });
    finished.wait();
  }

  // The stored message's submission; online with the images that could be
  // fetched again, one after the other (a failed one is left out).
  ComposerSubmission rebuildSubmission(const chatmodel::ChatMessage& message, JSONValue toolSettings) {
    ComposerSubmission submission = rebuiltSubmission(message, std::move(toolSettings));
    if (job().offline || services.functions == nullptr || services.backend == nullptr) return submission;
    foundation::CloudFileStore files(*services.backend, *services.functions, services.context);
    for (const auto& path : rebuildImagePaths(message)) {
      if (stop.stop_requested()) break;
      try {
        const auto download = files.downloadToTemporaryFile(path, stop);
        if (auto uri = composer::jpegDataURI(download.path())) {
          submission.images.push_back({rebuildImageName(path), std::move(*uri)});
        }
      } catch (const std::exception&) {
        // This image only is left out.
      }
    }
    return submission;
  }

  bool prepareRegeneration() {
    const ChatRunJob request = job();  // chat, model, folder and offline flag
    std::optional<std::pair<chatmodel::ChatMessage, DocumentData>> stored;
    try {
      stored = loadMessage(shared.sourceMessageId);
    } catch (const std::exception&) {
    }
    if (!stored) {
      abandon(text(keys::kRegenerateError));
      return false;
    }
    const chatmodel::ChatMessage& message = stored->first;
    bool closedMode = false;
    if (!request.offline) {
      try {
        shared.flamelink->upsert(kChatsSchema, request.chatId,
                                 foundation::RecordFields{{"id", request.chatId}, {"modelIdentifier", request.model.identifier}});
      } catch (const std::exception&) {
        // Only the remembered model is lost.
      }
      RegenerationPreview preview;
      try {
        if (services.functions == nullptr) throw Error("no backend functions");
        foundation::BackendCallable callable(*services.functions, std::string(kPolicyFunction));
        preview = judgeRegenerationPreview(callable.call(
            previewRequest(request.chatId, message.id, services.context.tenant.tenant, shared.language,
                           services.schoolId, request.submission.toolSettings),
            stop));
      } catch (const std::exception&) {
        if (stop.stop_requested()) return true;  // the stop ends it, not the cancelled call
        abandon(text(keys::kCannotRegenerate));
        return false;
      }
      if (!preview.allowed) {
        abandon(preview.refusal.value_or(text(keys::kCannotRegenerate)));
        return false;
      }
      closedMode = preview.immutableMessages;
    }
    const std::string action = regenerationAction(message, request.model);
    std::string target = message.id;
    if (closedMode) {
      target = core::randomUuid();
      try {
        shared.flamelink->create(kMessagesSchema, target,
                                 recordFields(closedModeCopy(stored->second, target, message.id, action, request.model)));
      } catch (const std::exception&) {
        abandon(text(keys::kRegenerateError));
        return false;
      }
      shared.toGui([](ChatRunCoordinator& c, const std::shared_ptr<JobShared>&) {
        c.setNotice(c.text(keys::kClosedModeNewVersion));
      });
    } else {
      archiveCurrentAnswer(message);
      try {
        updateMessage(message.id, regenerationResetFields(request.model));
      } catch (const std::exception&) {
        abandon(text(keys::kRegenerateError));
        return false;
      }
    }
    shared.job = regenerationJob(request.chatId, message, target, request.offline, request.model, request.folder,
                                 rebuildSubmission(message, request.submission.toolSettings));
    return true;
  }

  bool prepareRecovery() {
    const ChatRunJob request = job();
    std::optional<std::pair<chatmodel::ChatMessage, DocumentData>> stored;
    try {
      stored = loadMessage(shared.sourceMessageId);
    } catch (const std::exception&) {
    }
    if (!stored) {
      abandon(std::nullopt);
      return false;
    }
    shared.job = recoveryJob(request.chatId, stored->first, request.offline, request.model, request.folder,
                             shared.acceptedCallIds, rebuildSubmission(stored->first, JSONValue::object()));
    return true;
  }

  bool createMessage() {
    const ChatRunJob& j = job();
    try {
      NewMessageInput input;
      input.chatId = j.chatId;
      input.messageId = j.messageId;
      input.submission = &j.submission;
      input.model = &j.model;
      input.systemPrompt = shared.libraryItem && shared.libraryItem->systemPrompt
                               ? *shared.libraryItem->systemPrompt
                               : defaultSystemPrompt(shared.prompts, [this](std::string_view key) { return text(key); });
      input.offline = j.offline;
      // The record names the assistant whose chat it belongs to.
      if (shared.libraryItem && shared.libraryItem->kind == AssistantChatContext::Kind::assistant) {
        input.assistantId = shared.libraryItem->recordID;
      }
      if (shared.workflow) {
        input.workflowId = shared.workflow->id;
        input.workflowVersion = shared.workflow->version;
      }
      if (j.offline) {
        if (services.store == nullptr) throw Error("no runtime store");
        services.store->saveLocalMessage(accountScope(services.context), j.messageId, j.chatId,
                                         localDocument(newMessageFields(input)), true);
      } else {
        auto& chats = shared.flamelink->database(kChatsSchema);
        input.chatReference = backend::DocumentReference{
            chats.name(), backend::DocumentPath::fromSegments({std::string(kChatsSchema), j.chatId}).string()};
        shared.flamelink->create(kMessagesSchema, j.messageId, recordFields(newMessageFields(input)));
      }
      return true;
    } catch (const std::exception& e) {
      shared.toGui([error = std::string(e.what())](ChatRunCoordinator& c, const std::shared_ptr<JobShared>& s) {
        c.jobCreateFailed(s, error);
      });
      return false;
    }
  }

  void fail(const std::string& message, bool notify) {
    shared.toGui([message, notify](ChatRunCoordinator& c, const std::shared_ptr<JobShared>& j) {
      c.failJob(j, message, notify);
    });
  }

  std::optional<PolicyDecision> policy() {
    const ChatRunJob& j = job();
    const auto scope = accountScope(services.context);
    PolicyDecision decision;
    if (j.offline) {
      std::optional<JSONValue> session;
      try {
        if (services.store != nullptr) session = services.store->offlineSession(scope.uid, scope.locale, scope.env);
      } catch (const std::exception&) {
      }
      decision = judgeOfflinePolicy(session, text(keys::kOfflineNotAllowed));
    } else {
      PolicyRequestContext context{services.context.tenant.tenant, shared.language, services.schoolId,
                                   requestToolModes(shared.familyModes, j.submission.toolSettings,
                                                    shared.libraryItem ? std::optional<JSONValue>(shared.libraryItem->toolSettings)
                                                                       : std::nullopt),
                                   core::UuidSource::random().next()};
      try {
        foundation::BackendCallable callable(*services.functions, std::string(kPolicyFunction));
        decision = judgePolicyResponse(callable.call(policyRequest(j, context), stop), text(keys::kAccessDenied));
      } catch (const std::exception& e) {
        decision = judgePolicyFailure(e.what(), text(keys::kAccessDenied));
      }
      if (decision.allowed && decision.offlineModeAllowed && services.store != nullptr) {
        try {
          const auto stored = services.store->offlineSession(scope.uid, scope.locale, scope.env);
          services.store->saveOfflineSession(
              scope.uid, scope.locale, scope.env,
              offlineSessionWithPolicy(stored, *decision.offlineModeAllowed, decision.policy, scope.locale));
        } catch (const std::exception&) {
          // A policy that cannot be kept only costs offline mode later.
        }
        shared.toGui([allowed = *decision.offlineModeAllowed](ChatRunCoordinator& c, const std::shared_ptr<JobShared>&) {
          c.workspace().setOfflineModeAllowed(allowed);
        });
      }
    }
    if (!decision.allowed) {
      fail(decision.refusal, false);
      return std::nullopt;
    }
    return decision;
  }

  std::optional<JSONValue> loadLimits() {
    try {
      const auto snapshot = shared.flamelink->database(kLimitsSchema).query(shared.flamelink->query(kLimitsSchema).limit(1));
      if (snapshot.empty() || !snapshot.documents.front().data) return std::nullopt;
      return backend::DocumentValue(*snapshot.documents.front().data).toJSON();
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  // The chat's work notes: its "documenten" records made by this user. A
  // failed read gives none; the run goes on without them.
  std::vector<DocumentData> readWorkNotes() {
    try {
      const auto snapshot = services.backend->database().query(
          backend::Query(backend::CollectionPath("documenten"))
              .whereEqualTo(backend::FieldPath("chatId"), job().chatId)
              .whereEqualTo(backend::FieldPath("_fl_meta_.createdBy"), services.context.uid));
      std::vector<DocumentData> notes;
      for (const auto& document : snapshot.documents) {
        if (document.data) notes.push_back(*document.data);
      }
      return notes;
    } catch (const std::exception&) {
      return {};
    }
  }

  // This user's records of the chat, in the database of its tenant.
  backend::Query chatMessagesQuery() const {
    auto& chats = shared.flamelink->database(kChatsSchema);
    return shared.flamelink->query(kMessagesSchema)
        .whereEqualTo("chat", DocumentValue(backend::DocumentReference{
                                  chats.name(),
                                  backend::DocumentPath::fromSegments({std::string(kChatsSchema), job().chatId}).string()}))
        .whereEqualTo("_fl_meta_.createdBy", services.context.uid);
  }

  // The chat's newest `count` message records, oldest first; throws what
  // the read throws.
  std::vector<backend::DocumentSnapshot> lastMessageRecords(std::size_t count) {
    return shared.flamelink->database(kMessagesSchema)
        .query(chatMessagesQuery().orderBy("_fl_meta_.createdDate").limitToLast(static_cast<std::int64_t>(count)),
               backend::Source::defaultSource, stop)
        .documents;
  }

  // The last exchanges before the message being answered (or before the
  // start of its regeneration chain), rebuilt from the chat's records. A
  // failed read gives none.
  std::vector<agent::AgentMessage> chatHistory() {
    std::vector<chatmodel::ChatMessage> messages;
    try {
      for (const auto& document : lastMessageRecords(kHistoryRecordLimit)) {
        if (document.data) messages.push_back(chatmodel::ChatMessage::fromDocument(document.id(), *document.data));
      }
    } catch (const std::exception&) {
      return {};
    }
    return historyMessages(historyWindow(messages, job().messageId, job().regenerateFrom));
  }

  // The checkpoints the chat's messages still refer to; none offline or
  // when the read fails.
  std::vector<std::string> referencedCheckpoints() {
    if (job().offline) return {};
    try {
      const auto snapshot = shared.flamelink->database(kMessagesSchema)
                                .query(chatMessagesQuery(), backend::Source::defaultSource, stop);
      std::vector<chatmodel::ChatMessage> messages;
      for (const auto& document : snapshot.documents) {
        if (document.data) messages.push_back(chatmodel::ChatMessage::fromDocument(document.id(), *document.data));
      }
      return referencedCheckpointIds(messages);
    } catch (const std::exception&) {
      return {};
    }
  }

  // Where a "beelden" element of a message points in storage: a path as it
  // is, a file record ("bestanden/<id>", as text or reference) by its record.
  std::optional<std::string> imageReferencePath(const DocumentValue& element) {
    std::string path;
    if (element.stringValue() != nullptr) path = *element.stringValue();
    if (element.referenceValue() != nullptr) path = element.referenceValue()->path;
    if (!path.starts_with("bestanden/")) return path.empty() ? std::nullopt : std::optional<std::string>(path);
    const std::string id = path.substr(std::string("bestanden/").size());
    if (id.empty() || id.find('/') != std::string::npos) return std::nullopt;
    try {
      const auto snapshot = services.backend->database().get(backend::DocumentPath::fromSegments({"bestanden", id}),
                                                            backend::Source::defaultSource, stop);
      if (!snapshot.exists() || !snapshot.data) return std::nullopt;
      const auto folder = snapshot.data->find("storagePath");
      const auto file = snapshot.data->find("file");
      if (folder == snapshot.data->end() || file == snapshot.data->end() || folder->second.stringValue() == nullptr ||
          file->second.stringValue() == nullptr) {
        return std::nullopt;
      }
      std::string location = *folder->second.stringValue();
      if (!location.empty() && !location.ends_with('/')) location += '/';
      return location + *file->second.stringValue();
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  // The images of the prompt and of the chat's earlier messages an image
  // tool may use. A failed read gives no earlier images.
  integrations::ImageGenerationSources imageSourcesOfRun() {
    std::vector<DocumentData> records;
    try {
      for (const auto& document : lastMessageRecords(kImageSourceRecords)) {
        if (document.data && document.id() != job().messageId) records.push_back(*document.data);
      }
    } catch (const std::exception&) {
      records.clear();
    }
    return imageSources(job().submission, records,
                        userFolderPrefix(services.context.tenant.tenant, services.context.uid),
                        [this](const DocumentValue& element) { return imageReferencePath(element); },
                        shared.libraryItem ? shared.libraryItem->imageModel : std::nullopt);
  }

  // A notice of the run's own catalogue, in the run language.
  void runNotice(std::string_view key) {
    std::string notice = agent::runner::RuntimeCatalog::shared().text(key, shared.language);
    if (notice.empty() || notice == key) notice = text(key);
    shared.toGui([notice](ChatRunCoordinator& c, const std::shared_ptr<JobShared>&) { c.setNotice(notice); });
  }

  DocumentData readChat() {
    if (job().offline) return {};
    try {
      const auto snapshot = shared.flamelink->database(kChatsSchema)
                                .get(backend::DocumentPath::fromSegments({std::string(kChatsSchema), job().chatId}));
      return snapshot.exists() ? *snapshot.data : DocumentData{};
    } catch (const std::exception&) {
      return {};
    }
  }

  // The folder the run may work in, checked against the approvals again:
  // none without a folder, an error text when it is no longer approved.
  std::variant<std::monostate, std::string, agent::Workspace> workspaceFor(const DocumentData& chat) {
    agent::RuntimeStore& store = *services.store;
    const auto scope = accountScope(services.context);
    std::optional<agent::DesktopProject> project;
    try {
      project = store.project(job().chatId, scope);
    } catch (const std::exception&) {
    }
    std::optional<std::string> folder;
    if (project && !project->primaryFolder.empty()) folder = project->primaryFolder;
    if (!folder) folder = job().folder;
    if (!folder) {
      if (const auto it = chat.find("workingDirectory"); it != chat.end() && it->second.stringValue()) {
        folder = *it->second.stringValue();
      }
    }
    if (!folder) {
      try {
        folder = store.defaultRoot();
      } catch (const std::exception&) {
      }
    }
    if (!folder) return std::monostate{};
    const std::string refused = textOr([this](std::string_view key) { return text(key); }, keys::kFolderNoLongerApprovedKey,
                                       kFolderNoLongerApproved);
    std::optional<std::string> approved;
    try {
      approved = store.approvedRoot(*folder);
    } catch (const std::exception&) {
    }
    if (!approved) return refused;
    const auto canonical = agent::canonicalDirectoryPath(*folder);
    if (!canonical || !isPathInsideRoot(*canonical, *approved)) return refused;
    std::vector<std::filesystem::path> mounts;
    if (project) {
      for (const auto& other : project->folders) {
        const auto path = agent::canonicalDirectoryPath(other);
        if (path && *path != *canonical) mounts.emplace_back(*path);
      }
    }
    return agent::Workspace(*canonical, agent::Workspace::mounts(mounts));
  }

  void runLocal() {
    const ChatRunJob& j = job();
    const auto decision = policy();
    if (!decision) return;
    const JSONValue& policyData = decision->policy;
    const auto limits = loadLimits();
    const agent::CommandAdminPolicy commandPolicy =
        agent::CommandAdminPolicy(limits).applyingDeviceMode(services.managedPolicy.commands);

    // The chat's memory and expiry, and the live fields of the message reset.
    const DocumentData chat = readChat();
    const auto memory = readAgentMemory(chat);
    const auto expiry = readExpiry(chat);
    shared.writeMessageFields(runStartFields(j));
    shared.writes.drain();

    std::optional<agent::Workspace> workspace;
    if (services.store != nullptr) {
      auto checked = workspaceFor(chat);
      if (const auto* refusal = std::get_if<std::string>(&checked)) {
        fail(*refusal, true);
        return;
      }
      if (auto* ws = std::get_if<agent::Workspace>(&checked)) workspace = std::move(*ws);
    }

    const std::string interactionId = policyData.string("policyInteractionId").value_or(j.messageId);
    shared.toGui([interactionId](ChatRunCoordinator& c, const std::shared_ptr<JobShared>& s) {
      if (LiveRun* live = c.liveRun(s->job.chatId); live && live->chatberichtId() == s->job.messageId) {
        live->setInteractionId(interactionId);
      }
    });

    // The provider turn of every cloud model call of this run; an offline
    // job sends nothing.
    std::optional<agent::ProviderBridge> bridge;
    if (!j.offline && services.functions != nullptr) {
      bridge.emplace(std::make_shared<foundation::CallableProviderTransport>(*services.functions),
                     agent::ProviderTurn{j.chatId, j.messageId, interactionId, services.context.tenant.tenant,
                                         std::string(kEnvironment), shared.language, false});
    }

    // The model: a model of the local model server, or a cloud model over
    // the provider transport.
    std::shared_ptr<agent::ChatModel> model;
    bool plainModel = false;
    if (j.model.isLocal) {
      if (!services.ollama) {
        fail(text(keys::kAccessDenied), false);
        return;
      }
      const auto info = services.ollama->modelInfo(j.model.identifier, stop);
      plainModel = !info.supportsTools;
      // A model without tools cannot change files: a prompt asking it to
      // is answered at once, and no model is started.
      if (plainModel && !j.resume && !j.recover && documents::WorkspaceDocuments::requestsFileChange(j.prompt)) {
        shared.toGui([answer = agent::runner::RuntimeCatalog::shared().text(keys::kPlainModelReadOnly, shared.language)](
                         ChatRunCoordinator& c, const std::shared_ptr<JobShared>& s) { c.completeRun(s, answer); });
        return;
      }
      model = std::make_shared<agent::OllamaChatModel>(j.model.identifier, services.ollama,
                                                       agent::OllamaChatModel::contextTokensFor(info.contextLength),
                                                       info.supportsVision, info.supportsThinking);
    } else {
      if (!bridge) {
        fail(text(keys::kAccessDenied), false);
        return;
      }
      const auto maxInput = j.model.maxInputTokens();
      model = std::make_shared<agent::RemoteChatModel>(
          j.model.identifier, j.model.provider,
          maxInput ? std::optional<int>(static_cast<int>(*maxInput)) : std::nullopt, *bridge);
    }

    const auto scope = agent::ChatScope{accountScope(services.context), j.chatId};
    const JSONValue policyLimits =
        policyData.member("policyLimits") && policyData.member("policyLimits")->isObject() ? *policyData.member("policyLimits")
                                                                                            : JSONValue::object();
    const bool contextLimited = isContextLimited(policyLimits);
    const std::string threadID = chooseThreadID(
        ThreadChoice{scope.threadID(), j.messageId, j.action, interactionId, contextLimited, memory});

    // The chat's goal: its tool is offered while it is active, and the
    // prompt carries it. A goal that cannot be read counts as none.
    std::optional<agent::DesktopGoal> goal;
    try {
      goal = agent::runner::GoalStore(*services.store).loadGoal(scope);
    } catch (const std::exception&) {
      goal.reset();
    }
    agent::ToolContext context(
        scope, j.messageId, shared.language, j.offline, workspace, *services.store, services.host, bridge,
        [&] {
          auto policy = commandPolicy;
          policy.offline = j.offline;
          return policy;
        }(),
        *services.approvals, agent::ThreadState{}, [&shared = shared](agent::AgentEvent event) {
          shared.toGui([event = std::move(event)](ChatRunCoordinator& c, const std::shared_ptr<JobShared>& s) {
            c.handleEvent(s, event);
          });
        });
    context.setModel(model);
    context.setThreadID(threadID);

    agent::AgentRunRequest::ToolList tools;
    // What the turn's builders opened (remote MCP sessions) ends with the run.
    const auto resources = std::make_shared<app::TurnResources>();
    struct EndTurn {
      std::shared_ptr<app::TurnResources> resources;
      ~EndTurn() { resources->end(); }
    } endTurn{resources};
    std::shared_ptr<const integrations::DynamicToolSelection> dynamicTools;
    if (!plainModel) {
      app::ToolSelection selection;
      selection.resources = resources;
      selection.planMode = shared.planMode;
      selection.goalActive = goal && goal->status == agent::DesktopGoal::Status::active;
      selection.offline = j.offline;
      selection.hasWorkspace = workspace.has_value();
      selection.commandsEnabled = commandPolicy.enabled;
      // The tool modes the run applies: the policy's; when it names none
      // (the embedded backend without a limits record that sets them), the
      // request's own: the prompt's, else those of the chat's library item.
      const JSONValue* policySettings = policyData.member("toolSettings");
      if (policySettings != nullptr && policySettings->objectValue() != nullptr && !policySettings->objectValue()->empty()) {
        selection.toolSettings = *policySettings;
      } else if (const auto* own = j.submission.toolSettings.objectValue(); own != nullptr && !own->empty()) {
        selection.toolSettings = j.submission.toolSettings;
      } else if (shared.libraryItem && shared.libraryItem->toolSettings.isObject()) {
        selection.toolSettings = shared.libraryItem->toolSettings;
      } else {
        selection.toolSettings = j.submission.toolSettings;
      }
      selection.cloudFileNames = j.submission.fileNames;
      selection.commandPolicy = context.commandPolicy();
      selection.threadID = threadID;
      selection.libraryChat = app::isLibraryChat(chat);
      selection.modelSeesImages = modelSeesImages(j.model.isLocal, j.model.provider, j.model.raw);
      // Earlier images are gathered only for a run that may make images.
      const auto mayGenerate = [](const JSONValue& settings) {
        return settings.isObject() && integrations::ServerBridgedTools::isEnabled(settings.member("generate_images"));
      };
      if (services.tools && !j.offline && mayGenerate(selection.toolSettings)) {
        selection.imageSources = imageSourcesOfRun();
      }
      tools = services.tools ? services.tools(context, selection) : files::FileTools::tools(true, false, false);
      if (const auto unavailable = resources->unavailable(); !unavailable.empty()) {
        std::string names;
        for (const auto& name : unavailable) names += (names.empty() ? "" : ", ") + name;
        std::string notice = text("LOCAL.MCP_UNAVAILABLE", {{"names", names}});
        // Why a server of another protocol version was left out.
        std::string spoken;
        for (const auto version : integrations::kMCPProtocolVersions)
          spoken += (spoken.empty() ? "" : ", ") + std::string(version);
        for (const auto& refusal : resources->versionRefusals())
          notice += " " + text("LOCAL.MCP_PROTOCOL_REFUSED",
                               {{"name", refusal.server}, {"version", refusal.version}, {"versions", spoken}});
        shared.toGui([notice](ChatRunCoordinator& c, const std::shared_ptr<JobShared>&) { c.setNotice(notice); });
      }
      // Many server tools: each model call sees a ranked part of them, and
      // the search tool finds the rest.
      dynamicTools = std::make_shared<const integrations::DynamicToolSelection>(tools);
      if (dynamicTools->isActive()) {
        tools = dynamicTools->tools();
      } else {
        dynamicTools.reset();
      }
    }
    context.setTools(tools);
    // The provider's own tools (web search, code execution) the run's tool
    // modes switch on for the model's family; the copies of the chat's files
    // they work on are removed when the run ends. A setup that fails leaves
    // them out.
    std::optional<integrations::NativeProviderTools::Setup> native;
    if (!plainModel) {
      JSONValue modes = JSONValue::object();
      for (const auto& [tool, mode] : requestToolModes(shared.familyModes, j.submission.toolSettings,
                                                       shared.libraryItem ? std::optional<JSONValue>(shared.libraryItem->toolSettings)
                                                                          : std::nullopt))
        modes[tool] = mode;
      try {
        native = integrations::NativeProviderTools::setup(
            j.model.provider.empty() ? std::nullopt : std::optional<std::string>(j.model.provider), modes,
            shared.language, j.submission.fileNames, bridge ? &*bridge : nullptr);
        context.setNativeTools(native->native);
      } catch (const std::exception&) {
        native.reset();
      }
    }
    struct CleanNative {
      const std::optional<integrations::NativeProviderTools::Setup>& setup;
      const agent::ProviderBridge* bridge;
      ~CleanNative() {
        if (setup) setup->cleanup(bridge);
      }
    } cleanNative{native, bridge ? &*bridge : nullptr};
    // read_file reads office files and PDFs through the document reader, as
    // this run's model takes them (pictures too for a local model).
    context.setServices(agent::ToolServices(
        std::make_shared<documents::DocumentReader>(documents::LocalDocumentReadOptions::forModel(model.get())),
        files::FileTools::journal(*services.store, threadID)));

    agent::runner::DesktopPromptInput prompt;
    prompt.systemPrompt = runSystemPrompt(shared.prompts, chat,
                                          shared.libraryItem ? shared.libraryItem->systemPrompt : std::nullopt,
                                          shared.trackedChanges,
                                          [this](std::string_view key) { return text(key); });
    if (!j.offline) {
      // What earlier work in the chat established follows the base prompt.
      if (const std::string workContext = contextMemoryText(chat, readWorkNotes()); !workContext.empty()) {
        std::string joined = prompt.systemPrompt + "\n\n" + workContext;
        const auto first = joined.find_first_not_of(" \t\r\n");
        const auto last = joined.find_last_not_of(" \t\r\n");
        prompt.systemPrompt = first == std::string::npos ? std::string() : joined.substr(first, last - first + 1);
      }
    }
    prompt.additionalSystemPrompt = policyData.string("additionalSystemPrompt").value_or("");
    prompt.language = shared.language;
    if (workspace) prompt.workspacePath = workspace->root().string();
    prompt.commandsEnabled = commandPolicy.enabled;
    prompt.localModel = j.model.isLocal;
    prompt.offline = j.offline;
    prompt.planMode = shared.planMode;
    prompt.fileNames = j.submission.fileNames;
    if (workspace) prompt.projectMounts = workspace->mounts();
    // The chat's project: its name and the user's instructions for it.
    try {
      if (const auto project = services.store->project(j.chatId, accountScope(services.context)))
        prompt.project = agent::runner::PromptProject{project->name, project->instructions};
    } catch (const std::exception&) {
    }
    prompt.goal = goal;
    prompt.now = std::chrono::system_clock::now();

    std::string systemPrompt = agent::runner::DesktopPrompt::system(prompt);
    const bool offersTodos = std::any_of(tools.begin(), tools.end(), [](const auto& tool) {
      return tool && tool->name() == "write_todos";
    });
    if (offersTodos) systemPrompt += "\n\n" + integrations::SharedToolDefinitions::writeTodosGuidance();
    if (dynamicTools) systemPrompt += "\n\n" + integrations::DynamicToolSelection::promptAddition();
    agent::AgentRunRequest request =
        agent::AgentRunRequest::make(scope, j.messageId, j.prompt, std::move(systemPrompt), tools, threadID);
    if (dynamicTools) {
      request.toolSelector = [dynamicTools](const std::vector<agent::AgentMessage>& messages) {
        return dynamicTools->tools(messages);
      };
    }
    request.compactSystemPrompt = agent::runner::DesktopPrompt::compact(prompt);
    // The small prompt of a small model keeps the tool guidance too.
    if (offersTodos && request.compactSystemPrompt)
      *request.compactSystemPrompt += "\n\n" + integrations::SharedToolDefinitions::writeTodosGuidance();
    if (dynamicTools && request.compactSystemPrompt)
      *request.compactSystemPrompt += "\n\n" + integrations::DynamicToolSelection::promptAddition();
    for (const auto& image : j.submission.images) request.images.emplace_back(image.name, image.dataURI);
    // A fresh run of a thread that cannot be read, or of a context-limited
    // policy thread, gets the chat's last exchanges as its history instead.
    bool threadReset = false;
    if (!j.resume && !j.recover) {
      threadReset = services.store->discardUnreadableThread(threadID);
      if (threadReset) runNotice("LOCAL_HISTORY_RESET");
      std::vector<agent::AgentMessage> history;
      if ((threadReset || contextLimited) && !j.offline) history = chatHistory();
      if (contextLimited) {
        const auto limit = [&](const char* key) -> std::optional<std::int64_t> {
          const auto number = policyLimits.number(key);
          if (!number || !(*number >= 1 && *number <= 1e12)) return std::nullopt;
          return static_cast<std::int64_t>(*number);
        };
        auto trimmed = agent::runner::ContextLimits::apply(history, limit("contextLimit"), limit("contextTokenLimit"));
        if (trimmed.truncated) runNotice("POLICY_CONTEXT_TRUNCATED");
        history = std::move(trimmed.messages);
      }
      request.history = std::move(history);
    }
    request.checkpointID = chooseCheckpointID(CheckpointChoice{j.resume, j.recover, threadReset, contextLimited,
                                                               j.checkpointId, j.inputCheckpointId, memory});
    request.fromEmptyThread = j.fromEmptyThread && !j.resume && !j.recover && !threadReset && !contextLimited &&
                              !j.checkpointId && !j.inputCheckpointId;
    request.retainedCheckpointIDs = referencedCheckpoints();
    if (expiry) request.expiresAtMillis = *expiry;
    // A job continued after the user allowed more steps carries its own limit.
    request.recursionLimit = !j.recursionLimit && services.stepLimit ? *services.stepLimit
                                                                     : agent::AgentRunner::stepLimit(j.recursionLimit);
    request.recursionApprovalCount = j.recursionApprovalCount.value_or(0);
    request.resumeFromCheckpoint = j.resume || j.recover;
    request.recoverInterruptedRun = j.recover;
    request.acceptUncertainCallIDs = {j.acceptUncertain.begin(), j.acceptUncertain.end()};
    request.planMode = shared.planMode;
    request.reasoningEffort = shared.reasoningEffort;
    request.seedTodos = j.seedTodos;
    request.maxOutputTokens = outputLimit(policyLimits);
    request.language = shared.language;
    if (native) request.nativeTools = native->native;
    if (services.managedPolicy.checkpointRetentionDays) request.retentionDays = *services.managedPolicy.checkpointRetentionDays;

    const agent::AgentRunResult result = services.runner->run(request, *model, context, stop);
    // Every event was posted before this, so the finishing sees them all.
    shared.toGui([result](ChatRunCoordinator& c, const std::shared_ptr<JobShared>& s) { c.finishAgentRun(s, result); });
  }
};

ChatRunCoordinator::ChatRunCoordinator(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  if (services_.commandObservers != nullptr) {
    // Called on the GUI thread, and never after this registration ended.
    commandEvents_ = services_.commandObservers->add([this](const agent::ChatScope& scope, const agent::CommandEvent& event) {
      if (scope.account == accountScope(services_.context)) applyCommandEvent(event, scope.chatId);
    });
  }
}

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
  if (services_.assistantChats == nullptr || isOfflineChatId(chatId)) return std::nullopt;
  return services_.assistantChats->cachedContext(chatId);
}

ChatRunWorkspace& ChatRunCoordinator::workspace() const {
  static ChatRunWorkspace none;
  return services_.workspace != nullptr ? *services_.workspace : none;
}

std::string ChatRunCoordinator::text(std::string_view key, const foundation::TextParams& params) const {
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
  const bool changed = on ? preparing_.insert(chatId).second : preparing_.erase(chatId) > 0;
  if (changed) Q_EMIT preparingChanged();
}

bool ChatRunCoordinator::isRunning(const std::string& chatId) const {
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
  if (!defaultModel_) return false;
  return submit(ComposerSubmission::plainText(text.toStdString()), chatId.toStdString(), *defaultModel_);
}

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
  const ComposerSubmission merged = job->libraryItem ? job->libraryItem->apply(submission) : submission;
  job->job.prompt = merged.modelPrompt();
  job->job.submission = merged;
  job->job.model = model;
  job->job.folder = folder;
  job->job.offline = offline;
  job->job.seedTodos = seedTodos;
  if (!offline) {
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

void ChatRunCoordinator::startJob(std::shared_ptr<JobShared> job) {
  if (!flamelink_) {
    flamelink_ = std::make_unique<foundation::FlamelinkStore>(*services_.backend, services_.context);
  }
  job->flamelink = flamelink_.get();
  job->planMode = planMode_.contains(job->job.chatId);
  if (services_.reasoningEffort && !job->job.model.isLocal) {
    try {
      job->reasoningEffort = services_.reasoningEffort(job->job.chatId);
    } catch (const std::exception&) {
      job->reasoningEffort.reset();  // unreadable preferences: the model's default
    }
    if (job->reasoningEffort == "default") job->reasoningEffort.reset();
  }
  job->trackedChanges = trackedChanges_.contains(job->job.chatId);
  job->language = runLanguage(services_.language ? services_.language() : "nl");
  job->prompts = currentPrompts();
  if (services_.familyToolModes) job->familyModes = services_.familyToolModes(job->job.model.provider);
  JobShared* raw = job.get();
  if (job->key.empty()) job->key = core::randomUuid();
  jobs_[job->key] = job;
  raw->thread = std::jthread([raw, services = &services_](std::stop_token stop) {
    JobBody{*raw, *services, std::move(stop)}.run();
  });
}

void ChatRunCoordinator::jobRegistered(const std::shared_ptr<JobShared>& job) {
  const ChatRunJob& j = job->job;
  job->registered = true;
  if (job->stopRequested) {
    // Stopped after its preparation but before this step: the run unwinds
    // at once and its record shows the stop.
    std::string reason;
    {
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
  if (auto old = liveRuns_.find(j.chatId); old != liveRuns_.end()) old->second->deleteLater();
  liveRuns_[j.chatId] = live;
  // The live run and the end of preparation in one step: the chat never
  // looks idle in between.
  setPreparing(j.chatId, false);
  Q_EMIT liveRunsChanged();
  if (job->workflow) return;  // the backend's run: no tracker entry
  workspace().trackerStart(j.messageId, j.chatId, j.folder);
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
  job->closed = true;
  jobs_.erase(job->key);
  finishedJobs_.push_back(job);
}

void ChatRunCoordinator::jobAbandoned(const std::shared_ptr<JobShared>& job, const std::optional<std::string>& error) {
  if (job->closed) return;
  job->closed = true;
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
  if (job->stopRequested && !job->endDeferredBehindWrites) {
    // The stop queued the record's "gestopt" on the job's writes, possibly
    // after the worker's last drain: the run ends once that write is done,
    // so whoever hears runEnded reads the stopped record.
    job->endDeferredBehindWrites = true;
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
  removeLiveRun(job->chat, job->job.messageId);
  setPreparing(job->chat, false);
  stopping_.erase(job->chat);
  jobs_.erase(job->key);
  finishedJobs_.push_back(job);
  Q_EMIT runEnded(QString::fromStdString(job->chat), QString::fromStdString(job->job.messageId));
}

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
  if (live == nullptr || live->chatberichtId() != job->job.messageId) live = nullptr;
  if (live != nullptr) live->setLastChunkAt(core::Clock::system().now());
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
      if (checkpoint.status == "afgerond" && checkpoint.outputCheckpointId) {
        job->saveAgentMemory(checkpoint.threadId, *checkpoint.outputCheckpointId);
      }
      return;
    }
    case Case::plan: {
      const auto& plan = event.get<agent::AgentEvent::Plan>()->plan;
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
    if (step.status == agent::AgentTimelineStep::Status::completed && step.filePath && isOfficeTool(step.label)) {
      Q_EMIT officeFileShown(QString::fromStdString(job->job.chatId), QString::fromStdString(*step.filePath));
    }
  }
}

void ChatRunCoordinator::failJob(const std::shared_ptr<JobShared>& job, const std::string& message, bool notify) {
  FinishingPlan plan;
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
  const LiveRunSnapshot snapshot = live != nullptr && live->chatberichtId() == job->job.messageId
                                       ? live->snapshot()
                                       : job->stoppedAt.value_or(LiveRunSnapshot{});
  const auto keyText = [this](std::string_view key) { return text(key); };
  FinishingPlan plan = planFinishing(job->job, snapshot, result, keyText);
  if (job->stopRequested) plan = keptStopped(std::move(plan));
  closeRun(job, plan, result.uncertainTools);
}

void ChatRunCoordinator::closeRun(const std::shared_ptr<JobShared>& job, const FinishingPlan& plan,
                                  std::vector<agent::UncertainToolCall> uncertain) {
  // The final writes go behind every write the run queued, and the run is
  // closed only once they are done.
  for (const auto& fields : plan.writes) job->writeMessageFields(fields);
  if (plan.memory) job->saveAgentMemory(plan.memory->first, plan.memory->second);
  if (plan.refreshTitle) {
    std::string answer;
    if (!plan.writes.empty()) {
      const auto response = plan.writes.back().find("response");
      if (response != plan.writes.back().end() && response->second.stringValue() != nullptr) {
        answer = *response->second.stringValue();
      }
    }
    std::string interactionId = job->job.messageId;
    if (LiveRun* live = liveRun(job->job.chatId); live != nullptr && live->chatberichtId() == job->job.messageId) {
      interactionId = live->interactionId().value_or(job->job.messageId);
    }
    job->refreshChatTitle(std::move(answer), std::move(interactionId));
  }
  job->writes.post([weak = job->self, owner = job->owner, plan, uncertain = std::move(uncertain)]() mutable {
    core::postToUi([weak, owner, plan = std::move(plan), uncertain = std::move(uncertain)]() mutable {
      const auto closing = weak.lock();
      if (!owner || !closing || closing->closed) return;
      ChatRunCoordinator& c = *owner;
      const ChatRunJob& j = closing->job;
      closing->closed = true;
      if (plan.storeUncertain) c.uncertain_[j.messageId] = std::move(uncertain);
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
      if (plan.runDidEnd) c.workspace().runDidEnd(j.chatId, *plan.runDidEnd);
      if (plan.lastError) c.setLastError(plan.lastError);
      c.stopping_.erase(j.chatId);
      c.jobs_.erase(closing->key);
      c.finishedJobs_.push_back(closing);
      Q_EMIT c.runEnded(QString::fromStdString(j.chatId), QString::fromStdString(j.messageId));
    });
  });
}

void ChatRunCoordinator::removeLiveRun(const std::string& chatId, const std::string& messageId) {
  const auto it = liveRuns_.find(chatId);
  if (it == liveRuns_.end() || it->second->chatberichtId() != messageId) return;
  it->second->setFinished(true);
  it->second->deleteLater();
  liveRuns_.erase(it);
  Q_EMIT liveRunsChanged();
}

void ChatRunCoordinator::stop(const QString& chatIdText) { stop(chatIdText.toStdString(), "user"); }

void ChatRunCoordinator::stop(const std::string& chatId, const std::string& reason) {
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
    if (!wasPreparing || job == nullptr) return;
    {
      std::lock_guard lock(job->stopMutex);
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
  removeLiveRun(chatId, job->job.messageId);
  workspace().trackerRemove(chatId);
}

bool ChatRunCoordinator::steer(const std::string& chatId, const std::string& instruction) {
  LiveRun* live = liveRun(chatId);
  if (live == nullptr || live->finished()) return false;
  try {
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
  ChatRunJob continued = continuedJob(std::move(taken->second), taken->first.approval);
  if (isRunning(chatId) || stopping_.contains(chatId)) return;
  setPreparing(chatId, true);
  auto job = makeJob();
  job->chat = chatId;
  job->job = std::move(continued);
  if (!job->job.offline) job->libraryItem = libraryItem(chatId);
  job->preparation = JobShared::Preparation::ready;
  startJob(std::move(job));
}

void ChatRunCoordinator::declineMoreSteps(const std::string& chatId) {
  auto taken = takeStepLimitOffer(chatId);
  if (!taken) return;
  const RecursionWait& wait = taken->first;
  const ChatRunJob& declined = taken->second;
  workspace().trackerRemove(chatId);
  DocumentData fields = declinedFields(wait.message, wait.metadata, text(keys::kStoppedBeforeCompletion));
  if (!flamelink_) flamelink_ = std::make_unique<foundation::FlamelinkStore>(*services_.backend, services_.context);
  if (!versionWrites_) versionWrites_ = std::make_unique<JobWriteQueue>();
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

std::shared_ptr<JobShared> ChatRunCoordinator::makeJob() {
  reapFinishedJobs();
  auto job = std::make_shared<JobShared>();
  job->self = job;
  job->owner = this;
  job->services = &services_;
  return job;
}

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
  chatrun::applyCommandEvent(list, event);
  if (const auto* state = std::get_if<agent::CommandEvent::State>(&event.value)) {
    workspace().trackerUpdate(chatId, awaitsApproval(list));
    if (state->command.status == agent::CommandStatus::approval) {
      workspace().notify("DESKTOP_NOTIFICATIONS.COMMAND_APPROVAL", chatId);
    }
  }
  Q_EMIT commandsChanged(QString::fromStdString(chatId));
}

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
  if (services_.approvals != nullptr) services_.approvals->resolve(command.id, {approved, std::move(remember)});
}

void ChatRunCoordinator::stopServers(const std::string& chatId) {
  if (services_.commands == nullptr) return;
  // A local server outlives the tool call that started it, not its run's stop.
  const agent::ChatScope scope{accountScope(services_.context), chatId};
  try {
    for (const auto& server : services_.commands->servers(scope)) services_.commands->cancel(server.id, scope);
  } catch (const std::exception&) {
  }
}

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
  if (services_.ownPrompt) prompts.ownPrompt = services_.ownPrompt();
  return prompts;
}

agent::AccountScope ChatRunCoordinator::commandScope() const { return accountScope(services_.context); }

agent::CommandAdminPolicy ChatRunCoordinator::commandPolicy() const {
  if (services_.commandPolicy) return services_.commandPolicy();
  return agent::CommandAdminPolicy().applyingDeviceMode(services_.managedPolicy.commands);
}

void ChatRunCoordinator::clearCommands(const std::string& chatId) {
  if (commands_.erase(chatId) > 0) Q_EMIT commandsChanged(QString::fromStdString(chatId));
}

void ChatRunCoordinator::submitQuiz(const chatmodel::ChatMessage& quizMessage, const chatmodel::QuizAnswers& answers,
                                    const std::string& chatId, const chatmodel::DesktopModel& chatModel) {
  if (workspace().offlineMode() || isOfflineChatId(chatId)) {
    setLastError(text(keys::kCloudFeatureUnavailable));
    return;
  }
  if (isRunning(chatId) || stopping_.contains(chatId) || !quizMessage.quizJSON) return;
  chatmodel::DesktopModel model = chatModel;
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
  quizzes_.erase(chatId);  // an earlier, finished submission of the chat

  const DocumentData result = quizResult(*quizMessage.quizJSON, answers);
  const std::string prompt = text(keys::kQuizSubmittedPrompt);
  // A chat of a library item answers with the item's prompt, even an empty one.
  const auto item = libraryItem(chatId);
  const std::string systemPrompt =
      item ? item->systemPrompt.value_or("")
           : defaultSystemPrompt(currentPrompts(), [this](std::string_view key) { return text(key); });
  const std::string messageId = core::randomUuid();
  auto& chats = flamelink_->database(kChatsSchema);
  const backend::DocumentReference chat{
      chats.name(), backend::DocumentPath::fromSegments({std::string(kChatsSchema), chatId}).string()};
  const DocumentData fields = quizMessageFields(chat, prompt, model, systemPrompt, result);
  const JSONValue request = quizRequest(messageId, chatId, model, prompt, systemPrompt, services_.context.tenant.tenant,
                                        services_.language ? services_.language() : "nl", result);

  auto task = std::make_unique<QuizTask>();
  QuizTask* raw = task.get();
  QPointer<ChatRunCoordinator> owner(this);
  task->thread = std::jthread([owner, raw, records = flamelink_.get(), functions = services_.functions,
                               texts = services_.text, chatId, messageId, quizId = quizMessage.id, fields, result,
                               request](std::stop_token stop) {
    const auto textOf = [&texts](std::string_view key, const foundation::TextParams& params = {}) {
      return texts ? texts(key, params) : std::string(key);
    };
    const auto finish = [&](std::optional<std::string> error, std::optional<std::string> notice) {
      core::postToUi([owner, chatId, messageId, error, notice] {
        if (!owner) return;
        if (error) owner->setLastError(error);
        if (notice) owner->setNotice(notice);
        owner->submittingQuiz_.erase(chatId);
        Q_EMIT owner->submittingQuizChanged();
        Q_EMIT owner->quizEnded(QString::fromStdString(chatId), QString::fromStdString(messageId));
      });
    };
    try {
      records->createAndUpsert(kMessagesSchema, messageId, recordFields(fields), quizId,
                               foundation::RecordFields{{"id", quizId}, {"quizResultaat", DocumentValue(result)}}, stop);
    } catch (const std::exception&) {
      finish(stop.stop_requested() ? std::nullopt : std::optional<std::string>(textOf(keys::kGenericError)), std::nullopt);
      return;
    }
    std::optional<std::string> error;
    try {
      if (functions == nullptr) throw Error("no backend functions");
      error = quizFailure(foundation::BackendCallable(*functions, std::string(kQuizFunction), kQuizTimeoutSeconds)
                              .call(request, stop));
    } catch (const std::exception& e) {
      error = e.what();
    }
    const bool stopped = stop.stop_requested();
    if (!stopped && !error) {
      finish(std::nullopt, std::nullopt);
      return;
    }
    if (error && error->empty()) error = textOf(keys::kUnknownError);
    // Closed by the backend already (its own error, its answer): it stays.
    bool inProgress = true;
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
  quizzes_[chatId] = std::move(task);
}

void ChatRunCoordinator::reapFinishedJobs() {
  // Their threads have posted their last task; joining them is short.
  finishedJobs_.clear();
}

void ChatRunCoordinator::restoreCheckpoint(int index, const std::vector<chatmodel::ChatMessage>& messages,
                                           const std::string& chatId,
                                           std::function<void(std::optional<std::string>)> done) {
  if (!done) done = [](std::optional<std::string>) {};
  if (index < 0 || static_cast<std::size_t>(index) >= messages.size() || isRunning(chatId)) {
    done(std::nullopt);
    return;
  }
  const bool offline = isOfflineChatId(chatId);
  // The memory the chat keeps afterwards; none leaves it as it is.
  std::optional<DocumentValue> memory;
  if (index == 0) {
    memory = DocumentValue(nullptr);
  } else {
    const auto& keep = messages[static_cast<std::size_t>(index) - 1];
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
  restores_.push_back(std::move(task));
}

namespace {

std::int64_t nowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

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
    return DocumentValue();
  }
  return std::nullopt;
}

// Appends `entry` to the stored versions of one message. Cloud records in one
// transaction; offline messages read and merged on the caller's queue, which
// is the only writer of offline versions in this window.
void storeVersion(foundation::FlamelinkStore& records, agent::RuntimeStore* store, const agent::AccountScope& scope,
                  const std::string& chatId, const std::string& messageId, DocumentData entry) {
  if (!isOfflineChatId(chatId)) {
    archiveVersionInDatabase(records.database(kMessagesSchema),
                             backend::DocumentPath::fromSegments({std::string(kMessagesSchema), messageId}),
                             std::move(entry));
    return;
  }
  if (store == nullptr) return;
  DocumentValue stored;
  bool found = false;
  for (const auto& message : store->localChatMessages(scope, chatId)) {
    const auto id = message.find("id");
    if (id == message.end() || id->second.get<std::string>() == nullptr || *id->second.get<std::string>() != messageId) {
      continue;
    }
    if (const auto versions = message.find("versies"); versions != message.end()) {
      stored = chatmodel::recordValue(versions->second);
    }
    found = true;
    break;
  }
  if (!found) return;
  store->updateLocalMessage(scope, messageId,
                            localDocument(DocumentData{{"versies", DocumentValue(appendedVersions(&stored, std::move(entry)))}}));
}

}  // namespace

void ChatRunCoordinator::archiveVersion(const chatmodel::ChatMessage& message, const std::string& chatId,
                                        std::function<void()> done) {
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
          if (const auto stored = offlineVersions(*store, scope, chatId, messageId))
            fields["versies"] = DocumentValue(withoutVersion(&*stored, versionId));
          store->updateLocalMessage(scope, messageId, localDocument(fields));
        }
      } catch (const std::exception& e) {
        error = e.what();
      }
      core::postToUi([owner, error, done] {
        if (!owner) return;
        if (error) owner->setLastError(error);
        if (done) done();
      });
    });
  });
}

}  // namespace corvane::chatrun
