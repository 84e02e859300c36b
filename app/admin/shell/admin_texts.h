#pragma once

#include <string>
#include <string_view>

#include "corvane/core/json_value.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::app::admin {

// The administration's texts in one language, through adminText (the one
// lookup of the administration). Cheap to make: the tables are read once
// per process, on the first text.
class AdminTexts {
 public:
  explicit AdminTexts(std::string language);
  std::string text(std::string_view key, const foundation::TextParams& params = {}) const;
  const std::string& language() const noexcept { return language_; }

  // The bundled resource of that name (":/Corvane/Admin/<name>"); empty when
  // it is missing.
  static std::string resource(std::string_view name);

 private:
  std::string language_;
};

}  // namespace corvane::app::admin
