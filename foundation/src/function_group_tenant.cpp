#include "corvane/foundation/function_group_tenant.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace corvane::foundation {
namespace {

// Read on every routing decision, written at sign-in and sign-out: each
// thread keeps its own copy and only takes the lock when the version says
// the value changed since.
struct Shared {
  std::mutex mutex;
  std::optional<std::string> value;
  std::atomic<std::uint64_t> version{1};
};

Shared& shared() {
  static Shared state;
  return state;
}

struct ThreadCopy {
  std::uint64_t version = 0;
  std::optional<std::string> value;
};

thread_local ThreadCopy threadCopy;

}  // namespace

std::optional<std::string> FunctionGroupTenant::current() {
  Shared& state = shared();
  ThreadCopy& copy = threadCopy;
  if (copy.version == state.version.load(std::memory_order_acquire)) return copy.value;
  std::lock_guard lock(state.mutex);
  // Under the lock the value and its version belong together.
  copy.value = state.value;
  copy.version = state.version.load(std::memory_order_relaxed);
  return copy.value;
}

void FunctionGroupTenant::setCurrent(std::optional<std::string> tenant) {
  Shared& state = shared();
  std::lock_guard lock(state.mutex);
  state.value = std::move(tenant);
  state.version.fetch_add(1, std::memory_order_release);
}

}  // namespace corvane::foundation
