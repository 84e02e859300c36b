#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "corvane/foundation/desktop_brand.h"

namespace corvane::foundation {

// The tools only the school edition has: the search of Dutch learning
// materials ("learning_materials_search" in the settings' tool catalogue,
// "wikiwijs_search" in a chat run) and of the curriculum's learning goals
// ("slo_search"). The other editions neither offer nor run them.
inline constexpr std::array<std::string_view, 3> kSchoolOnlyTools{"learning_materials_search", "wikiwijs_search",
                                                                  "slo_search"};

inline bool editionHasTool(std::string_view tool, DesktopBrand brand) {
  return brand == DesktopBrand::school ||
         std::find(kSchoolOnlyTools.begin(), kSchoolOnlyTools.end(), tool) == kSchoolOnlyTools.end();
}

}  // namespace corvane::foundation
