/*
 * Builds the progress line for a document being read, first as a text key with parameters and
 * then, through the localization table, as text. Keeping the key step apart lets it be used
 * without a table.
 */
#include "chatscreen/request_history.h"

#include "corvane/foundation/l10n.h"

namespace corvane::chatscreen {

LocalizedText documentProgressKey(std::string_view fileName, std::string_view phase, std::optional<std::int64_t> page,
                                  std::optional<std::int64_t> total) {
  LocalizedText text;
  text.key = "LOCAL.DOCUMENT_PROGRESS.";
  // Upper-cases ASCII letters only, independent of locale; other characters pass unchanged.
  for (char c : phase) text.key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  text.params.emplace("file", std::string(fileName));
  // Needs both numbers and one of these two phases: "ocr" with page 2 of 5 gives
  // "LOCAL.DOCUMENT_PROGRESS.OCR_PAGE", without a total just "LOCAL.DOCUMENT_PROGRESS.OCR". The
  // phase is compared as passed in, in lower case.
  if (page && total && (phase == "ocr" || phase == "vision")) {
    text.key += "_PAGE";
    text.params.emplace("page", std::to_string(*page));
    text.params.emplace("total", std::to_string(*total));
  }
  return text;
}

std::string documentProgressText(const foundation::L10n& l10n, std::string_view fileName, std::string_view phase,
                                 std::optional<std::int64_t> page, std::optional<std::int64_t> total) {
  const auto text = documentProgressKey(fileName, phase, page, total);
  return l10n.text(text.key, text.params);
}

}  // namespace corvane::chatscreen
