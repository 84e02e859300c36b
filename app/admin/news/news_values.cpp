/*
 * Translates between stored news documents, the values of the editing form and the translations in
 * a service answer, and checks each of them. Reading a stored document is lenient: newsFormOf
 * fills in defaults for missing or mistyped fields, apart from an unreadable date, which yields no
 * form. Checking is strict: isValidNewsValues and translationsOfAnswer refuse the whole input on
 * the first wrong part. The field, category and link type tables at the top are shared by both
 * sides, so a change there affects reading and checking together.
 */
#include "admin/news/news_values.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <sstream>
#include <vector>

#include "admin/model/admin_tables.h"

namespace corvane::app::admin {

using backend::DocumentData;
using backend::DocumentValue;
using backend::Timestamp;

namespace {

// Each name here is copied into the form, held to the byte limit and counted as a known field, so
// a new text field needs just an entry in this table for those three.
constexpr std::array<NewsTextField, 9> kTextFields{{{"titel", "TITLE_LABEL", false},
                                                    {"subtitel", "SUBTITLE", false},
                                                    {"korteBeschrijving", "SHORT_DESCRIPTION", true},
                                                    {"beschrijving", "DESCRIPTION", true},
                                                    {"afsluiting", "CLOSING", true},
                                                    {"linkedinTekst", "LINKEDIN_TEXT", true},
                                                    {"websiteTekst", "WEBSITE_TEXT", true},
                                                    {"titelButton", "BUTTON_TITLE", false},
                                                    {"link", "LINK", false}}};
// The text fields above without "link". Widening this list also widens what the two translation
// checks accept.
constexpr std::array<std::string_view, 8> kTranslatable{"titel",       "subtitel",    "korteBeschrijving",
                                                        "beschrijving", "afsluiting", "titelButton",
                                                        "linkedinTekst", "websiteTekst"};
// newsFormOf falls back to "Nieuws", so that word has to stay in this list for a new item to be
// valid.
constexpr std::array<std::string_view, 4> kCategories{"Nieuws", "Update", "Presentatie", "Nieuwsbrief"};
constexpr std::array<std::string_view, 4> kLinkTypes{"none", "external", "video", "sidebar"};

template <class List>
bool contains(const List& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Null for a missing key and for a value that is not text. The pointer refers into the document
// and is good for as long as that entry is unchanged.
const std::string* stringAt(const DocumentData& data, std::string_view key) {
  const auto it = data.find(key);
  return it == data.end() ? nullptr : it->second.stringValue();
}
std::string textAt(const DocumentData& data, std::string_view key) {
  const std::string* text = stringAt(data, key);
  return text ? *text : std::string();
}

// A fixed set of characters, so the result does not depend on the locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
std::string_view trimmedSpaces(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Text made of nothing but white space counts as missing.
bool hasText(const DocumentData& values, std::string_view key) {
  const std::string* text = stringAt(values, key);
  return text != nullptr && !trimmedSpaces(*text).empty();
}

// An absolute http(s) address with a host.
bool isNewsWebAddress(std::string_view link) {
  const auto colon = link.find(':');
  // Without a colon, or with one in front, there is no scheme to compare.
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string scheme(link.substr(0, colon));
  // Lowered on a copy, so "HTTPS" passes as well.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme != "http" && scheme != "https") return false;
  // One space, control character or delete character anywhere refuses the whole address.
  if (std::any_of(link.begin(), link.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; })) return false;
  std::string_view rest = link.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return false;
  rest.remove_prefix(2);
  // The authority ends at the first slash, question mark or hash, or runs to the end. From
  // "user@host:80", the steps below drop "user@", then ":80", and keep "host".
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // Searches from the end, so an at sign within the user part is dropped too.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    // A bracketed host holds colons of its own, so it is cut at the closing bracket and not at a
    // port. Without that bracket the host becomes empty and is refused.
    host = host.substr(0, host.find(']') == std::string_view::npos ? 0 : host.find(']') + 1);
  } else if (const auto port = host.find(':'); port != std::string_view::npos) {
    // An authority of just ":80" leaves an empty host here and fails below.
    host = host.substr(0, port);
  }
  return !host.empty();
}

// An empty map passes. Otherwise each language must be known, each field translatable and each
// value a text of at most kNewsTextBytes, counted in bytes and not in characters.
bool isTranslationsShape(const DocumentValue& value) {
  const auto* languages = value.mapValue();
  if (languages == nullptr) return false;
  for (const auto& [language, fields] : *languages) {
    if (!isContentLanguage(language) || fields.mapValue() == nullptr) return false;
    for (const auto& [field, text] : *fields.mapValue())
      if (!isNewsTranslatableField(field) || text.stringValue() == nullptr || text.stringValue()->size() > kNewsTextBytes)
        return false;
  }
  return true;
}

std::optional<Timestamp> localMidnight(int year, int month, int day) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  // Lets the library decide whether summer time applies on that day.
  parts.tm_isdst = -1;
  // Kept apart because mktime rewrites its argument.
  std::tm asked = parts;
  const std::time_t time = std::mktime(&parts);
  if (time == static_cast<std::time_t>(-1)) return std::nullopt;
  std::tm back{};
  localtime_r(&time, &back);
  // mktime rolls impossible days over instead of failing: 31 April becomes 1 May. Comparing the
  // date that comes back with the one asked refuses such input. The hour is not compared.
  if (back.tm_year != asked.tm_year || back.tm_mon != asked.tm_mon || back.tm_mday != asked.tm_mday)
    return std::nullopt;
  return Timestamp{static_cast<std::int64_t>(time), 0};
}

std::optional<int> wholeNumber(std::string_view text, int low, int high) {
  // Five digits give 99999 at most, so the sum below cannot overflow an int. Signs and spaces are
  // refused, while leading zeros are accepted: "07" gives 7.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number < low || number > high) return std::nullopt;
  return number;
}

// The last segment of the reference's path: "files/abc" gives "abc", and a path without a slash is
// returned whole. Null or a value that is no reference gives an empty id.
std::string referenceIdOf(const DocumentValue* value) {
  const auto* reference = value ? value->referenceValue() : nullptr;
  if (reference == nullptr) return {};
  const auto slash = reference->path.rfind('/');
  return slash == std::string::npos ? reference->path : reference->path.substr(slash + 1);
}

}  // namespace

