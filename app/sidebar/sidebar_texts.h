#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "corvane/foundation/translation_catalogs.h"

namespace corvane::sidebar {

// The sidebar's texts: the window's catalogue text of a key (`lookup`), its
// placeholders filled; the key itself without a lookup.
class SidebarTexts {
 public:
  using Lookup = std::function<std::string(std::string_view key)>;

  SidebarTexts() = default;
  explicit SidebarTexts(Lookup lookup) : lookup_(std::move(lookup)) {}
  std::string text(std::string_view key, const foundation::TextParams& params = {}) const;

 private:
  Lookup lookup_;
};

}  // namespace corvane::sidebar
