// Text lookups with parameters beside a plain map lookup of the same text.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "corvane/foundation/translation_catalogs.h"

namespace {

using corvane::foundation::TextParams;
using corvane::foundation::TranslationCatalogs;

void BM_L10nLookupWithParams(benchmark::State& state) {
  TranslationCatalogs catalogs(CORVANE_BENCH_RESOURCES_DIR, "Velmora");
  const TextParams params{{"name", "Ada"}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(catalogs.text("COMMON.WELCOME", "de", params));
  }
}
BENCHMARK(BM_L10nLookupWithParams)->Name("L10n/lookupWithParams/ours");

void BM_PlainMapLookup(benchmark::State& state) {
  const std::map<std::string, std::string, std::less<>> texts{{"COMMON.WELCOME", "Willkommen bei Velmora, Ada!"}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::string(texts.at("COMMON.WELCOME")));
  }
}
BENCHMARK(BM_PlainMapLookup)->Name("L10n/lookupWithParams/peer");

}  // namespace