std::span<const NewsTextField> newsTextFields() noexcept { return kTextFields; }
std::span<const std::string_view> newsTranslatableFields() noexcept { return kTranslatable; }
bool isNewsTranslatableField(std::string_view field) noexcept { return contains(kTranslatable, field); }
std::span<const std::string_view> newsCategories() noexcept { return kCategories; }
std::span<const std::string_view> newsLinkTypes() noexcept { return kLinkTypes; }
bool isContentLanguage(std::string_view code) noexcept { return contains(contentLanguages(), code); }

// Built once, on the first call. The transparent comparison lets callers look up a string_view
// without making a string of it.
const std::set<std::string, std::less<>>& newsKnownFields() {
  static const std::set<std::string, std::less<>> known = [] {
    std::set<std::string, std::less<>> keys;
    for (const auto& field : kTextFields) keys.emplace(field.name);
    for (const char* key : {"order", "datum", "categorie", "tags", "medewerker", "leerling", "admin", "beeld", "linkType",
                            "videoReference", "translations", "_nativeStatus"})
      keys.emplace(key);
    return keys;
  }();
  return known;
}

// Expects values in the shape newsFormOf produces: the image and video as plain ids, the date as a
// timestamp and the status under "_nativeStatus".
bool isValidNewsValues(const NewsValues& values) {
  if (!hasText(values, "titel") || !hasText(values, "korteBeschrijving") || !hasText(values, "beschrijving"))
    return false;
  if (!contains(kCategories, textAt(values, "categorie"))) return false;
  const auto order = values.find("order");
  // A floating-point number is refused even when it is whole. The dereference below relies on this
  // check.
  if (order == values.end() || order->second.kind() != DocumentValue::Kind::integer) return false;
  const std::int64_t number = *order->second.integerValue();
  // Both limits themselves are still allowed.
  if (number < -kNewsOrderLimit || number > kNewsOrderLimit) return false;
  const auto date = values.find("datum");
  // A date held as text does not pass; dateFromNewsValue turns it into a timestamp first.
  if (date == values.end() || !date->second.timestampValue()) return false;
  if (textAt(values, "beeld").empty()) return false;
  const std::string linkType = textAt(values, "linkType");
  if (!contains(kLinkTypes, linkType)) return false;
  const std::string status = textAt(values, "_nativeStatus");
  if (status != "publish" && status != "draft") return false;
  const std::string link = textAt(values, "link");
  // What a link must look like depends on its type. "sidebar" takes a path such as "/news" but not
  // "//news", which a browser reads as another host. "video" needs a reference id, and "none" puts
  // no demand on the link.
  if (linkType == "external" && !isNewsWebAddress(link)) return false;
  if (linkType == "sidebar" && (link.empty() || link[0] != '/' || link.starts_with("//"))) return false;
  if (linkType == "video" && textAt(values, "videoReference").empty()) return false;
  // Translations may be absent, but when present they must have the right shape.
  if (const auto translations = values.find("translations");
      translations != values.end() && !isTranslationsShape(translations->second))
    return false;
  // Also covers the optional texts, which no check above has looked at.
  for (const auto& field : kTextFields)
    if (textAt(values, field.name).size() > kNewsTextBytes) return false;
  return true;
}

