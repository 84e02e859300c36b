/*
 * Turns a range of PDF pages into PNG files named after their page number. The path overload reads
 * the file and supplies a `save` that writes by path; the overload taking bytes does the drawing
 * for both and leaves the writing to its caller. Pages count from 1 outside and from 0 in the
 * engine. A PDF that cannot be opened throws, while a page that cannot be drawn is left out.
 */
#include "corvane/office/renderers/page_images.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <string>

#include "corvane/office/tools_office_error.h"
#include "office_pdf.h"
#include "renderers/renderer_files.h"

namespace corvane::office::OfficeProcess {
namespace {

// One page as PNG bytes, or nothing when it cannot be drawn or encoded.
// The engine gives the page's crop box already turned upright by its
// declared rotation, and draws it that way.
std::optional<std::string> drawPage(const documents::PdfDocument& document, int index) {
  const auto upright = document.pageSize(index);
  if (!upright) return std::nullopt;
  const PixelSize size = pageImageSize(upright->width, upright->height);
  if (size.width <= 0 || size.height <= 0) return std::nullopt;
  // The same formula as in pageImageSize: the engine gets both the pixel size and the scale, so a
  // change to one without the other would make them disagree.
  const double scale = upright->width < 1 ? 2.0 : std::min(1000.0 / upright->width, 2.0);
  return document.pagePng(index, size.width, size.height, scale);
}

}  // namespace

// Scales to 1000 pixels wide but never beyond twice the page's size: 595 by 842 gives 1000 by
// 1415, and 400 by 300 gives 800 by 600. A width under 1 takes the factor 2 instead of dividing by
// it, and may round to 0, which drawPage refuses.
PixelSize pageImageSize(double uprightWidth, double uprightHeight) {
  const double scale = uprightWidth < 1 ? 2.0 : std::min(1000.0 / uprightWidth, 2.0);
  return {static_cast<int>(std::lround(uprightWidth * scale)), static_cast<int>(std::lround(uprightHeight * scale))};
}

PageImages renderPageImages(const std::filesystem::path& pdf, const std::filesystem::path& outputFolder,
                            std::int64_t firstPage, std::int64_t lastPage) {
  const auto bytes = renderers::readFileBytes(pdf);
  if (!bytes) throw ToolsOfficeError("De PDF kon niet worden geopend.");
  const auto save = [&](const std::string& name, const std::string& png) {
    const auto target = outputFolder / name;
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (out) out.write(png.data(), static_cast<std::streamsize>(png.size()));
    if (!out) {
      throw std::filesystem::filesystem_error("De paginabeelden konden niet worden geschreven.", target,
                                              std::make_error_code(std::errc::io_error));
    }
  };
  return renderPageImages(*bytes, outputFolder, firstPage, lastPage, save);
}

PageImages renderPageImages(std::string_view pdf, const std::filesystem::path& outputFolder, std::int64_t firstPage,
                            std::int64_t lastPage,
                            const std::function<void(const std::string& name, const std::string& png)>& save) {
  const documents::PdfDocument document(pdfDocumentEngine(), core::byteView(pdf));
  if (!document.opened()) throw ToolsOfficeError("De PDF kon niet worden geopend.");

  PageImages result;
  result.pageCount = document.pageCount();
  // The page count is already set here, so a caller asking for page 5 of 3 gets no images but can
  // still report the 3.
  if (firstPage > result.pageCount || lastPage < firstPage) return result;
  const std::int64_t end = std::min(lastPage, result.pageCount);
  for (std::int64_t number = std::max<std::int64_t>(firstPage, 1); number <= end; ++number) {
    const auto png = drawPage(document, static_cast<int>(number - 1));
    if (!png) continue;
    const std::string name = "page-" + std::to_string(number) + ".png";
    save(name, *png);
    // Recorded only after `save` returns; `outputFolder` merely forms the path here, and nothing
    // is opened through it.
    result.images.push_back(outputFolder / name);
  }
  return result;
}

}  // namespace corvane::office::OfficeProcess
