// Benchmark entry point. Every figure is registered as
// "<Group>/<Case>/ours" beside "<Group>/<Case>/peer" (the established library
// doing the same work on the same input) and optionally
// "<Group>/<Case>/ceiling" (the fastest known tool, for scale). After the usual
// console output a summary pairs them and prints ours/peer of the median real
// times (lower is better: 0.5x means we take half the peer's time), so a
// regression against the peer shows as a ratio rising above the goal.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Real time in seconds per iteration: the median over the repetitions (the
// "_median" aggregate when repetitions ran, else the median of the runs).
struct Timing {
  std::vector<double> runs;
  std::optional<double> medianAggregate;

  std::optional<double> seconds() const {
    if (medianAggregate) return medianAggregate;
    if (runs.empty()) return std::nullopt;
    std::vector<double> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
};

struct Row {
  Timing ours;
  Timing peer;
  Timing ceiling;
};

std::string formatTime(std::optional<double> seconds) {
  if (!seconds) return "-";
  std::ostringstream s;
  s << std::fixed << std::setprecision(1);
  const double t = *seconds;
  if (t < 1e-6) {
    s << t * 1e9 << "ns";
  } else if (t < 1e-3) {
    s << t * 1e6 << "us";
  } else if (t < 1) {
    s << t * 1e3 << "ms";
  } else {
    s << t << "s";
  }
  return s.str();
}

// A benchmark argument as the library prints it after the name: digits.
bool isArgument(const std::string& part) {
  return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

class PairingReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) record(run);
    ConsoleReporter::ReportRuns(reports);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    if (rows_.empty()) return;
    std::ostream& out = GetOutputStream();
    std::size_t width = 0;
    for (const auto& name : order_) width = std::max(width, name.size());
    out << "\nSummary (median real time per iteration; ours/peer below 1 means we are faster)\n";
    for (const auto& name : order_) {
      const Row& row = rows_.at(name);
      const auto ours = row.ours.seconds();
      const auto peer = row.peer.seconds();
      const auto ceiling = row.ceiling.seconds();
      out << std::left << std::setw(static_cast<int>(width)) << name << "  ours " << std::setw(9)
          << formatTime(ours) << " peer " << std::setw(9) << formatTime(peer);
      if (ours && peer && *peer > 0) {
        std::ostringstream ratio;
        ratio << std::fixed << std::setprecision(2) << *ours / *peer << "x";
        out << " ours/peer " << std::setw(7) << ratio.str();
      } else {
        out << " ours/peer " << std::setw(7) << "-";
      }
      if (ceiling) out << " ceiling " << formatTime(ceiling);
      out << '\n';
    }
    out.flush();
  }

 private:
  void record(const Run& run) {
    if (run.error_occurred) return;
    std::string name = run.benchmark_name();
    // Aggregates of repetitions are named "<name>_mean", "<name>_median", ...
    const std::string aggregateSuffix = "_" + run.aggregate_name;
    if (run.run_type == Run::RT_Aggregate && name.size() > aggregateSuffix.size() &&
        name.compare(name.size() - aggregateSuffix.size(), aggregateSuffix.size(), aggregateSuffix) == 0) {
      name.resize(name.size() - aggregateSuffix.size());
    }
    // "<Group>/<Case>/<role>[/suffixes such as real_time or threads:N]"
    std::vector<std::string> parts;
    std::stringstream split(name);
    for (std::string part; std::getline(split, part, '/');) parts.push_back(part);
    std::size_t roleAt = parts.size();
    for (std::size_t i = parts.size(); i-- > 0;) {
      if (parts[i] == "ours" || parts[i] == "peer" || parts[i] == "ceiling") {
        roleAt = i;
        break;
      }
    }
    if (roleAt == parts.size() || roleAt == 0) return;
    // Arguments after the role ("…/ours/1000") name separate figures; the
    // library's own suffixes ("real_time", "threads:2") do not.
    std::string key;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i == roleAt || (i > roleAt && !isArgument(parts[i]))) continue;
      if (!key.empty()) key += '/';
      key += parts[i];
    }
    if (!rows_.count(key)) order_.push_back(key);
    Row& row = rows_[key];
    Timing& timing = parts[roleAt] == "ours" ? row.ours : parts[roleAt] == "peer" ? row.peer : row.ceiling;
    const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    if (run.run_type == Run::RT_Aggregate) {
      if (run.aggregate_name == "median") timing.medianAggregate = seconds;
      return;
    }
    timing.runs.push_back(seconds);
  }

  std::map<std::string, Row> rows_;
  std::vector<std::string> order_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const auto options = isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                               : benchmark::ConsoleReporter::OO_Tabular;
  PairingReporter reporter(options);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
