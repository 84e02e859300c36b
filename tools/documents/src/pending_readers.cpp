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
void readOfficeOpenXML(core::ByteView, LocalDocumentFormat f, Extraction&) { notYet(f == LocalDocumentFormat::docx ? ".docx" : ".pptx"); }
void readOpenDocument(core::ByteView, Extraction&) { notYet("OpenDocument"); }
void readWorkbook(core::ByteView, Extraction&) { notYet(".xlsx"); }
void extractPDF(core::ByteView, Extraction&) { notYet(".pdf"); }
void extractImage(core::ByteView, std::string_view key, Extraction&) { notYet(key); }
}  // namespace corvane::documents::readers
