#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "chatmodel/text_source.h"
#include "corvane/backend/document_value.h"
#include "corvane/core/error.h"
#include "corvane/core/json_value.h"
#include "rendering/message_exporter.h"

namespace corvane::backend {
class Backend;
}
namespace corvane::foundation {
class FunctionGateway;
}

namespace corvane::rendering {

// An export that failed for a reason of its own; the message is localised.
class ExportFailure : public corvane::Error {
 public:
  using corvane::Error::Error;
};

// What an export needs of the backend, as functions so tests script them.
struct ExportServices {
  // "exporteerResponse" with the payload; returns the result's data.
  std::function<core::JSONValue(const core::JSONValue& payload)> callExport;
  // The "bestanden" record of a file id; none while it does not exist.
  // May throw (a failed read counts as not there yet).
  std::function<std::optional<backend::DocumentData>(const std::string& fileId)> readFileRecord;
  // Copies the object at the storage path into `folder`; returns the file.
  std::function<std::filesystem::path(const std::string& storagePath, const std::filesystem::path& folder)> download;
  // A new private folder for the copy (the rendering cache's).
  std::function<std::filesystem::path()> newFolder;
  std::function<void(std::chrono::milliseconds)> sleep;
};

struct ExportContext {
  std::string tenant;    // the signed-in tenant key
  std::string schoolId;  // empty when the session has none
};

// Has the backend make the document of an answer, waits for its file record
// (up to 10 reads, each miss followed by a 1 s wait) and downloads it; returns the local copy.
// Throws ExportFailure with the localised reason, or the call's and the
// download's own errors. Blocking: run it off the GUI thread.
std::filesystem::path exportResponse(const std::string& response, HistoryExportFormat format, bool includeHeaders,
                                     const ExportContext& context, const ExportServices& services,
                                     const chatmodel::TextSource& texts = chatmodel::TextSource::shared());

// The services over the real backend: the callable through the gateway
// (200 s), the default database and the object storage.
ExportServices backendExportServices(foundation::FunctionGateway& gateway, backend::Backend& backend,
                                     std::function<std::filesystem::path()> newFolder);

}  // namespace corvane::rendering
