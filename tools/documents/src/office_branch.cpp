// The extractor's branches for Word, PowerPoint, OpenDocument and workbooks.

#include "corvane/documents/office_readers.h"
#include "corvane/documents/spreadsheet_reader.h"
#include "corvane/core/cancellation.h"
#include "readers.h"

namespace corvane::documents::readers {

namespace {

// Opens the bytes as a zip archive under the inflation limit and runs the given converter on it
// with the extraction's shared budget. The archive exists only for the length of this call, so the
// returned result has to own its data.
template <class F>
OfficeMarkdownResult convertPackage(core::ByteView bytes, Extraction& extraction, F&& convert) {
  try {
    const ZipArchive archive(bytes, extraction.options.maxInflatedBytes);
    return convert(archive, &extraction.budget);
  } catch (const LocalDocumentError&) {
    // Handlers are tried in order, so the specific types stand before the general one. Behind it,
    // an error that already has its final form would be wrapped a second time.
    throw;
  } catch (const core::CancelledError&) {
    throw;
  } catch (const std::exception& e) {
    throw unreadable(kOpenPrefix, e.what());
  }
}

}  // namespace

// Reads a Word or PowerPoint package into one page. Any format other than docx goes to the
// presentation converter, so callers must pass only these two kinds.
void readOfficeOpenXML(core::ByteView bytes, LocalDocumentFormat format, Extraction& extraction) {
  auto result = convertPackage(bytes, extraction, [&](const ZipArchive& archive, ExtractionBudget* budget) {
    return format == LocalDocumentFormat::docx ? WordMarkdown::convert(archive, budget)
                                               : PresentationMarkdown::convert(archive, budget);
  });
  if (result.truncated) extraction.incomplete = true;
  // The whole document becomes page 1, however many slides or sections it has.
  extraction.pages.push_back({1, LocalPageSource::office, std::move(result.markdown), std::nullopt, std::nullopt});
  for (auto& w : result.warnings) extraction.warnings.push_back(std::move(w));
  // Without pictures there is nothing left unseen, so no visual warning is added.
  if (result.imageCount == 0) return;
  if (extraction.options.ocr == LocalOCRMode::off) {
    extraction.warnings.emplace_back(kVisualNotReviewed);
    return;
  }
  // Recognition needs the image bytes in the result, so it runs before the result goes out of
  // scope. A count of zero gives the same warning as OCR switched off.
  const int recognised = recognizeEmbeddedImages(result.images, extraction);
  if (recognised >= 1) {
    extraction.warnings.push_back("Tekst in " + std::to_string(recognised) +
                                  " afbeelding(en) in het document is lokaal met tekstherkenning (OCR) gelezen; "
                                  "grafieken, schema's en foto's zijn niet visueel beoordeeld.");
  } else {
    extraction.warnings.emplace_back(kVisualNotReviewed);
  }
}

// Unlike the Office Open XML branch, this one runs no OCR and adds the visual warning whether or
// not the package holds pictures.
void readOpenDocument(core::ByteView bytes, Extraction& extraction) {
  auto result = convertPackage(bytes, extraction, [](const ZipArchive& archive, ExtractionBudget* budget) {
    return OpenDocumentMarkdown::convert(archive, budget);
  });
  if (result.truncated) extraction.incomplete = true;
  extraction.pages.push_back({1, LocalPageSource::office, std::move(result.markdown), std::nullopt, std::nullopt});
  extraction.warnings.emplace_back(kVisualNotReviewed);
}

void readWorkbook(core::ByteView bytes, Extraction& extraction) {
  std::string text;
  try {
    const auto sheets = SpreadsheetReader::readWorkbook(bytes, &extraction.budget, extraction.options.maxInflatedBytes);
    // The rows written are counted apart from the cells read, so a reading
    // that the budget stopped still gives the rows of what it read.
    ExtractionBudget rows(INT64_MAX, extraction.options.maxCells);
    text = SpreadsheetReader::jsonChunks(sheets, &rows);
    // This budget is local to the function, so reaching its limit has to be carried over to the
    // extraction by hand.
    if (rows.limitReached()) extraction.incomplete = true;
  } catch (const LocalDocumentError&) {
    throw;
  } catch (const std::exception& e) {
    throw unreadable(kWorkbookPrefix, e.what());
  }
  extraction.settleBudget();
  extraction.pages.push_back({1, LocalPageSource::spreadsheet, std::move(text), std::nullopt, std::nullopt});
  extraction.warnings.emplace_back(
      "Excel: celwaarden en werkbladnamen zijn gelezen; opmaak, afbeeldingen en grafieken zijn niet visueel beoordeeld.");
}

}  // namespace corvane::documents::readers
