#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::knowledge {

// Makes the knowledge base of the signed-in user; it goes with the
// workspace that owns it, so a second visit to the screen finds it loaded
// and the handle has nothing to take back.
workspace::AreaInstall installKnowledge(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::knowledge
