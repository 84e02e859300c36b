/*
 * Gives the app's build-time identity and finds its resources folder. AppInfo::main() puts the
 * configured build values in a JSON object, from which the accessors read by key.
 */
#include "corvane/foundation/app_info.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "app_info_values.h"

namespace corvane::foundation {

// A missing or non-text value gives an empty string, so callers need to handle that case.
std::string AppInfo::bundleIdentifier() const {
  const auto* v = value(kBundleIdentifierKey);
  return v != nullptr && v->isString() ? *v->stringValue() : std::string();
}

std::string AppInfo::version() const {
  const auto* v = value(kVersionKey);
  return v != nullptr && v->isString() ? *v->stringValue() : std::string();
}

const AppInfo& AppInfo::main() {
  // Built on the first call; the language makes this initialisation safe when several threads
  // arrive at once.
  static const AppInfo info = [] {
    AppInfo built;
    built.properties = core::JSONValue::object({{std::string(kBrandKey), detail::kBuildEdition},
                                                {std::string(kBundleIdentifierKey), detail::kBuildBundleIdentifier},
                                                {std::string(kVersionKey), detail::kBuildVersion},
                                                {std::string(kBuildKey), detail::kBuildNumber}});
    return built;
  }();
  return info;
}

std::filesystem::path resourcesFolder() {
  // Taken without checking that the folder exists. An empty variable counts as unset.
  if (const char* env = std::getenv("CORVANE_RESOURCES_DIR"); env != nullptr && *env != '\0') return env;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto dir = exe.parent_path();
    // For "/usr/bin/app" these are "/usr/bin/resources" and "/usr/bin/../share/corvane". A
    // candidate needs an "i18n" subfolder to be accepted; otherwise the configured source folder
    // is used.
    for (const auto& candidate : {dir / "resources", dir / ".." / "share" / "corvane"}) {
      if (std::filesystem::is_directory(candidate / "i18n", ec)) return candidate;
    }
  }
  return detail::kSourceResourcesFolder;
}

}  // namespace corvane::foundation
