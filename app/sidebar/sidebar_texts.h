#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::sidebar {

// The sidebar's own string table ("Sidebar.<language>.json", Dutch when the
// language has none), then `fallback` (the window's texts), then the key.
class SidebarTexts {
 public:
  using Fallback = std::function<std::string(std::string_view key)>;

  SidebarTexts() = default;
  SidebarTexts(const std::string& language, Fallback fallback);
  std::string text(std::string_view key, const foundation::TextParams& params = {}) const;

  // The bundled resource of that name (":/Corvane/Sidebar/<name>"); empty
  // when it is missing.
  static std::string resource(std::string_view name);

 private:
  core::JSONValue table_ = core::JSONValue::object();
  core::JSONValue fallbackTable_ = core::JSONValue::object();
  Fallback fallback_;
};

}  // namespace corvane::sidebar
