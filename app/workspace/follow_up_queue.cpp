/*
 * Holds follow-up prompts per chat and hands them to the installed send function when a run ends
 * well or the user asks. Changes to the lists go through storeList and setItems, which replace the
 * whole map and notify only on a real difference. A prompt leaves its list before it is sent and
 * returns to the head if sending fails. Delayed steps hold a weak reference to self_, so they do
 * nothing once the queue is destroyed.
 */
#include "workspace/follow_up_queue.h"

#include <algorithm>

#include "workspace/text_trimming.h"

namespace corvane::workspace {

FollowUpQueue::FollowUpQueue(Scheduler& scheduler, std::function<void(std::chrono::seconds)> holdKeepAwake,
                             core::UuidSource& ids)
    : scheduler_(scheduler),
      holdKeepAwake_(std::move(holdKeepAwake)),
      ids_(ids),
      self_(std::make_shared<FollowUpQueue*>(this)) {}

// The null covers a callback that has locked the cell and so keeps it alive at this moment; other
// callbacks find their weak pointer expired.
FollowUpQueue::~FollowUpQueue() { *self_ = nullptr; }

std::vector<FollowUpQueue::Item> FollowUpQueue::itemsOf(const std::string& chatId) const {
  auto it = items_.find(chatId);
  return it == items_.end() ? std::vector<Item>{} : it->second;
}

void FollowUpQueue::setItems(Items items) {
  if (items == items_) return;
  // Stored before the callback, so a listener that reads items() sees the new lists.
  items_ = std::move(items);
  if (onItemsChanged) onItemsChanged();
}

void FollowUpQueue::setPaused(std::set<std::string, std::less<>> paused) {
  if (paused == paused_) return;
  paused_ = std::move(paused);
  if (onPausedChanged) onPausedChanged();
}

void FollowUpQueue::storeList(const std::string& chatId, std::vector<Item> list) {
  Items next = items_;
  next[chatId] = std::move(list);
  setItems(std::move(next));
}

bool FollowUpQueue::add(const std::string& text, const std::string& chatId) {
  auto list = itemsOf(chatId);
  // A chat with 20 waiting prompts refuses the next one, and nothing changes.
  if (list.size() >= kLimit) return false;
  list.push_back({ids_.next(), text});
  storeList(chatId, std::move(list));
  return true;
}

void FollowUpQueue::update(const std::string& itemId, const std::string& text, const std::string& chatId) {
  auto it = items_.find(chatId);
  if (it == items_.end()) return;
  auto list = it->second;
  const std::string trimmed = trimmedText(text);
  if (trimmed.empty()) {
    // Text that is blank after trimming deletes the prompt instead of leaving an empty one.
    std::erase_if(list, [&](const Item& item) { return item.id == itemId; });
  } else {
    auto found = std::find_if(list.begin(), list.end(), [&](const Item& item) { return item.id == itemId; });
    if (found == list.end()) return;
    found->text = trimmed;
  }
  storeList(chatId, std::move(list));
}

void FollowUpQueue::move(const std::string& itemId, int offset, const std::string& chatId) {
  auto it = items_.find(chatId);
  if (it == items_.end()) return;
  auto list = it->second;
  auto found = std::find_if(list.begin(), list.end(), [&](const Item& item) { return item.id == itemId; });
  if (found == list.end()) return;
  const auto i = found - list.begin();
  const auto j = i + offset;
  // j is signed, so moving the first item up gives -1 and is ignored, as is a move past the end.
  if (j < 0 || j >= static_cast<std::ptrdiff_t>(list.size())) return;
  // A swap, not a shift: offset 2 on the first of A, B, C gives C, B, A.
  std::swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
  storeList(chatId, std::move(list));
}

void FollowUpQueue::remove(const std::string& itemId, const std::string& chatId) {
  auto it = items_.find(chatId);
  if (it == items_.end()) return;
  auto list = it->second;
  std::erase_if(list, [&](const Item& item) { return item.id == itemId; });
  storeList(chatId, std::move(list));
}

void FollowUpQueue::putBack(const Item& item, const std::string& chatId) {
  auto list = itemsOf(chatId);
  // There is no limit check here: a list refilled to 20 grows to 21 rather than losing the prompt.
  list.insert(list.begin(), item);
  storeList(chatId, std::move(list));
}

void FollowUpQueue::sendNow(const Item& item, const std::string& chatId) {
  // Removed before the send, so a run ending meanwhile cannot deliver the same prompt again.
  if (items_.contains(chatId)) remove(item.id, chatId);
  std::weak_ptr<FollowUpQueue*> weak = self_;
  scheduler_.after(std::chrono::milliseconds{0}, [weak, item, chatId] {
    auto self = weak.lock();
    if (!self || !*self) return;
    FollowUpQueue& queue = **self;
    if (!queue.send_) {
      queue.putBack(item, chatId);
      return;
    }
    // Unlike a delivery after a run, this is tried once; a refusal puts the prompt back at once.
    queue.send_(chatId, item.text, [weak, item, chatId](bool sent) {
      auto alive = weak.lock();
      if (!sent && alive && *alive) (*alive)->putBack(item, chatId);
    });
  });
}

void FollowUpQueue::runEnded(const std::string& chatId, bool succeeded, bool goalPaused) {
  // A paused goal counts like a failure: the chat is marked paused and its prompts stay where they
  // are.
  if (!succeeded || goalPaused) {
    auto paused = paused_;
    paused.insert(chatId);
    setPaused(std::move(paused));
    return;
  }
  auto paused = paused_;
  paused.erase(chatId);
  setPaused(std::move(paused));

  auto list = itemsOf(chatId);
  if (list.empty()) return;
  Item first = list.front();
  // Taken out before the delay, so a second runEnded within it picks the next prompt, not this
  // one.
  list.erase(list.begin());
  storeList(chatId, std::move(list));
  if (holdKeepAwake_) holdKeepAwake_(kKeepAwake);
  deliver(chatId, std::move(first), 0);
}

void FollowUpQueue::deliver(std::string chatId, Item item, int failedTries) {
  std::weak_ptr<FollowUpQueue*> weak = self_;
  scheduler_.after(kDeliveryDelay, [weak, chatId = std::move(chatId), item = std::move(item), failedTries]() mutable {
    auto self = weak.lock();
    if (self && *self) (*self)->attempt(std::move(chatId), std::move(item), failedTries);
  });
}

void FollowUpQueue::attempt(std::string chatId, Item item, int failedTries) {
  std::weak_ptr<FollowUpQueue*> weak = self_;
  // A failed try waits 2 s; after the 30th the item goes back to the head.
  auto failed = [weak, chatId, item, failedTries] {
    auto self = weak.lock();
    if (!self || !*self) return;
    (*self)->scheduler_.after(kRetryDelay, [weak, chatId, item, tries = failedTries + 1] {
      auto alive = weak.lock();
      if (!alive || !*alive) return;
      // tries includes the failure just waited for, so it is 1 after the first and 30 after the
      // last. The wait comes before this check, which puts the return at least 60 s after the
      // first try.
      if (tries >= kTries) {
        (*alive)->putBack(item, chatId);
      } else {
        (*alive)->attempt(chatId, item, tries);
      }
    });
  };
  // No send function counts as a failed try, so one installed during the retries still gets the
  // prompt.
  if (!send_) {
    failed();
    return;
  }
  send_(chatId, item.text, [failed](bool sent) {
    if (!sent) failed();
  });
}

}  // namespace corvane::workspace
