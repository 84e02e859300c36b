#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::sidebar {

// Gives the sidebar's footer the signed-in user as its profile menu shows
// them and what its menus do; the handle takes that back.
workspace::AreaInstall installSidebar(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::sidebar
