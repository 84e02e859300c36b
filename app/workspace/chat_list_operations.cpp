/*
 * Carries out the chat list's actions on one chat, choosing the store by `chat.offline`: offline
 * chats live in the runtime's local store, the others as backend records. Local calls share one
 * scope of user, tenant and "production". In rename, setPinned, setArchived and remove, true means
 * the local store was changed; false covers both a backend write and nothing done, so it does not
 * signal failure. The methods block on their stores and pass the stop token to the backend calls.
 */
#include "workspace/chat_list_operations.h"

#include "corvane/agent/runtime/local_document.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/backend/backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/flamelink_store.h"

namespace corvane::workspace {

namespace {

using backend::DocumentValue;
using foundation::FlamelinkStore;
using foundation::RecordFields;

constexpr std::string_view kChats = "chats";
constexpr std::string_view kMessages = "chatberichten";

}  // namespace

ChatListOperations::ChatListOperations(Services services) : services_(std::move(services)) {}

// Strips ASCII white space at both ends. For "  Plan A \n" the first kept index is 2 and the last
// 7, so 7 - 2 + 1 = 6 characters remain; a title of white space only gives an empty string.
std::string ChatListOperations::trimmedTitle(const std::string& title) {
  constexpr std::string_view kSpace = " \t\n\r\v\f";
  const auto first = title.find_first_not_of(kSpace);
  if (first == std::string::npos) return {};
  return title.substr(first, title.find_last_not_of(kSpace) - first + 1);
}

bool ChatListOperations::rename(const ChatSummary& chat, const std::string& title, std::stop_token stop) {
  const std::string trimmed = trimmedTitle(title);
  // An empty title writes nothing, so the chat keeps the one it has.
  if (trimmed.empty()) return false;
  if (!chat.offline) {
    FlamelinkStore(*services_.backend, services_.uid, services_.tenant)
        .upsert(kChats, chat.id,
                RecordFields{{"id", chat.id}, {"titel", trimmed}, {"heeftTitel", true}},
                FlamelinkStore::kStatusPublished, stop);
    return false;
  }
  if (!services_.runtime) return false;
  services_.runtime->store().saveLocalChat({services_.uid, services_.tenant, "production"}, chat.id,
                                           agent::LocalDocument{{"titel", trimmed}, {"heeftTitel", true}}, true);
  return true;
}

bool ChatListOperations::setPinned(const ChatSummary& chat, bool pinned, std::stop_token stop) {
  if (!chat.offline) {
    FlamelinkStore(*services_.backend, services_.uid, services_.tenant)
        .upsert(kChats, chat.id, RecordFields{{"id", chat.id}, {"pinned", pinned}}, FlamelinkStore::kStatusPublished,
                stop);
    return false;
  }
  if (!services_.runtime) return false;
  services_.runtime->store().saveLocalChat({services_.uid, services_.tenant, "production"}, chat.id,
                                           agent::LocalDocument{{"pinned", pinned}}, true);
  return true;
}

bool ChatListOperations::setArchived(const ChatSummary& chat, bool archived, std::stop_token stop) {
  if (!chat.offline) {
    RecordFields fields{{"id", chat.id}, {"archived", archived}};
    // Archiving also unpins. Taking a chat out of the archive does not touch `pinned`, so it comes
    // back unpinned.
    if (archived) fields["pinned"] = false;
    FlamelinkStore(*services_.backend, services_.uid, services_.tenant)
        .upsert(kChats, chat.id, fields, FlamelinkStore::kStatusPublished, stop);
    return false;
  }
  if (!services_.runtime) return false;
  agent::LocalDocument fields{{"archived", archived}};
  if (archived) fields["pinned"] = false;
  services_.runtime->store().saveLocalChat({services_.uid, services_.tenant, "production"}, chat.id, fields, true);
  return true;
}

std::vector<std::string> ChatListOperations::messageIds(const ChatSummary& chat, std::stop_token stop) {
  std::vector<std::string> ids;
  for (const auto& document : messages(chat, stop)) ids.push_back(document.id());
  return ids;
}

// Finds the messages by their reference to the chat, limited to those this user created. keep and
// withdraw both build on this, so messages made by someone else are left as they are.
std::vector<backend::DocumentSnapshot> ChatListOperations::messages(const ChatSummary& chat, std::stop_token stop) {
  FlamelinkStore records(*services_.backend, services_.uid, services_.tenant);
  backend::DocumentDatabase& chats = records.database(kChats);
  const backend::DocumentPath chatPath = backend::CollectionPath(std::string(kChats)).document(chat.id);
  // The reference is built from the name of the database that holds the chats, while the query
  // itself runs on the database of the messages.
  const backend::Query query =
      records.query(kMessages)
          .whereEqualTo("chat", DocumentValue(backend::DocumentReference{chats.name(), chatPath.string()}))
          .whereEqualTo("_fl_meta_.createdBy", DocumentValue(services_.uid));
  return records.database(kMessages).query(query, backend::Source::defaultSource, stop).documents;
}

// Clears the expiry in up to two places: the backend records when the chat is not offline, then
// the runtime's threads when there is a runtime. An offline chat goes through the second part
// only.
void ChatListOperations::keep(const ChatSummary& chat, std::stop_token stop) {
  if (!chat.offline) {
    FlamelinkStore records(*services_.backend, services_.uid, services_.tenant);
    // Messages first, the chat record last: if a message write throws, the chat's own expiry is
    // not yet cleared, and a repeat goes through the messages again.
    for (const std::string& id : messageIds(chat, stop)) {
      records.upsert(kMessages, id, RecordFields{{"id", id}, {"vervaltOp", DocumentValue(nullptr)}},
                     FlamelinkStore::kStatusPublished, stop);
    }
    records.upsert(kChats, chat.id, RecordFields{{"id", chat.id}, {"vervaltOp", DocumentValue(nullptr)}},
                   FlamelinkStore::kStatusPublished, stop);
  }
  if (!services_.runtime) return;
  const agent::ChatScope scope{{services_.uid, services_.tenant, "production"}, chat.id};
  std::vector<std::string> threads;
  // Failing to list the threads ends the work quietly; the backend records have been written by
  // then.
  try {
    threads = services_.runtime->store().threadIDs(scope);
  } catch (const std::exception&) {
    return;
  }
  for (const auto& thread : threads) {
    try {
      // An explicit "no expiry": the thread stays until the chat is deleted.
      services_.runtime->store().openThread(thread, scope, agent::RuntimeStore::ExpiryChange(std::in_place, std::nullopt));
    } catch (const std::exception&) {
      // The next thread is still kept.
    }
  }
}

bool ChatListOperations::remove(const ChatSummary& chat, std::stop_token stop) {
  const agent::AccountScope account{services_.uid, services_.tenant, "production"};
  if (chat.offline) {
    if (!services_.runtime) return false;
    // Unlike the local clean-up of a backend chat below, an exception here reaches the caller,
    // because this is the only copy being deleted. The ids of running threads go along with the
    // call.
    services_.runtime->store().deleteLocalChat(account, chat.id, services_.runtime->activeThreadIDs());
    return true;
  }
  // Comes before the local deletion, so a withdrawal that throws leaves the local data in place.
  withdraw(chat, stop);
  if (services_.runtime) {
    try {
      services_.runtime->store().deleteChatData({chat.id}, account, services_.runtime->activeThreadIDs());
    } catch (const std::exception&) {
      // Local leftovers of the chat expire with the retention sweep.
    }
  }
  return false;
}

// Marks the records as withdrawn instead of deleting them, with the modification time set by the
// server.
void ChatListOperations::withdraw(const ChatSummary& chat, std::stop_token stop) {
  FlamelinkStore records(*services_.backend, services_.uid, services_.tenant);
  backend::DocumentDatabase& chats = records.database(kChats);
  backend::DocumentDatabase& messageDatabase = records.database(kMessages);
  // The chat and its messages change together: a failure leaves all of
  // them listed. Only a chat of more messages than one commit takes goes
  // in several, the messages first and the chat with the last of them.
  const auto withdrawn = [](const std::string& id) {
    return std::vector<std::pair<backend::FieldPath, DocumentValue>>{
        {backend::FieldPath::fromSegments({"id"}), DocumentValue(id)},
        {backend::FieldPath::fromSegments({"_fl_meta_", "status"}),
         DocumentValue(std::string(FlamelinkStore::kStatusWithdrawn))},
        {backend::FieldPath::fromSegments({"_fl_meta_", "lastModifiedDate"}), DocumentValue::serverTimestamp()},
    };
  };
  const backend::DocumentPath chatPath = backend::CollectionPath(std::string(kChats)).document(chat.id);
  // Compares addresses: both kinds of record may live in the same database object, and only then
  // can one batch hold the messages and the chat.
  const bool oneDatabase = &chats == &messageDatabase;
  backend::WriteBatch batch;
  // The messages are read in full before the first commit, so withdrawing some does not alter the
  // list being walked.
  for (const auto& message : messages(chat, stop)) {
    // Keeps one place free for the chat. With a limit of 5, a batch holding 4 messages is
    // committed before the next is added; exactly 4 messages and the chat still fit in one commit.
    if (batch.size() + 1 >= backend::WriteBatch::kMaxWrites) {
      messageDatabase.commit(batch, stop);
      batch = backend::WriteBatch();
    }
    batch.update(message.path, withdrawn(message.id()));
  }
  // With separate databases the remaining messages are committed on their own first; if that
  // throws, the chat is not yet withdrawn and stays listed.
  if (!oneDatabase) {
    messageDatabase.commit(batch, stop);
    batch = backend::WriteBatch();
  }
  batch.update(chatPath, withdrawn(chat.id));
  chats.commit(batch, stop);
}

// Does nothing when no `call` was supplied. remove does not run this step itself, so a caller that
// wants the workflow state gone asks for it separately.
void ChatListOperations::deleteWorkflowState(const std::string& chatId, std::stop_token stop) {
  if (!services_.call) return;
  try {
    services_.call("deleteWorkflowState", core::JSONValue::object({{"chatIds", core::JSONValue::array({chatId})}}), stop);
  } catch (const std::exception&) {
    // The workflow state stays on the backend; nothing the user can act on.
  }
}

}  // namespace corvane::workspace
