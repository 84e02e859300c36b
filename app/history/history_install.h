#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::history {

// Makes the history screen's models for the signed-in user from now on; the handle
// takes that back.
workspace::AreaInstall installHistory(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::history
