#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include "corvane/core/json_value.h"
#include "ui/speed_marks.h"

namespace corvane::app {

class CorvaneApplication;

// The app's speed report, for the app benchmark (app/bench). Off unless
// CORVANE_BENCH_REPORT names a file: then the main window's frames and a
// few marks are appended to it as JSON lines, and CORVANE_BENCH_SCENARIO may
// name what the app does by itself once it shows signed in ("idle",
// "stream", "scroll", "switch", "people"; see app/bench/README.md). When the variable
// is unset nothing is made, connected or written.
//
// Every line is {"event": name, "t": CLOCK_MONOTONIC nanoseconds, ...}, so
// the benchmark can set the app's times against its own.
class BenchReport final : public QObject, public SpeedMarkSink {
  Q_OBJECT

 public:
  static constexpr const char* kReportVariable = "CORVANE_BENCH_REPORT";
  static constexpr const char* kScenarioVariable = "CORVANE_BENCH_SCENARIO";

  // Null when the report is off (or its file cannot be opened: then a line
  // on stderr says so and the app runs unmeasured).
  static std::unique_ptr<BenchReport> fromEnvironment(CorvaneApplication& app);
  ~BenchReport() override;

  static std::int64_t now() noexcept;
  // A step of the start ("step" line with its "name"), from any thread, at
  // any time: steps taken before the report exists are kept and written
  // when it is made. Does nothing when the report is off.
  static void step(std::string_view name);
  // Appends one line; safe from any thread.
  void write(std::string_view event, core::JSONValue fields = core::JSONValue::object());
  // A mark carried by the next frame line ("marks": [...]); GUI thread.
  void markNextFrame(std::string mark);
  // The length of the newest answer as the next frame shows it ("shown").
  void setShownLength(qsizetype length);
  // While on, every frame asks for the next one, so frame intervals measure
  // how fast the window can draw rather than how often something changed.
  void setContinuous(bool on);
  // The app's own marks (ui/speed_marks.h) as {"event": "mark", "name", "value"}.
  void mark(std::string_view name, std::int64_t value) override;
  // RSS and PSS of this process in KiB, from /proc/self/smaps_rollup.
  static core::JSONValue memory();

  CorvaneApplication& app() { return app_; }
  QQuickWindow* window() const { return window_; }

 private:
  BenchReport(CorvaneApplication& app, std::FILE* file);
  void watch(QQuickWindow* window);
  void afterAnimating();
  void frameSwapped();

  CorvaneApplication& app_;
  QPointer<QQuickWindow> window_;
  // The swap's way in from the render thread: the connection belongs to the
  // window, which may outlive the report and swap a frame while the report
  // goes; the report is taken off here first, so a swap never reaches it
  // once it is going.
  struct SwapGate {
    std::mutex mutex;
    BenchReport* report = nullptr;
  };
  std::shared_ptr<SwapGate> swapGate_ = std::make_shared<SwapGate>();
  std::mutex mutex_;  // the file and the pending frame fields
  std::FILE* file_;
  std::vector<std::string> pendingMarks_;
  qsizetype pendingShown_ = -1;
  bool continuous_ = false;
  bool firstFrameSeen_ = false;
  bool signedInSeen_ = false;
  bool chatListSeen_ = false;
  // The Controls style's check, made once the signed-in frame is swapped
  // (guarded by mutex_: the swap may come from the render thread).
  bool styleCheckDue_ = false;
  std::unique_ptr<QObject> scenario_;
};

}  // namespace corvane::app
