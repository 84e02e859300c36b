#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::review {

// Makes the signed-in window's change review (the `Review` views' service)
// over the runs' change journal; a run of a chat that ends reloads the
// open reviews of that chat. The service goes with the workspace; the
// handle takes it from the views.
workspace::AreaInstall installReview(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::review
