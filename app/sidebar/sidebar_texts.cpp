/*
 * Turns a key into text, filling placeholders even in a key without a lookup.
 */
#include "sidebar/sidebar_texts.h"

namespace corvane::sidebar {

std::string SidebarTexts::text(std::string_view key, const foundation::TextParams& params) const {
  return foundation::fillPlaceholders(lookup_ ? lookup_(key) : std::string(key), params);
}

}  // namespace corvane::sidebar
