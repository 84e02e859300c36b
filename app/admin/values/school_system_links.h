#pragma once

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// Whether the link settings of a school to its administration system may be
// saved. Pure predicates; any thread.

// Somtoday: exactly "enabled", "organizationUuid", "vestigingUuid" and
// "environment" ("acceptatie", "test" or "productie"); both identifiers
// UUIDs, unless the link is off and both are empty.
bool somtodayConfigValid(const core::JSONValue& config);

// eduV: only its six keys; "enabled" and "filterByOrgId" Booleans,
// "environment" "test" or "production", a known "orgIdType", a "partner"
// of 1 to 100 characters and an "orgId" not blank and at most 200
// characters. A link that is off is held to the same rules.
bool eduVConfigValid(const core::JSONValue& config);

}  // namespace corvane::app::admin