// Both kinds of slash are refused, so the name cannot add a folder to a path.
bool isPlainFileName(std::string_view name) noexcept {
  return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos;
}

bool isNewsImageFile(const DocumentData& file) {
  const auto open = file.find("isOpenbaar");
  // The flag must be the boolean true; a missing flag or the text "true" fails.
  if (open == file.end() || open->second.boolValue() != std::optional<bool>(true)) return false;
  if (textAt(file, "type") != "images") return false;
  const std::string folder = textAt(file, "storagePath");
  // The prefix includes its slash, so a folder called "openbaar2" does not match. Two dots in a
  // row are refused anywhere in the path, so it cannot climb out of that folder.
  if (!folder.starts_with("openbaar/") || folder.find("..") != std::string::npos) return false;
  const std::string* name = stringAt(file, "file");
  if (name == nullptr || !isPlainFileName(*name)) return false;
  const auto meta = file.find("_fl_meta_");
  // Of a file's language versions, just the one marked "default" is accepted.
  return meta != file.end() && meta->second.mapValue() != nullptr && textAt(*meta->second.mapValue(), "locale") == "default";
}

// Tries the forms in turn: a timestamp as it is, day, month word and year, an RFC 3339 instant,
// and last a plain year-month-day. Both date-only forms become midnight in the local time zone.
std::optional<Timestamp> dateFromNewsValue(const DocumentValue* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto time = value->timestampValue()) return time;
  const std::string* text = value->stringValue();
  if (text == nullptr) return std::nullopt;
  std::string lower = *text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::vector<std::string> parts;
  std::istringstream words(lower);
  for (std::string word; std::getline(words, word, ' ');)
    if (!word.empty()) parts.push_back(word);
  if (parts.size() == 3) {
    const auto day = wholeNumber(parts[0], 1, 31);
    const auto month = std::find(kNewsMonths.begin(), kNewsMonths.end(), parts[1]);
    const auto year = wholeNumber(parts[2], 1900, 9999);
    // The month is its position in the table plus one: the third entry has index 2 and gives 3.
    // Words that do not fit fall through to the other forms, but an impossible day such as 31 in a
    // month of 30 ends here without a date.
    if (day && month != kNewsMonths.end() && year)
      return localMidnight(*year, static_cast<int>(month - kNewsMonths.begin()) + 1, *day);
  }
  if (const auto instant = Timestamp::parseRfc3339(*text)) return instant;
  // The length is tested first, which keeps the two index reads in range. "2023-02-30" passes the
  // number ranges below and is then refused by localMidnight.
  if (text->size() == 10 && (*text)[4] == '-' && (*text)[7] == '-') {
    const auto year = wholeNumber(std::string_view(*text).substr(0, 4), 0, 9999);
    const auto month = wholeNumber(std::string_view(*text).substr(5, 2), 1, 12);
    const auto day = wholeNumber(std::string_view(*text).substr(8, 2), 1, 31);
    if (year && month && day) return localMidnight(*year, *month, *day);
  }
  return std::nullopt;
}

