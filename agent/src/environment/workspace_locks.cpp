#include "corvane/agent/environment/workspace_locks.h"

#include <algorithm>
#include <system_error>

#include "corvane/core/cancellation.h"

namespace corvane::agent {

namespace fs = std::filesystem;

WorkspaceLocks::Guard::Guard(Guard&& other) noexcept
    : locks_(std::exchange(other.locks_, nullptr)), key_(std::move(other.key_)) {}

WorkspaceLocks::Guard& WorkspaceLocks::Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    release();
    locks_ = std::exchange(other.locks_, nullptr);
    key_ = std::move(other.key_);
  }
  return *this;
}

WorkspaceLocks::Guard::~Guard() { release(); }

void WorkspaceLocks::Guard::release() noexcept {
  if (auto* locks = std::exchange(locks_, nullptr)) locks->release(key_);
}

WorkspaceLocks& WorkspaceLocks::shared() {
  static WorkspaceLocks instance;
  return instance;
}

std::string WorkspaceLocks::keyFor(const fs::path& path) {
  // weakly_canonical follows the links of the part that exists and cleans
  // the rest, so "a/../b", "./b" and a link to b all name b's lock.
  std::error_code ec;
  fs::path absolute = path.is_absolute() ? path : fs::absolute(path, ec);
  if (ec) absolute = path;
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  if (ec) canonical = absolute.lexically_normal();
  std::string key = canonical.string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

WorkspaceLocks::Guard WorkspaceLocks::acquire(const fs::path& path, std::stop_token stop) {
  std::string key = keyFor(path);
  std::unique_lock lock(mutex_);
  Entry& entry = entries_[key];
  if (!entry.held) {
    entry.held = true;
    return Guard(this, std::move(key));
  }
  Waiter waiter;
  entry.waiters.push_back(&waiter);
  queued_.notify_all();
  // The release that hands over the lock sets `granted` under the mutex, so
  // the lock passes straight to the first waiter and nobody can barge in.
  waiter.wake.wait(lock, stop, [&] { return waiter.granted; });
  if (!waiter.granted) {
    auto& queue = entries_[key].waiters;
    queue.erase(std::remove(queue.begin(), queue.end(), &waiter), queue.end());
    throw core::CancelledError();
  }
  return Guard(this, std::move(key));
}

void WorkspaceLocks::release(const std::string& key) noexcept {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  Entry& entry = it->second;
  if (!entry.waiters.empty()) {
    Waiter* next = entry.waiters.front();
    entry.waiters.pop_front();
    next->granted = true;
    next->wake.notify_one();
    return;
  }
  // Drop the entry rather than keep an empty one per file ever touched.
  entries_.erase(it);
}

bool WorkspaceLocks::isHeld(const fs::path& path) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(keyFor(path));
  return it != entries_.end() && it->second.held;
}

std::size_t WorkspaceLocks::waiterCount(const fs::path& path) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(keyFor(path));
  return it == entries_.end() ? 0 : it->second.waiters.size();
}

}  // namespace corvane::agent

namespace corvane::agent {

void WorkspaceLocks::waitForWaiters(const fs::path& path, std::size_t count) const {
  const std::string key = keyFor(path);
  std::unique_lock lock(mutex_);
  queued_.wait(lock, [&] {
    auto it = entries_.find(key);
    return it != entries_.end() && it->second.waiters.size() >= count;
  });
}

}  // namespace corvane::agent
