/*
 * Builds the answer to a finished render: page images are made from the PDF, then a Dutch text
 * reports the result, followed by the images as data URLs when the caller wants them. With a held
 * output folder descriptor, files are read, written and removed by name beneath it; with a
 * negative one, by path. The slide layouts are read from the source copy before that copy is
 * removed.
 */
#include "corvane/office/renderers/render_result.h"

#include <unistd.h>

#include <memory>

#include "corvane/core/base64.h"
#include "corvane/office/renderers/page_images.h"
#include "corvane/office/writers/attributed_document.h"
#include "corvane/office/writers/office_image.h"
#include "corvane/office/tools_office_error.h"
#include "office_pdf.h"
#include "renderers/render_folder.h"
#include "renderers/renderer_files.h"

namespace corvane::office {
namespace {

using renderers::readFileBytes;

using renderers::join;

// Falls back to the bare file name, so a path without a virtual form does not show the host's
// folders.
std::string displayPath(const RenderResultInput& input, const std::filesystem::path& url) {
  if (input.virtualPath) {
    if (auto path = input.virtualPath(url)) return *path;
  }
  return "/" + url.filename().string();
}

// The document is opened here only to learn whether it is readable and how many pages it has;
// pageTextLine gets the raw bytes for each page. An unreadable PDF or an empty range gives no
// lines.
std::vector<std::string> pageTextsOf(const std::string& bytes, std::int64_t firstPage, std::int64_t lastPage) {
  const documents::PdfDocument document(pdfDocumentEngine(), core::byteView(bytes));
  if (!document.opened()) return {};
  const std::int64_t end = std::min<std::int64_t>(document.pageCount(), lastPage);
  if (end < firstPage) return {};
  std::vector<std::string> lines;
  for (std::int64_t page = std::max<std::int64_t>(firstPage, 1); page <= end; ++page)
    lines.push_back(pageTextLine(bytes, page));
  return lines;
}

}  // namespace

std::vector<std::string> pageTexts(const std::filesystem::path& pdf, std::int64_t firstPage, std::int64_t lastPage) {
  const auto bytes = readFileBytes(pdf);
  if (!bytes) return {};
  return pageTextsOf(*bytes, firstPage, lastPage);
}

core::JSONValue renderResult(const RenderResultInput& input) {
  const int held = input.outputFolderDescriptor;
  // With a held folder only the last component of the path counts, so the file must lie directly
  // in that folder.
  const auto readOutput = [held](const std::filesystem::path& file) {
    return held >= 0 ? renderers::readFileAt(held, file.filename().string()) : readFileBytes(file);
  };
  const auto pdf = readOutput(input.pdf);
  if (!pdf) throw ToolsOfficeError("De PDF kon niet worden geopend.");
  const auto pages =
      held < 0 ? OfficeProcess::renderPageImages(input.pdf, input.outputFolder, input.firstPage, input.lastPage)
               : OfficeProcess::renderPageImages(
                     *pdf, input.outputFolder, input.firstPage, input.lastPage,
                     [&](const std::string& name, const std::string& png) {
                       // Writes beneath the held folder, and fails with the same exception as the
                       // path overload of renderPageImages, so callers see one kind of error on
                       // both routes.
                       if (!renderers::writeFileAt(held, name, png))
                         throw std::filesystem::filesystem_error("De paginabeelden konden niet worden geschreven.",
                                                                 input.outputFolder / name,
                                                                 std::make_error_code(std::errc::io_error));
                     });

  // The layouts come from the copy the render was made of: the source's
  // path, read again now, could lead elsewhere by now.
  std::optional<std::string> catalogue;
  // Has to come before the removal below, which deletes the copy that is read here.
  if (input.extension == ".pptx" && input.layoutCatalogue) {
    const auto bytes = input.sourceCopy.empty() ? std::nullopt : readOutput(input.sourceCopy);
    catalogue = input.layoutCatalogue(bytes.value_or(std::string()));
  }

  // For a .pdf the source copy is itself the PDF being shown, so it stays; for other types it was
  // only input to the conversion.
  if (input.extension != ".pdf" && !input.sourceCopy.empty()) {
    if (held >= 0) {
      ::unlinkat(held, input.sourceCopy.filename().c_str(), 0);
    } else {
      // The error code keeps remove from throwing: a copy left behind does not spoil a finished
      // render.
      std::error_code ignored;
      std::filesystem::remove(input.sourceCopy, ignored);
    }
  }


  std::vector<std::string> texts;
  // Text is extracted only when the page descriptions are asked for and at least one image was
  // made.
  if (input.describePages && !pages.images.empty()) texts = pageTextsOf(*pdf, input.firstPage, input.lastPage);

  const std::int64_t count = pages.pageCount;
  std::vector<std::string> lines;
  // This is the page count of the whole document, not of the window: a window of 1 to 10 in a
  // document of 25 pages reports 25.
  lines.push_back("Gerenderd: " + input.pathArgument + " \u2192 " + std::to_string(count) + " " +
                  (count == 1 ? "pagina" : "pagina's") + input.engineNote + ".");
  lines.push_back("PDF: " + displayPath(input, input.pdf));
  if (pages.images.empty()) {
    lines.push_back("Geen pagina's in het bereik " + std::to_string(input.firstPage) + "\u2013" +
                    std::to_string(input.lastPage) + ".");
  } else {
    std::vector<std::string> paths;
    for (const auto& image : pages.images) paths.push_back(displayPath(input, image));
    lines.push_back("Paginabeelden: " + join(paths, ", "));
    if (!input.describePages) {
      const auto last = input.firstPage + static_cast<std::int64_t>(pages.images.size()) - 1;
      lines.push_back("De beelden van pagina " + std::to_string(input.firstPage) + "\u2013" + std::to_string(last) +
                      " volgen hieronder als je model afbeeldingen kan bekijken; "
                      "open ze niet met read_file en render niet opnieuw om ze terug te zien: alle beelden van "
                      "deze beurt blijven zichtbaar. Render alleen opnieuw nadat het bestand is veranderd.");
    }
  }
  if (!texts.empty())
    lines.push_back(
        "Je model kan de paginabeelden niet zien. De tekst per pagina (controleer volgorde, lege pagina's en de "
        "waarschuwingen):\n" +
        join(texts, "\n"));
  if (!input.warnings.empty()) lines.push_back("Waarschuwingen bij het renderen:\n- " + join(input.warnings, "\n- "));
  if (!input.chartLines.empty()) lines.push_back("Grafieken: " + join(input.chartLines, "; ") + ".");
  // Points to the next window: with 25 pages and lastPage 10 it names firstPage=11, and with
  // lastPage equal to the count nothing is added.
  if (input.lastPage < count) lines.push_back("Bekijk de volgende pagina's met firstPage=" + std::to_string(input.lastPage + 1) + ".");
  if (catalogue && !catalogue->empty()) lines.push_back(*catalogue);

  // Drops empty entries, so an empty text from elsewhere leaves no blank line in the answer.
  std::vector<std::string> kept;
  for (auto& line : lines)
    if (!line.empty()) kept.push_back(std::move(line));
  const std::string text = join(kept, "\n");

  // The answer has two shapes: a plain string here, or an array of blocks below.
  // renderDocumentTool tells them apart with isArray and passes the array on as content parts.
  if (pages.images.empty() || input.describePages || !input.renderImageBlocks) return core::JSONValue(text);
  using core::JSONValue;
  JSONValue::Array blocks;
  blocks.push_back(JSONValue::object({{"type", "text"}, {"text", text}}));
  for (const auto& image : pages.images) {
    // Read back through the same route as it was written. An image that cannot be read or encoded
    // loses only its block; the text above still lists its path.
    const auto png = readOutput(image);
    if (!png) continue;
    const auto jpeg = OfficeImage::encode(*png, true, 80);
    if (!jpeg) continue;
    blocks.push_back(JSONValue::object(
        {{"type", "image_url"},
         {"image_url", JSONValue::object({{"url", "data:image/jpeg;base64," + core::base64Encode(std::string_view(*jpeg))}})}}));
  }
  return JSONValue(std::move(blocks));
}

}  // namespace corvane::office