// A missing order, or one that is not an integer, counts as 0.
std::int64_t newsRecordOrder(const DocumentData& data) {
  const auto it = data.find("order");
  return it != data.end() && it->second.kind() == DocumentValue::Kind::integer ? *it->second.integerValue() : 0;
}

// Null data means a new item, which gets the given time as its date and "publish" as its status. A
// stored item whose date cannot be read yields no form, so its date is not silently replaced.
std::optional<NewsForm> newsFormOf(const DocumentData* data, Timestamp now) {
  const DocumentData empty;
  const DocumentData& stored = data ? *data : empty;
  const auto date = data ? dateFromNewsValue(stored.contains("datum") ? &stored.find("datum")->second : nullptr)
                         : std::optional<Timestamp>(now);
  if (!date) return std::nullopt;
  NewsForm form;
  NewsValues& values = form.values;
  // Each text field gets an entry, empty when the document has none, so the form holds the same
  // keys for every item.
  for (const auto& field : kTextFields) values[std::string(field.name)] = DocumentValue(textAt(stored, field.name));
  values["order"] = DocumentValue(newsRecordOrder(stored));
  values["datum"] = DocumentValue(*date);
  // A stored category is kept even when it is not in the list; isValidNewsValues refuses it later.
  values["categorie"] = DocumentValue(stringAt(stored, "categorie") ? *stringAt(stored, "categorie") : "Nieuws");
  DocumentValue::Array tags;
  if (const auto it = stored.find("tags"); it != stored.end() && it->second.arrayValue()) {
    const auto& list = *it->second.arrayValue();
    // One tag that is not text empties the whole list in the form.
    if (std::all_of(list.begin(), list.end(), [](const DocumentValue& tag) { return tag.stringValue() != nullptr; }))
      tags = list;
  }
  values["tags"] = DocumentValue(std::move(tags));
  for (const char* flag : {"medewerker", "leerling", "admin"}) {
    const auto it = stored.find(flag);
    values[flag] = DocumentValue(it != stored.end() && it->second.boolValue() ? *it->second.boolValue() : false);
  }
  std::string image;
  // The form holds a single image: the id of the first reference. Further entries are not carried
  // over.
  if (const auto it = stored.find("beeld"); it != stored.end() && it->second.arrayValue() &&
                                            !it->second.arrayValue()->empty())
    image = referenceIdOf(&it->second.arrayValue()->front());
  values["beeld"] = DocumentValue(image);
  values["videoReference"] =
      DocumentValue(referenceIdOf(stored.contains("videoReference") ? &stored.find("videoReference")->second : nullptr));
  std::string linkType;
  // A stored type wins, even an unknown one. Without it the type is derived: no link gives "none",
  // a link with "externeLink" true gives "external", and any other link gives "sidebar".
  if (const std::string* stored_type = stringAt(stored, "linkType")) {
    linkType = *stored_type;
  } else if (textAt(stored, "link").empty()) {
    linkType = "none";
  } else {
    const auto external = stored.find("externeLink");
    linkType = external != stored.end() && external->second.boolValue() == std::optional<bool>(true) ? "external"
                                                                                                      : "sidebar";
  }
  values["linkType"] = DocumentValue(linkType);
  std::string status = "publish";
  if (data) {
    const auto meta = stored.find("_fl_meta_");
    const auto* map = meta != stored.end() ? meta->second.mapValue() : nullptr;
    // For a stored item anything but "publish", including missing metadata, becomes "draft".
    status = map && textAt(*map, "status") == "publish" ? "publish" : "draft";
  }
  values["_nativeStatus"] = DocumentValue(status);
  if (const auto it = stored.find("translations"); it != stored.end()) {
    const auto* languages = it->second.mapValue();
    // One mistyped part drops all translations. The inner break leaves just the field loop, but
    // the flag stays false, so later languages cannot restore the result.
    bool shaped = languages != nullptr;
    NewsTranslations translations;
    // The conditional makes a temporary map, empty when there are no languages, and the loop keeps
    // it alive until it ends.
    for (const auto& [language, fields] : languages ? *languages : DocumentValue::Map{}) {
      if (!fields.mapValue()) {
        shaped = false;
        break;
      }
      for (const auto& [field, text] : *fields.mapValue()) {
        if (!text.stringValue()) {
          shaped = false;
          break;
        }
        translations[language][field] = *text.stringValue();
      }
    }
    if (shaped) form.translations = std::move(translations);
  }
  return form;
}

