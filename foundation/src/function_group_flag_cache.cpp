#include "corvane/foundation/function_group_flag_cache.h"

namespace corvane::foundation {

FunctionGroupFlagCache::FunctionGroupFlagCache(Loader load, core::Clock& clock, std::chrono::nanoseconds ttl)
    : load_(std::move(load)), clock_(clock), ttl_(ttl) {}

FunctionGroupFlags FunctionGroupFlagCache::flags() {
  // Made only when this caller loads: the warm path allocates nothing.
  std::optional<std::promise<FunctionGroupFlags>> promise;
  std::shared_future<FunctionGroupFlags> task;
  std::uint64_t generation = 0;
  // A coarse read (a few ms) is ample against a lifetime of minutes and
  // costs a fraction of a precise one on this, the hottest path of routing.
  const auto now = clock_.steadyNowCoarse();
  {
    std::lock_guard lock(mutex_);
    // An entry exactly ttl old is still used; the age counts from the start
    // of its load.
    if (cached_ && now - cached_->at <= ttl_) {
      if (cached_->ready) return *cached_->ready;
      task = cached_->task;
    } else {
      // Stored before the load runs, so concurrent callers share it.
      promise.emplace();
      generation = ++generations_;
      cached_ = Entry{now, generation, promise->get_future().share(), std::nullopt};
    }
  }
  // Someone else's load, still running: wait outside the lock.
  if (task.valid()) return task.get();

  FunctionGroupFlags result;
  try {
    result.values = load_();
  } catch (...) {
    // An unreadable document turns every group off until the entry expires.
    result.values.reset();
  }
  {
    std::lock_guard lock(mutex_);
    // A slow load may have outlived its entry; the newer one keeps its own.
    if (cached_ && cached_->generation == generation) cached_->ready = result;
  }
  promise->set_value(result);
  return result;
}

}  // namespace corvane::foundation
