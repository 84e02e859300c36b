#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::app {

// The rules of the minimum-version gate: the backend names per platform the
// oldest version that may still run. The gate fails open (a document it
// cannot read lets the application run), so it is an upgrade nudge, never a
// security control: nothing may rely on it.
struct MinimumVersionRequirement {
  std::string current;
  std::string minimum;                     // trimmed
  std::optional<std::string> downloadURL;  // https with a host only

  friend bool operator==(const MinimumVersionRequirement&, const MinimumVersionRequirement&) = default;
};

namespace minimum_version {

// This platform's key in the version document.
inline constexpr std::string_view kPlatform = "linux";
inline constexpr std::string_view kCollection = "platformConfig";
inline constexpr std::string_view kDocument = "minimumAppVersion";

// Trimmed, one leading "v"/"V" dropped, "-" and "+" suffixes cut, then
// dot-separated ASCII digits fitting in 64 bits; absent otherwise.
std::optional<std::vector<std::int64_t>> versionComponents(std::string_view version);
// -1, 0, 1; absent when either is not a valid version.
std::optional<int> compareVersions(std::string_view a, std::string_view b);
// The trimmed address when it is https with a host.
std::optional<std::string> validatedDownloadURL(const core::JSONValue* value);
// The requirement in force for the document's fields, or none.
std::optional<MinimumVersionRequirement> requirement(const core::JSONValue* data, std::string_view platform,
                                                     std::string_view currentVersion);

}  // namespace minimum_version
}  // namespace corvane::app
