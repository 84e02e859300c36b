#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::projects {

// Makes the projects screen's models for the signed-in user from now on; the handle
// takes that back.
workspace::AreaInstall installProjects(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::projects
