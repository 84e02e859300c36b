/*
 * Converts between the stored map and PiiSettings. Reading accepts absent or misshapen data and
 * still gives each category an action, which the screen model relies on; writing builds the whole
 * map anew in the order of piiCategories.
 */
#include "admin/access/pii_settings.h"

namespace corvane::app::admin {

using core::JSONValue;

PiiSettings readPiiSettings(const JSONValue* limitsData) {
  PiiSettings settings;
  const JSONValue* stored = limitsData && limitsData->isObject() ? limitsData->member("ppiInstellingen") : nullptr;
  if (stored && !stored->isObject()) stored = nullptr;
  // Stored settings without this flag count as switched on.
  if (stored) settings.active = stored->flag("actief").value_or(true);
  const JSONValue* list = stored ? stored->member("categorieen") : nullptr;
  bool usable = list && list->isArray();
  // A single entry that is not an object makes the whole list unusable; an empty array is usable.
  if (usable)
    for (const auto& entry : *list->arrayValue()) usable = usable && entry.isObject();
  for (const auto& [key, fallback] : piiCategories) {
    // For "bsn" this starts at "maskeren" without a usable list, but at "niets" with one.
    std::string action(usable ? "niets" : fallback);
    if (usable)
      for (const auto& entry : *list->arrayValue()) {
        if (entry.string("sleutel") != std::optional<std::string>(std::string(key))) continue;
        action = entry.string("actie").value_or("niets");
        break;
      }
    settings.actions.emplace(std::string(key), std::move(action));
  }
  return settings;
}

JSONValue piiSettingsMap(const PiiSettings& settings) {
  JSONValue categories = JSONValue::array();
  for (const auto& [key, fallback] : piiCategories) {
    const auto it = settings.actions.find(key);
    categories.mutableArray()->push_back(
        JSONValue::object({{"sleutel", key}, {"actie", it == settings.actions.end() ? std::string("niets") : it->second}}));
  }
  return JSONValue::object({{"actief", settings.active}, {"categorieen", std::move(categories)}});
}

}  // namespace corvane::app::admin
