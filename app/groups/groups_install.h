#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::groups {

// Makes the groups screen's models for the signed-in user from now on; the handle
// takes that back.
workspace::AreaInstall installGroups(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::groups
