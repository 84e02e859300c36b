#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "admin/model/admin_types.h"
#include "admin/model/native_admin_model.h"
#include "admin/policy/ai_access_windows.h"
#include "admin/policy/ai_policy_operations.h"
#include "admin/values/ai_policy.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The backend side of the access times screen, over the administration
// model. Blocking; run them on a job thread.

// The tenant's first published limits record, read from the server; none
// when there is none. Failures pass on.
std::optional<AdminManagedRecord> loadLimits(NativeAdminModel& model, std::stop_token stop = {});

// Merges `fields` (a map of top-level keys) into the limits record `id`,
// as a published record of this tenant stamped with the author. Each
// written field must still hold its value in `existing` (as loaded): a
// field changed meanwhile refuses the write and nothing is written. Other
// keys of the record stay. Throws on any refusal or failure.
void saveLimits(NativeAdminModel& model, const std::string& id, const backend::DocumentData& existing,
                const core::JSONValue& fields, std::stop_token stop = {});

// The temporary access actions ("manageAiAccess", `isAiAccessAction`) are the
// policy area's (ai_policy_operations.h, ai_access_windows.h).

// The tenant's running temporary access ("listActiveAiAccess"): the rows of
// the answer's "targets", empty when it holds no list of maps. Failures pass on.
std::vector<core::JSONValue> listActiveAiAccess(NativeAdminModel& model, std::stop_token stop = {});

}  // namespace corvane::app::admin
