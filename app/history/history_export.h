#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/document_snapshot.h"
#include "corvane/backend/document_value.h"
#include "corvane/core/error.h"
#include "corvane/core/json_value.h"
#include "workspace/chat_summary.h"

namespace corvane::history {

// The document kinds the backend renders a chat into.
enum class ExportFormat { word, powerpoint, pdf };

std::string_view rawValue(ExportFormat format) noexcept;       // "word", sent as "exportNaar"
std::string_view label(ExportFormat format) noexcept;          // "Word", inside texts
std::string_view fileExtension(ExportFormat format) noexcept;  // "docx"
std::optional<ExportFormat> exportFormatFrom(std::string_view raw) noexcept;

// A refused export; the message is already in the user's language.
class ExportFailure : public corvane::Error {
 public:
  explicit ExportFailure(const std::string& message) : corvane::Error(message) {}
};

// A text stays the text; a list keeps its texts; anything else is "".
core::JSONValue exportText(const backend::DocumentValue* value);
// The id of one element of a message's "beelden": a document reference's
// id, a path's last piece, a map's "fileId" or else "id".
std::optional<std::string> imageIdentifier(const backend::DocumentValue& value);
// The four entries the export function takes of one message record.
core::JSONValue messagePayload(const backend::DocumentData& record);
// Oldest first by "_fl_meta_.createdDate"; a record without one counts as
// the distant past; equal dates keep the query's order.
void sortOldestFirst(std::vector<backend::DocumentSnapshot>& records);
// The storage path of the rendered file: its folder ("flamelink/media/"
// when missing) and "file"; none without a text "file".
std::optional<std::string> exportStoragePath(const backend::DocumentData& record);

// What an export reaches; blocking, run on a worker. Every callback throws
// the store's error unchanged.
struct ExportServices {
  // The user's published message records of the chat, in query order.
  std::function<std::vector<backend::DocumentSnapshot>(const workspace::ChatSummary& chat)> messages;
  // "exporteerChatBerichten" with the payload; the function's data.
  std::function<core::JSONValue(const core::JSONValue& payload)> call;
  // "bestanden"/fileId of the default database; none while it is missing.
  std::function<std::optional<backend::DocumentData>(const std::string& fileId)> fileRecord;
  // Downloads the stored object into a file of its own; returns its path.
  std::function<std::filesystem::path(const std::string& storagePath)> download;
  // The wait between two looks for the file record (one second).
  std::function<void()> pause;
  std::function<std::string(std::string_view key)> text;
  std::string tenant;
  std::string schoolId;
};

inline constexpr std::string_view kExportFunction = "exporteerChatBerichten";
inline constexpr double kExportTimeoutSeconds = 200;
inline constexpr int kFileRecordAttempts = 10;

// The payload of the export function for the sorted records.
core::JSONValue exportPayload(const std::vector<backend::DocumentSnapshot>& records, ExportFormat format,
                              bool includeHeaders, const ExportServices& services);
// Renders the chat through the backend and downloads the document; throws
// ExportFailure for an offline chat, a chat without messages, an answer
// without a file id and a file record that never comes or names no file.
std::filesystem::path exportChat(const workspace::ChatSummary& chat, ExportFormat format, bool includeHeaders,
                                 const ExportServices& services);

// Copies the exported document to the chosen place, replacing what is
// there; false when the copy fails (the place is left as the copy left it).
bool saveExportedFile(const std::filesystem::path& exported, const std::filesystem::path& chosen);

}  // namespace corvane::history
