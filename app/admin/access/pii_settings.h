#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The tenant-wide filter of personal data, kept under "ppiInstellingen" of
// the tenant's limits record: on or off, and per category what is done
// with it ("niets", "anonimiseren", "maskeren", "blokkeren").

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 12> piiCategories{{
    {"email", "niets"},          {"voornaam", "niets"},        {"achternaam", "niets"},   {"creditcard", "maskeren"},
    {"bsn", "maskeren"},         {"telefoonnummer", "maskeren"}, {"iban", "maskeren"},    {"ip_adres", "maskeren"},
    {"paspoort_id", "maskeren"}, {"medisch", "anonimiseren"},  {"url", "niets"},          {"mac_adres", "maskeren"},
}};
inline constexpr std::array<std::string_view, 4> piiActions{"niets", "anonimiseren", "maskeren", "blokkeren"};

struct PiiSettings {
  bool active = true;
  std::map<std::string, std::string, std::less<>> actions;  // category -> action
  friend bool operator==(const PiiSettings&, const PiiSettings&) = default;
};

// From the limits record's data (none: no record). Without a usable
// category list every category takes its default; with one, the first
// entry of a category decides and a category it lacks does nothing.
PiiSettings readPiiSettings(const core::JSONValue* limitsData);
// The "ppiInstellingen" map a save writes: all twelve categories in order
// (an action found in the record that is none of the four is kept).
core::JSONValue piiSettingsMap(const PiiSettings& settings);

}  // namespace corvane::app::admin
