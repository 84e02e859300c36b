#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::assistants {

// Makes the signed-in window's assistant library (the `Assistants` views'
// model) and the services of the assistant editor, the library's detail
// window and the file library sheets. One library is kept per user and
// tenant across that user's windows (in the services' keep); another
// user's sign-in replaces it. The handle takes both back: the editors have
// no services and no view reaches the library, which stops listening and
// lets go of the window.
workspace::AreaInstall installAssistants(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::assistants
