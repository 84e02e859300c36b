#pragma once

namespace corvane::foundation::detail {

// Values fixed when the build is configured (see app_info_values.cpp.in).
extern const char* const kBuildEdition;
extern const char* const kBuildBundleIdentifier;
extern const char* const kBuildVersion;
extern const char* const kBuildNumber;
extern const char* const kSourceResourcesFolder;

}  // namespace corvane::foundation::detail
