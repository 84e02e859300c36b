#pragma once

// Turns one document, a file or bytes, into text on this computer: detects the
// format from the name and MIME type, enforces the size and time limits, runs
// the format reader and finishes the result with its notes for the model.
// Blocking; runs on the caller's thread and honours options.stop.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/bytes.h"
#include "corvane/documents/extraction.h"

namespace corvane::documents::LocalDocumentExtractor {

LocalDocumentResult extractFile(const std::filesystem::path& file, LocalDocumentExtractionOptions options);
LocalDocumentResult extractData(core::ByteView bytes, LocalDocumentExtractionOptions options);

// ".pdf", ".docx", ... or the empty text.
std::string detectionKey(std::optional<std::string_view> name, std::optional<std::string_view> mimeType);
std::optional<LocalDocumentFormat> formatForKey(std::string_view key);
bool isSupported(std::optional<std::string_view> name, std::optional<std::string_view> mimeType);
bool isImage(std::optional<std::string_view> name, std::optional<std::string_view> mimeType);

std::string joinedText(const std::vector<LocalDocumentPage>& pages, LocalDocumentFormat format);
// 7, 1, 2, 3, 5, 3 -> "1-3, 5, 7"; none -> "geen".
std::string pageRanges(std::vector<int> pages);

LocalDocumentError unsupportedTypeError(std::string_view key);
LocalDocumentError tooLargeError(std::int64_t maxBytes);

}  // namespace corvane::documents::LocalDocumentExtractor
