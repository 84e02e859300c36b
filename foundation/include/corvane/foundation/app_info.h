#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::foundation {

// The application's build-time information (the edition key "VelmoraBrand",
// bundle identifier, version strings), fixed when the build is configured
// (CMake options CORVANE_EDITION, CORVANE_BUNDLE_ID).
struct AppInfo {
  static constexpr std::string_view kBrandKey = "VelmoraBrand";
  static constexpr std::string_view kBundleIdentifierKey = "bundleIdentifier";
  static constexpr std::string_view kVersionKey = "version";
  static constexpr std::string_view kBuildKey = "build";

  // An object of the keys above; values of any JSON kind.
  core::JSONValue properties = core::JSONValue::object();

  // The value under `key`, or nullptr.
  const core::JSONValue* value(std::string_view key) const noexcept { return properties.member(key); }
  // The bundle identifier, "" when there is none.
  std::string bundleIdentifier() const;
  std::string version() const;

  // This build's information.
  static const AppInfo& main();
};

// Where the application's resources ("i18n/<code>.json", ...) are: the
// folder named by CORVANE_RESOURCES_DIR, else "resources" beside the
// executable, else "../share/corvane" beside it, else the source tree's
// resources folder of a developer build.
std::filesystem::path resourcesFolder();

}  // namespace corvane::foundation
