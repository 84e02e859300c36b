#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::lessons {

// Lets the library open lesson editor and worksheet windows of the
// signed-in user, and gives a student their lessons in the sidebar; the
// handle takes both back.
workspace::AreaInstall installLessons(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::lessons
