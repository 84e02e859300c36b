#pragma once

// The office module's drawing back end (slides and worksheets drawn as PDF
// pages, the PDF composer of the Markdown and Word routes) lives in a
// library of its own, libcorvane_office_drawing.so, loaded the first time
// something is drawn: cairo, pango and what they bring (pixman, fontconfig's
// shaping stack, HarfBuzz, fribidi, thai, datrie) cost every program that
// links them time at start, while most runs draw nothing. The library is
// looked for beside the executable (the installed layout and the build's
// app/ folder), then in the folder the build put it in (tests and developer
// commands run from their own folders); never at a path from outside input.
//
// Both sides are built together by the same compiler, so the table passes
// the renderers' own C++ types; the version and the ABI mark refuse a
// library from another build.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/office/renderers/sheet_renderer.h"
#include "corvane/office/renderers/slide_renderer.h"
#include "corvane/office/writers/attributed_document.h"

namespace corvane::office {

// Bumped whenever the table's layout or a function's meaning changes.
inline constexpr int kOfficeDrawingVersion = 1;
// The C++ ABI both sides must share (the compiler's and the standard
// library's string layout).
inline constexpr int kOfficeDrawingAbi = __GXX_ABI_VERSION * 10 + _GLIBCXX_USE_CXX11_ABI;

inline constexpr const char* kOfficeDrawingLibrary = "libcorvane_office_drawing.so";
// The library's one entry point: `const OfficeDrawingTable* (void)`.
inline constexpr const char* kOfficeDrawingEntry = "corvane_office_drawing";

struct OfficeDrawingTable {
  int version;
  int abi;
  // SlideRenderer::open(pptx).render(), with its errors.
  SlideRenderer::Rendered (*renderSlides)(std::string_view pptx);
  // SheetRenderer::render(xlsx), with its errors.
  SheetRenderer::Rendered (*renderSheets)(std::string_view xlsx);
  // PDFComposer::render.
  std::optional<std::string> (*composePdf)(const AttributedDocument& document, const PDFComposer::Footer& footer,
                                           const PDFComposer::Page& page);
};

using OfficeDrawingEntry = const OfficeDrawingTable* (*)();

struct OfficeDrawingLoad {
  const OfficeDrawingTable* table = nullptr;
  // Why no table was found (the last folder's reason), when none was.
  std::string problem;
};

// The first drawing library in `folders` that loads and has a table of this
// version and ABI. A library once loaded stays loaded (GLib's types, which
// pango registers, cannot be unloaded).
OfficeDrawingLoad loadOfficeDrawing(const std::vector<std::filesystem::path>& folders);

// Where the process looks: beside the executable, then the build's folder.
std::vector<std::filesystem::path> officeDrawingFolders();

// The process's drawing library, loaded by the first call (once, whichever
// thread asks first; the others wait for it) from officeDrawingFolders(). A
// failure is kept: the library does not appear later in a run.
const OfficeDrawingLoad& processOfficeDrawing();

// The drawings the rest of the module asks for, through `drawing` (the
// process's library unless given). Without the library each throws
// ToolsOfficeError naming what could not be drawn and why; otherwise they
// are the renderers' own results and errors.
SlideRenderer::Rendered drawSlides(std::string_view pptx);
SlideRenderer::Rendered drawSlides(const OfficeDrawingLoad& drawing, std::string_view pptx);
SheetRenderer::Rendered drawSheets(std::string_view xlsx);
SheetRenderer::Rendered drawSheets(const OfficeDrawingLoad& drawing, std::string_view xlsx);
std::optional<std::string> composePdf(const AttributedDocument& document, const PDFComposer::Footer& footer,
                                      const PDFComposer::Page& page);
std::optional<std::string> composePdf(const OfficeDrawingLoad& drawing, const AttributedDocument& document,
                                      const PDFComposer::Footer& footer, const PDFComposer::Page& page);

}  // namespace corvane::office
