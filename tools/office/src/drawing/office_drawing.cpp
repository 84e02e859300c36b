/*
 * Hands slide decks, workbooks and documents to renderers that live in a separately loaded
 * library, reached through a table of functions. Each drawing function has a short form, which
 * uses the load result kept for the whole process, and a form that takes a load result from its
 * caller. Both end in drawingOr, so a missing table becomes a ToolsOfficeError before any renderer
 * is called.
 */
#include "corvane/office/drawing/office_drawing.h"

#include <cstring>
#include <optional>
#include <string>

#include "corvane/core/own_module.h"
#include "corvane/office/tools_office_error.h"

namespace corvane::office {

namespace {

// Why a module's table is not the one this program was built with.
std::optional<std::string> otherBuild(const OfficeDrawingTable* table) {
  // Version and abi must both match before a function in the table may be called; the null test
  // comes first so that no field of an absent table is read.
  if (table != nullptr && table->version == kOfficeDrawingVersion && table->abi == kOfficeDrawingAbi)
    return std::nullopt;
  const int version = table != nullptr ? table->version : 0;
  return "another build of the drawing library (version " + std::to_string(version) + ", this program needs " +
         std::to_string(kOfficeDrawingVersion) + ")";
}

}  // namespace

OfficeDrawingLoad loadOfficeDrawing(const std::vector<std::filesystem::path>& folders) {
  const auto found = core::loadOwnModule<OfficeDrawingTable>(
      folders, kOfficeDrawingLibrary, kOfficeDrawingEntry, otherBuild);
  return OfficeDrawingLoad{found.table, found.problem};
}

std::vector<std::filesystem::path> officeDrawingFolders() {
#ifdef CORVANE_OFFICE_DRAWING_DIR
  return core::ownModuleFolders(CORVANE_OFFICE_DRAWING_DIR);
#else
  return core::ownModuleFolders(nullptr);
#endif
}

// The result is kept even when it holds no table, so a failed load is not tried again and every
// later drawing call reports the same problem.
const OfficeDrawingLoad& processOfficeDrawing() {
  // A function-local static: the first caller loads, concurrent callers
  // wait for it.
  static const OfficeDrawingLoad loaded = loadOfficeDrawing(officeDrawingFolders());
  return loaded;
}

namespace {

// The table, or `what` could not be drawn, and why.
const OfficeDrawingTable& drawingOr(const OfficeDrawingLoad& drawing, const std::string& what) {
  // The message joins what failed with the loader's own reason, so the caller sees both.
  if (drawing.table == nullptr)
    throw ToolsOfficeError(what + ": de tekenmodule van dit programma ontbreekt of kon niet worden geladen (" +
                           drawing.problem + ").");
  return *drawing.table;
}

}  // namespace

SlideRenderer::Rendered drawSlides(std::string_view pptx) { return drawSlides(processOfficeDrawing(), pptx); }

SlideRenderer::Rendered drawSlides(const OfficeDrawingLoad& drawing, std::string_view pptx) {
  return drawingOr(drawing, "De dia's konden niet worden getekend").renderSlides(pptx);
}

SheetRenderer::Rendered drawSheets(std::string_view xlsx) { return drawSheets(processOfficeDrawing(), xlsx); }

SheetRenderer::Rendered drawSheets(const OfficeDrawingLoad& drawing, std::string_view xlsx) {
  return drawingOr(drawing, "Het werkblad kon niet worden getekend").renderSheets(xlsx);
}

std::optional<std::string> composePdf(const AttributedDocument& document, const PDFComposer::Footer& footer,
                                      const PDFComposer::Page& page) {
  return composePdf(processOfficeDrawing(), document, footer, page);
}

// An empty result can only come from the renderer itself; a missing module throws instead.
std::optional<std::string> composePdf(const OfficeDrawingLoad& drawing, const AttributedDocument& document,
                                      const PDFComposer::Footer& footer, const PDFComposer::Page& page) {
  return drawingOr(drawing, "De PDF kon niet worden opgemaakt").composePdf(document, footer, page);
}

}  // namespace corvane::office
