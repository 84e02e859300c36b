#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::rendering {

// The document formats an answer exports to, in menu order.
enum class HistoryExportFormat { word, powerpoint, pdf };

std::string_view rawValue(HistoryExportFormat format);       // "word", "powerpoint", "pdf"
std::string_view fileExtension(HistoryExportFormat format);  // "docx", "pptx", "pdf"
std::string_view shownName(HistoryExportFormat format);      // "Word", "PowerPoint", "PDF"
std::optional<HistoryExportFormat> exportFormat(std::string_view raw);

// The file name the save dialog proposes: the answer's first non-empty line
// without Markdown marks, unsafe characters as "-", at most 60 characters,
// and the format's extension; `fallback` (the localised "response") when
// nothing is left.
std::string suggestedFileName(std::string_view response, HistoryExportFormat format, const std::string& fallback);

// One export of an answer waiting for the user's confirmation.
struct MessageExportRequest {
  std::string response;
  HistoryExportFormat format = HistoryExportFormat::word;
  std::string suggestedName;
  friend bool operator==(const MessageExportRequest&, const MessageExportRequest&) = default;
};

}  // namespace corvane::rendering
