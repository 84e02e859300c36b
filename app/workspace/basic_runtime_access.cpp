/*
 * Serves the approved folders and the default folder from copies guarded by mutex_, which the
 * constructor fills and reloadRoots replaces; getters return copies and do not read the store.
 */
#include "workspace/basic_runtime_access.h"

#include "corvane/agent/runner/active_runs.h"
#include "corvane/agent/runtime/runtime_store.h"

namespace corvane::workspace {

BasicRuntimeAccess::BasicRuntimeAccess(agent::RuntimeStore& store, agent::ActiveRuns* active,
                                       agent::OllamaClient* ollama)
    : store_(store), active_(active), ollama_(ollama) {
  reloadRoots();
}

std::set<std::string> BasicRuntimeAccess::activeThreadIDs() {
  return active_ ? active_->activeThreadIDs() : std::set<std::string>{};
}

std::optional<std::string> BasicRuntimeAccess::defaultRoot() {
  std::lock_guard lock(mutex_);
  return defaultRoot_;
}

std::vector<std::string> BasicRuntimeAccess::allowedRoots() {
  std::lock_guard lock(mutex_);
  return allowedRoots_;
}

// Reads the store before taking the lock, so getters wait only for the swap. Each read has its own
// try: one that throws leaves its value empty, not stale, and does not affect the other.
void BasicRuntimeAccess::reloadRoots() {
  std::vector<std::string> roots;
  std::optional<std::string> root;
  try {
    roots = store_.allowedRoots();
  } catch (const std::exception&) {
    roots.clear();
  }
  try {
    root = store_.defaultRoot();
  } catch (const std::exception&) {
    root.reset();
  }
  std::lock_guard lock(mutex_);
  allowedRoots_ = std::move(roots);
  defaultRoot_ = std::move(root);
}

}  // namespace corvane::workspace
