/*
 * Tracks which threads have a run in progress and which messages still accept live instructions.
 * One lock guards both maps. A thread is active as long as it has an entry in threads_, so counts
 * must not linger at zero, and a successful begin() or tryBegin() needs a matching end().
 */
#include "corvane/agent/runner/active_runs.h"

namespace corvane::agent {

void ActiveRuns::begin(const std::string& thread) {
  const std::lock_guard guard(lock_);
  // A new entry starts at zero, so the first run makes it 1.
  ++threads_[thread];
}

bool ActiveRuns::tryBegin(const std::string& thread) {
  const std::lock_guard guard(lock_);
  // Check and registration happen under one lock, so of two simultaneous callers one gets true; a
  // refused caller leaves the count alone and must not call end().
  const auto [it, inserted] = threads_.try_emplace(thread, 1);
  return inserted;
}

void ActiveRuns::end(const std::string& thread) {
  const std::lock_guard guard(lock_);
  const auto it = threads_.find(thread);
  if (it == threads_.end()) return;
  // Two runs go down to 1; the last one removes the entry, which makes isActive() false.
  if (it->second >= 2) {
    --it->second;
  } else {
    threads_.erase(it);
  }
}

std::set<std::string> ActiveRuns::activeThreadIDs() const {
  const std::lock_guard guard(lock_);
  std::set<std::string> ids;
  for (const auto& [thread, count] : threads_) ids.insert(thread);
  return ids;
}

bool ActiveRuns::isActive(const std::string& thread) const {
  const std::lock_guard guard(lock_);
  return threads_.count(thread) != 0;
}

void ActiveRuns::openInstructions(const std::string& message, const std::string& thread) {
  const std::lock_guard guard(lock_);
  // Opening the same message again replaces its thread.
  instructionsOpen_[message] = thread;
}

void ActiveRuns::closeInstructions(const std::string& message) {
  const std::lock_guard guard(lock_);
  instructionsOpen_.erase(message);
}

std::optional<std::string> ActiveRuns::instructionThread(const std::string& message) const {
  const std::lock_guard guard(lock_);
  const auto it = instructionsOpen_.find(message);
  if (it == instructionsOpen_.end()) return std::nullopt;
  return it->second;
}

}  // namespace corvane::agent
