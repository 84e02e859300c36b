#pragma once

#include <string_view>

#include "corvane/foundation/library_share_code.h"

namespace corvane::assistants {

// The system's fixed tenant identifier: the namespace of the share codes and
// of a student's lesson chat id.
using foundation::kTenantNamespace;

// Texts of the assistant screens (translation keys).
namespace keys {
inline constexpr std::string_view kGeneric = "ERRORS.GENERIC";
inline constexpr std::string_view kOffline = "ERRORS.FRIENDLY.OFFLINE";
inline constexpr std::string_view kOwnership = "ASSISTANTS.OWNERSHIP.ERROR";
// A call this backend does not serve (a cloud project's function on the
// embedded backend).
inline constexpr std::string_view kNotServed = "ERRORS.NOT_SERVED";
}  // namespace keys

}  // namespace corvane::assistants
