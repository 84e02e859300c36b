#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "corvane/backend/document_snapshot.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::files {

// The text of a key with its named parameters, in the interface language.
using Texts = std::function<std::string(std::string_view key, const foundation::TextParams& params)>;

// The parsed "statusBericht" of a file record: one of the known processing
// keys, its parameters, and the backend's free text when it sent one.
struct ProcessingMessage {
  std::string key;
  foundation::TextParams params;
  std::optional<std::string> detail;

  static std::optional<ProcessingMessage> parse(const std::optional<std::string>& text);
  // The key's text with its parameters, then " (detail)" when there is one.
  std::string text(const Texts& texts) const;
  friend bool operator==(const ProcessingMessage&, const ProcessingMessage&) = default;
};

// The known key of a processing message (older keys mapped to their new
// form), or none.
std::optional<std::string> normalizedProcessingKey(std::string_view key);
// "FILE_PROCESSING.FAILED", a blank and the text of the message (the
// unknown error when there is none).
std::string processingFailureText(const std::optional<std::string>& statusBericht, const Texts& texts);
// The bare file name of a stored name, path or address: cut at "?" or "#",
// percent escapes decoded, the last non-empty component.
std::string cleanFileName(std::string_view text);
// Why a local file of this name and size is not uploaded: the old office
// formats, and files over 20 MB (pictures), 1024 MB (audio and video) or
// 150 MB (anything else). None when it may go.
std::optional<std::string> uploadProblem(std::string_view fileName, std::uint64_t size, const Texts& texts);
// The lower-cased text after the last point of a name; empty without one.
std::string lowerExtension(std::string_view name);
// The ten extensions that count as audio (and video) recordings.
bool isAudioExtension(std::string_view lowerCaseExtension) noexcept;

// One record of "bestanden" as the file manager shows it. Every missing or
// mistyped field takes its default; nothing of a record is lost.
struct CloudFileItem {
  std::string id;
  std::string file;
  std::optional<std::string> originalFileName;
  std::string storagePath = "flamelink/media/";
  std::string contentType;
  std::string type = "files";
  bool isGenerated = true;
  std::optional<backend::Timestamp> created;
  std::optional<backend::Timestamp> expires;
  std::string status;
  std::optional<std::string> statusBericht;
  std::optional<std::string> phase;
  std::optional<std::int64_t> part;
  std::optional<std::int64_t> parts;
  bool processingStarted = false;
  bool audioDeleted = false;
  bool audioCleanupFailed = false;
  bool hidden = false;
  bool isPublic = false;

  // None for a snapshot without data (the record does not exist).
  static std::optional<CloudFileItem> fromDocument(const backend::DocumentSnapshot& document);

  std::string displayName() const;
  std::string sortName() const;
  // The stored picture: the folder's "sized/240/" copy, or the file itself
  // for public records.
  std::string thumbnailPath() const;
  // The full object path: folder and stored name.
  std::string objectPath() const { return storagePath + file; }
  bool matches(std::string_view search) const;
  int isUploaded() const noexcept { return isGenerated ? 0 : 1; }
  bool isImage() const { return type == "images"; }
  bool isAudio() const { return isAudioExtension(lowerExtension(file)); }
  bool isProcessing() const;
  // Not to be handed to a chat: failed, still processing, or its audio
  // clean-up failed.
  bool notReadyForChat() const;
  // The status line and whether it reports an error.
  std::optional<std::pair<std::string, bool>> statusText(const Texts& texts) const;
  // The progress text while the backend works on the record.
  std::optional<std::string> phaseText(const Texts& texts) const;

  // Only the fields that change what a row shows take part.
  friend bool operator==(const CloudFileItem& a, const CloudFileItem& b) {
    return a.id == b.id && a.file == b.file && a.originalFileName == b.originalFileName && a.status == b.status &&
           a.statusBericht == b.statusBericht && a.phase == b.phase && a.part == b.part && a.expires == b.expires &&
           a.storagePath == b.storagePath && a.audioDeleted == b.audioDeleted;
  }
};

}  // namespace corvane::files
