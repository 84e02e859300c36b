// Pages per second of the own renderers beside the office suite on the same
// files:
//
//   Office/render/docx/ours    DocxRenderer.render of a Word file of about
//                              30 pages, written by DocxWriter
//   Office/render/docx/peer    soffice --convert-to pdf of the same file, the
//                              way the render tool runs it (sandboxed, fresh
//                              profile); one conversion runs first so the
//                              suite's files are in the page cache
//   Office/render/xlsx/ours    SheetRenderer.render of a 2,000-row workbook
//   Office/render/xlsx/peer    soffice on the same workbook
//   Office/render/pptx/ours    SlideRenderer.render of a 40-slide deck written
//                              by PptxWriter
//   Office/render/pptx/peer    soffice on the same deck
//
// The counter "pages/s" is the figure to compare. The peers are skipped when
// soffice or the command sandbox is missing.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "corvane/documents/pdf_engine.h"

#include "corvane/office/renderers/office_process.h"
#include "corvane/office/renderers/sheet_renderer.h"
#include "corvane/office/renderers/slide_renderer.h"
#include "corvane/office/writers/pptx_writer.h"
#include "corvane/office/spreadsheet/workbook_writer.h"
#include "corvane/office/writers/docx_renderer.h"
#include "corvane/office/writers/docx_writer.h"
#include "../src/renderers/renderer_files.h"

namespace {

using namespace corvane::office;

const std::string& wordFile() {
  static const std::string bytes = [] {
    std::string markdown;
    for (int section = 1; section <= 30; ++section) {
      markdown += "# Hoofdstuk " + std::to_string(section) + "\n\n";
      for (int p = 0; p < 6; ++p)
        markdown += "Dit is alinea " + std::to_string(p) + " met **vette** en *schuine* woorden, die over "
                    "meerdere regels loopt zodat de opmaak echt werk heeft aan het afbreken van de regels.\n\n";
      markdown += "- eerste punt\n- tweede punt\n\n";
    }
    return DocxWriter({}, "Corvane").document(markdown);
  }();
  return bytes;
}

const std::string& sheetFile() {
  static const std::string bytes = [] {
    InputSheet sheet{"Data", {}};
    sheet.rows.push_back({InputCell::ofValue(CellValue::string("Naam")), InputCell::ofValue(CellValue::string("Bedrag"))});
    for (int r = 0; r < 2000; ++r)
      sheet.rows.push_back({InputCell::ofValue(CellValue::string("Regel " + std::to_string(r))),
                            InputCell::ofValue(CellValue::number(r * 1.5))});
    return createWorkbook({sheet}, "1565C0").bytes;
  }();
  return bytes;
}

const std::string& slideFile() {
  static const std::string bytes = [] {
    std::string markdown = "# Jaarplan\n\nOverzicht\n\n";
    for (int slide = 1; slide < 40; ++slide)
      markdown += "## Onderwerp " + std::to_string(slide) +
                  "\n\n- Eerste punt met wat tekst\n- Tweede punt\n- Derde punt met **nadruk**\n\n";
    PptxWriter writer({}, std::nullopt, "Corvane");
    writer.build(markdown);
    return writer.packageData("Jaarplan");
  }();
  return bytes;
}

int pageCount(const std::string& pdf) {
  const corvane::documents::PdfDocument doc(corvane::core::byteView(pdf));
  return doc.pageCount();
}

template <typename Render>
void ours(benchmark::State& state, Render render) {
  std::int64_t pages = 0;
  for (auto _ : state) {
    const std::string pdf = render();
    pages += pageCount(pdf);
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}

void peer(benchmark::State& state, const std::string& bytes, const std::string& extension) {
  const char* path = std::getenv("PATH");
  const auto soffice = OfficeProcess::locateSoffice(path ? std::optional<std::string>(path) : std::nullopt);
  if (!soffice || !OfficeProcess::sandboxAvailable()) {
    state.SkipWithError("soffice or the command sandbox is missing");
    return;
  }
  const auto folder = OfficeProcess::makeWorkFolder();
  const auto input = folder / ("bestand" + extension);
  std::ofstream(input, std::ios::binary) << bytes;
  const auto program = OfficeProcess::canonicalPath(*soffice);
  OfficeProcess::convertToPDF(program, input, folder);  // warm the page cache
  std::int64_t pages = 0;
  for (auto _ : state) {
    const auto pdf = OfficeProcess::convertToPDF(program, input, folder);
    pages += pageCount(renderers::readFileBytes(pdf).value_or(""));
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

void docxRenderOurs(benchmark::State& state) {
  ours(state, [] { return DocxRenderer::open(wordFile()).render().pdf; });
}
void docxRenderPeer(benchmark::State& state) { peer(state, wordFile(), ".docx"); }
void xlsxRenderOurs(benchmark::State& state) {
  ours(state, [] { return SheetRenderer::render(sheetFile()).pdf; });
}
void xlsxRenderPeer(benchmark::State& state) { peer(state, sheetFile(), ".xlsx"); }
void pptxRenderOurs(benchmark::State& state) {
  ours(state, [] { return SlideRenderer::open(slideFile()).render().pdf; });
}
void pptxRenderPeer(benchmark::State& state) { peer(state, slideFile(), ".pptx"); }

}  // namespace

BENCHMARK(docxRenderOurs)->Name("Office/render/docx/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(docxRenderPeer)->Name("Office/render/docx/peer")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(xlsxRenderOurs)->Name("Office/render/xlsx/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(xlsxRenderPeer)->Name("Office/render/xlsx/peer")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(pptxRenderOurs)->Name("Office/render/pptx/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(pptxRenderPeer)->Name("Office/render/pptx/peer")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
