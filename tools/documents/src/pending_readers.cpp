// Formats whose readers are not built yet report themselves unsupported.
#include "corvane/documents/document_extractor.h"
#include "readers.h"

namespace corvane::documents::readers {
namespace {
[[noreturn]] void notYet(std::string_view what) {
  throw LocalDocumentError("Het bestandstype " + std::string(what) + " kan niet lokaal worden gelezen.",
                           LocalDocumentErrorCode::unsupported);
}
}  // namespace
void readLegacyWord(core::ByteView, Extraction&) { notYet(".doc"); }
}  // namespace corvane::documents::readers
#include "legacy_workbook.h"
namespace corvane::documents::SpreadsheetReader {
bool isLegacyWorkbook(core::ByteView) noexcept { return false; }
std::vector<Sheet> readLegacyWorkbook(core::ByteView, ExtractionBudget*) { return {}; }
}  // namespace corvane::documents::SpreadsheetReader
