// Arbitrary bytes as a PDF: what the reader asks of each page to sort it
// (text layer, page size, and the images and painting operators its content
// streams draw, forms included) must come back as values or as nothing for
// a page that cannot be read, never as a crash or a runaway walk through
// forms that draw each other. The counts are never negative, and a page's
// render scale, when it has one, is a finite positive number.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "corvane/documents/pdf_engine.h"
#include "corvane/documents/pdf_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane::documents;
  const PdfDocument document(corvane::core::ByteView(data, size));
  if (!document.opened()) return 0;
  const int pages = std::min(document.pageCount(), 8);
  for (int page = -1; page <= pages; ++page) {  // one before and one past the pages too
    const auto text = document.pageText(page, CORVANE_PDF_TEXT_PHYSICAL);
    std::int64_t characters = 0;
    if (text) {
      for (const char c : *text) characters += (c != ' ' && c != '\n' && c != '\t' && c != '\r') ? 1 : 0;
    }
    const auto content = document.pageContent(page);
    if (content && (content->images < 0 || content->paths < 0)) std::abort();
    (void)classifyPage(characters, content ? content->images : 0, content ? content->paths : 0);
    if (const auto pageSize = document.pageSize(page)) {
      const auto scale = pdfRenderScale(pageSize->width, pageSize->height);
      if (scale && !(std::isfinite(*scale) && *scale > 0)) std::abort();
    }
  }
  return 0;
}
