// corvane-extract FILE [--ocr auto|off|force] [--json]: prints what the
// document extractor reads from a file, for developers and benchmarks.

#include <cstring>
#include <iostream>

#include "corvane/documents/document_extractor.h"

using namespace corvane::documents;

// Exits with 2 for a wrong call, 1 when the extraction fails and 0 otherwise.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: corvane-extract FILE [--ocr auto|off|force] [--json]\n";
    return 2;
  }
  LocalDocumentExtractionOptions options;
  bool json = false;
  // The file is always argv[1], so options are read from the argument after it.
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else if (std::strcmp(argv[i], "--ocr") == 0 && i + 1 < argc) {
      // Advancing i consumes the mode, so the loop does not take it for an option, and the error
      // message below names the mode itself.
      const auto mode = fromRawValue<LocalOCRMode>(argv[++i]);
      if (!mode) {
        std::cerr << "unknown OCR mode " << argv[i] << "\n";
        return 2;
      }
      options.ocr = *mode;
    }
  }
  try {
    const auto result = LocalDocumentExtractor::extractFile(argv[1], options);
    if (json) {
      corvane::core::JSONObject out;
      out.set("format", std::string(rawValue(result.format)));
      out.set("text", result.text);
      out.set("warnings", result.warnings);
      out.set("incomplete", result.incomplete);
      // The OCR details and the pages appear only in the JSON form.
      out.set("ocr", result.ocr.toJSON());
      corvane::core::JSONValue::Array pages;
      for (const auto& p : result.pages) pages.push_back(p.toJSON());
      out.set("pages", corvane::core::JSONValue(std::move(pages)));
      std::cout << corvane::core::JSONValue(std::move(out)).jsonString(true) << "\n";
    } else {
      std::cout << result.text << "\n";
      // Warnings go to the error stream, so standard output holds just the text and can be piped
      // on.
      for (const auto& w : result.warnings) std::cerr << "warning: " << w << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
