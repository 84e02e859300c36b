#include "admin/branding/branding_preview.h"

#include <QLocale>
#include <QString>

#include "admin/values/branding_appearance.h"
#include "admin/values/branding_values.h"

namespace corvane::app::admin {

using core::JSONValue;

std::optional<BrandingContrast> brandingContrast(const JSONValue& values, const JSONValue& inherited, bool dark) {
  const NativeBrandingAppearance appearance(values, inherited, "", dark);
  const auto ratio = brandingContrastRatio(appearance.text, appearance.background);
  if (!ratio) return std::nullopt;
  return BrandingContrast{*ratio, *ratio < 4.5};
}

std::string brandingRatioText(double ratio, const std::string& locale) {
  return (QLocale(QString::fromStdString(locale)).toString(ratio, 'f', 2) + ":1").toStdString();
}

JSONValue brandingEditorValues(const JSONValue& recordData) {
  const JSONValue* stored = recordData.isObject() ? recordData.member("branding") : nullptr;
  JSONValue values = stored && stored->isObject() ? *stored : JSONValue::object();
  JSONValue candidates = JSONValue::array();
  if (const JSONValue* list = values.member("logoCandidates"); list && list->isArray())
    for (const auto& entry : *list->arrayValue())
      if (entry.isObject()) candidates.push_back(entry);
  for (const char* slot : {"logoLightBackground", "logoDarkBackground"}) {
    const JSONValue* address = values.member(slot);
    if (address == nullptr || !address->isString() || address->stringValue()->empty()) continue;
    bool known = false;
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
    values[field.key] = "";
    changed.emplace_back(field.key);
  }
  values["logoCandidates"] = JSONValue::array();
  values["logoDarkBackgroundTransparent"] = false;
  changed.emplace_back("logoCandidates");
  changed.emplace_back("logoDarkBackgroundTransparent");
  return changed;
}

}  // namespace corvane::app::admin