DocumentValue translationsValue(const NewsTranslations& translations) {
  DocumentValue::Map languages;
  for (const auto& [language, fields] : translations) {
    DocumentValue::Map texts;
    for (const auto& [field, text] : fields) texts[field] = DocumentValue(text);
    languages[language] = DocumentValue(std::move(texts));
  }
  return DocumentValue(std::move(languages));
}

// Works on a copy and replaces any translations already among the values; with none given, it
// writes an empty map, which the validity check accepts.
NewsValues newsRecordValues(const NewsValues& values, const NewsTranslations& translations) {
  NewsValues out = values;
  out["translations"] = translationsValue(translations);
  return out;
}

std::optional<NewsTranslations> translationsOfAnswer(const core::JSONValue& answer) {
  if (!answer.isObject()) return std::nullopt;
  const core::JSONValue* success = answer.member("success");
  // Success must be the boolean true; an answer without it is refused even if it carries
  // translations.
  if (success == nullptr || success->boolValue() != std::optional<bool>(true)) return std::nullopt;
  const core::JSONValue* languages = answer.member("translations");
  if (languages == nullptr || !languages->isObject()) return std::nullopt;
  NewsTranslations out;
  for (const auto& [language, fields] : *languages->objectValue()) {
    if (!isContentLanguage(language) || !fields.isObject()) return std::nullopt;
    // Creates the entry before any text is read, so a language with no fields still appears in the
    // result, empty.
    auto& texts = out[language];
    for (const auto& [field, text] : *fields.objectValue()) {
      const auto value = text.stringValue();
      // One unknown field, non-text value or oversized text discards the whole answer, so a caller
      // does not receive part of it.
      if (!isNewsTranslatableField(field) || !value || value->size() > kNewsTextBytes) return std::nullopt;
      texts[field] = *value;
    }
  }
  return out;
}

// The answer wins field by field and the rest stays. With titel "A" and subtitel "B" in one
// language, an answer of titel "C" leaves "C" and "B". A language without fields adds nothing.
void mergeTranslations(NewsTranslations& into, const NewsTranslations& answer) {
  for (const auto& [language, fields] : answer)
    for (const auto& [field, text] : fields) into[language][field] = text;
}

// Keeps at most 120 UTF-8 characters of the trimmed title. An empty title gives just ".png".
std::string newsImageName(std::string_view title) {
  const std::string_view kept = trimmedSpaces(title);
  std::size_t end = 0;
  for (int characters = 0; end < kept.size() && characters < 120; ++characters) {
    // Steps over the first byte, then over its continuation bytes, whose top bits are 10. A
    // two-byte letter thus counts once and is not cut in half.
    ++end;
    while (end < kept.size() && (static_cast<unsigned char>(kept[end]) & 0xC0) == 0x80) ++end;
  }
  return std::string(kept.substr(0, end)) + ".png";
}

// Compares the first eight bytes and nothing after them, so a match does not prove the rest is a
// readable image. Shorter input gives false.
bool hasPNGSignature(std::string_view bytes) noexcept {
  static constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
  return bytes.starts_with(signature);
}

}  // namespace corvane::app::admin
