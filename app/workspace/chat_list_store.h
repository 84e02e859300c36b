#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "corvane/backend/listener_registration.h"
#include "workspace/background_work.h"
#include "workspace/chat_list_operations.h"
#include "workspace/chat_summary.h"

namespace corvane::workspace {

// The signed-in user's chats for one window: the cloud chats, kept live by
// a listener on the backend's "chats" (the newest `limit` by modification),
// and the local chats of the runtime store, which the workspace publishes.
// `chats()` is both merged, newest first. The writes (rename, pin, archive,
// keep, delete) run on the window's worker; a local chat's entry changes
// here once its record is written, a cloud chat's change arrives with the
// listener.
//
// Lives on the GUI thread. Listener events arrive on the database's
// notifier thread and are handed here through core::postToUi, guarded so
// nothing reaches a restarted or deleted store.
class ChatListStore final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the workspace")
  Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
  Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
  Q_PROPERTY(int limit READ limit NOTIFY limitChanged)
  Q_PROPERTY(int count READ count NOTIFY chatsChanged)

 public:
  using Done = std::function<void(std::optional<std::string> error)>;

  // `worker` runs the writes; it must outlive the store.
  ChatListStore(ChatListOperations::Services services, WorkerQueue& worker, QObject* parent = nullptr);
  ~ChatListStore() override;

  // Stops the listener; offline empties the cloud list at once, online
  // starts a new listener on the first `limit` chats. The listener is
  // registered on the worker: registering runs its first query (hundreds of
  // chats read and decoded), which the GUI thread does not wait for.
  void start(bool offline, int limit);
  // A listener is registered or on its way (registering on the worker).
  bool listening() const noexcept { return listener_ != nullptr; }

  std::vector<ChatSummary> chats() const;
  const std::vector<ChatSummary>& cloudChats() const noexcept { return cloudChats_; }
  const std::vector<ChatSummary>& offlineChats() const noexcept { return offlineChats_; }
  void setOfflineChats(std::vector<ChatSummary> chats);

  bool loaded() const noexcept { return loaded_; }
  bool failed() const noexcept { return failed_; }
  int limit() const noexcept { return limit_; }
  int count() const { return static_cast<int>(cloudChats_.size() + offlineChats_.size()); }
  std::optional<ChatSummary> chat(const std::string& id) const;

  // The writes; `done` runs on the GUI thread with the error's message, or
  // none on success.
  void rename(const ChatSummary& chat, const std::string& title, Done done = {});
  void setPinned(const ChatSummary& chat, bool pinned, Done done = {});
  void setArchived(const ChatSummary& chat, bool archived, Done done = {});
  void keep(const ChatSummary& chat, Done done = {});
  void remove(const ChatSummary& chat, Done done = {});

  // By id, for the views.
  Q_INVOKABLE void renameChat(const QString& id, const QString& title);
  Q_INVOKABLE void setChatPinned(const QString& id, bool pinned);
  Q_INVOKABLE void setChatArchived(const QString& id, bool archived);
  Q_INVOKABLE void deleteChat(const QString& id);

  // Applies one listener event (public for the tests of event handling).
  void applySnapshot(std::vector<ChatSummary> chats, bool failed);

 Q_SIGNALS:
  void chatsChanged();
  void loadedChanged();
  void failedChanged();
  void limitChanged();

 private:
  void setCloudChats(std::vector<ChatSummary> chats);
  void setLoaded(bool value);
  void setFailed(bool value);
  void changeOffline(const std::string& id, const std::function<void(ChatSummary&)>& change);
  // Runs `write` on the worker; `local` then runs here when it returned true.
  void runWrite(std::function<bool(ChatListOperations&, std::stop_token)> write, std::function<void()> local, Done done);

  ChatListOperations::Services services_;
  std::shared_ptr<ChatListOperations> operations_;
  WorkerQueue& worker_;
  std::vector<ChatSummary> cloudChats_;
  std::vector<ChatSummary> offlineChats_;
  bool loaded_ = false;
  bool failed_ = false;
  int limit_ = 60;
  // The registration of the current listener, made on the worker. Dropping
  // it (a restart, the store's end) removes the listener, or keeps a
  // registration still queued from being made.
  struct ListenerSlot {
    std::mutex mutex;
    bool dropped = false;
    backend::ListenerRegistration registration;
  };
  void dropListener();

  std::shared_ptr<ListenerSlot> listener_;
  // Bumped by every start(): an event posted for an earlier listener is
  // dropped.
  std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(0);
};

}  // namespace corvane::workspace
