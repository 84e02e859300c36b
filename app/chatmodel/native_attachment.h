#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::chatmodel {

// One attachment of a chat message. Found and removed by its identifier.
struct NativeAttachment {
  std::string type;
  std::string role;
  std::string source;
  std::string fileId;
  std::string fileName;
  std::string mimeType;
  std::string storagePath;

  // fileId when not empty, else "type:fileName"; never empty.
  std::string id() const;

  // The stored form: an object with all seven keys as text, empty ones too.
  core::JSONValue toJSON() const;
  // Nothing unless all seven keys are there, each holding text.
  static std::optional<NativeAttachment> fromJSON(const core::JSONValue& value);
  // The attachments of a stored message's data, in four passes: the
  // "attachments" objects ("storagePath", else "url"; defaults type "file",
  // role "context", source "user"; the name, when not given, from the
  // path), then the names of "bestandsNamen" (files), "afbeeldingNamen"
  // (images in "flamelink/media/") and the addresses of "beeldUrls"
  // (images named after the address). An entry whose type and name are
  // already listed is left out, as is one without a name; a value or list
  // entry of the wrong kind counts as absent. Never throws.
  static std::vector<NativeAttachment> fromMessageData(const core::JSONValue& data);

  friend bool operator==(const NativeAttachment&, const NativeAttachment&) = default;
};

// The upload of one picked file, shared by reference between the screens;
// only its identifier is read here.
struct NativeUpload {
  std::string id;
};
using NativeUploadRef = std::shared_ptr<NativeUpload>;

// Identifiers match when canonically equivalent (composed and decomposed
// accents alike); case counts and nothing is trimmed.
std::optional<std::size_t> firstAttachmentIndex(const std::vector<NativeAttachment>& list, std::string_view id);
std::optional<std::size_t> firstUploadIndex(const std::vector<NativeUploadRef>& list, std::string_view id);
// Remove every match in place, keeping the order of the rest. The upload
// objects themselves are left untouched.
void removeAttachments(std::vector<NativeAttachment>& list, std::string_view id);
void removeUploads(std::vector<NativeUploadRef>& list, std::string_view id);

}  // namespace corvane::chatmodel
