#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::app::admin {

// The namespace of every name-based record id of the administration.
inline constexpr std::string_view kAdminRecordNamespace = "5c9e0a71-3d4b-4f28-9b6e-2a7d18c4f063";

// A version-5 (SHA-1) name-based UUID in lower-case 8-4-4-4-12 form; none
// when the namespace is not UUID text.
std::optional<std::string> nameBasedUUID(std::string_view namespaceText, std::string_view name);
// The same under the administration's namespace.
std::string adminNameBasedID(std::string_view name);

}  // namespace corvane::app::admin
