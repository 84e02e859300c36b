#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::app::admin {

// Offers the administration area to the signed-in user when they administer
// (or, a teacher whose role manages lesson groups, on their own lesson
// groups): the AdminHub's workspace is made when the area is first opened,
// as a child of the window's workspace, in the interface language of that
// moment; a language switch makes it anew, in the new language, when it is
// next shown. Nothing for another user. The handle takes the offer back
// and stops following the language.
workspace::AreaInstall installAdministration(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::app::admin
