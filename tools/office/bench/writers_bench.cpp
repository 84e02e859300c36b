// Speed of the DOCX writer beside pandoc on the same Markdown:
//
//   Office/docx/2M/ours   DocxWriter.document of a 2,000,000-character
//                         Markdown text (headings, paragraphs with emphasis,
//                         links and formulas, lists, tables, code)
//   Office/docx/2M/peer   pandoc -f markdown -t docx on the same text, in a
//                         child process (its start-up time included)
//
// pandoc comes from Debian (apt-get install pandoc); the peer is skipped
// when it is missing. The Markdown file lives in $TMPDIR while the benchmark
// runs.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "corvane/office/writers/docx_writer.h"

namespace {

using namespace corvane::office;

std::string markdown() {
  static const std::string text = [] {
    std::string out;
    int section = 0;
    while (out.size() < 2'000'000) {
      ++section;
      out += "# Hoofdstuk " + std::to_string(section) + "\n\n";
      out += "Dit is een alinea met **vette** en *schuine* tekst, een [link](https://example.org/" +
             std::to_string(section) + ") en een formule $x^2 + \\frac{a}{b}$. ";
      out += "Nog wat woorden om de regel te vullen, zodat de alinea een paar regels lang wordt.\n\n";
      out += "## Punten\n\n- eerste punt\n- tweede punt met `code`\n  - genest punt\n\n1. stap een\n2. stap twee\n\n";
      out += "| Kolom A | Kolom B | Kolom C |\n|---|---|---|\n| 1 | twee | 3,5 |\n| 4 | vijf | 6,5 |\n\n";
      out += "```\nint main() {\n  return 0;\n}\n```\n\n";
    }
    out.resize(2'000'000);
    return out;
  }();
  return text;
}

class TempMarkdown {
 public:
  TempMarkdown() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("writers-bench-" + std::to_string(rd()) + ".md");
    std::ofstream(path_) << markdown();
  }
  ~TempMarkdown() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    std::filesystem::remove(path_.string() + ".docx", ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void docxOurs(benchmark::State& state) {
  const std::string text = markdown();
  for (auto _ : state) {
    DocxWriter writer({}, "Velmora");
    const std::string bytes = writer.document(text);
    benchmark::DoNotOptimize(bytes.data());
  }
}

void docxPeer(benchmark::State& state) {
  if (std::system("command -v pandoc >/dev/null 2>&1") != 0) {
    state.SkipWithError("pandoc is not installed");
    return;
  }
  const TempMarkdown file;
  const std::string command = "pandoc -f markdown -t docx -o '" + file.path().string() + ".docx' '" +
                              file.path().string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pandoc failed");
  }
}

}  // namespace

BENCHMARK(docxOurs)->Name("Office/docx/2M/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(docxPeer)->Name("Office/docx/2M/peer")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
