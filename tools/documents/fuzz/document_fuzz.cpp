// libFuzzer target over the document readers that parse hostile bytes
// themselves: ZIP packages (Word, PowerPoint, workbooks, OpenDocument),
// compound files (legacy Word and Excel), RTF and HTML. The first byte picks
// the format; the rest is the file.

#include <cstddef>
#include <cstdint>

#include "corvane/documents/document_extractor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane::documents;
  if (size < 1) return 0;
  static const char* const kNames[] = {"a.docx", "a.pptx", "a.xlsx", "a.xls", "a.odt", "a.rtf", "a.doc", "a.html"};
  LocalDocumentExtractionOptions options;
  options.fileName = kNames[data[0] % 8];
  options.ocr = LocalOCRMode::off;
  options.maxCharacters = 1 << 20;
  options.maxCells = 100'000;
  options.maxInflatedBytes = 64 << 20;
  try {
    LocalDocumentExtractor::extractData({data + 1, size - 1}, options);
  } catch (const corvane::Error&) {
  }
  return 0;
}
