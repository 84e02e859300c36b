#pragma once

// One extraction per document version however many readers ask: readers of
// a key whose extraction runs wait on it and share its progress; a finished
// result is served for 30 minutes, at most 8 are kept, failures never.
// Extractions run on threads the cache owns; its destructor stops and joins
// them.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "corvane/core/clock.h"
#include "corvane/documents/extraction.h"

namespace corvane::documents {

class DocumentExtractionCache {
 public:
  using ProgressCallback = std::function<void(const LocalDocumentProgress&)>;
  // Runs the extraction, reporting through the callback; stops when the
  // token does (the last waiter left).
  using ReadOperation = std::function<LocalDocumentResult(const ProgressCallback& report, std::stop_token stop)>;

  static constexpr std::size_t kCapacity = 8;
  static constexpr std::chrono::seconds kLifetime{1800};

  explicit DocumentExtractionCache(core::Clock* clock = nullptr);
  ~DocumentExtractionCache();
  DocumentExtractionCache(const DocumentExtractionCache&) = delete;
  DocumentExtractionCache& operator=(const DocumentExtractionCache&) = delete;

  static const std::shared_ptr<DocumentExtractionCache>& shared();

  // The key's result, from the cache, the running extraction or a new one.
  // Blocks the caller. Throws core::CancelledError when `stop` is requested
  // before the outcome, or the extraction's own error.
  LocalDocumentResult value(const std::string& key, ProgressCallback onProgress, ReadOperation read,
                            std::stop_token stop = {});

  // Forgets every entry; running extractions go on for their waiters.
  void removeAll();

  std::size_t entryCount() const;
  // Callers waiting on the key's extraction now (0 without an entry).
  std::size_t waiting(const std::string& key) const;

 private:
  struct Entry;
  struct Worker {
    std::thread thread;
    std::shared_ptr<Entry> entry;
  };

  bool finished(const std::shared_ptr<Entry>& entry) const;
  void removeLocked(const std::string& key);
  void reapLocked(std::vector<std::thread>& joinable);

  core::Clock& clock_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Entry>> entries_;
  std::vector<std::string> order_;
  std::list<Worker> workers_;
};

}  // namespace corvane::documents
