#pragma once

#include <string>
#include <string_view>

namespace corvane::foundation {

// The key of a text that the organisation editions (corporate, public) say
// in words of their own: the school edition's key, followed outside the
// school edition by "_ORGANISATIE" (the catalogues hold both forms).
inline std::string editionTextKey(std::string_view key, bool schoolEdition) {
  std::string out(key);
  if (!schoolEdition) out += "_ORGANISATIE";
  return out;
}

}  // namespace corvane::foundation
