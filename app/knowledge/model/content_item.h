#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/document_value.h"

namespace corvane::knowledge {

// One published record of the content library (a news item, a video or a
// knowledge document such as an e-learning course) as it was read, with the
// language it is shown in. A plain value: the knowledge screens, the news
// feed, the courses and the administration copy it and read it through the
// accessors below, which are pure and safe from any thread.
struct NativeContentItem {
  enum class Kind { news, video, knowledge };

  std::string sourceID;  // the record's id in its collection
  std::string database;  // "default" for central content, else the tenant key
  Kind kind = Kind::knowledge;
  backend::DocumentData data;  // the record's fields as read
  std::string language;        // "nl", "en-GB" ...

  // database ":" kind ":" sourceID
  std::string id() const;
  // The field in the item's language: the translation of the base language,
  // for "es", "no", "sv", "da" and "it" the English one, else the plain
  // field; "" when the plain field is no text.
  std::string localizedValue(std::string_view key) const;
  // "categorie" when it is text (an empty text counts).
  std::optional<std::string> category() const;
  // "tags" when every element is text, else none.
  std::vector<std::string> tags() const;
  // The first media id of "beeld" (news) or "afbeelding" (video, knowledge).
  std::optional<std::string> imageID() const;
  // "youtubeId" when it is 6 to 30 of [A-Za-z0-9_-], untrimmed.
  std::optional<std::string> youtubeID() const;
  // A central e-learning course that previews another one.
  bool isElearningPreview() const;

  friend bool operator==(const NativeContentItem&, const NativeContentItem&) = default;
};

std::string_view rawValue(NativeContentItem::Kind kind) noexcept;
// Case-sensitive; none for any other text.
std::optional<NativeContentItem::Kind> contentKindFromRaw(std::string_view raw) noexcept;

// The media references of an image field: the ids of a list of document
// references, else the string "id" of each map of a list of maps.
std::vector<std::string> mediaIDs(const backend::DocumentValue* value);

// Whole-text match of [A-Za-z0-9_-] with a length from `minimum` to `maximum`:
// the form of record, course, video and media ids the content accepts.
bool isContentIdentifier(std::string_view text, std::size_t minimum = 1, std::size_t maximum = 128) noexcept;

// The text of a map member, else null.
const std::string* textField(const backend::DocumentData& data, std::string_view key) noexcept;

}  // namespace corvane::knowledge
