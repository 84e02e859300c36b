#pragma once

#include <string>
#include <string_view>

#include "corvane/foundation/l10n.h"
#include "corvane/foundation/local_sign_in.h"

namespace corvane::foundation {

// Whether `title` is the one the embedded backend gives this installation's
// own environment (`key`) when it seeds it. The title stays stored as it is
// (the sign-in's list and the peers go by it); the screens name that
// environment in the interface language instead.
inline bool isSeededEnvironmentTitle(std::string_view key, std::string_view title) {
  return key == LocalSignIn::kTenantKey && title == LocalSignIn::kTenantTitle;
}

// An environment's title as the screens show it: the seeded one in the
// interface language, any other as it is.
inline std::string shownEnvironmentTitle(std::string_view key, std::string_view title) {
  if (isSeededEnvironmentTitle(key, title)) return L10n::localized("LOGIN.LOCAL_ENVIRONMENT");
  return std::string(title);
}

}  // namespace corvane::foundation
