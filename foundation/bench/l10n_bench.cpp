// Text lookups with parameters beside the same work by hand: a plain map
// lookup of the text and its placeholders filled. And the language list's
// check that a shipped catalogue holds texts, which the start makes on the
// GUI thread, beside nlohmann-json's validating read of the same file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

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

// A fresh set of catalogues each round: the answer is kept once known, and
// the start asks once. The file is read every round, as at the start.
void BM_L10nHasTexts(benchmark::State& state) {
  for (auto _ : state) {
    TranslationCatalogs catalogs(CORVANE_BENCH_RESOURCES_DIR, "Velmora");
    benchmark::DoNotOptimize(catalogs.hasTexts("en"));
  }
}
BENCHMARK(BM_L10nHasTexts)->Name("L10n/hasTexts/ours");

// The established library's validating read of the same file, which gives
// no answer: what a check that reads the whole text costs with it.
void BM_AcceptByPeer(benchmark::State& state) {
  const auto file = std::filesystem::path(CORVANE_BENCH_RESOURCES_DIR) / "i18n" / "en.json";
  for (auto _ : state) {
    std::ifstream in(file, std::ios::binary);
    std::string text(std::filesystem::file_size(file), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    benchmark::DoNotOptimize(nlohmann::json::accept(text));
  }
}
BENCHMARK(BM_AcceptByPeer)->Name("L10n/hasTexts/peer");

// The same text by hand: the template found in a plain map and its
// placeholders ("{{ name }}", spaces allowed) filled from a plain map.
void BM_ByHand(benchmark::State& state) {
  const std::map<std::string, std::string, std::less<>> texts{
      {"COMMON.WELCOME", "Willkommen bei {{ appTitle }}, {{name}}!"}};
  const std::map<std::string, std::string, std::less<>> values{{"appTitle", "Velmora"}, {"name", "Ada"}};
  auto trimmed = [](std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
  };
  for (auto _ : state) {
    const std::string& text = texts.find(std::string_view("COMMON.WELCOME"))->second;
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t at = 0;
    while (true) {
      const std::size_t open = text.find("{{", at);
      const std::size_t close = open == std::string::npos ? open : text.find("}}", open + 2);
      if (close == std::string::npos) break;
      out.append(text, at, open - at);
      const std::string_view name = trimmed(std::string_view(text).substr(open + 2, close - open - 2));
      if (const auto value = values.find(name); value != values.end()) {
        out += value->second;
      } else {
        out.append(text, open, close + 2 - open);
      }
      at = close + 2;
    }
    out.append(text, at);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ByHand)->Name("L10n/lookupWithParams/peer");

}  // namespace
