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

// The worker side of a job: everything that blocks, from the message record
// to the end of the agent run. A friend of the coordinator: its GUI-thread
// steps are posted back to it.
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
        if (!path || *path == *canonical) continue;
        // A project folder whose approval the user withdrew is no longer
        // one of the run's folders.
        std::optional<std::string> root;
        try {
          root = store.approvedRoot(*path);
        } catch (const std::exception&) {
        }
        if (root && isPathInsideRoot(*path, *root)) mounts.emplace_back(*path);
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

void runJob(JobShared& shared, const ChatRunCoordinator::Services& services, std::stop_token stop) {
  JobBody{shared, services, std::move(stop)}.run();
}

}  // namespace corvane::chatrun
