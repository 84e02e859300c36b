#include "corvane/office/drawing/office_drawing.h"

#include <dlfcn.h>

#include <cstring>
#include <system_error>

#include "corvane/office/tools_office_error.h"

namespace corvane::office {

OfficeDrawingLoad loadOfficeDrawing(const std::vector<std::filesystem::path>& folders) {
  OfficeDrawingLoad loaded;
  loaded.problem = std::string(kOfficeDrawingLibrary) + " not found";
  for (const auto& folder : folders) {
    const std::string path = (folder / kOfficeDrawingLibrary).string();
    // Never unloaded: GLib's types and pango's font maps cannot be.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) {
      const char* why = ::dlerror();
      loaded.problem = why != nullptr ? why : path + ": cannot be loaded";
      continue;
    }
    void* found = ::dlsym(library, kOfficeDrawingEntry);
    if (found == nullptr) {
      loaded.problem = path + ": no entry point " + kOfficeDrawingEntry;
      continue;
    }
    OfficeDrawingEntry entry = nullptr;
    static_assert(sizeof found == sizeof entry);
    std::memcpy(&entry, &found, sizeof entry);
    const OfficeDrawingTable* table = entry();
    if (table == nullptr || table->version != kOfficeDrawingVersion || table->abi != kOfficeDrawingAbi) {
      loaded.problem = path + ": another build of the drawing library (version " +
                       std::to_string(table != nullptr ? table->version : 0) + ", this program needs " +
                       std::to_string(kOfficeDrawingVersion) + ")";
      continue;
    }
    loaded.table = table;
    loaded.problem.clear();
    return loaded;
  }
  return loaded;
}

std::vector<std::filesystem::path> officeDrawingFolders() {
  std::vector<std::filesystem::path> folders;
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) folders.push_back(executable.parent_path());
#ifdef CORVANE_OFFICE_DRAWING_DIR
  folders.emplace_back(CORVANE_OFFICE_DRAWING_DIR);
#endif
  return folders;
}

const OfficeDrawingLoad& processOfficeDrawing() {
  // A function-local static: the first caller loads, concurrent callers
  // wait for it.
  static const OfficeDrawingLoad loaded = loadOfficeDrawing(officeDrawingFolders());
  return loaded;
}

namespace {

// The table, or `what` could not be drawn, and why.
const OfficeDrawingTable& drawingOr(const OfficeDrawingLoad& drawing, const std::string& what) {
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

std::optional<std::string> composePdf(const OfficeDrawingLoad& drawing, const AttributedDocument& document,
                                      const PDFComposer::Footer& footer, const PDFComposer::Page& page) {
  return drawingOr(drawing, "De PDF kon niet worden opgemaakt").composePdf(document, footer, page);
}

}  // namespace corvane::office
