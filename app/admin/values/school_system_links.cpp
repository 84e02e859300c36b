/*
 * Judges the settings of two school links by their shape alone, without looking anything up. The
 * two checks are independent, keep no state and stop at the first broken rule. Both look at the
 * set of members before the values, and the type tests must stay ahead of the lines that
 * dereference a value.
 */
#include "admin/values/school_system_links.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "admin/values/admin_text.h"
#include "admin/values/json_fields.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

constexpr std::array<std::string_view, 4> kSomtodayKeys{"enabled", "organizationUuid", "vestigingUuid", "environment"};
constexpr std::array<std::string_view, 3> kSomtodayEnvironments{"acceptatie", "test", "productie"};
constexpr std::array<std::string_view, 6> kEduVKeys{"enabled", "partner", "environment", "orgId", "orgIdType",
                                                    "filterByOrgId"};
constexpr std::array<std::string_view, 2> kEduVEnvironments{"test", "production"};
constexpr std::array<std::string_view, 5> kEduVOrgIdTypes{"DD_ID", "AS_ID", "V_ID", "OIE_CODE", "BP_ID"};
constexpr std::size_t kMaxPartnerLength = 100;
constexpr std::size_t kMaxOrgIdLength = 200;

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Groups of 8-4-4-4-12 hexadecimal digits, the whole text.
bool isUUID(std::string_view text) {
  // 32 digits and 4 dashes make 36 characters. Upper and lower case both pass, and the version
  // digit is not examined.
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The dashes follow 8, 12, 16 and 20 digits, which puts them at the indexes 8, 13, 18 and 23.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !isHex(text[i])) return false;
  }
  return true;
}

}  // namespace

bool somtodayConfigValid(const JSONValue& config) {
  const JSONValue::Object* members = config.objectValue();
  // An equal member count together with the presence of each known key leaves no room for an extra
  // member. It also means that the lookups further down find their members.
  if (!members || members->size() != kSomtodayKeys.size()) return false;
  for (const auto& key : kSomtodayKeys)
    if (!members->contains(key)) return false;
  const JSONValue* enabled = members->find("enabled");
  const JSONValue* environment = members->find("environment");
  const JSONValue* organization = members->find("organizationUuid");
  const JSONValue* location = members->find("vestigingUuid");
  if (!enabled->isBool() || !environment->isString() || !oneOf(kSomtodayEnvironments, *environment->stringValue()))
    return false;
  if (!organization->isString() || !location->isString()) return false;
  const std::string& organizationID = *organization->stringValue();
  const std::string& locationID = *location->stringValue();
  // An unused link may be stored blank. With just one identifier filled in, the check below runs
  // and fails on the empty one, even when the link is off.
  if (!*enabled->boolValue() && organizationID.empty() && locationID.empty()) return true;
  return isUUID(organizationID) && isUUID(locationID);
}

bool eduVConfigValid(const JSONValue& config) {
  const JSONValue::Object* members = config.objectValue();
  if (!members || members->empty()) return false;
  // This rules out unknown keys only; missing members have to be caught by the separate tests that
  // follow.
  for (const auto& [key, value] : *members)
    if (!oneOf(kEduVKeys, key)) return false;
  const JSONValue* enabled = members->find("enabled");
  const JSONValue* filter = members->find("filterByOrgId");
  if (!enabled || !enabled->isBool() || !filter || !filter->isBool()) return false;
  if (!oneOf(kEduVEnvironments, textOrEmpty(config, "environment"))) return false;
  if (!oneOf(kEduVOrgIdTypes, textOrEmpty(config, "orgIdType"))) return false;
  const JSONValue* partner = members->find("partner");
  // The length is counted in graphemes, so a letter with a combining accent is one character.
  // Exactly 100 still passes.
  if (!partner || !partner->isString() || partner->stringValue()->empty() ||
      graphemeCount(*partner->stringValue()) > kMaxPartnerLength)
    return false;
  const JSONValue* orgID = members->find("orgId");
  // Trimming serves the blank test alone; the length limit counts the text as given, surrounding
  // blanks included.
  if (!orgID || !orgID->isString() || trimmedBlanks(*orgID->stringValue()).empty() ||
      graphemeCount(*orgID->stringValue()) > kMaxOrgIdLength)
    return false;
  return true;
}

}  // namespace corvane::app::admin
