/*
 * Carries the results of a chat run into records: message fields, message versions, generated
 * images, the chat title and the agent memory. The JobShared methods pack their data into a task
 * on the job's write queue, so writes land in the order they were posted and a slow store or model
 * call does not hold up the poster. storeVersion posts nothing and writes on the calling thread.
 * Online chats go to the Flamelink records; offline chats go to the local runtime store, and with
 * a null store their write is skipped.
 */
#include "chatrun/job_shared.h"

#include <chrono>
#include <exception>
#include <utility>

#include "chatrun/chat_run_texts.h"
#include "chatrun/chat_title.h"
#include "chatrun/chat_title_text.h"
#include "chatrun/message_fields.h"
#include "chatrun/message_versions.h"
#include "chatmodel/offline_record.h"
#include "corvane/agent/model/ollama_client.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/backend/backend.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/callable_provider_transport.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/generated_image_store.h"

namespace corvane::chatrun {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;


foundation::RecordFields recordFields(const DocumentData& data) {
  foundation::RecordFields fields;
  for (const auto& [key, value] : data) fields.emplace(key, foundation::FieldValue(value));
  return fields;
}

agent::AccountScope accountScope(const foundation::SignedInContext& context) {
  return agent::AccountScope{context.uid, context.tenant.tenant, std::string(kEnvironment)};
}

// Wall-clock time, which can jump when the system clock is set, so it suits time stamps and not
// measured durations.
std::int64_t nowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void storeVersion(foundation::FlamelinkStore& records, agent::RuntimeStore* store, const agent::AccountScope& scope,
                  const std::string& chatId, const std::string& messageId, DocumentData entry) {
  // The chat id itself decides between the two stores, because this function is given no job to
  // ask.
  if (!isOfflineChatId(chatId)) {
    archiveVersionInDatabase(records.database(kMessagesSchema),
                             backend::DocumentPath::fromSegments({std::string(kMessagesSchema), messageId}),
                             std::move(entry));
    return;
  }
  if (store == nullptr) return;
  // Stays at its default when the message has no "versies" field. `found` is kept apart from it,
  // so that a message without versions still gets its first entry while a missing message gets
  // none.
  DocumentValue stored;
  bool found = false;
  for (const auto& message : store->localChatMessages(scope, chatId)) {
    const auto id = message.find("id");
    // The typed get yields a null pointer when the id is not a string; such a message is passed
    // over instead of being dereferenced.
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
  // The whole list is written back with the entry added, so two callers doing this at once could
  // overwrite each other's entry. That is why offline versions need a single writer.
  store->updateLocalMessage(scope, messageId,
                            localDocument(DocumentData{{"versies", DocumentValue(appendedVersions(&stored, std::move(entry)))}}));
}

namespace {

// The title the local model gives, trimmed; none when its server fails.
std::optional<std::string> localModelTitle(agent::OllamaClient& ollama, const ChatRunJob& job) {
  // Grows with each streamed element: the pieces "Frac" and "tions" give "Fractions". Elements
  // without a string at message.content add nothing.
  std::string text;
  try {
    ollama.chatStream(localTitleRequest(job), [&text](const JSONValue& element) {
      const JSONValue* message = element.member("message");
      const JSONValue* content = message != nullptr ? message->member("content") : nullptr;
      if (content != nullptr && content->stringValue() != nullptr) text += *content->stringValue();
    });
  } catch (const std::exception&) {
    // Text received before the failure is thrown away too, so half a title is not used.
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
  // Without this stop, the save below would write title fields for a chat that was not found.
  if (!state.exists) return;
  std::optional<ChatTitle> title;
  // When a model title exists, `title` stays empty and is passed on that way. Otherwise an offline
  // chat asks Ollama, an online chat asks the backend unless its model is local, and whatever
  // yields nothing falls through to the prompt's title.
  if (!state.hasModelTitle) {
    std::optional<std::string> made;
    if (job.offline) {
      if (services.ollama) {
        if (auto text = localModelTitle(*services.ollama, job)) made = modelTitleText(*text);
      }
    } else if (!job.model.isLocal && services.functions != nullptr) {
      // Has its own try so that a failed request still reaches the fallback title instead of
      // leaving the function.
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
    // The flag records where the title came from: true for a model, false for the prompt.
    title = made ? ChatTitle{*made, true} : ChatTitle{promptTitle(job.prompt), false};
  }
  const DocumentData fields = chatTitleFields(job, state, title, answer);
  try {
    if (job.offline) {
      // The store needs no null check here, since an offline job without one has already returned
      // at the top.
      services.store->saveLocalChat(scope, job.chatId, localDocument(fields), true);
    } else {
      records->upsert(kChatsSchema, job.chatId, recordFields(fields));
    }
  } catch (const std::exception&) {
  }
}

}  // namespace

void JobShared::writeMessageFields(DocumentData fields) {
  // The task gets copies of these values and does not touch the JobShared itself, so later changes
  // to the job cannot redirect the write.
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

void JobShared::storeGeneratedImages(agent::AgentEvent::Image event) {
  if (job.offline || services->backend == nullptr || services->functions == nullptr) return;
  // Captures `this`, which holds because `writes` is declared after the job's data: it is
  // destroyed first, and its destructor runs the queued tasks while that data still exists.
  writes.post([this, event = std::move(event)] {
    foundation::GeneratedImageStore store(*services->backend, *services->functions, services->context);
    std::vector<std::string> ids;
    for (const auto& image : event.images) {
      // One try for each image: if the second of three fails, the ids of the first and third are
      // still noted in the message.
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

void JobShared::refreshChatTitle(std::string answer, std::string interactionId) {
  auto* records = flamelink;
  // `job`, `services` and `language` are read when the task runs, not when it is posted. Writes
  // posted after this one wait until the title request has ended.
  writes.post([this, records, answer = std::move(answer), interactionId = std::move(interactionId)] {
    updateChatTitle(*services, records, job, answer, interactionId, language);
  });
}

void JobShared::saveAgentMemory(const std::string& threadId, const std::string& checkpointId) {
  const bool offline = job.offline;
  const std::string chatId = job.chatId;
  // Built before posting, so the task holds this checkpoint's value; with several checkpoints
  // queued, the last one posted is the one that remains.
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

}  // namespace corvane::chatrun
