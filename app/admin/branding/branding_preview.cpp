/*
 * Computes on branding values without reading or writing any record: it judges and words the
 * contrast, prepares a stored record for the editor, and applies a reset or a detection to the
 * editor's values. Reset and detection alter the map in place and return the keys they touched,
 * which the caller must record as unsaved for them to be saved. Preparing and merging both rebuild
 * "logoCandidates" as a list of maps and add an address just when no entry has it as "url".
 */
#include "admin/branding/branding_preview.h"

#include <algorithm>

#include <QLocale>
#include <QString>

#include "admin/values/branding_appearance.h"
#include "admin/values/branding_values.h"

namespace corvane::app::admin {

using core::JSONValue;

std::optional<BrandingContrast> brandingContrast(const JSONValue& values, const JSONValue& inherited, bool dark) {
  // The title is left empty because just the two colours are used.
  const NativeBrandingAppearance appearance(values, inherited, "", dark);
  const auto ratio = brandingContrastRatio(appearance.text, appearance.background);
  if (!ratio) return std::nullopt;
  // The unrounded ratio is judged and exactly 4.5 is not low. A ratio of 4.496 is therefore low,
  // although brandingRatioText shows it as 4.50.
  return BrandingContrast{*ratio, *ratio < 4.5};
}

std::string brandingRatioText(double ratio, const std::string& locale) {
  return (QLocale(QString::fromStdString(locale)).toString(ratio, 'f', 2) + ":1").toStdString();
}

JSONValue brandingEditorValues(const JSONValue& recordData) {
  const JSONValue* stored = recordData.isObject() ? recordData.member("branding") : nullptr;
  JSONValue values = stored && stored->isObject() ? *stored : JSONValue::object();
  // Entries that are no maps are dropped, so the code below can read "url" from each one.
  JSONValue candidates = JSONValue::array();
  if (const JSONValue* list = values.member("logoCandidates"); list && list->isArray())
    for (const auto& entry : *list->arrayValue())
      if (entry.isObject()) candidates.push_back(entry);
  for (const char* slot : {"logoLightBackground", "logoDarkBackground"}) {
    const JSONValue* address = values.member(slot);
    if (address == nullptr || !address->isString() || address->stringValue()->empty()) continue;
    bool known = false;
    // The list being built is searched, including what the first slot added, so one address used
    // for both backgrounds gives one candidate.
    for (const auto& entry : *candidates.arrayValue())
      if (entry.string("url") == *address->stringValue()) known = true;
    if (known) continue;
    candidates.push_back(JSONValue::object({{"id", *address},
                                            {"url", *address},
                                            {"origin", "existing"},
                                            {"treatment", "original"},
                                            {"warnings", JSONValue::array()}}));
  }
  values["logoCandidates"] = candidates;
  return values;
}

std::vector<std::string> resetBrandingIdentity(JSONValue& values) {
  std::vector<std::string> changed;
  for (const auto& field : brandingFields()) {
    // The field is emptied, not removed. The save collects values by key, and a key missing from
    // the map would be left out of it, leaving the stored value in place.
    values[field.key] = "";
    changed.emplace_back(field.key);
  }
  values["logoCandidates"] = JSONValue::array();
  values["logoDarkBackgroundTransparent"] = false;
  changed.emplace_back("logoCandidates");
  changed.emplace_back("logoDarkBackgroundTransparent");
  return changed;
}

std::vector<std::string> mergeDetectedBranding(JSONValue& values, const JSONValue& detected,
                                               std::vector<std::string>& warnings) {
  std::vector<std::string> changed;
  for (const auto& field : brandingFields()) {
    // A detected logo becomes a candidate below and does not fill a slot; the administrator
    // chooses one.
    if (field.key.substr(0, 4) == "logo") continue;
    const JSONValue* value = detected.isObject() ? detected.member(field.key) : nullptr;
    if (value == nullptr || !value->isString() || value->stringValue()->empty()) continue;
    values[field.key] = *value;
    changed.emplace_back(field.key);
  }
  // Warnings of an earlier detection go, even when this one brings none.
  warnings.clear();
  if (const JSONValue* list = detected.isObject() ? detected.member("warnings") : nullptr; list && list->isArray())
    for (const auto& warning : *list->arrayValue())
      if (warning.isString()) warnings.push_back(*warning.stringValue());

  std::vector<std::string> addresses;
  const JSONValue* urls = detected.isObject() ? detected.member("logoUrls") : nullptr;
  // One entry that is no text rejects the whole list, and "logoUrl" is tried instead. An empty
  // list passes, so it gives no addresses and "logoUrl" is not looked at.
  const bool urlList = urls && urls->isArray() &&
                       std::all_of(urls->arrayValue()->begin(), urls->arrayValue()->end(),
                                   [](const JSONValue& v) { return v.isString(); });
  if (urlList) {
    for (const auto& url : *urls->arrayValue()) addresses.push_back(*url.stringValue());
  } else if (const JSONValue* one = detected.isObject() ? detected.member("logoUrl") : nullptr; one && one->isString()) {
    addresses.push_back(*one->stringValue());
  }
  // The cut comes before the search for known addresses: of six addresses with two of the first
  // four known, two are added and the last two are not considered.
  if (addresses.size() > 4) addresses.resize(4);

  JSONValue candidates = JSONValue::array();
  if (const JSONValue* list = values.member("logoCandidates"); list && list->isArray())
    for (const auto& entry : *list->arrayValue())
      if (entry.isObject()) candidates.push_back(entry);
  for (const auto& address : addresses) {
    bool known = false;
    for (const auto& entry : *candidates.arrayValue())
      if (entry.string("url") == address) known = true;
    if (known) continue;
    candidates.push_back(JSONValue::object({{"id", address},
                                            {"url", address},
                                            {"sourceUrl", address},
                                            {"origin", "website"},
                                            {"treatment", "original"},
                                            {"warnings", JSONValue::array()}}));
  }
  values["logoCandidates"] = candidates;
  // Named even when no address was new, since the list was rebuilt and may have lost entries that
  // are no maps.
  changed.emplace_back("logoCandidates");
  return changed;
}

}  // namespace corvane::app::admin
