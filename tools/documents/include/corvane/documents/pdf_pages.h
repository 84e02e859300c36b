#pragma once

// Kinds of PDF pages and the render scale for text recognition.

#include <cstdint>
#include <optional>

#include "corvane/core/bytes.h"
#include "corvane/documents/extraction.h"
#include "corvane/documents/pdf_engine.h"

namespace corvane::documents {

// c: non-blank characters of the text layer, i: images drawn, p: painted
// paths (or an equivalent measure of drawn content).
PDFPageKind classifyPage(std::int64_t characters, std::int64_t images, std::int64_t paths);

// Scale for a page of width × height points (rotation already applied);
// none when the longer side exceeds 10,000 points.
std::optional<double> pdfRenderScale(double width, double height);

// The PDF reader on the given engine: what extraction does for a PDF with the
// process's engine (processPdfEngine). Fails with LocalDocumentError, also
// when the engine was not loaded.
void extractPDF(const PdfEngineLoad& engine, core::ByteView bytes, Extraction& extraction);

}  // namespace corvane::documents
