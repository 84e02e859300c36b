#pragma once

#include <string_view>

namespace corvane::assistants {

// The system's fixed tenant identifier: the namespace of the share codes and
// of a student's lesson chat id. Every client of the backend uses this value.
inline constexpr std::string_view kTenantNamespace = "6f1c2b9e-4d3a-5e8f-9a7b-2c4d6e8f0a1b";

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
