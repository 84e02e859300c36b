#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::workflows {

// Lets the library open workflow editor windows of the signed-in user from
// now on; the handle takes that back.
workspace::AreaInstall installWorkflows(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::workflows
