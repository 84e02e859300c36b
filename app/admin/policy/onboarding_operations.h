#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "admin/model/native_admin_model.h"
#include "admin/values/ai_policy.h"
#include "knowledge/model/content_item.h"

namespace corvane::app::admin {

// The published videos, the tenant's own and then the central platform's,
// marked suitable as first sign-in video for employees or students; a
// tenant video wins over a central one of the same id. Sorted by title in
// `language` (case ignored, digits as numbers). Read from the server each
// time; the first failure is thrown and no partial list is returned.
// Leaves the model's busy flag and messages alone. Blocking.
std::vector<knowledge::NativeContentItem> loadOnboardingVideos(NativeAdminModel& model, const std::string& language,
                                                               std::stop_token stop = {});

// Stores the eight warning pop-up fields on the tenant record, for an
// operation in the administration's frame: throws unavailable() for
// another scope, an administrator without "badmin" or "super", values the
// rules refuse, no write right on the tenant record, a chosen video that is
// not a published video suitable for its audience, or stored fields that no
// longer hold what `target` was loaded with; sets the notice
// "ADMIN.WAARSCHUWINGEN.SAVED".
void storeOnboardingSettings(NativeAdminModel& model, const NativeAiPolicyTarget& target,
                             const core::JSONValue& values, std::stop_token stop = {});

// The store in the frame on the calling thread. False at
// once (no message) for another scope, an administrator without "badmin"
// or "super", values the rules refuse, or a busy model. Otherwise holds
// the busy flag, proves the write right on the tenant record, requires
// every chosen video to be a published video suitable for its audience,
// and writes only when the eight stored fields still hold what `target`
// was loaded with; sets the notice "ADMIN.WAARSCHUWINGEN.SAVED" or the
// error and answers whether the settings were stored.
bool saveOnboardingSettings(NativeAdminModel& model, const NativeAiPolicyTarget& target,
                            const core::JSONValue& values, std::stop_token stop = {});

}  // namespace corvane::app::admin
