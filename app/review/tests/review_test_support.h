#pragma once

#include <string>
#include <string_view>

#include "corvane/foundation/translation_catalogs.h"

namespace corvane::review::fixtures {

// Texts of the tests: the key itself, each parameter after it as {name=value}.
inline std::string fakeText(std::string_view key, const foundation::TextParams& params) {
  std::string out(key);
  for (const auto& [name, value] : params) out += "{" + name + "=" + value + "}";
  return out;
}

}  // namespace corvane::review::fixtures
