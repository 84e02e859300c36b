/*
 * Locates test fixtures by joining a name to the directory in CORVANE_DOCUMENTS_TEST_DATA, which
 * the build must define as a string, and loads or extracts them with OCR off by default.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "corvane/documents/document_extractor.h"

namespace corvane::documents::testing {

inline std::filesystem::path dataPath(const std::string& name) {
  return std::filesystem::path(CORVANE_DOCUMENTS_TEST_DATA) / name;
}

inline std::string readData(const std::string& name) {
  std::ifstream in(dataPath(name), std::ios::binary);
  std::string out;
  // The last, short block makes read fail, yet gcount still reports its bytes. A file that cannot
  // be opened gives an empty string.
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) out.append(buffer, static_cast<std::size_t>(in.gcount()));
  return out;
}

inline LocalDocumentResult extractFixture(const std::string& name, LocalOCRMode ocr = LocalOCRMode::off) {
  LocalDocumentExtractionOptions options;
  options.ocr = ocr;
  return LocalDocumentExtractor::extractFile(dataPath(name), options);
}

}  // namespace corvane::documents::testing
