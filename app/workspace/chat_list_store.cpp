/*
 * Holds the cloud chats and the local chats as two separate lists and merges them only when asked.
 * A start retires the previous listener and queues a new registration on the worker; its snapshots
 * come back through core::postToUi and are applied only while their generation is current. Writes
 * travel the other way: runWrite calls ChatListOperations on the worker, then posts the outcome
 * back, where a local entry is adjusted and the caller's callback runs. The setters compare before
 * they store, so an unchanged value emits no signal.
 */
#include "workspace/chat_list_store.h"

#include <algorithm>
#include <utility>

#include <QPointer>

#include "corvane/backend/backend.h"
#include "corvane/core/ui_dispatcher.h"
#include "corvane/foundation/flamelink_store.h"
#include "ui/qt_conversions.h"

namespace corvane::workspace {

// The order matters: services_ is declared before operations_, so it takes its copy before the
// argument is moved into the operations.
ChatListStore::ChatListStore(ChatListOperations::Services services, WorkerQueue& worker, QObject* parent)
    : QObject(parent),
      services_(services),
      operations_(std::make_shared<ChatListOperations>(std::move(services))),
      worker_(worker) {}

ChatListStore::~ChatListStore() {
  // Events already posted compare their generation with this counter, so they stop counting even
  // before the listener is removed.
  ++*generation_;
  dropListener();
}

void ChatListStore::dropListener() {
  if (!listener_) return;
  // Clearing listener_ first makes listening() false at once. The local pointer keeps the mutex
  // alive until the lock below is released.
  const std::shared_ptr<ListenerSlot> slot = std::exchange(listener_, nullptr);
  // Waits for a registration the worker is making right now.
  std::lock_guard lock(slot->mutex);
  // A registration job still in the queue holds its own pointer to the slot; it finds this flag
  // and returns without registering.
  slot->dropped = true;
  slot->registration.remove();
}

void ChatListStore::start(bool offline, int limit) {
  // Bumped on the offline path too: otherwise a snapshot posted by the previous listener could
  // refill the list that is emptied below.
  ++*generation_;
  dropListener();
  if (limit_ != limit) {
    limit_ = limit;
    emit limitChanged();
  }
  if (offline) {
    setCloudChats({});
    setLoaded(true);
    return;
  }
  if (!services_.backend) return;
  QPointer<ChatListStore> self(this);
  std::weak_ptr<std::uint64_t> token = generation_;
  // The number is captured by value, the counter only weakly. For example, a listener started at
  // generation 4 posts an event, a restart makes the counter 5, and the event is dropped when it
  // reaches the GUI thread.
  const std::uint64_t generation = *generation_;
  auto deliver = [self, token, generation](std::vector<ChatSummary> chats, bool failed) {
    core::postToUi([self, token, generation, chats = std::move(chats), failed]() mutable {
      const auto current = token.lock();
      if (!self || !current || *current != generation) return;
      self->applySnapshot(std::move(chats), failed);
    });
  };
  std::optional<backend::Query> query;
  backend::DocumentDatabase* database = nullptr;
  try {
    foundation::FlamelinkStore records(*services_.backend, services_.uid, services_.tenant);
    query = records.query("chats")
                .whereEqualTo("_fl_meta_.createdBy", backend::DocumentValue(services_.uid))
                .orderBy("_fl_meta_.lastModifiedDate", backend::SortDirection::descending)
                .limit(limit);
    database = &records.database("chats");
  } catch (const std::exception&) {
    // A tenant or uid that cannot name a database: shown like a failed
    // listener.
    applySnapshot({}, true);
    return;
  }
  auto slot = std::make_shared<ListenerSlot>();
  // Stored before the job is posted, so dropListener can reach a registration that has not run
  // yet.
  listener_ = slot;
  // The database belongs to the backend, which outlives the worker.
  worker_.post([slot, database, query = std::move(*query), deliver](std::stop_token) {
    // Held for the whole registration. A concurrent dropListener either sets the flag first, or
    // waits and then removes the finished registration; with a shorter lock it could miss one
    // being made. The callbacks only post to the GUI thread and don't take this mutex.
    std::lock_guard lock(slot->mutex);
    if (slot->dropped) return;
    try {
      slot->registration = database->listenQuery(
          query,
          [deliver](const backend::QuerySnapshot& snapshot) {
            std::vector<ChatSummary> chats;
            chats.reserve(snapshot.documents.size());
            for (const auto& document : snapshot.documents) {
              // A document without data still gives an entry, with its id and default fields.
              chats.push_back(
                  ChatSummary::fromDocument(document.id(), document.data ? *document.data : backend::DocumentData{}, false));
            }
            deliver(std::move(chats), false);
          },
          [deliver](const backend::BackendError&) { deliver({}, true); });
    } catch (const std::exception&) {
      // A registration that throws is reported like a listener error, so the store still reaches a
      // loaded state.
      deliver({}, true);
    }
  });
}

void ChatListStore::applySnapshot(std::vector<ChatSummary> chats, bool failed) {
  // The passed list is ignored on failure: the chats of the last good snapshot stay, and only the
  // flags change.
  if (failed) {
    setFailed(true);
    setLoaded(true);
    return;
  }
  // The chats go in before the flags, so a slot called directly by loadedChanged already finds the
  // new list.
  setCloudChats(std::move(chats));
  setFailed(false);
  setLoaded(true);
}

std::vector<ChatSummary> ChatListStore::chats() const {
  std::vector<ChatSummary> merged = cloudChats_;
  merged.insert(merged.end(), offlineChats_.begin(), offlineChats_.end());
  // Stable, with the cloud chats placed first: on equal times a cloud chat precedes a local one
  // and each list keeps its own order. Chats without a date share kDistantPast and end up last.
  std::stable_sort(merged.begin(), merged.end(),
                   [](const ChatSummary& a, const ChatSummary& b) { return a.lastModified > b.lastModified; });
  return merged;
}

std::optional<ChatSummary> ChatListStore::chat(const std::string& id) const {
  // The cloud list is searched first, so it wins if an id is in both. The result is a copy and
  // survives a later replacement of the lists.
  for (const auto& list : {&cloudChats_, &offlineChats_}) {
    for (const auto& c : *list) {
      if (c.id == id) return c;
    }
  }
  return std::nullopt;
}

void ChatListStore::setCloudChats(std::vector<ChatSummary> chats) {
  if (cloudChats_ == chats) return;
  cloudChats_ = std::move(chats);
  emit chatsChanged();
}

void ChatListStore::setOfflineChats(std::vector<ChatSummary> chats) {
  if (offlineChats_ == chats) return;
  offlineChats_ = std::move(chats);
  emit chatsChanged();
}

void ChatListStore::setLoaded(bool value) {
  if (loaded_ == value) return;
  loaded_ = value;
  emit loadedChanged();
}

void ChatListStore::setFailed(bool value) {
  if (failed_ == value) return;
  failed_ = value;
  emit failedChanged();
}

// Changes the first entry with this id. If the entry has gone by the time the write returns,
// nothing changes and no signal is sent.
void ChatListStore::changeOffline(const std::string& id, const std::function<void(ChatSummary&)>& change) {
  for (auto& chat : offlineChats_) {
    if (chat.id != id) continue;
    change(chat);
    // A change in place always tells the views.
    emit chatsChanged();
    return;
  }
}

void ChatListStore::runWrite(std::function<bool(ChatListOperations&, std::stop_token)> write, std::function<void()> local,
                             Done done) {
  QPointer<ChatListStore> self(this);
  // The job shares ownership of the operations, so it can run without touching the store. If the
  // store is deleted meanwhile, neither `local` nor `done` is called.
  worker_.post([self, operations = operations_, write = std::move(write), local = std::move(local),
                done = std::move(done)](std::stop_token stop) mutable {
    std::optional<std::string> error;
    bool changedLocal = false;
    try {
      // When this throws, changedLocal stays false: the list entry is left alone and `done`
      // receives the message.
      changedLocal = write(*operations, stop);
    } catch (const std::exception& failure) {
      error = failure.what();
    }
    core::postToUi([self, changedLocal, error = std::move(error), local = std::move(local), done = std::move(done)] {
      if (!self) return;
      // Runs before `done`, so that callback sees the list already changed.
      if (changedLocal && local) local();
      if (done) done(error);
    });
  });
}

void ChatListStore::rename(const ChatSummary& chat, const std::string& title, Done done) {
  const std::string trimmed = ChatListOperations::trimmedTitle(title);
  // A title that is empty after trimming writes nothing; `done` then runs immediately, inside this
  // call, and reports no error.
  if (trimmed.empty()) {
    if (done) done(std::nullopt);
    return;
  }
  QPointer<ChatListStore> self(this);
  runWrite([chat, trimmed](ChatListOperations& ops, std::stop_token stop) { return ops.rename(chat, trimmed, stop); },
           [self, id = chat.id, trimmed] {
             if (self) self->changeOffline(id, [&](ChatSummary& c) { c.titel = trimmed; });
           },
           std::move(done));
}

void ChatListStore::setPinned(const ChatSummary& chat, bool pinned, Done done) {
  QPointer<ChatListStore> self(this);
  runWrite([chat, pinned](ChatListOperations& ops, std::stop_token stop) { return ops.setPinned(chat, pinned, stop); },
           [self, id = chat.id, pinned] {
             if (self) self->changeOffline(id, [&](ChatSummary& c) { c.pinned = pinned; });
           },
           std::move(done));
}

void ChatListStore::setArchived(const ChatSummary& chat, bool archived, Done done) {
  QPointer<ChatListStore> self(this);
  runWrite([chat, archived](ChatListOperations& ops, std::stop_token stop) { return ops.setArchived(chat, archived, stop); },
           [self, id = chat.id, archived] {
             if (!self) return;
             self->changeOffline(id, [&](ChatSummary& c) {
               c.archived = archived;
               // Archiving clears the pin as well, and the reverse does not restore it: a pinned
               // chat that is archived and then taken out again ends up unpinned.
               if (archived) c.pinned = false;
             });
           },
           std::move(done));
}

void ChatListStore::keep(const ChatSummary& chat, Done done) {
  runWrite(
      [chat](ChatListOperations& ops, std::stop_token stop) {
        ops.keep(chat, stop);
        // Reports no local change, so runWrite leaves the offline list as it is.
        return false;
      },
      {}, std::move(done));
}

void ChatListStore::remove(const ChatSummary& chat, Done done) {
  QPointer<ChatListStore> self(this);
  auto afterwards = [self, chat, done = std::move(done)](std::optional<std::string> error) {
    ChatListStore* store = self.data();
    if (!store) return;
    // The workflow state goes on its own; nobody waits for it.
    if (!error && !chat.offline && !chat.workflowId.empty()) {
      store->worker_.post([operations = store->operations_, id = chat.id](std::stop_token stop) {
        operations->deleteWorkflowState(id, stop);
      });
    }
    if (done) done(std::move(error));
  };
  runWrite([chat](ChatListOperations& ops, std::stop_token stop) { return ops.remove(chat, stop); },
           [self, id = chat.id] {
             ChatListStore* store = self.data();
             if (!store) return;
             // Building a new list and handing it to setOfflineChats gives one chatsChanged, or
             // none if the chat was already gone.
             std::vector<ChatSummary> rest;
             for (const auto& c : store->offlineChats_) {
               if (c.id != id) rest.push_back(c);
             }
             store->setOfflineChats(std::move(rest));
           },
           std::move(afterwards));
}

void ChatListStore::renameChat(const QString& id, const QString& title) {
  // The id is looked up at the moment of the call; an id in neither list does nothing.
  if (auto c = chat(app::toStdString(id))) rename(*c, app::toStdString(title));
}

void ChatListStore::setChatPinned(const QString& id, bool pinned) {
  if (auto c = chat(app::toStdString(id))) setPinned(*c, pinned);
}

void ChatListStore::setChatArchived(const QString& id, bool archived) {
  if (auto c = chat(app::toStdString(id))) setArchived(*c, archived);
}

void ChatListStore::deleteChat(const QString& id) {
  if (auto c = chat(app::toStdString(id))) remove(*c);
}

}  // namespace corvane::workspace
