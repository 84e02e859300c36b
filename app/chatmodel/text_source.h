#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "corvane/foundation/translation_catalogs.h"

namespace corvane::chatmodel {

// Where the chat values get their user texts: a key lookup (the shared L10n
// by default, callable from any thread) and the locale numbers are written
// in (empty: the system's locale).
struct TextSource {
  std::function<std::string(std::string_view key, const foundation::TextParams& params)> lookup;
  std::string numberLocale;

  std::string text(std::string_view key, const foundation::TextParams& params = {}) const;
  // The integer with the locale's grouping separator ("12.345" in Dutch).
  std::string groupedNumber(std::int64_t value) const;

  // foundation::L10n::localized and the system locale.
  static const TextSource& shared();
};

}  // namespace corvane::chatmodel
