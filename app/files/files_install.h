#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::files {

// Makes the files screen's model of the signed-in user; it goes with the
// workspace that owns it, so the handle has nothing to take back.
workspace::AreaInstall installFiles(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::files
