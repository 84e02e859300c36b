#pragma once

// The format readers behind the document extractor. Each adds its pages and
// warnings to the extraction and fails with LocalDocumentError.

#include <string>
#include <string_view>

#include "corvane/core/bytes.h"
#include "corvane/documents/extraction.h"
#include "corvane/documents/office_markdown.h"

namespace corvane::documents::readers {

void readPlainText(core::ByteView bytes, std::string_view key, Extraction& extraction);
std::string htmlText(std::string_view html);
void readRichText(core::ByteView bytes, Extraction& extraction);
void readLegacyWord(core::ByteView bytes, Extraction& extraction);
void readOfficeOpenXML(core::ByteView bytes, LocalDocumentFormat format, Extraction& extraction);
void readOpenDocument(core::ByteView bytes, Extraction& extraction);
void readWorkbook(core::ByteView bytes, Extraction& extraction);
void extractPDF(core::ByteView bytes, Extraction& extraction);
void extractImage(core::ByteView bytes, std::string_view key, Extraction& extraction);

// Text recognition of the pictures of a Word or PowerPoint package; returns
// how many became pages.
int recognizeEmbeddedImages(const std::vector<EmbeddedImage>& images, Extraction& extraction);

// "Dit document kan niet worden geopend: " and the first 200 characters.
LocalDocumentError unreadable(std::string_view prefix, std::string_view description);

inline constexpr std::string_view kVisualNotReviewed =
    "Afbeeldingen en visuele inhoud zijn niet beoordeeld; presenteer dit document niet als volledig visueel gelezen.";
inline constexpr std::string_view kOpenPrefix = "Dit document kan niet worden geopend: ";
inline constexpr std::string_view kWorkbookPrefix = "Deze Excel-werkmap kan niet worden geopend: ";

}  // namespace corvane::documents::readers
