#include "ui/speed_marks.h"

#include <atomic>
#include <mutex>

namespace corvane::app {

namespace {
// The atomic keeps the unmeasured app at one load per mark; the mutex lets
// uninstalling wait for a mark in progress on another thread.
std::atomic<SpeedMarkSink*> installed{nullptr};
std::mutex sinkMutex;
}  // namespace

void installSpeedMarks(SpeedMarkSink* sink) noexcept {
  std::lock_guard lock(sinkMutex);
  installed.store(sink, std::memory_order_release);
}

bool speedMarksOn() noexcept { return installed.load(std::memory_order_acquire) != nullptr; }

void speedMark(std::string_view name, std::int64_t value) {
  if (installed.load(std::memory_order_acquire) == nullptr) return;
  std::lock_guard lock(sinkMutex);
  if (SpeedMarkSink* sink = installed.load(std::memory_order_relaxed)) sink->mark(name, value);
}

}  // namespace corvane::app
