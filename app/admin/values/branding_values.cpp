/*
 * Checks whether a branding map may be saved and rebuilds its list of logo candidates after one
 * logo has been prepared. Validation walks the map once, sending each key to the rule for its
 * shape and refusing any key it does not know. The merge runs in steps: analysis results are
 * copied onto the current entry, the returned candidates to add are chosen, and a last pass drops
 * repeats. The JSON arguments are left unchanged and results are new values; only the two sets of
 * seen ids and keys are written to.
 */
#include "admin/values/branding_values.h"

#include <algorithm>
#include <array>

#include "admin/values/admin_text.h"
#include "admin/values/admin_values.h"
#include "admin/values/json_fields.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;
using K = BrandingFieldKind;

// Validation uses this table only to recognise a key and takes the kind from brandingKindOf, so a
// new row's kind has to agree with what that function derives from the key.
constexpr std::array<BrandingField, 14> kFields{{
    {"websiteUrl", "WEBSITE_LABEL", K::url},
    {"title", "TITLE_LABEL", K::text},
    {"primaryColor", "PRIMARY_COLOR", K::colour},
    {"primaryColorLightTheme", "PRIMARY_LIGHT", K::colour},
    {"primaryColorDarkTheme", "PRIMARY_DARK", K::colour},
    {"textColorLightTheme", "TEXT_LIGHT", K::colour},
    {"textColorDarkTheme", "TEXT_DARK", K::colour},
    {"secondaryColor", "SECONDARY_COLOR", K::colour},
    {"tertiaryColor", "TERTIARY_COLOR", K::colour},
    {"lightBackgroundAccentColor", "ACCENT_COLOR", K::colour},
    {"titleColorLightTheme", "TITLE_COLOR_LIGHT_THEME", K::colour},
    {"titleColorDarkTheme", "TITLE_COLOR_DARK_THEME", K::colour},
    {"logoLightBackground", "LOGO_LIGHT_BG", K::url},
    {"logoDarkBackground", "LOGO_DARK_BG", K::url},
}};

// A missing or non-string member reads as the fallback, so callers can compare without checking
// first. A member that is present but empty is returned as it is.
std::string stringOr(const JSONValue& map, std::string_view key, std::string fallback = {}) {
  const auto* value = map.member(key);
  return value && value->isString() ? *value->stringValue() : fallback;
}

// The limit is in graphemes. A text never has more graphemes than bytes, so the slower count runs
// only when the byte size is over: 5,000 bytes of two-byte letters are 2,500 graphemes and pass a
// limit of 4,096.
bool textOfLength(const JSONValue* value, std::size_t maximum) {
  if (!value || !value->isString()) return false;
  const std::string& text = *value->stringValue();
  if (text.empty()) return false;
  return text.size() <= maximum || graphemeCount(text) <= maximum;
}

bool candidateIsValid(const JSONValue& candidate) {
  if (!candidate.isObject() || candidate.objectValue()->empty()) return false;
  if (!textOfLength(candidate.member("id"), 4096)) return false;
  const auto* url = candidate.member("url");
  // textOfLength also refuses a missing or non-string url, which is what allows the dereference
  // after it.
  if (!textOfLength(url, 4096) || !formFieldValueIsValid(*url->stringValue(), "url", "url")) return false;
  // A missing origin or treatment reads as "", which is in neither list, so both are required.
  if (!oneOf(stringOr(candidate, "origin"), {"website", "upload", "existing", "automatic"})) return false;
  if (!oneOf(stringOr(candidate, "treatment"), {"original", "transparent", "dark"})) return false;
  // The warnings array must be present but may be empty.
  const auto* warnings = candidate.member("warnings");
  if (!warnings || !warnings->isArray()) return false;
  for (const auto& warning : *warnings->arrayValue())
    if (!warning.isString() || !oneOf(*warning.stringValue(), {"review", "complex", "small", "empty", "light", "dark"}))
      return false;
  return true;
}

// All or nothing: one element that is not a string empties the whole result.
std::vector<std::string> stringsOf(const JSONValue& map, std::string_view key) {
  std::vector<std::string> out;
  const auto* value = map.member(key);
  if (!value || !value->isArray()) return out;
  for (const auto& element : *value->arrayValue()) {
    if (!element.isString()) return {};
    out.push_back(*element.stringValue());
  }
  return out;
}

const std::string* idOf(const JSONValue& candidate) {
  const auto* id = candidate.member("id");
  return id ? id->stringValue() : nullptr;
}

}  // namespace

std::span<const BrandingField> brandingFields() noexcept { return kFields; }

BrandingFieldKind brandingKindOf(std::string_view key) {
  // The colour test comes first, so a key such as "logoColor" would be a colour and not a url. The
  // prefix test below also works on keys under four characters, since substr stops at the end.
  if (lowerCased(key).find("color") != std::string::npos) return K::colour;
  if (key == "websiteUrl" || key.substr(0, 4) == "logo") return K::url;
  return K::text;
}

