#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::backend {
class Backend;
}
namespace corvane::foundation {
class SettingsStore;
}

namespace corvane::groups {

// What the groups area needs of the application. Every function may be
// called from the area's worker threads except `text`, which the models
// call on the GUI thread.
struct GroupsServices {
  // Blocking callable: name, payload, time-out in seconds. Throws the
  // callable's FunctionsError unchanged.
  using Caller = std::function<core::JSONValue(const std::string& name, const core::JSONValue& payload, double timeout,
                                               std::stop_token stop)>;
  using Texts = std::function<std::string(std::string_view key, const foundation::TextParams& params)>;

  backend::Backend* backend = nullptr;
  Caller call;
  Texts text;
  foundation::DesktopBrand edition = foundation::DesktopBrand::school;
  // The seen-reports mark and the list width; not kept when null.
  foundation::SettingsStore* preferences = nullptr;
  // The interface language code sent with the group chat requests.
  std::function<std::string()> language;
  // The clock of access decisions and marks (the system's when unset).
  std::function<std::chrono::system_clock::time_point()> now;

  std::chrono::system_clock::time_point currentTime() const {
    return now ? now() : std::chrono::system_clock::now();
  }
  std::string say(std::string_view key, const foundation::TextParams& params = {}) const {
    return text ? text(key, params) : std::string(key);
  }
};

// Every callable of the area waits this long.
inline constexpr double kGroupsCallTimeout = 60;

}  // namespace corvane::groups
