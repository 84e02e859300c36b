#pragma once

#include <QByteArray>

#include <stop_token>
#include <string>

#include "assistants/library_items.h"

namespace corvane::foundation {
class FunctionGateway;
}

namespace corvane::assistants {

// A lesson's worksheet as the PDF the backend made of it ("maakLesWerkblad"),
// shared by the library's download and the lesson's worksheet editor.
struct WorksheetPdf {
  QByteArray pdf;
  std::string fileName;  // a bare file name, never a path
};

inline constexpr double kWorksheetPdfTimeoutSeconds = 300;

// Asks the backend for `lesson`'s worksheet, with the answers filled in when
// `answers`. Blocks (call it from a worker thread). An answer without a
// non-empty, decodable "pdfBase64" (read from its "data" map when it has
// one) throws AssistantError::server("LESSONS.WORKSHEET.ERROR"); errors of
// the call pass unchanged. The file name is the backend's "fileName" with
// any folder part dropped, else the lesson's name with ".pdf", else
// "werkblad.pdf".
WorksheetPdf fetchWorksheetPdf(foundation::FunctionGateway& functions, const std::string& tenant,
                               const AssistantItem& lesson, bool answers, std::stop_token stop = {});

}  // namespace corvane::assistants
