/*
 * Turns a chat's message records into a downloaded document by way of a backend function.
 * exportChat() leads: it fetches the records through ExportServices, sorts them, has
 * exportPayload() build one entry per record with messagePayload(), and sends the result. The
 * answer names a file record, which it asks for until it appears; exportStoragePath() then tells
 * where to download from. The format functions translate between ExportFormat and its texts, and
 * saveExportedFile() copies a finished download to the user's place.
 */
#include "history/history_export.h"

#include <algorithm>
#include <system_error>

namespace corvane::history {

namespace {

using backend::DocumentValue;
using core::JSONValue;

constexpr std::string_view kDefaultStorageFolder = "flamelink/media/";

// Without a text callback the key itself is used, so a failure still says something.
std::string text(const ExportServices& services, std::string_view key) {
  return services.text ? services.text(key) : std::string(key);
}

std::optional<backend::Timestamp> createdDate(const backend::DocumentSnapshot& record) {
  if (!record.exists()) return std::nullopt;
  const DocumentValue* date = backend::storedField(*record.data, backend::FieldPath::fromSegments({"_fl_meta_", "createdDate"}));
  return date != nullptr ? date->timestampValue() : std::nullopt;
}

// Trailing slashes are skipped before the piece is cut: for "a/b/" `last` is 2, the slash before
// it is at 1, and one character from 2 gives "b". A path that is empty or only slashes has no
// piece.
std::optional<std::string> lastPiece(std::string_view path) {
  const auto last = path.find_last_not_of('/');
  if (last == std::string_view::npos) return std::nullopt;
  const auto start = path.find_last_of('/', last);
  const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
  return std::string(path.substr(from, last - from + 1));
}

}  // namespace

std::string_view rawValue(ExportFormat format) noexcept {
  switch (format) {
    case ExportFormat::word: return "word";
    case ExportFormat::powerpoint: return "powerpoint";
    case ExportFormat::pdf: return "pdf";
  }
  // The cases cover every enumerator, so this serves only a value cast from outside the enum.
  return "pdf";
}

std::string_view label(ExportFormat format) noexcept {
  switch (format) {
    case ExportFormat::word: return "Word";
    case ExportFormat::powerpoint: return "PowerPoint";
    case ExportFormat::pdf: return "PDF";
  }
  return "PDF";
}

std::string_view fileExtension(ExportFormat format) noexcept {
  switch (format) {
    case ExportFormat::word: return "docx";
    case ExportFormat::powerpoint: return "pptx";
    case ExportFormat::pdf: return "pdf";
  }
  return "pdf";
}

// Inverse of rawValue(). The match is exact: "word" is found, "Word" is not.
std::optional<ExportFormat> exportFormatFrom(std::string_view raw) noexcept {
  for (const ExportFormat format : {ExportFormat::word, ExportFormat::powerpoint, ExportFormat::pdf})
    if (rawValue(format) == raw) return format;
  return std::nullopt;
}

JSONValue exportText(const DocumentValue* value) {
  if (value == nullptr) return JSONValue("");
  if (const std::string* string = value->stringValue()) return JSONValue(*string);
  if (const auto* list = value->arrayValue()) {
    JSONValue::Array texts;
    for (const auto& element : *list)
      if (const std::string* string = element.stringValue()) texts.emplace_back(*string);
    return JSONValue(std::move(texts));
  }
  return JSONValue("");
}

std::optional<std::string> imageIdentifier(const DocumentValue& value) {
  if (const auto* reference = value.referenceValue()) return lastPiece(reference->path);
  if (const std::string* path = value.stringValue()) return lastPiece(*path);
  if (value.mapValue() != nullptr) {
    // A "fileId" that is not text does not count, which leaves "id" its chance.
    if (const auto* fileId = value.member("fileId"); fileId != nullptr && fileId->stringValue() != nullptr)
      return *fileId->stringValue();
    if (const auto* id = value.member("id"); id != nullptr && id->stringValue() != nullptr) return *id->stringValue();
  }
  return std::nullopt;
}

JSONValue messagePayload(const backend::DocumentData& record) {
  const auto field = [&record](std::string_view name) -> const DocumentValue* {
    const auto found = record.find(name);
    return found == record.end() ? nullptr : &found->second;
  };
  // A field that is missing or no list gives an empty list, and elements without a usable value
  // are left out, so positions need not match those in the record.
  JSONValue::Array urls;
  if (const auto* list = field("beeldUrls"); list != nullptr && list->arrayValue() != nullptr)
    for (const auto& element : *list->arrayValue())
      if (const std::string* url = element.stringValue()) urls.emplace_back(*url);
  JSONValue::Array images;
  if (const auto* list = field("beelden"); list != nullptr && list->arrayValue() != nullptr)
    for (const auto& element : *list->arrayValue())
      if (auto id = imageIdentifier(element)) images.emplace_back(std::move(*id));
  return JSONValue::object({{"prompt", exportText(field("prompt"))},
                            {"response", exportText(field("response"))},
                            {"beeldUrls", JSONValue(std::move(urls))},
                            {"beeldenIds", JSONValue(std::move(images))}});
}

void sortOldestFirst(std::vector<backend::DocumentSnapshot>& records) {
  std::stable_sort(records.begin(), records.end(), [](const backend::DocumentSnapshot& a, const backend::DocumentSnapshot& b) {
    const auto x = createdDate(a);
    const auto y = createdDate(b);
    // Testing `y` first keeps the order strict: two undated records compare false both ways and so
    // count as equal. Dates 5, none, 3 come out as none, 3, 5.
    if (!y) return false;
    if (!x) return true;
    return *x < *y;
  });
}

std::optional<std::string> exportStoragePath(const backend::DocumentData& record) {
  const auto file = record.find("file");
  if (file == record.end() || file->second.stringValue() == nullptr) return std::nullopt;
  std::string folder(kDefaultStorageFolder);
  if (const auto path = record.find("storagePath"); path != record.end() && path->second.stringValue() != nullptr)
    folder = *path->second.stringValue();
  // The join needs exactly one slash here: folder "media" and file "a.pdf" give "media/a.pdf".
  if (!folder.ends_with('/')) folder += '/';
  return folder + *file->second.stringValue();
}

JSONValue exportPayload(const std::vector<backend::DocumentSnapshot>& records, ExportFormat format, bool includeHeaders,
                        const ExportServices& services) {
  JSONValue::Array messages;
  // A record that does not exist still gets an entry, with empty texts and lists, so there are as
  // many entries as records.
  for (const auto& record : records) messages.push_back(record.exists() ? messagePayload(*record.data) : messagePayload({}));
  return JSONValue::object({{"chatberichten", JSONValue(std::move(messages))},
                            {"exportNaar", std::string(rawValue(format))},
                            {"locale", services.tenant},
                            {"schoolId", services.schoolId},
                            {"logoSize", "small"},
                            {"includeHeaders", includeHeaders}});
}

std::filesystem::path exportChat(const workspace::ChatSummary& chat, ExportFormat format, bool includeHeaders,
                                 const ExportServices& services) {
  // Refused before any callback that reaches the backend is used.
  if (chat.offline) throw ExportFailure(text(services, "OFFLINE_MODE.CHAT_BADGE"));
  std::vector<backend::DocumentSnapshot> records = services.messages(chat);
  sortOldestFirst(records);
  if (records.empty()) throw ExportFailure(text(services, "HISTORY.CARD.LABELS.NO_MESSAGES"));
  const JSONValue answer = services.call(exportPayload(records, format, includeHeaders, services));
  const std::optional<std::string> fileId = answer.string("fileId");
  if (!fileId || fileId->empty()) throw ExportFailure(text(services, "DOCUMENT_EXPORT.ERROR"));
  for (int attempt = 0;;) {
    std::optional<backend::DocumentData> record;
    try {
      record = services.fileRecord(*fileId);
    } catch (const std::exception&) {
      // A failed look counts as a missing record and uses up one attempt, so a passing error does
      // not end the export.
      record.reset();
    }
    if (record) {
      // Only a missing record is worth waiting for; one that is there but is empty or names no
      // file ends the export at once.
      const auto path = record->empty() ? std::nullopt : exportStoragePath(*record);
      if (!path) throw ExportFailure(text(services, "DOCUMENT_EXPORT.OPEN_ERROR"));
      return services.download(*path);
    }
    // The pause comes before the count, so ten attempts mean ten looks and ten pauses, the last
    // one just before the failure.
    if (services.pause) services.pause();
    if (++attempt >= kFileRecordAttempts) throw ExportFailure(text(services, "DOCUMENT_EXPORT.OPEN_ERROR"));
  }
}

bool saveExportedFile(const std::filesystem::path& exported, const std::filesystem::path& chosen) {
  std::error_code ignored;
  std::filesystem::remove_all(chosen, ignored);
  std::error_code error;
  std::filesystem::copy_file(exported, chosen, std::filesystem::copy_options::overwrite_existing, error);
  return !error;
}

}  // namespace corvane::history
