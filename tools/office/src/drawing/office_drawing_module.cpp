// The entry of libcorvane_office_drawing.so (office_drawing.h): the
// renderers that draw with cairo and pango, handed to the office module
// through one table.

#include "corvane/office/drawing/office_drawing.h"

namespace {

using namespace corvane::office;

SlideRenderer::Rendered slidesPdf(std::string_view pptx) { return SlideRenderer::open(pptx).render(); }

SheetRenderer::Rendered sheetsPdf(std::string_view xlsx) { return SheetRenderer::render(xlsx); }

std::optional<std::string> composedPdf(const AttributedDocument& document, const PDFComposer::Footer& footer,
                                      const PDFComposer::Page& page) {
  return PDFComposer::render(document, footer, page);
}

constexpr OfficeDrawingTable kTable{kOfficeDrawingVersion, kOfficeDrawingAbi, slidesPdf, sheetsPdf, composedPdf};

}  // namespace

extern "C" __attribute__((visibility("default"))) const OfficeDrawingTable* corvane_office_drawing() {
  return &kTable;
}
