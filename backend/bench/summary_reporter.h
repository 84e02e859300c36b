// The console report of the backend benches, keeping each figure's median
// real time over the repetitions for the summary printed after the table.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::backend::bench {

// The "_median" aggregate when the library reports one, else the median of
// the runs.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.error_occurred) continue;
      const double value = run.GetAdjustedRealTime() * unitSeconds(run.time_unit);
      if (run.run_type == Run::RT_Iteration) {
        runs_[run.benchmark_name()].push_back(value);
      } else if (run.aggregate_name == "median") {
        std::string name = run.benchmark_name();
        const std::string suffix = "_median";
        if (name.ends_with(suffix)) name.resize(name.size() - suffix.size());
        medians_[name] = value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Median seconds per iteration of `name`, if it ran.
  std::optional<double> seconds(const std::string& name) const {
    if (const auto it = medians_.find(name); it != medians_.end()) return it->second;
    const auto it = runs_.find(name);
    if (it == runs_.end() || it->second.empty()) return std::nullopt;
    std::vector<double> sorted = it->second;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }

 private:
  static double unitSeconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-9;
      case benchmark::kMicrosecond: return 1e-6;
      case benchmark::kMillisecond: return 1e-3;
      default: return 1;
    }
  }

  std::map<std::string, std::vector<double>> runs_;
  std::map<std::string, double> medians_;
};

}  // namespace corvane::backend::bench
