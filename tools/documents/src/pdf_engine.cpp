/*
 * Loads the PDF engine library once per process and wraps its plain function table in C++ calls. A
 * PdfDocument opens its bytes through the table, keeps the engine's handle until destruction and
 * turns the table's integer answers into optionals. Texts and pictures come back through callbacks
 * that fill a local of the calling method, passed as the context pointer. A document that did not
 * open has a null handle, and then each page query answers with nullopt or a count of 0.
 */
#include "corvane/documents/pdf_engine.h"

#include <cstring>
#include <optional>
#include <string>

#include "corvane/core/own_module.h"

namespace corvane::documents {

namespace {

// Why a module's table is not the one this program was built with.
std::optional<std::string> otherEngine(const CorvanePdfEngineTable* table) {
  if (table != nullptr && table->version == CORVANE_PDF_ENGINE_VERSION) return std::nullopt;
  // A null table is reported as version 0.
  const int version = table != nullptr ? table->version : 0;
  return "another version of the engine (" + std::to_string(version) + ", this program needs " +
         std::to_string(CORVANE_PDF_ENGINE_VERSION) + ")";
}

}  // namespace

PdfEngineLoad loadPdfEngine(const std::vector<std::filesystem::path>& folders) {
  const auto found = core::loadOwnModule<CorvanePdfEngineTable>(
      folders, kPdfEngineLibrary, CORVANE_PDF_ENGINE_ENTRY, otherEngine);
  return PdfEngineLoad{found.table, found.problem};
}

std::vector<std::filesystem::path> pdfEngineFolders() {
#ifdef CORVANE_DOCUMENTS_PDF_DIR
  return core::ownModuleFolders(CORVANE_DOCUMENTS_PDF_DIR);
#else
  return core::ownModuleFolders(nullptr);
#endif
}

const PdfEngineLoad& processPdfEngine() {
  // A function-local static: the first caller loads, concurrent callers
  // wait for it.
  static const PdfEngineLoad loaded = loadPdfEngine(pdfEngineFolders());
  return loaded;
}

const CorvanePdfEngineTable& pdfEngine() {
  const PdfEngineLoad& loaded = processPdfEngine();
  if (loaded.table == nullptr) throw PdfEngineUnavailable(loaded.problem);
  return *loaded.table;
}

namespace {

// When append throws for want of memory, the engine's own catch turns it into answer 0, which the
// caller sees as nullopt.
void appendBytes(void* context, const char* data, std::size_t size) {
  static_cast<std::string*>(context)->append(data, size);
}

void copyPixels(void* context, int width, int height, int bytesPerRow, const unsigned char* data) {
  auto& pixels = *static_cast<std::optional<PdfPixels>*>(context);
  pixels.emplace();
  pixels->width = width;
  pixels->height = height;
  pixels->bytesPerRow = bytesPerRow;
  // The engine's image lives only during the callback, so its rows are copied, padding included: 4
  // bytes per row and height 2 give 8 bytes. Widening before the multiplication keeps large
  // pictures from overflowing int, as 40000 * 60000 would.
  pixels->data.assign(data, data + static_cast<std::ptrdiff_t>(bytesPerRow) * height);
}

}  // namespace

PdfDocument::PdfDocument(core::ByteView bytes) : PdfDocument(pdfEngine(), bytes) {}

PdfDocument::PdfDocument(const CorvanePdfEngineTable& engine, core::ByteView bytes) : engine_(engine) {
  int status = CORVANE_PDF_DAMAGED;
  document_ = engine_.open(bytes.data(), bytes.size(), &status);
  // The handle decides first; the status only tells apart the reasons for a null one.
  status_ = document_ != nullptr             ? Status::opened
            : status == CORVANE_PDF_ENCRYPTED ? Status::encrypted
                                              : Status::damaged;
}

PdfDocument::~PdfDocument() {
  if (document_ != nullptr) engine_.close(document_);
}

int PdfDocument::pageCount() const { return document_ != nullptr ? engine_.pageCount(document_) : 0; }

std::optional<std::string> PdfDocument::pageText(int page, CorvanePdfTextLayout layout) const {
  std::string text;
  if (document_ == nullptr || engine_.pageText(document_, page, layout, appendBytes, &text) == 0) return std::nullopt;
  return text;
}

std::optional<PdfPageSize> PdfDocument::pageSize(int page) const {
  PdfPageSize size;
  if (document_ == nullptr || engine_.pageSize(document_, page, &size.width, &size.height) == 0) return std::nullopt;
  return size;
}

std::optional<PdfPageContent> PdfDocument::pageContent(int page, std::int64_t maxBytes) const {
  PdfPageContent content;
  if (document_ == nullptr) return std::nullopt;
  const int answer = engine_.pageContent(document_, page, maxBytes, &content.images, &content.paths);
  if (answer == 0) return std::nullopt;
  // Answer 2 means the page's streams inflate past maxBytes. They were not scanned, so both counts
  // are 0 and say nothing about what the page draws.
  content.tooLarge = answer == 2;
  return content;
}

std::optional<PdfPixels> PdfDocument::render(int page, double dpi, CorvanePdfRendering rendering) const {
  std::optional<PdfPixels> pixels;
  if (document_ == nullptr || engine_.renderPage(document_, page, dpi, rendering, copyPixels, &pixels) == 0)
    return std::nullopt;
  return pixels;
}

std::optional<std::string> PdfDocument::pagePng(int page, int width, int height, double scale) const {
  std::string png;
  if (document_ == nullptr || engine_.pagePng(document_, page, width, height, scale, appendBytes, &png) == 0)
    return std::nullopt;
  return png;
}

}  // namespace corvane::documents
