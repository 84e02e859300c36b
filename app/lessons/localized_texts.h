#pragma once

#include <string_view>

#include <QString>

#include "corvane/foundation/l10n.h"
#include "ui/qt_conversions.h"

namespace corvane::lessons {

// The text of a key in the interface language.
inline QString localized(std::string_view key) { return app::toQString(foundation::L10n::localized(key)); }

}  // namespace corvane::lessons
