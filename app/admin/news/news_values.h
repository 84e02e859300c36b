#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "admin/model/news_record.h"
#include "corvane/backend/document_value.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The news values: the editor's form of a central news item, handed to the
// save. Texts are strings, "order" an integer, "datum" a timestamp, "tags"
// an array of strings, the audience flags booleans, "beeld" and
// "videoReference" document ids, "_nativeStatus" "publish" or "draft" and
// "translations" language -> field -> text.
using NewsValues = backend::DocumentData;
// Language code -> translatable field -> text.
using NewsTranslations = std::map<std::string, std::map<std::string, std::string>, std::less<>>;

struct NewsTextField {
  std::string_view name;
  std::string_view labelSuffix;  // after "ADMIN.NIEUWS.DIALOG."
  bool multiLine = false;
};

// The nine text fields in the order the editor shows them.
std::span<const NewsTextField> newsTextFields() noexcept;
// The eight fields that are translated (every text field but "link").
std::span<const std::string_view> newsTranslatableFields() noexcept;
bool isNewsTranslatableField(std::string_view field) noexcept;
// "Nieuws", "Update", "Presentatie", "Nieuwsbrief".
std::span<const std::string_view> newsCategories() noexcept;
// "none", "external", "video", "sidebar".
std::span<const std::string_view> newsLinkTypes() noexcept;
// The only keys news values may hold (the text fields and order, datum,
// categorie, tags, the three audience flags, beeld, linkType,
// videoReference, translations and _nativeStatus).
const std::set<std::string, std::less<>>& newsKnownFields();
bool isContentLanguage(std::string_view code) noexcept;

inline constexpr std::int64_t kNewsOrderLimit = 9'000'000'000'000'000;
inline constexpr std::size_t kNewsTextBytes = 100'000;

// Whether the values may be saved: title, short description and body not
// blank; a known category; an order within +-9e15; a date; an image; a
// known link type with a link that fits it (an http(s) address with a host,
// an in-app path "/..." or a chosen video); a status; translations of known
// languages and fields; no text over 100,000 UTF-8 bytes. Extra keys are
// not checked here (the save refuses them).
bool isValidNewsValues(const NewsValues& values);

// Not empty and without "/" or "\".
bool isPlainFileName(std::string_view name) noexcept;
// A public central image record of "bestanden" a news item may show.
bool isNewsImageFile(const backend::DocumentData& file);

// A stored "datum": a timestamp as it is; "5 mrt 2026" (local midnight;
// nothing for a day the month lacks); an ISO 8601 date-time; "yyyy-MM-dd"
// (local midnight). Anything else gives nothing.
std::optional<backend::Timestamp> dateFromNewsValue(const backend::DocumentValue* value);
// The record's integer "order", else 0.
std::int64_t newsRecordOrder(const backend::DocumentData& data);

// The editor's form of a stored record (or of a new item when `data` is
// none): the 20 keys of the values and the translations kept apart.
// Nothing when a stored record's date cannot be read.
struct NewsForm {
  NewsValues values;
  NewsTranslations translations;
};
std::optional<NewsForm> newsFormOf(const backend::DocumentData* data, backend::Timestamp now);
// The values with the translations put under "translations".
NewsValues newsRecordValues(const NewsValues& values, const NewsTranslations& translations);
backend::DocumentValue translationsValue(const NewsTranslations& translations);

// The checked answer of "translateContent": "success" true and
// "translations" of known languages and fields with texts within the
// limit; nothing for any other answer.
std::optional<NewsTranslations> translationsOfAnswer(const core::JSONValue& answer);
// `into` with every text of `answer` put in (returned fields overwrite,
// others stay).
void mergeTranslations(NewsTranslations& into, const NewsTranslations& answer);

// The object name kept for an uploaded image: the title trimmed, cut to
// 120 characters, then ".png".
std::string newsImageName(std::string_view title);
// PNG bytes begin with 89 50 4E 47 0D 0A 1A 0A.
bool hasPNGSignature(std::string_view bytes) noexcept;

}  // namespace corvane::app::admin
