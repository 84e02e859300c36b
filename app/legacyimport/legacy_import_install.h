#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::legacyimport {

// Looks for the earlier desktop application's data of the signed-in user:
// imported silently, or asked once in the window. It goes with the
// workspace, so the handle has nothing to take back.
workspace::AreaInstall installLegacyImport(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::legacyimport
