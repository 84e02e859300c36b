/*
 * Asks the backend for a lesson's worksheet or answer sheet and returns the decoded bytes with a
 * bare file name. The reply is unwrapped, its base64 text decoded strictly, and a name chosen from
 * the reply, the lesson or a fixed default, in that order. Without usable base64 it throws, while
 * a missing name is no error.
 */
#include "assistants/worksheet_pdf.h"

#include <QDir>
#include <QString>

#include "assistants/assistant_backend.h"

namespace corvane::assistants {

using backend::DocumentData;
using backend::DocumentValue;

namespace {

// A missing field and one that is not a string both give an empty text, so callers have one case
// to test.
std::string worksheetPdfText(const DocumentData& data, std::string_view field) {
  const auto it = data.find(field);
  return it != data.end() && it->second.stringValue() != nullptr ? *it->second.stringValue() : std::string();
}

// A name the backend chose must not lead out of the folder proposed.
std::string worksheetPdfBareName(const std::string& name) {
  // cleanPath resolves inner dots before the last part is taken: "a/b/../c.pdf" becomes "a/c.pdf",
  // then "c.pdf".
  const QString bare = QDir::cleanPath(QString::fromStdString(name)).section(QLatin1Char('/'), -1);
  // A path such as "../.." still ends in "..", which names a folder; empty tells the caller to try
  // the next name.
  if (bare.isEmpty() || bare == QLatin1String(".") || bare == QLatin1String("..")) return {};
  return bare.toStdString();
}

}  // namespace

WorksheetPdf fetchWorksheetPdf(foundation::FunctionGateway& functions, const std::string& tenant,
                               const AssistantItem& lesson, bool answers, std::stop_token stop) {
  const DocumentData payload{{"tenant", DocumentValue(tenant)},
                             {"id", DocumentValue(lesson.recordID)},
                             {"variant", DocumentValue(std::string(answers ? "antwoorden" : "werkblad"))},
                             {"env", DocumentValue(std::string(AssistantBackend::kEnvironment))}};
  const DocumentData answer =
      AssistantBackend(functions, tenant).callFunction("maakLesWerkblad", payload, kWorksheetPdfTimeoutSeconds, stop);
  const auto inner = answer.find("data");
  // Accepts both reply shapes: fields under "data", or at the top level when "data" is missing or
  // not a map.
  const DocumentData& data =
      inner != answer.end() && inner->second.mapValue() != nullptr ? *inner->second.mapValue() : answer;
  const std::string base64 = worksheetPdfText(data, "pdfBase64");
  // The abort flag makes a stray character fail the decoding; by default Qt skips it and would
  // return damaged bytes.
  auto decoded =
      QByteArray::fromBase64Encoding(QByteArray::fromStdString(base64), QByteArray::AbortOnBase64DecodingErrors);
  // Empty text decodes without an error, so it needs its own test.
  if (base64.empty() || !decoded) throw AssistantError::server("LESSONS.WORKSHEET.ERROR");
  WorksheetPdf made{std::move(*decoded), worksheetPdfBareName(worksheetPdfText(data, "fileName"))};
  // The lesson's name goes through the same reduction, as it may contain a slash too.
  if (made.fileName.empty()) made.fileName = worksheetPdfBareName(displayName(lesson) + ".pdf");
  if (made.fileName.empty()) made.fileName = "werkblad.pdf";
  return made;
}

}  // namespace corvane::assistants
