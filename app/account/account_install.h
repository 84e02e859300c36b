#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::account {

// Makes the account screen's models for the signed-in user from now on; the handle
// takes that back.
workspace::AreaInstall installAccount(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::account
