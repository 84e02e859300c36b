#pragma once

// Kinds of PDF pages and the render scale for text recognition.

#include <cstdint>
#include <optional>

#include "corvane/documents/extraction.h"

namespace corvane::documents {

// c: non-blank characters of the text layer, i: images drawn, p: painted
// paths (or an equivalent measure of drawn content).
PDFPageKind classifyPage(std::int64_t characters, std::int64_t images, std::int64_t paths);

// Scale for a page of width × height points (rotation already applied);
// none when the longer side exceeds 10,000 points.
std::optional<double> pdfRenderScale(double width, double height);

}  // namespace corvane::documents