// An empty map passes, because no key is required.
bool brandingValuesAreValid(const JSONValue& values) {
  if (!values.isObject()) return false;
  for (const auto& [key, value] : *values.objectValue()) {
    const std::string_view name = key;  // clang 14 cannot capture a structured binding
    const bool field = std::any_of(kFields.begin(), kFields.end(), [&](const BrandingField& f) { return f.key == name; });
    if (key == "allowSchoolBranding" || key == "logoDarkBackgroundTransparent") {
      if (!value.isBool()) return false;
    } else if (key == "logoCandidates") {
      if (!value.isArray() || value.arrayValue()->size() > 100) return false;
      for (const auto& candidate : *value.arrayValue())
        if (!candidateIsValid(candidate)) return false;
    } else if (field) {
      if (!value.isString()) return false;
      const std::string& text = *value.stringValue();
      const std::size_t maximum = key == "title" ? 200 : 4096;
      if (text.size() > maximum && graphemeCount(text) > maximum) return false;
      const BrandingFieldKind kind = brandingKindOf(key);
      const std::string_view kindName = kind == K::colour ? "color" : kind == K::url ? "url" : "text";
      if (!formFieldValueIsValid(text, key, kindName)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Two candidates without an id count as the same, while one with an id never equals one without.
bool logoCandidateHasSameID(const JSONValue& a, const JSONValue& b) {
  const auto* x = idOf(a);
  const auto* y = idOf(b);
  if (!x && !y) return true;
  return x && y && *x == *y;
}

// Keeps the order of the rest; anything but an array gives an empty array.
JSONValue removingLogoCandidates(const JSONValue& candidates, const JSONValue& candidate) {
  JSONValue out = JSONValue::array();
  if (const auto* list = candidates.arrayValue())
    for (const auto& element : *list)
      if (!logoCandidateHasSameID(element, candidate)) out.push_back(element);
  return out;
}

// Only the entry with the prepared candidate's id changes. Its "transparent" is replaced, or
// erased when the untreated result has none, so no stale value stays. Warnings are joined through
// a set, which sorts them and drops repeats: small, dark with dark, light gives dark, light,
// small.
JSONValue logoCandidateApplyingAnalysis(const JSONValue& candidate, const JSONValue& prepared, const JSONValue* untreated) {
  if (!untreated || !logoCandidateHasSameID(candidate, prepared) || !candidate.isObject()) return candidate;
  JSONValue out = candidate;
  if (const auto* transparent = untreated->member("transparent"))
    out["transparent"] = *transparent;
  else
    out.mutableObject()->erase("transparent");
  std::set<std::string> warnings;
  for (auto& w : stringsOf(candidate, "warnings")) warnings.insert(std::move(w));
  for (auto& w : stringsOf(*untreated, "warnings")) warnings.insert(std::move(w));
  out["warnings"] = JSONValue(std::vector<std::string>(warnings.begin(), warnings.end()));
  return out;
}

// A candidate is new when neither its id nor its address with treatment was seen. Both sets are
// written only on success, so a refused candidate cannot block a later one.
bool logoCandidateIsNew(const JSONValue& candidate, const JSONValue& prepared, const std::string& preparedSource,
                        std::set<std::string, std::less<>>& ids, std::set<std::string, std::less<>>& keys) {
  const auto* id = idOf(candidate);
  if (!id) return false;
  std::string address = stringOr(candidate, "sourceUrl", stringOr(candidate, "url"));
  // The prepared url counts as the source it came from. With source S and prepared url P, dark
  // candidates at P and at S both get the key "S|dark", and the second is refused.
  if (const auto* url = prepared.member("url"); url && url->isString() && address == *url->stringValue())
    address = preparedSource;
  const std::string key = address + "|" + stringOr(candidate, "treatment");
  if (ids.contains(*id) || keys.contains(key)) return false;
  ids.insert(*id);
  keys.insert(key);
  return true;
}

JSONValue mergedLogoCandidates(const JSONValue& current, const JSONValue& prepared, const JSONValue& returned) {
  const std::string source = stringOr(prepared, "sourceUrl", stringOr(prepared, "url"));
  const bool fromWebsite = stringOr(prepared, "origin") == "website";
  const JSONValue::Array none;
  // Both branches are named objects, so the list is not copied and untreated points into returned
  // itself.
  const auto& returnedList = returned.arrayValue() ? *returned.arrayValue() : none;
  const JSONValue* untreated = nullptr;
  for (const auto& candidate : returnedList)
    if (stringOr(candidate, "treatment") == "original") {
      untreated = &candidate;
      break;
    }
  JSONValue updated = JSONValue::array();
  if (const auto* list = current.arrayValue())
    for (const auto& candidate : *list) updated.push_back(logoCandidateApplyingAnalysis(candidate, prepared, untreated));
  JSONValue additions = JSONValue::array();
  // For a website logo the returned candidates, original included, take the place of the prepared
  // entry. Otherwise that entry stays, already carrying the analysis, and only the treated
  // versions are added.
  if (fromWebsite && untreated) {
    updated = removingLogoCandidates(updated, prepared);
    for (const auto& candidate : returnedList) additions.push_back(candidate);
  } else {
    for (const auto& candidate : returnedList)
      if (stringOr(candidate, "treatment") != "original") additions.push_back(candidate);
  }
  std::set<std::string, std::less<>> ids;
  std::set<std::string, std::less<>> keys;
  JSONValue out = JSONValue::array();
  // Current entries go first, so they win over returned ones with the same id or key. Entries
  // without an id are dropped here.
  for (const auto* list : {updated.arrayValue(), additions.arrayValue()})
    for (const auto& candidate : *list)
      if (logoCandidateIsNew(candidate, prepared, source, ids, keys)) out.push_back(candidate);
  return out;
}

}  // namespace corvane::app::admin
