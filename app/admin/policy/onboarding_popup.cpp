/*
 * Builds the complete map of pop-up and first-video values that a settings screen edits, and
 * decides whether such a map may be saved. Filling is lenient and checking is strict: a field that
 * is missing or has an unusable type gets a default, while a value that merely breaks a rule stays
 * and is refused later by the check. Both directions form their keys with popupKey over the same
 * two arrays, so a filled map has exactly the key set that the check asks for.
 */
#include "admin/policy/onboarding_popup.h"

#include <cmath>
#include <set>

#include "admin/values/admin_text.h"

namespace corvane::app::admin {

using core::JSONValue;

std::string popupKey(std::string_view audience, std::string_view suffix) {
  return std::string(audience) + std::string(suffix);
}

std::vector<std::string> onboardingPopupKeys() {
  std::vector<std::string> keys;
  for (const auto audience : kPopupAudiences)
    for (const auto suffix : kPopupSuffixes) keys.push_back(popupKey(audience, suffix));
  return keys;
}

JSONValue onboardingPopupValues(const JSONValue& record,
                                const std::map<std::string, std::string, std::less<>>& defaultTexts) {
  // Gives null for a record that is no object, so that every field then falls back to its default.
  const auto stored = [&](std::string_view audience, std::string_view suffix) -> const JSONValue* {
    return record.isObject() ? record.member(popupKey(audience, suffix)) : nullptr;
  };
  JSONValue values = JSONValue::object();
  for (const auto audience : kPopupAudiences) {
    const auto* text = stored(audience, "PopupTekst");
    const auto fallback = defaultTexts.find(audience);
    values[popupKey(audience, "PopupTekst")] =
        text && text->isString() ? *text : JSONValue(fallback != defaultTexts.end() ? fallback->second : "");
    const auto* frequency = stored(audience, "PopupFrequentie");
    values[popupKey(audience, "PopupFrequentie")] = frequency && frequency->isString() ? *frequency : JSONValue("eenmalig");
    // A stored Bool counts as the record's own value: it is kept, and refused when saving.
    const auto* interval = stored(audience, "PopupIntervalMaanden");
    values[popupKey(audience, "PopupIntervalMaanden")] =
        interval && (interval->isNumber() || interval->isBool()) ? *interval : JSONValue(kDefaultPopupIntervalMonths);
    const auto* video = stored(audience, "VerplichteEersteInlogVideoId");
    values[popupKey(audience, "VerplichteEersteInlogVideoId")] = video && video->isString() ? *video : JSONValue("");
  }
  return values;
}

bool isValidOnboardingPopupValues(const JSONValue& values) {
  if (!values.isObject()) return false;
  std::set<std::string> keys;
  for (const auto& [key, value] : *values.objectValue()) keys.insert(key);
  const auto expected = onboardingPopupKeys();
  // Comparing whole sets refuses a missing key as well as an extra one. The loop below depends on
  // it: it dereferences what member() returns without testing for null.
  if (keys != std::set<std::string>(expected.begin(), expected.end())) return false;
  for (const auto audience : kPopupAudiences) {
    const auto& text = *values.member(popupKey(audience, "PopupTekst"));
    if (!text.isString() || utf16Length(*text.stringValue()) > kMaxPopupTextUnits) return false;
    const auto& frequency = *values.member(popupKey(audience, "PopupFrequentie"));
    if (!frequency.isString() || (*frequency.stringValue() != "eenmalig" && *frequency.stringValue() != "periodiek"))
      return false;
    const auto& interval = *values.member(popupKey(audience, "PopupIntervalMaanden"));
    if (!interval.isNumber()) return false;
    const double months = *interval.numberValue();
    // 1 and 120 pass, 0 and 121 do not, and 2.5 fails because trunc makes it 2. Refusing 0 matters
    // to the screen, which stores 0 for a text it can't read as a number.
    if (!std::isfinite(months) || months != std::trunc(months) || months < 1 || months > 120) return false;
    const auto& video = *values.member(popupKey(audience, "VerplichteEersteInlogVideoId"));
    if (!video.isString()) return false;
    const std::string& id = *video.stringValue();
    // An empty id means no video and skips the other rules.
    if (!id.empty() && (id.find('/') != std::string::npos || id == "." || id == ".." ||
                        graphemeCount(id) > kMaxPopupVideoIDLength))
      return false;
  }
  return true;
}

std::string_view onboardingVideoFlag(std::string_view audience) {
  // There is no check on the name: whatever is not "medewerker" gets the students' field.
  return audience == "medewerker" ? "geschiktAlsOnboardingVideoVoorMedewerkers"
                                  : "geschiktAlsOnboardingVideoVoorLeerlingen";
}

}  // namespace corvane::app::admin
