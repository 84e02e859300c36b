#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QString>

#include "chatmodel/chat_message.h"
#include "corvane/backend/backend.h"
#include "corvane/backend/listener_registration.h"
#include "corvane/foundation/signed_in_context.h"

namespace corvane::agent {
class RuntimeStore;
}

namespace corvane::chatmodel {

// Keeps the messages of one open chat live. A cloud chat is followed through
// two document listeners (the chat document and its message records); an
// offline chat ("offline-" id) is read from the runtime store when asked.
// Publishes the chat's fields, the decoded messages and two flags, hands
// the last message to the workspace, and once per store marks an answer
// that a stopped application left in progress as "gestopt".
//
// Lives on the GUI thread. The message query is registered (and first
// read) on the store's reading thread; listener callbacks arrive on the
// database's notifier thread; they decode there and hand the list to the
// GUI thread through core::postToUi, guarded so nothing reaches a stopped
// or deleted store.
class ChatMessagesStore : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
  Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
  Q_PROPERTY(int count READ count NOTIFY messagesChanged)
  Q_PROPERTY(QString title READ title NOTIFY chatChanged)
  Q_PROPERTY(QString workingDirectory READ workingDirectoryText NOTIFY chatChanged)
  Q_PROPERTY(QString modelIdentifier READ modelIdentifierText NOTIFY chatChanged)

 public:
  // What the store uses of the window's services.
  struct Services {
    backend::Backend* backend = nullptr;     // cloud chats
    agent::RuntimeStore* runtime = nullptr;  // offline chats and recoverable runs
    foundation::SignedInContext context;
    // The run coordinator: is a request for this chat in progress?
    std::function<bool(const std::string& chatId)> isRunning;
    // The workspace's last-message map: set, or remove with nullptr.
    std::function<void(const std::string& chatId, const ChatMessage* last)> setLastMessage;
  };

  static constexpr const char* kOfflinePrefix = "offline-";

  ChatMessagesStore(std::string chatId, Services services, QObject* parent = nullptr);
  // Stops listening, and waits for a recovery write still running.
  ~ChatMessagesStore() override;

  const std::string& chatId() const noexcept { return chatId_; }
  bool isOffline() const;

  // Begins to follow the chat; again replaces the registrations.
  Q_INVOKABLE void start();
  // Removes the listeners; the published values stay.
  Q_INVOKABLE void stop();
  // Reads the offline chat and its messages and publishes them.
  Q_INVOKABLE void reloadLocal();

  const std::vector<ChatMessage>& messages() const noexcept { return messages_; }
  const backend::DocumentData& chat() const noexcept { return chat_; }
  bool loaded() const noexcept { return loaded_; }
  bool failed() const noexcept { return failed_; }
  int count() const noexcept { return static_cast<int>(messages_.size()); }
  // Also true while the message query is still being registered.
  bool listening() const;

  // "titel", else empty; "workingDirectory" when not empty; "modelIdentifier".
  QString title() const;
  std::optional<std::string> workingDirectory() const;
  std::optional<std::string> modelIdentifier() const;

 Q_SIGNALS:
  void messagesChanged();
  void chatChanged();
  void loadedChanged();
  void failedChanged();

 private:
  void setMessages(std::vector<ChatMessage> messages);
  void setChat(backend::DocumentData chat);
  void setLoaded(bool value);
  void setFailed(bool value);
  void checkRecovery();
  void markStopped(const std::string& messageId);
  QString workingDirectoryText() const;
  QString modelIdentifierText() const;

  const std::string chatId_;
  Services services_;
  std::vector<ChatMessage> messages_;
  backend::DocumentData chat_;
  bool loaded_ = false;
  bool failed_ = false;
  bool recoveryChecked_ = false;
  // The listeners and the generation; the reading thread adds the message
  // query's registration.
  mutable std::mutex listenersMutex_;
  std::vector<backend::ListenerRegistration> listeners_;
  // Bumped by every start() and stop(): a snapshot posted for an earlier
  // registration is dropped.
  std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(0);
  // The one recovery write of a cloud chat; joined on destruction.
  std::jthread recoveryWrite_;
  // Registers the message query (its first read) off the GUI thread;
  // joined on destruction, after stop().
  std::jthread reading_;
};

}  // namespace corvane::chatmodel
