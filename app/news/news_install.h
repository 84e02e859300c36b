#pragma once

#include "workspace/signed_in_services.h"

namespace corvane::news {

// Makes the news feed's models for the signed-in user from now on; the handle
// takes that back.
workspace::AreaInstall installNews(const workspace::SharedSignedInServices& shared);

}  // namespace corvane::news
