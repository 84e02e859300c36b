#include "corvane/documents/document_extraction_cache.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "corvane/core/cancellation.h"

namespace corvane::documents {

struct DocumentExtractionCache::Entry {
  core::Clock::SystemTime createdAt;
  std::stop_source task;
  std::atomic<bool> threadDone{false};

  std::mutex lock;
  std::condition_variable_any changed;
  std::optional<std::variant<LocalDocumentResult, std::exception_ptr>> result;
  std::map<std::uint64_t, ProgressCallback> listeners;
  std::size_t waiters = 0;
  std::uint64_t nextWaiter = 0;

  void publish(const LocalDocumentProgress& progress) {
    std::vector<ProgressCallback> callbacks;
    {
      std::lock_guard guard(lock);
      for (const auto& [id, callback] : listeners) callbacks.push_back(callback);
    }
    for (const auto& callback : callbacks) callback(progress);
  }

  void complete(std::variant<LocalDocumentResult, std::exception_ptr> outcome) {
    {
      std::lock_guard guard(lock);
      result = std::move(outcome);
      listeners.clear();
    }
    changed.notify_all();
  }
};

DocumentExtractionCache::DocumentExtractionCache(core::Clock* clock)
    : clock_(clock != nullptr ? *clock : core::Clock::system()) {}

DocumentExtractionCache::~DocumentExtractionCache() {
  std::list<Worker> workers;
  {
    std::lock_guard guard(mutex_);
    workers.swap(workers_);
  }
  for (auto& w : workers) w.entry->task.request_stop();
  for (auto& w : workers)
    if (w.thread.joinable()) w.thread.join();
}

const std::shared_ptr<DocumentExtractionCache>& DocumentExtractionCache::shared() {
  static const std::shared_ptr<DocumentExtractionCache> cache = std::make_shared<DocumentExtractionCache>();
  return cache;
}

bool DocumentExtractionCache::finished(const std::shared_ptr<Entry>& entry) const {
  std::lock_guard guard(entry->lock);
  return entry->result.has_value();
}

void DocumentExtractionCache::removeLocked(const std::string& key) {
  entries_.erase(key);
  std::erase(order_, key);
}

void DocumentExtractionCache::reapLocked(std::vector<std::thread>& joinable) {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->entry->threadDone.load()) {
      joinable.push_back(std::move(it->thread));
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

LocalDocumentResult DocumentExtractionCache::value(const std::string& key, ProgressCallback onProgress,
                                                   ReadOperation read, std::stop_token stop) {
  if (stop.stop_requested()) throw core::CancelledError();
  std::shared_ptr<Entry> entry;
  std::vector<std::thread> joinable;
  // The id this call waits under, when it made the entry itself.
  std::optional<std::uint64_t> listenerId;
  {
    std::lock_guard guard(mutex_);
    reapLocked(joinable);
    const auto now = clock_.now();
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (finished(it->second) && now - it->second->createdAt > kLifetime) {
        std::erase(order_, it->first);
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
    if (auto found = entries_.find(key); found != entries_.end()) {
      entry = found->second;
    } else {
      entry = std::make_shared<Entry>();
      entry->createdAt = now;
      {
        // The caller that starts the extraction hears it from its first
        // report: its listener is in place before the thread runs.
        std::lock_guard entryGuard(entry->lock);
        listenerId = entry->nextWaiter++;
        ++entry->waiters;
        if (onProgress) entry->listeners[*listenerId] = std::move(onProgress);
      }
      entries_[key] = entry;
      order_.push_back(key);
      // The extraction thread: runs the read, then answers the waiters and
      // drops a failed entry so that a failure is never served.
      workers_.push_back(Worker{std::thread([this, key, entry, read = std::move(read)] {
                                  std::variant<LocalDocumentResult, std::exception_ptr> outcome;
                                  bool failed = false;
                                  try {
                                    outcome = read([&entry](const LocalDocumentProgress& p) { entry->publish(p); },
                                                   entry->task.get_token());
                                  } catch (...) {
                                    outcome = std::current_exception();
                                    failed = true;
                                  }
                                  entry->complete(std::move(outcome));
                                  if (failed) {
                                    std::lock_guard g(mutex_);
                                    if (auto f = entries_.find(key); f != entries_.end() && f->second == entry)
                                      removeLocked(key);
                                  }
                                  entry->threadDone.store(true);
                                }),
                                entry});
      // Capacity: the oldest finished entries go first; running ones stay.
      const std::vector<std::string> oldestFirst = order_;
      for (const auto& k : oldestFirst) {
        if (entries_.size() <= kCapacity) break;
        auto f = entries_.find(k);
        if (f != entries_.end() && finished(f->second)) removeLocked(k);
      }
    }
  }
  for (auto& t : joinable) t.join();

  std::unique_lock guard(entry->lock);
  if (entry->result) {
    if (listenerId) --entry->waiters;  // done before this call came to wait
  } else {
    std::uint64_t id;
    if (listenerId) {
      id = *listenerId;
    } else {
      id = entry->nextWaiter++;
      ++entry->waiters;
      if (onProgress) entry->listeners[id] = std::move(onProgress);
    }
    entry->changed.wait(guard, stop, [&] { return entry->result.has_value(); });
    --entry->waiters;
    entry->listeners.erase(id);
    if (!entry->result) {
      const bool last = entry->waiters == 0;
      guard.unlock();
      if (last) entry->task.request_stop();
      throw core::CancelledError();
    }
  }
  const auto& outcome = *entry->result;
  if (const auto* error = std::get_if<std::exception_ptr>(&outcome)) std::rethrow_exception(*error);
  return std::get<LocalDocumentResult>(outcome);
}

void DocumentExtractionCache::removeAll() {
  std::lock_guard guard(mutex_);
  entries_.clear();
  order_.clear();
}

std::size_t DocumentExtractionCache::entryCount() const {
  std::lock_guard guard(mutex_);
  return entries_.size();
}

std::size_t DocumentExtractionCache::waiting(const std::string& key) const {
  std::shared_ptr<Entry> entry;
  {
    std::lock_guard guard(mutex_);
    auto found = entries_.find(key);
    if (found == entries_.end()) return 0;
    entry = found->second;
  }
  std::lock_guard guard(entry->lock);
  return entry->waiters;
}

}  // namespace corvane::documents
