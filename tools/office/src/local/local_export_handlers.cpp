/*
 * Turns Markdown from a single response or a whole chat into a Word, PowerPoint or PDF file,
 * stores it and answers with its id. Both handlers check for a caller, build the Markdown and pass
 * it to storeExport, which validates the request, renders the bytes, uploads them and then commits
 * a database record. The upload comes before the record, so a failed upload leaves no record
 * behind. The id ties the stored object to its record.
 */
#include "corvane/office/local_export_handlers.h"

#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/bytes.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/identifiers.h"
#include "corvane/office/drawing/office_drawing.h"
#include "corvane/office/writers/attributed_document.h"
#include "corvane/office/writers/document_block.h"
#include "corvane/office/writers/docx_writer.h"
#include "corvane/office/writers/package_parts.h"
#include "corvane/office/writers/pptx_writer.h"

namespace corvane::office {
namespace {

using backend::FunctionsError;
using backend::FunctionsErrorCode;
using core::JSONValue;

// The trailing slash matters, since the file name is appended directly.
constexpr std::string_view kExportFolder = "flamelink/media/";

// raw is the value a request sends as exportNaar. The views point at string literals and so stay
// valid.
struct ExportKind {
  std::string_view raw;
  std::string_view extension;
  std::string_view contentType;
};

constexpr ExportKind kExportKinds[] = {
    {"word", "docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"powerpoint", "pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"pdf", "pdf", "application/pdf"},
};

bool isBlankExport(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

// Whatever is neither "word" nor "powerpoint" is rendered as a PDF, so a new row in kExportKinds
// needs its own branch here.
std::string exportBytes(const ExportKind& kind, const std::string& markdown, const std::string& application) {
  if (kind.raw == "word") return DocxWriter({}, application).document(markdown);
  if (kind.raw == "powerpoint") {
    PptxWriter writer({}, std::nullopt, application);
    writer.build(markdown);
    return writer.packageData(documentTitle(markdown));
  }
  // 451.28 is 595.28 less twice 72, so these numbers have to change together.
  const auto pdf = composePdf(attributedDocument(markdown, "Helvetica", 451.28), pageNumberLabel,
                              PDFComposer::Page{595.28, 841.89, 72});
  if (!pdf) throw FunctionsError(FunctionsErrorCode::unavailable, "The PDF could not be made here.");
  return *pdf;
}

// One chat's messages as one Markdown text.
std::string chatMarkdown(const JSONValue& messages, bool includeHeaders) {
  std::string markdown;
  // Anything but an array gives an empty text, which storeExport then refuses as nothing to
  // export.
  if (const auto* list = messages.arrayValue()) {
    for (const auto& message : *list) {
      const std::string prompt = message.string("prompt").value_or("");
      const std::string response = message.string("response").value_or("");
      if (includeHeaders && !isBlankExport(prompt)) {
        // A Markdown heading ends with its line. Replacing line breaks by spaces keeps the whole
        // prompt in it: a prompt of two lines, "Hi" and "there", becomes "## Hi there".
        std::string heading = prompt;
        for (char& c : heading)
          if (c == '\n' || c == '\r') c = ' ';
        markdown += "## " + heading + "\n\n";
      }
      // Tested apart from the prompt, so a message without a response can still give its heading.
      if (!isBlankExport(response)) markdown += response + "\n\n";
    }
  }
  return markdown;
}

// The checks run from cheap to costly: caller, locale, access, format and content are settled
// before anything is rendered or written.
JSONValue storeExport(backend::LocalBackend& backend, const JSONValue& data, const backend::CallContext& context,
                      const std::string& markdown, const std::string& application) {
  const auto& caller = backend::requireCaller(context);
  const auto tenant = data.string("locale");
  // The locale's form is checked before it is used as the tenant in the access check and in the
  // record.
  if (!tenant || !foundation::isSafeIdentifier(*tenant))
    throw FunctionsError(FunctionsErrorCode::invalidArgument, "A valid locale is required.");
  backend::requireCallerIn(context, *tenant);
  // A missing format becomes "", which matches no row and ends in the same error as an unknown
  // one.
  const std::string format = data.string("exportNaar").value_or("");
  const ExportKind* kind = nullptr;
  for (const auto& candidate : kExportKinds)
    if (candidate.raw == format) kind = &candidate;
  if (kind == nullptr) throw FunctionsError(FunctionsErrorCode::invalidArgument, "exportNaar is word, powerpoint or pdf.");
  if (isBlankExport(markdown)) throw FunctionsError(FunctionsErrorCode::invalidArgument, "Nothing to export.");

  const std::string bytes = exportBytes(*kind, markdown, application);
  // One random id names both the object and the document, so repeated exports of the same text do
  // not overwrite each other.
  const std::string fileId = core::UuidSource::random().next();
  const std::string file = fileId + "." + std::string(kind->extension);
  backend::UploadOptions upload;
  upload.contentType = std::string(kind->contentType);
  backend.storage().putBytes(std::string(kExportFolder) + file, core::byteView(bytes), upload, context.stop);
  // storagePath and file joined give the object's path in storage. The id is not a field here; it
  // is the document's key.
  const JSONValue record = JSONValue::object(
      {{"file", file},
       {"storagePath", std::string(kExportFolder)},
       {"contentType", std::string(kind->contentType)},
       {"size", static_cast<double>(bytes.size())},
       {"_fl_meta_", JSONValue::object({{"createdBy", caller.uid}, {"locale", *tenant}, {"schema", "bestanden"},
                                        {"status", "publish"}})}});
  backend.trustedDatabase().commit(backend::WriteBatch().set(backend::DocumentPath::fromSegments({"bestanden", fileId}),
                                                              backend::documentDataFromJSON(record)));
  return JSONValue::object({{"fileId", fileId}});
}

}  // namespace

void registerLocalExportHandlers(backend::LocalBackend& backend) {
  // Copied into an owned string, which the handlers capture by value because this local ends with
  // the function. The backend is captured by reference and must outlive the registered handlers.
  const std::string application(applicationName());
  auto& functions = backend.localFunctions();
  functions.registerHandler("exporteerResponse", [&backend, application](const JSONValue& data,
                                                                         const backend::CallContext& context) {
    // storeExport asks for the caller again, but checking here refuses the call before its data is
    // read.
    backend::requireCaller(context);
    return storeExport(backend, data, context, data.string("response").value_or(""), application);
  });
  functions.registerHandler("exporteerChatBerichten", [&backend, application](const JSONValue& data,
                                                                              const backend::CallContext& context) {
    backend::requireCaller(context);
    // A request without messages is treated as an empty list and so gets the "Nothing to export."
    // error. Headings are included unless includeHeaders says otherwise.
    const JSONValue* messages = data.member("chatberichten");
    return storeExport(backend, data, context,
                       chatMarkdown(messages != nullptr ? *messages : JSONValue::array(),
                                    data.flag("includeHeaders").value_or(true)),
                       application);
  });
}

}  // namespace corvane::office
