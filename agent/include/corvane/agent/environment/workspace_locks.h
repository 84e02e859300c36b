#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>

namespace corvane::agent {

// The process-wide table of per-file locks that serialises changes to one
// file across all runs and tools. Waiters on one path are served strictly in
// arrival order; locks on different paths never wait for each other. Not
// re-entrant: a holder must not lock its own path again.
//
// Keys are the resolved host path (links of the existing part followed), so
// two spellings of one file share one lock.
class WorkspaceLocks {
 public:
  // Holds one path's lock and gives it up when it goes.
  class Guard {
   public:
    Guard() = default;
    Guard(Guard&& other) noexcept;
    Guard& operator=(Guard&& other) noexcept;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard();

    bool holds() const noexcept { return locks_ != nullptr; }
    const std::string& key() const noexcept { return key_; }
    // Gives the lock up early; later calls do nothing.
    void release() noexcept;

   private:
    friend class WorkspaceLocks;
    Guard(WorkspaceLocks* locks, std::string key) : locks_(locks), key_(std::move(key)) {}

    WorkspaceLocks* locks_ = nullptr;
    std::string key_;
  };

  WorkspaceLocks() = default;
  WorkspaceLocks(const WorkspaceLocks&) = delete;
  WorkspaceLocks& operator=(const WorkspaceLocks&) = delete;
  // Every guard must be gone first.
  ~WorkspaceLocks() = default;

  static WorkspaceLocks& shared();

  // The key under which `path` is locked.
  static std::string keyFor(const std::filesystem::path& path);

  // Blocks until the caller holds the path's lock. Without a stop token the
  // wait never ends early; with one, a stop request takes the caller out of
  // the queue and throws core::CancelledError (the lock is then not held).
  Guard acquire(const std::filesystem::path& path, std::stop_token stop = {});

  // Runs `body` holding the path's lock; the lock is given up whether the
  // body returns or throws.
  template <class Body>
  auto withLock(const std::filesystem::path& path, Body&& body, std::stop_token stop = {})
      -> std::invoke_result_t<Body&> {
    Guard guard = acquire(path, std::move(stop));
    return std::forward<Body>(body)();
  }

  // For tests and diagnostics.
  bool isHeld(const std::filesystem::path& path) const;
  std::size_t waiterCount(const std::filesystem::path& path) const;
  // Blocks until at least `count` callers wait for the path's lock; lets a
  // test line threads up without sleeping.
  void waitForWaiters(const std::filesystem::path& path, std::size_t count) const;

 private:
  struct Waiter {
    std::condition_variable_any wake;
    bool granted = false;
  };
  struct Entry {
    bool held = false;
    std::deque<Waiter*> waiters;
  };

  void release(const std::string& key) noexcept;

  mutable std::mutex mutex_;
  mutable std::condition_variable queued_;
  std::map<std::string, Entry> entries_;
};

}  // namespace corvane::agent
