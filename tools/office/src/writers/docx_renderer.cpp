/*
 * Opens Word data as a zip package, passing the reader two fixed limits, and throws when the main
 * document part is absent.
 */
#include "corvane/office/writers/docx_renderer.h"

#include "corvane/office/tools_office_error.h"

namespace corvane::office {

DocxRenderer DocxRenderer::open(std::string_view data) {
  DocxRenderer renderer;
  renderer.package = ZipPackage::read(data, 5000, 104'857'600);
  if (!renderer.package.contains("word/document.xml")) throw ToolsOfficeError("Ongeldige Office-documentstructuur.");
  return renderer;
}

}  // namespace corvane::office
