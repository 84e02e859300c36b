#pragma once

#include <string>
#include <string_view>

#include <QString>

#include "corvane/foundation/l10n.h"
#include "ui/qt_conversions.h"

namespace corvane::assistants {

// The text of a key in the interface language.
inline std::string localized(std::string_view key, const foundation::TextParams& params = {}) {
  return foundation::L10n::localized(key, params);
}

inline QString localizedText(std::string_view key, const foundation::TextParams& params = {}) {
  return app::toQString(localized(key, params));
}

}  // namespace corvane::assistants
