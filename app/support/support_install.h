#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::support {

// Makes the support page's models for the signed-in user from now on; the handle
// takes that back.
workspace::AreaInstall installSupport(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::support
