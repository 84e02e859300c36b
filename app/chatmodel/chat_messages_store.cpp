#include "chatmodel/chat_messages_store.h"

#include <QMetaObject>
#include <QPointer>

#include "chatmodel/notifying_property.h"
#include "chatmodel/offline_record.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/ui_dispatcher.h"
#include "corvane/foundation/flamelink_store.h"
#include "ui/qt_conversions.h"
#include "ui/speed_marks.h"

namespace corvane::chatmodel {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentValue;

namespace {

constexpr std::string_view kMessagesSchema = "chatberichten";
constexpr std::string_view kStoppedStatus = "gestopt";

agent::AccountScope accountScope(const foundation::SignedInContext& context) {
  return agent::AccountScope{context.uid, context.tenant.tenant, "production"};
}

}  // namespace

ChatMessagesStore::ChatMessagesStore(std::string chatId, Services services, QObject* parent)
    : QObject(parent), chatId_(std::move(chatId)), services_(std::move(services)) {}

ChatMessagesStore::~ChatMessagesStore() {
  // The owner is meant to stop first; removing the listeners here as well
  // means no callback can outlive the store.
  stop();
}

bool ChatMessagesStore::isOffline() const { return chatId_.starts_with(kOfflinePrefix); }

void ChatMessagesStore::start() {
  stop();
  if (isOffline()) {
    reloadLocal();
    return;
  }
  if (!services_.backend) return;
  app::speedMark("storeStart");
  const std::string& tenant = services_.context.tenant.tenant;
  const std::string& uid = services_.context.uid;
  try {
    backend::DocumentDatabase& chats =
        tenant == foundation::FlamelinkStore::kDefaultTenant ? services_.backend->database()
                                                             : services_.backend->database(tenant);
    const DocumentPath chatPath = backend::CollectionPath("chats").document(chatId_);
    const std::uint64_t generation = *generation_;
    std::weak_ptr<std::uint64_t> token = generation_;
    QPointer<ChatMessagesStore> self(this);

    // Both callbacks hand their result to the GUI thread; a result meant for
    // an earlier start() or a store that is gone is dropped there.
    auto deliver = [self, token, generation](auto apply) {
      core::postToUi([self, token, generation, apply = std::move(apply)]() mutable {
        const auto current = token.lock();
        if (!self || !current || *current != generation) return;
        apply(*self);
      });
    };

    backend::ListenerRegistration chatListener = chats.listenDocument(
        chatPath,
        [deliver](const backend::DocumentSnapshot& snapshot) {
          DocumentData data = snapshot.exists() ? *snapshot.data : DocumentData{};
          deliver([data = std::move(data)](ChatMessagesStore& store) mutable { store.setChat(std::move(data)); });
        },
        [deliver](const backend::BackendError&) {
          deliver([](ChatMessagesStore& store) { store.setChat({}); });
        });
    {
      std::lock_guard lock(listenersMutex_);
      listeners_.push_back(std::move(chatListener));
    }

    // Registering the message query runs its first read (a thousand
    // records in a long chat), so it happens on the reading thread; its
    // snapshots arrive like the chat's. A registration made for an earlier
    // start() is removed there.
    foundation::FlamelinkStore records(*services_.backend, uid, tenant);
    const backend::Query query = records.query(kMessagesSchema)
                                     .whereEqualTo("chat", DocumentValue(backend::DocumentReference{chats.name(), chatPath.string()}))
                                     .whereEqualTo("_fl_meta_.createdBy", DocumentValue(uid))
                                     .orderBy("_fl_meta_.createdDate");
    backend::DocumentDatabase& messages = records.database(kMessagesSchema);
    auto onSnapshot = [deliver](const backend::QuerySnapshot& snapshot) {
      app::speedMark("recordsDelivered", static_cast<std::int64_t>(snapshot.documents.size()));
      std::vector<ChatMessage> decoded;
      decoded.reserve(snapshot.documents.size());
      for (const auto& document : snapshot.documents) {
        decoded.push_back(ChatMessage::fromDocument(document.id(), document.data ? *document.data : DocumentData{}));
      }
      app::speedMark("recordsDecoded", static_cast<std::int64_t>(decoded.size()));
      deliver([decoded = std::move(decoded)](ChatMessagesStore& store) mutable {
        app::speedMark("messagesArrived", static_cast<std::int64_t>(decoded.size()));
        store.setMessages(std::move(decoded));
        store.setLoaded(true);
        store.checkRecovery();
        app::speedMark("messagesShown");
      });
    };
    auto onError = [deliver](const backend::BackendError&) {
      deliver([](ChatMessagesStore& store) {
        store.setFailed(true);
        store.setLoaded(true);
      });
    };
    if (reading_.joinable()) reading_.join();
    reading_ = std::jthread([this, &messages, query, onSnapshot = std::move(onSnapshot), onError, deliver,
                             generation]() mutable {
      try {
        backend::ListenerRegistration registration = messages.listenQuery(query, std::move(onSnapshot), onError);
        std::lock_guard lock(listenersMutex_);
        // A stop() since: the registration goes with this scope.
        if (*generation_ == generation) listeners_.push_back(std::move(registration));
      } catch (const std::exception&) {
        // A query the database refuses: shown like a failed listener.
        deliver([](ChatMessagesStore& store) {
          store.setFailed(true);
          store.setLoaded(true);
        });
      }
    });
    app::speedMark("storeListening");
  } catch (const std::exception&) {
    // A tenant or chat id that cannot name a database or document: nothing
    // to follow, shown like a failed listener.
    stop();
    setFailed(true);
    setLoaded(true);
  }
}

void ChatMessagesStore::stop() {
  std::vector<backend::ListenerRegistration> removed;
  {
    std::lock_guard lock(listenersMutex_);
    ++*generation_;
    removed = std::move(listeners_);
    listeners_.clear();
  }
  // Removing waits for a callback in progress, so none runs after this
  // (one still being registered is removed by the reading thread, and its
  // snapshots are dropped as meant for an earlier start()).
  for (auto& registration : removed) registration.remove();
}

bool ChatMessagesStore::listening() const {
  std::lock_guard lock(listenersMutex_);
  return !listeners_.empty();
}

void ChatMessagesStore::reloadLocal() {
  const agent::AccountScope scope = accountScope(services_.context);
  DocumentData chat;
  std::vector<ChatMessage> messages;
  if (services_.runtime) {
    try {
      if (auto data = services_.runtime->localChatData(scope, chatId_)) chat = recordData(*data);
    } catch (const std::exception&) {
      chat.clear();
    }
    try {
      for (const auto& row : services_.runtime->localChatMessages(scope, chatId_)) {
        const auto id = row.find("id");
        const std::string* text = id == row.end() ? nullptr : id->second.get<std::string>();
        if (!text) continue;
        messages.push_back(ChatMessage::fromDocument(*text, recordData(row)));
      }
    } catch (const std::exception&) {
      messages.clear();
    }
  }
  setChat(std::move(chat));
  setMessages(std::move(messages));
  setLoaded(true);
  checkRecovery();
}

QString ChatMessagesStore::title() const { return app::toQString(record::text(chat_, "titel").value_or("")); }

std::optional<std::string> ChatMessagesStore::workingDirectory() const { return record::nonEmptyText(chat_, "workingDirectory"); }

std::optional<std::string> ChatMessagesStore::modelIdentifier() const { return record::text(chat_, "modelIdentifier"); }

QString ChatMessagesStore::workingDirectoryText() const { return app::toQString(workingDirectory().value_or("")); }

QString ChatMessagesStore::modelIdentifierText() const { return app::toQString(modelIdentifier().value_or("")); }

void ChatMessagesStore::setMessages(std::vector<ChatMessage> messages) {
  // An equal list is not republished: the screens do not redraw for it.
  if (assignIfChanged(messages_, std::move(messages))) emit messagesChanged();
  if (services_.setLastMessage) services_.setLastMessage(chatId_, messages_.empty() ? nullptr : &messages_.back());
}

void ChatMessagesStore::setChat(DocumentData chat) {
  chat_ = std::move(chat);
  emit chatChanged();
}

void ChatMessagesStore::setLoaded(bool value) {
  if (assignIfChanged(loaded_, value)) emit loadedChanged();
}

void ChatMessagesStore::setFailed(bool value) {
  if (assignIfChanged(failed_, value)) emit failedChanged();
}

void ChatMessagesStore::checkRecovery() {
  if (recoveryChecked_ || messages_.empty()) return;
  const ChatMessage& last = messages_.back();
  // Only answers of a local agent run can be left behind by a stop.
  if (!last.isInProgress() || !last.deepAgent) return;
  recoveryChecked_ = true;
  if (services_.isRunning && services_.isRunning(chatId_)) return;
  if (!services_.runtime) return;
  bool unfinished = false;
  try {
    unfinished = services_.runtime->hasUnfinishedRun(last.id);
  } catch (const std::exception&) {
    return;
  }
  if (unfinished) markStopped(last.id);
}

void ChatMessagesStore::markStopped(const std::string& messageId) {
  if (isOffline()) {
    QPointer<ChatMessagesStore> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, messageId] {
          if (!self) return;
          try {
            self->services_.runtime->updateLocalMessage(
                accountScope(self->services_.context), messageId,
                agent::LocalDocument{{"id", messageId}, {"status", std::string(kStoppedStatus)}});
          } catch (const std::exception&) {
            // The message keeps its status until another writer changes it.
          }
          self->reloadLocal();
        },
        Qt::QueuedConnection);
    return;
  }
  // The write blocks on the backend, so it runs off the GUI thread; the new
  // status comes back through the message listener.
  backend::Backend* backend = services_.backend;
  const foundation::SignedInContext context = services_.context;
  recoveryWrite_ = std::jthread([backend, context, messageId](std::stop_token stop) {
    try {
      foundation::FlamelinkStore records(*backend, context.uid, context.tenant.tenant);
      records.upsert(kMessagesSchema, messageId,
                     {{"id", DocumentValue(messageId)}, {"status", DocumentValue(std::string(kStoppedStatus))}},
                     foundation::FlamelinkStore::kStatusPublished, stop);
    } catch (const std::exception&) {
      // Dropped: the answer keeps its old status.
    }
  });
}

}  // namespace corvane::chatmodel
