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
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline LocalDocumentResult extractFixture(const std::string& name, LocalOCRMode ocr = LocalOCRMode::off) {
  LocalDocumentExtractionOptions options;
  options.ocr = ocr;
  return LocalDocumentExtractor::extractFile(dataPath(name), options);
}

}  // namespace corvane::documents::testing
