#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "corvane/core/uuid.h"

namespace corvane::workspace {

// Runs a step later on the GUI thread. The app hands in a Qt timer; tests a
// scheduler that moves only when told to.
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  virtual void after(std::chrono::milliseconds delay, std::function<void()> step) = 0;
};

// The follow-up prompts of the window's chats, keyed by chat id, in memory
// only. A prompt added while a chat runs waits here; a successful end of the
// chat's run sends the first one, a failed or stopped end (or a paused goal)
// pauses the chat's queue until a later run succeeds.
class FollowUpQueue {
 public:
  struct Item {
    std::string id;
    std::string text;
    friend bool operator==(const Item&, const Item&) = default;
  };
  using Items = std::map<std::string, std::vector<Item>, std::less<>>;
  // Submits a text as a new prompt of the chat; answers true through `done`
  // when a run was started for it.
  using Send = std::function<void(const std::string& chatId, const std::string& text, std::function<void(bool)> done)>;

  static constexpr std::size_t kLimit = 20;
  static constexpr std::chrono::milliseconds kDeliveryDelay{250};
  static constexpr std::chrono::milliseconds kRetryDelay{2000};
  static constexpr int kTries = 30;
  static constexpr std::chrono::seconds kKeepAwake{25};

  FollowUpQueue(Scheduler& scheduler, std::function<void(std::chrono::seconds)> holdKeepAwake = {},
                core::UuidSource& ids = core::UuidSource::random());
  ~FollowUpQueue();
  FollowUpQueue(const FollowUpQueue&) = delete;
  FollowUpQueue& operator=(const FollowUpQueue&) = delete;

  const Items& items() const noexcept { return items_; }
  const std::set<std::string, std::less<>>& paused() const noexcept { return paused_; }
  std::vector<Item> itemsOf(const std::string& chatId) const;
  bool isPaused(const std::string& chatId) const { return paused_.contains(chatId); }

  // Each chat screen that opens installs its own; the last one wins.
  void setSend(Send send) { send_ = std::move(send); }
  bool hasSend() const noexcept { return static_cast<bool>(send_); }

  bool add(const std::string& text, const std::string& chatId);
  void update(const std::string& itemId, const std::string& text, const std::string& chatId);
  void move(const std::string& itemId, int offset, const std::string& chatId);
  void remove(const std::string& itemId, const std::string& chatId);
  void sendNow(const Item& item, const std::string& chatId);
  void runEnded(const std::string& chatId, bool succeeded, bool goalPaused);

  void setItems(Items items);
  void setPaused(std::set<std::string, std::less<>> paused);

  std::function<void()> onItemsChanged;
  std::function<void()> onPausedChanged;

 private:
  void putBack(const Item& item, const std::string& chatId);
  void deliver(std::string chatId, Item item, int failedTries);
  void attempt(std::string chatId, Item item, int failedTries);
  void storeList(const std::string& chatId, std::vector<Item> list);

  Scheduler& scheduler_;
  std::function<void(std::chrono::seconds)> holdKeepAwake_;
  core::UuidSource& ids_;
  Items items_;
  std::set<std::string, std::less<>> paused_;
  Send send_;
  // Steps scheduled or awaiting `send` check this before touching the queue.
  std::shared_ptr<FollowUpQueue*> self_;
};

}  // namespace corvane::workspace
