#pragma once

#include <cstdint>
#include <string_view>

namespace corvane::app {

// Named moments inside the app for its speed report (shell/bench_report.h):
// the report installs a sink when CORVANE_BENCH_REPORT is set; otherwise
// speedMark() is one atomic load and nothing else. Safe from any thread.
class SpeedMarkSink {
 public:
  virtual ~SpeedMarkSink() = default;
  // `value` is the mark's count or size, -1 when it has none.
  virtual void mark(std::string_view name, std::int64_t value) = 0;
};

// Null turns the marks off; it returns once no mark is being made, so the
// sink may go after it.
void installSpeedMarks(SpeedMarkSink* sink) noexcept;
bool speedMarksOn() noexcept;
void speedMark(std::string_view name, std::int64_t value = -1);

}  // namespace corvane::app
