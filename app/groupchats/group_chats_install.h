#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::groupchats {

// Makes the group chats screen's models for the signed-in user from now on; the handle
// takes that back.
workspace::AreaInstall installGroupChats(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::groupchats
