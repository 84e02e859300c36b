/*
 * Reads typed values out of a content record's loosely typed fields: localized text, category,
 * tags, picture and video ids. A field is looked up by key and checked for its shape on the way;
 * one of another shape counts as absent. Nothing is kept between calls, so the accessors need no
 * order. localizedValue works through baseLanguage, translationsOf and translated, while imageID
 * leaves the reading of the list to mediaIDs.
 */
#include "knowledge/model/content_item.h"

#include <array>

namespace corvane::knowledge {

using backend::DocumentValue;

namespace {

// Takes the first non-empty piece between dashes, its case kept: "en-GB" gives "en", and "-en"
// skips the empty piece before the dash and also gives "en". An empty text or one of dashes alone
// falls back to "nl".
std::string baseLanguage(std::string_view language) {
  std::size_t start = 0;
  while (start < language.size()) {
    const std::size_t dash = language.find('-', start);
    const std::size_t end = dash == std::string_view::npos ? language.size() : dash;
    if (end > start) return std::string(language.substr(start, end - start));
    start = end + 1;
  }
  return "nl";
}

// "translations" as language -> field -> text, only when the whole map has
// that shape.
const DocumentValue::Map* translationsOf(const backend::DocumentData& data) {
  const auto found = data.find("translations");
  if (found == data.end()) return nullptr;
  const DocumentValue::Map* all = found->second.mapValue();
  if (all == nullptr) return nullptr;
  // One language that is no map, or one field that is no text, discards the translations of every
  // language. translated relies on this when it dereferences stringValue() without a null test.
  for (const auto& [language, fields] : *all) {
    const DocumentValue::Map* map = fields.mapValue();
    if (map == nullptr) return nullptr;
    for (const auto& [key, value] : *map)
      if (value.stringValue() == nullptr) return nullptr;
  }
  return all;
}

// Call only with a map that translationsOf returned. An empty translation counts as missing, so
// the caller moves on to its next choice instead of showing a blank.
const std::string* translated(const DocumentValue::Map& translations, std::string_view language, std::string_view key) {
  const auto entry = translations.find(language);
  if (entry == translations.end()) return nullptr;
  const DocumentValue* text = entry->second.member(key);
  if (text == nullptr || text->stringValue()->empty()) return nullptr;
  return text->stringValue();
}

}  // namespace

const std::string* textField(const backend::DocumentData& data, std::string_view key) noexcept {
  const auto found = data.find(key);
  return found == data.end() ? nullptr : found->second.stringValue();
}

// Length is counted in bytes and only ASCII passes, whatever the locale. Slashes and dots fail, so
// an accepted id can be appended to a document path as a single segment.
bool isContentIdentifier(std::string_view text, std::size_t minimum, std::size_t maximum) noexcept {
  if (text.size() < minimum || text.size() > maximum) return false;
  for (const char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string_view rawValue(NativeContentItem::Kind kind) noexcept {
  switch (kind) {
    case NativeContentItem::Kind::news: return "news";
    case NativeContentItem::Kind::video: return "video";
    case NativeContentItem::Kind::knowledge: return "knowledge";
  }
  return "knowledge";
}

std::optional<NativeContentItem::Kind> contentKindFromRaw(std::string_view raw) noexcept {
  if (raw == "news") return NativeContentItem::Kind::news;
  if (raw == "video") return NativeContentItem::Kind::video;
  if (raw == "knowledge") return NativeContentItem::Kind::knowledge;
  return std::nullopt;
}

std::string NativeContentItem::id() const {
  return database + ":" + std::string(rawValue(kind)) + ":" + sourceID;
}

std::string NativeContentItem::localizedValue(std::string_view key) const {
  const std::string base = baseLanguage(language);
  const std::string* plainText = textField(data, key);
  const std::string plain = plainText != nullptr ? *plainText : std::string();
  if (base == "nl" || data.empty()) return plain;
  const DocumentValue::Map* translations = translationsOf(data);
  if (translations == nullptr) return plain;
  if (const std::string* own = translated(*translations, base, key)) return *own;
  // With "es-ES" the order is "es", then "en", then the plain field; "fr" without a translation of
  // its own goes straight to the plain field.
  static constexpr std::array<std::string_view, 5> kEnglishFallback{"es", "no", "sv", "da", "it"};
  for (const std::string_view code : kEnglishFallback)
    if (base == code) {
      if (const std::string* english = translated(*translations, "en", key)) return *english;
      break;
    }
  return plain;
}

std::optional<std::string> NativeContentItem::category() const {
  if (const std::string* text = textField(data, "categorie")) return *text;
  return std::nullopt;
}

std::vector<std::string> NativeContentItem::tags() const {
  std::vector<std::string> result;
  const auto found = data.find("tags");
  if (found == data.end()) return result;
  const DocumentValue::Array* list = found->second.arrayValue();
  if (list == nullptr) return result;
  for (const DocumentValue& element : *list) {
    // Drops the tags gathered so far too: a list is taken whole or not at all.
    if (element.stringValue() == nullptr) return {};
    result.push_back(*element.stringValue());
  }
  return result;
}

std::optional<std::string> NativeContentItem::imageID() const {
  const auto found = data.find(kind == Kind::news ? "beeld" : "afbeelding");
  const std::vector<std::string> ids = mediaIDs(found == data.end() ? nullptr : &found->second);
  if (ids.empty()) return std::nullopt;
  return ids.front();
}

std::optional<std::string> NativeContentItem::youtubeID() const {
  const std::string* text = textField(data, "youtubeId");
  if (text == nullptr || !isContentIdentifier(*text, 6, 30)) return std::nullopt;
  return *text;
}

bool NativeContentItem::isElearningPreview() const {
  if (kind != Kind::knowledge || database != "default") return false;
  const std::string* linkType = textField(data, "linkType");
  const std::string* previewOf = textField(data, "previewOf");
  return linkType != nullptr && *linkType == "e-learning" && previewOf != nullptr && !previewOf->empty();
}

std::vector<std::string> mediaIDs(const DocumentValue* value) {
  std::vector<std::string> ids;
  if (value == nullptr) return ids;
  const DocumentValue::Array* list = value->arrayValue();
  if (list == nullptr) return ids;
  // An empty list leaves this true and ends in the first branch with no ids.
  bool allReferences = true;
  for (const DocumentValue& element : *list)
    if (element.referenceValue() == nullptr) allReferences = false;
  if (allReferences) {
    for (const DocumentValue& element : *list) {
      const std::string& path = element.referenceValue()->path;
      const std::size_t slash = path.rfind('/');
      // Keeps the last path segment: "bestanden/abc" gives "abc".
      ids.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
    }
    return ids;
  }
  // Checked before any id is taken, so one element that is no map empties the whole result. A map
  // without a text id is merely skipped below, so the first id returned may belong to a later
  // element.
  for (const DocumentValue& element : *list) {
    if (element.mapValue() == nullptr) return {};
  }
  for (const DocumentValue& element : *list) {
    const DocumentValue* id = element.member("id");
    if (id != nullptr && id->stringValue() != nullptr) ids.push_back(*id->stringValue());
  }
  return ids;
}

}  // namespace corvane::knowledge
