// Benchmark entry point. Every figure is registered as
// "<Group>/<Case>/ours" beside "<Group>/<Case>/peer" (the established library
// doing the same work on the same input) and optionally
// "<Group>/<Case>/ceiling" (the fastest known tool, for scale). After the usual
// console output a summary pairs them and prints peer/ours, so a regression
// against the peer shows as a ratio dropping below the target.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <iomanip>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Real time in seconds per iteration, averaged over the runs reported.
struct Timing {
  double totalSeconds = 0;
  int runs = 0;
  std::optional<double> meanAggregate;  // preferred when repetitions ran

  std::optional<double> seconds() const {
    if (meanAggregate) return meanAggregate;
    if (runs == 0) return std::nullopt;
    return totalSeconds / runs;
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
    out << "\nSummary (real time per iteration; peer/ours above 1 means we are faster)\n";
    for (const auto& name : order_) {
      const Row& row = rows_.at(name);
      const auto ours = row.ours.seconds();
      const auto peer = row.peer.seconds();
      const auto ceiling = row.ceiling.seconds();
      out << std::left << std::setw(static_cast<int>(width)) << name << "  ours " << std::setw(9)
          << formatTime(ours) << " peer " << std::setw(9) << formatTime(peer);
      if (ours && peer && *ours > 0) {
        std::ostringstream ratio;
        ratio << std::fixed << std::setprecision(2) << *peer / *ours << "x";
        out << " peer/ours " << std::setw(7) << ratio.str();
      } else {
        out << " peer/ours " << std::setw(7) << "-";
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
    std::string key;
    for (std::size_t i = 0; i < roleAt; ++i) key += (i ? "/" : "") + parts[i];
    if (!rows_.count(key)) order_.push_back(key);
    Row& row = rows_[key];
    Timing& timing = parts[roleAt] == "ours" ? row.ours : parts[roleAt] == "peer" ? row.peer : row.ceiling;
    const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    if (run.run_type == Run::RT_Aggregate) {
      if (run.aggregate_name == "mean") timing.meanAggregate = seconds;
      return;
    }
    timing.totalSeconds += seconds;
    ++timing.runs;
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
