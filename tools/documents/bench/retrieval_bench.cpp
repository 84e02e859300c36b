// Ranking of document chunks for one question: our BM25 (over chunks whose
// tokens are prepared once, and from scratch) beside SQLite FTS5's bm25()
// over the same chunks. Prints ours/peer per corpus size at the end.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvane/core/sqlite_database.h"
#include "corvane/documents/local_retrieval.h"
#include "corvane/testing/temp_dir.h"

namespace {

using corvane::documents::ChunkIndex;
using corvane::documents::EmbeddingChoice;
using corvane::documents::LocalChunk;
namespace LocalRetrieval = corvane::documents::LocalRetrieval;

// A deterministic vocabulary with a skewed (roughly Zipfian) use, so that
// questions meet common and rare words as in real documents.
struct Corpus {
  // The position of a word is its rank: corpus() draws low positions more often, and questions()
  // picks common or rare words by index.
  std::vector<std::string> words;
  std::vector<LocalChunk> chunks;
};

// A linear congruential step modulo 2^64 that updates the caller's state, so a fixed seed repeats
// the same sequence. The low bits of such a generator have short periods, hence the shift, which
// returns the upper 31 bits.
std::uint64_t next(std::uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return state >> 33;
}

// Builds 6000 words of two to four syllables, each ending in its position modulo 97, so word 100
// ends in "3". The fixed seed gives each call the same list. Nothing filters out duplicates.
std::vector<std::string> vocabulary() {
  static const char* syllables[] = {"ver", "sla", "gen", "be", "gro", "ting", "huis", "ves", "rap", "port",
                                    "les", "rooster", "school", "leer", "ling", "docent", "cijfer", "toets",
                                    "plan", "notu", "len", "raad", "budget", "kosten", "jaar", "over", "zicht"};
  std::vector<std::string> out;
  std::uint64_t state = 7;
  while (out.size() < 6000) {
    std::string w;
    const int parts = 2 + static_cast<int>(next(state) % 3);
    for (int i = 0; i < parts; ++i) w += syllables[next(state) % std::size(syllables)];
    out.push_back(w + std::to_string(out.size() % 97));
  }
  return out;
}

// Built once per size and kept for the whole process, because the benchmark library may call a
// function several times while it settles on an iteration count. The returned reference stays
// valid, since each corpus sits behind its own pointer and none is erased.
const Corpus& corpus(std::size_t count) {
  static std::map<std::size_t, std::unique_ptr<Corpus>> made;
  auto& slot = made[count];
  if (slot) return *slot;
  slot = std::make_unique<Corpus>();
  slot->words = vocabulary();
  // The seed is the same for each size, so a smaller corpus is the beginning of a larger one.
  std::uint64_t state = 42;
  for (std::size_t i = 0; i < count; ++i) {
    std::string text;
    while (text.size() < 1200) {
      // Skewed pick: the square of a uniform number favours low ranks.
      const double u = static_cast<double>(next(state) % 1000000) / 1e6;
      // u stays below 1, so the rank stays inside the list. With 6000 words u = 0.5 gives rank
      // 1500, so about half of the draws fall in the first quarter.
      const auto rank = static_cast<std::size_t>(u * u * static_cast<double>(slot->words.size()));
      text += slot->words[rank] + (next(state) % 12 == 0 ? ". " : " ");
    }
    // The loop stops at or past 1200 bytes. Cutting back gives chunks of equal length, though the
    // last word may be broken off.
    text.resize(1200);
    // Chunks are dealt round over 50 documents, with the part after "#" counting from 1: chunk 123
    // becomes "d23#3".
    slot->chunks.push_back(LocalChunk{"d" + std::to_string(i % 50) + "#" + std::to_string(i / 50 + 1),
                                      "d" + std::to_string(i % 50), "f.pdf", std::nullopt, text});
  }
  return *slot;
}

// One to four words per question, mixing low and high ranks. The indexes rely on vocabulary()
// returning more than 4000 words.
std::vector<std::vector<std::string>> questions(const Corpus& c) {
  return {{c.words[3], c.words[250]},
          {c.words[40], c.words[900], c.words[2000]},
          {c.words[10], c.words[11], c.words[12], c.words[4000]},
          {c.words[1500]}};
}

// Only our ranking gets this full sentence; BM_FTS5 searches for the bare words.
std::string asQuestion(const std::vector<std::string>& words) {
  std::string q = "wat staat er over";
  for (const auto& w : words) q += " " + w;
  return q + "?";
}

// Positions and scores, as FTS5 gives row ids and scores.
void BM_OursPrepared(benchmark::State& state) {
  const Corpus& c = corpus(static_cast<std::size_t>(state.range(0)));
  // Built before the timed loop, so the cost of preparing the tokens stays out of the result.
  const ChunkIndex index(c.chunks);
  const auto qs = questions(c);
  std::size_t i = 0;
  for (auto _ : state) {
    // Taking the questions in turn makes the reported time an average over common and rare words.
    auto r = index.keywordRanking(asQuestion(qs[i++ % qs.size()]));
    benchmark::DoNotOptimize(r.data());
  }
}

// The same, handing out a copy of every ranked chunk with its text.
void BM_OursRankedCopies(benchmark::State& state) {
  const Corpus& c = corpus(static_cast<std::size_t>(state.range(0)));
  const ChunkIndex index(c.chunks);
  const auto qs = questions(c);
  std::size_t i = 0;
  for (auto _ : state) {
    auto r = LocalRetrieval::rank(index, asQuestion(qs[i++ % qs.size()]), EmbeddingChoice::none(), nullptr, nullptr);
    benchmark::DoNotOptimize(r.ranked.data());
  }
}

// Passes the chunks themselves instead of a ChunkIndex, so their preparation is paid in each
// iteration.
void BM_OursFromScratch(benchmark::State& state) {
  const Corpus& c = corpus(static_cast<std::size_t>(state.range(0)));
  const auto qs = questions(c);
  std::size_t i = 0;
  for (auto _ : state) {
    auto r = LocalRetrieval::rank(c.chunks, asQuestion(qs[i++ % qs.size()]), EmbeddingChoice::none(), nullptr, nullptr);
    benchmark::DoNotOptimize(r.ranked.data());
  }
}

void BM_FTS5(benchmark::State& state) {
  const Corpus& c = corpus(static_cast<std::size_t>(state.range(0)));
  corvane::testing::TempDir dir;
  corvane::core::SQLiteDatabase db(dir / "fts.sqlite");
  db.exec("CREATE VIRTUAL TABLE chunks USING fts5(text)");
  // One transaction for all inserts avoids a commit per row. Filling the table happens before
  // timing starts.
  db.transaction([&] {
    for (const auto& chunk : c.chunks) db.execute("INSERT INTO chunks(text) VALUES (?)", {chunk.text});
  });
  const auto qs = questions(c);
  std::vector<std::string> matches;
  for (const auto& words : qs) {
    std::string m;
    // Gives "a" OR "b", so a chunk matches on one word; FTS5 would otherwise require all of them.
    // The vocabulary holds no quotes, so nothing needs escaping.
    for (const auto& w : words) m += (m.empty() ? "\"" : " OR \"") + w + "\"";
    matches.push_back(m);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    std::vector<std::pair<std::int64_t, double>> ranked;
    // FTS5's bm25() is lower for better matches, so ascending order puts the best first. The rows
    // are collected so that fetching them is part of the measured work.
    db.forEachRow("SELECT rowid, bm25(chunks) FROM chunks WHERE chunks MATCH ? ORDER BY bm25(chunks)",
                  {matches[i++ % matches.size()]},
                  [&](const corvane::core::SQLRowReader& row) { ranked.emplace_back(row.integer(0), row.real(1)); });
    benchmark::DoNotOptimize(ranked.data());
  }
}

BENCHMARK(BM_OursPrepared)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursRankedCopies)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
// The unit differs from the other benchmarks here, which is why RatioReporter converts times
// before they are divided.
BENCHMARK(BM_OursFromScratch)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FTS5)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// Keeps the per-iteration times to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Seconds per iteration under the full benchmark name, such as "BM_FTS5/1000", which main looks
  // up.
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime() * multiplier(r.time_unit);
    // The base class still prints the usual table.
    ConsoleReporter::ReportRuns(runs);
  }
  static double multiplier(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-9;
      case benchmark::kMicrosecond: return 1e-6;
      case benchmark::kMillisecond: return 1e-3;
      default: return 1;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // These sizes must match the Arg values above, as they form the names to look up.
  for (const char* n : {"1000", "10000", "50000"}) {
    const auto ours = reporter.times.find(std::string("BM_OursPrepared/") + n);
    const auto copies = reporter.times.find(std::string("BM_OursRankedCopies/") + n);
    const auto scratch = reporter.times.find(std::string("BM_OursFromScratch/") + n);
    const auto peer = reporter.times.find(std::string("BM_FTS5/") + n);
    // A benchmark filter can leave out either side, and without both there is no ratio for this
    // size.
    if (ours == reporter.times.end() || peer == reporter.times.end()) continue;
    // Below 1 means ours is faster: 2 ms against 4 ms prints 0.50.
    std::printf("%6s chunks: ours/peer %.2f", n, ours->second / peer->second);
    if (copies != reporter.times.end()) std::printf("  (with chunk copies: %.2f)", copies->second / peer->second);
    if (scratch != reporter.times.end()) std::printf("  (tokenising every call: %.1f)", scratch->second / peer->second);
    std::printf("\n");
  }
  benchmark::Shutdown();
}
