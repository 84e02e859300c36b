#pragma once

// PDF documents read through the PDF engine library
// (libcorvane_documents_pdf.so, poppler), loaded on the first PDF: poppler
// and the libraries it brings (NSS, GLib's poppler binding, its fonts and
// image codecs) cost every executable that links them time at start, while
// most runs never open a PDF. The library is looked for beside the
// executable (the installed layout and the build's app/ folder), then in the
// folder the build put it in (tests and developer commands run from their own
// folders); never at a path from outside input.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "corvane/core/bytes.h"
#include "corvane/core/error.h"
#include "corvane/documents/pdf_engine_table.h"

namespace corvane::documents {

// The engine library could not be loaded; the message says why. Readers turn
// it into their own failure where the PDF is read.
class PdfEngineUnavailable : public Error {
 public:
  using Error::Error;
};

inline constexpr const char* kPdfEngineLibrary = "libcorvane_documents_pdf.so";

struct PdfEngineLoad {
  const CorvanePdfEngineTable* table = nullptr;
  // Why no table was found (the last folder's reason), when none was.
  std::string problem;
};

// The first engine library in `folders` that loads and has a table of this
// version. A library once loaded stays loaded (poppler cannot be unloaded).
PdfEngineLoad loadPdfEngine(const std::vector<std::filesystem::path>& folders);

// Where the process looks: beside the executable, then the build's folder.
std::vector<std::filesystem::path> pdfEngineFolders();

// The process's engine, loaded by the first call (once, whichever thread
// asks first; the others wait for it) from pdfEngineFolders(). A failure is
// kept: the library does not appear later in a run.
const PdfEngineLoad& processPdfEngine();
// The same; throws PdfEngineUnavailable when it could not be loaded.
const CorvanePdfEngineTable& pdfEngine();

struct PdfPageSize {
  double width = 0;
  double height = 0;
};

struct PdfPixels {
  int width = 0;
  int height = 0;
  int bytesPerRow = 0;
  std::vector<unsigned char> data;
};

struct PdfPageContent {
  std::int64_t images = 0;
  std::int64_t paths = 0;
  // The page's content streams inflate to more than was allowed: nothing
  // counted.
  bool tooLarge = false;
};

// One opened document; used by one thread at a time.
class PdfDocument {
 public:
  enum class Status { opened, damaged, encrypted };

  // Throws PdfEngineUnavailable when the engine cannot be loaded.
  explicit PdfDocument(core::ByteView bytes);
  PdfDocument(const CorvanePdfEngineTable& engine, core::ByteView bytes);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  Status status() const noexcept { return status_; }
  bool opened() const noexcept { return document_ != nullptr; }
  int pageCount() const;
  // Pages count from 0; none when the page cannot be read.
  std::optional<std::string> pageText(int page, CorvanePdfTextLayout layout) const;
  std::optional<PdfPageSize> pageSize(int page) const;
  // What the page draws, as pageContent of the engine's table counts it.
  // `maxBytes`: what the page's content streams may inflate to together.
  std::optional<PdfPageContent> pageContent(int page, std::int64_t maxBytes = INT64_MAX) const;
  std::optional<PdfPixels> render(int page, double dpi, CorvanePdfRendering rendering) const;
  std::optional<std::string> pagePng(int page, int width, int height, double scale) const;

 private:
  const CorvanePdfEngineTable& engine_;
  CorvanePdfDocument* document_ = nullptr;
  Status status_ = Status::damaged;
};

}  // namespace corvane::documents
