#pragma once

#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "admin/model/admin_types.h"
#include "admin/values/ai_policy.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

class NativeAdminModel;

// The house style of the tenant (the "branding" map of its published
// "tenants" record in the central database) and of its schools (of their
// "scholen" record in the tenant's database), read and written for the
// branding and template screens. Every read asks the server. Blocking; run
// on a worker. Refusals throw unavailable().

// The tenant (empty `school`) or the school as a target whose data is the
// record as read plus "_nativeCanWriteModels" and, for a school,
// "_nativeParentBranding" (the tenant's branding, an empty map without one).
NativeAiPolicyTarget loadBrandingTarget(NativeAdminModel& model, const std::string& school, std::stop_token stop = {});

// A published school record of this tenant: the id must be a plain id and
// one of the administrator's schools (any school for "badmin" and "super").
AdminManagedRecord loadSchoolRecord(NativeAdminModel& model, const std::string& school, std::stop_token stop = {});

// May the administrator change this school's branding? "super" always;
// "admin" only while the tenant allows school branding, for one of its own
// schools, with the "admin" role's update right on "scholen"; nobody else.
bool canWriteSchoolBranding(NativeAdminModel& model, const AdminManagedRecord& school,
                            const core::JSONValue& parentBranding, std::stop_token stop = {});

// Writes the changed branding keys of `target` in one transaction that
// re-reads the record: its metadata, its maker and each changed key must
// still be as the editor loaded them (`target.data`); any difference writes
// nothing. The write right is read anew first; a school change may not hold
// "allowSchoolBranding". The caller sets the notice of a save.
void saveBranding(NativeAdminModel& model, const core::JSONValue& changes, const NativeAiPolicyTarget& target,
                  std::stop_token stop = {});

// The branding callables the screens may run, 65 s each.
std::span<const std::string_view> brandingFunctionNames() noexcept;
// One of them for `target` (its write right read anew), with "tenant" and,
// for a school, "schoolId" added to the payload. The answer must be a map.
core::JSONValue callBrandingFunction(NativeAdminModel& model, std::string_view name, const NativeAiPolicyTarget& target,
                                     core::JSONValue payload, std::stop_token stop = {});

}  // namespace corvane::app::admin
