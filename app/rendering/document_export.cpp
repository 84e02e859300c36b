/*
 * Turns a response into a document through the backend and downloads the result to a local folder.
 * The export call answers with a file id, the record under that id gives folder and name, and
 * these form the storage path to download. The steps go through ExportServices, so exportResponse
 * itself knows no backend; backendExportServices supplies the real ones.
 */
#include "rendering/document_export.h"

#include <thread>

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/object_storage.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/function_gateway.h"

namespace corvane::rendering {

namespace fs = std::filesystem;

namespace {

// An empty text counts as blank too.
bool isBlank(const std::string& text) {
  return text.find_first_not_of(" \t\n\r\v\f") == std::string::npos;
}

// Null when the key is absent or its value is no string. The pointer leads into the record and is
// valid only as long as that is.
const std::string* recordString(const backend::DocumentData& record, std::string_view key) {
  auto found = record.find(key);
  return found == record.end() ? nullptr : found->second.stringValue();
}

}  // namespace

// Returns the path of the downloaded file. The failures found here are thrown as ExportFailure
// with a text for the user; what the export call or the download throws passes through unchanged.
fs::path exportResponse(const std::string& response, HistoryExportFormat format, bool includeHeaders,
                        const ExportContext& context, const ExportServices& services,
                        const chatmodel::TextSource& texts) {
  if (isBlank(response)) throw ExportFailure(texts.text("MESSAGE.NO_RESPONSE_AVAILABLE"));
  core::JSONObject payload;
  payload.set("response", core::JSONValue(response));
  payload.set("exportNaar", core::JSONValue(std::string(rawValue(format))));
  payload.set("locale", core::JSONValue(context.tenant));
  payload.set("schoolId", core::JSONValue(context.schoolId));
  payload.set("logoSize", core::JSONValue(std::string("small")));
  payload.set("includeHeaders", core::JSONValue(includeHeaders));
  const core::JSONValue data = services.callExport(core::JSONValue(std::move(payload)));

  const core::JSONValue* fileIdValue = data.isObject() ? data.member("fileId") : nullptr;
  const std::string* fileId = fileIdValue ? fileIdValue->stringValue() : nullptr;
  // The id names a record: it must be one path segment.
  if (!fileId || fileId->empty() || fileId->find('/') != std::string::npos) {
    throw ExportFailure(texts.text("DOCUMENT_EXPORT.ERROR"));
  }

  // The backend may write the record a little after it answers.
  std::optional<backend::DocumentData> record;
  for (int attempt = 0; attempt < 10; ++attempt) {
    try {
      // A read that throws counts as a miss, like a record that is not there yet, and is tried
      // again.
      record = services.readFileRecord(*fileId);
    } catch (const std::exception&) {
      record.reset();
    }
    if (record) break;
    // Every miss waits, the tenth too: the failure comes about 10 s after
    // the first read.
    services.sleep(std::chrono::seconds(1));
  }
  if (!record) throw ExportFailure(texts.text("DOCUMENT_EXPORT.OPEN_ERROR"));
  const std::string* file = recordString(*record, "file");
  // The name is joined to a private folder: it must stay a name inside it.
  if (!file || file->empty() || *file == "." || *file == ".." || file->find('/') != std::string::npos) {
    throw ExportFailure(texts.text("DOCUMENT_EXPORT.OPEN_ERROR"));
  }
  const std::string* folderValue = recordString(*record, "storagePath");
  // A record without a folder falls back to the media folder. The slash is added only where it
  // lacks: "docs/out" and "a.pdf" give "docs/out/a.pdf".
  std::string storagePath = folderValue ? *folderValue : std::string("flamelink/media/");
  if (storagePath.empty() || storagePath.back() != '/') storagePath += '/';
  storagePath += *file;
  // The folder is asked for only now, so an export that failed earlier has not requested one.
  return services.download(storagePath, services.newFolder());
}

// The services keep references to the gateway and the backend, so both must outlive them.
ExportServices backendExportServices(foundation::FunctionGateway& gateway, backend::Backend& backend,
                                     std::function<fs::path()> newFolder) {
  ExportServices services;
  services.callExport = [&gateway](const core::JSONValue& payload) {
    foundation::BackendCallable callable(gateway, "exporteerResponse", 200.0);
    return callable.call(payload);
  };
  services.readFileRecord = [&backend](const std::string& fileId) -> std::optional<backend::DocumentData> {
    const auto snapshot =
        backend.database().get(backend::DocumentPath::fromSegments({"bestanden", fileId}), backend::Source::server);
    if (!snapshot.exists()) return std::nullopt;
    return *snapshot.data;
  };
  services.download = [&backend](const std::string& storagePath, const fs::path& folder) {
    // The last segment of the storage path, which is the name exportResponse has checked.
    const fs::path file = folder / fs::path(storagePath).filename();
    backend.storage().downloadToFile(storagePath, file);
    return file;
  };
  services.newFolder = std::move(newFolder);
  services.sleep = [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); };
  return services;
}

}  // namespace corvane::rendering
