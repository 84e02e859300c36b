#pragma once

// The office module's PDF readers go through the documents module's PDF
// engine (poppler in a library of its own, loaded on the first PDF).

#include <string>

#include "corvane/documents/pdf_engine.h"
#include "corvane/office/tools_office_error.h"

namespace corvane::office {

// The engine, or the office module's error when it cannot be loaded.
inline const CorvanePdfEngineTable& pdfDocumentEngine() {
  try {
    return documents::pdfEngine();
  } catch (const documents::PdfEngineUnavailable& e) {
    throw ToolsOfficeError(std::string("De PDF kon niet worden gelezen: de PDF-lezer van dit programma ontbreekt of "
                                       "kon niet worden geladen (") +
                           e.what() + ").");
  }
}

}  // namespace corvane::office
