#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "admin/values/tenant_forms.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// A tenant (an organisation with its own environment) as the tenant
// administration holds it: the document id and the record map.
struct NativeTenantRecord {
  std::string id;
  core::JSONValue data = core::JSONValue::object();
  friend bool operator==(const NativeTenantRecord&, const NativeTenantRecord&) = default;
};

// The counters shown for one tenant.
struct NativeTenantCounts {
  std::int64_t schools = 0;
  std::int64_t employees = 0;
  std::int64_t students = 0;
  friend bool operator==(const NativeTenantCounts&, const NativeTenantCounts&) = default;
};

// "titel" when a text (also an empty one), else "tenant", else "".
std::string tenantTitle(const core::JSONValue& data);
// "_fl_meta_.status" is "publish".
bool isPublishedRecord(const core::JSONValue& data);
// The stored tenant record is still the one the screen showed: same key and
// tenant id, the CMS identity of a tenant record, and the status the screen
// saw ("publish" or "review").
bool storedTenantMatches(const core::JSONValue& stored, std::string_view recordID, const core::JSONValue& expected);
// A new tenant record: a titled record with a well-formed key (4-63
// characters of a-z, 0-9 and "-") and tenant id, neither "default".
bool isValidTenantRecord(const core::JSONValue& values);
// Required values given, numbers whole and not negative, choices among the
// options; a subscription needs its terms accepted.
bool isFormComplete(const TenantFormSchema& form, const core::JSONValue& values);
bool isEnabledProviderField(const TenantFormField& field, const core::JSONValue& values);
// Each map with a non-empty text "id" not in `seen` (which learns it), in
// order.
std::vector<std::pair<std::string, core::JSONValue>> uniqueRecordsById(const core::JSONValue& maps,
                                                                      std::set<std::string, std::less<>>& seen);

}  // namespace corvane::app::admin
