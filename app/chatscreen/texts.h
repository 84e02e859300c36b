#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "corvane/foundation/translation_catalogs.h"

namespace corvane::chatscreen {

// Texts in the current interface language, looked up at every change so a
// language switch shows at the next refresh.
using TextLookup = std::function<std::string(std::string_view key)>;

inline std::string textFor(const TextLookup& texts, std::string_view key, const foundation::TextParams& params = {}) {
  const std::string text = texts ? texts(key) : std::string(key);
  return params.empty() ? text : foundation::fillPlaceholders(text, params);
}

}  // namespace corvane::chatscreen
