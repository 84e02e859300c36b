#include "ui/interface_locale.h"

#include <string>

#include "corvane/foundation/l10n.h"

namespace corvane::app {

QLocale interfaceLocale() { return interfaceLocale(foundation::L10n::sharedLanguage()); }

QLocale interfaceLocale(std::string_view language) {
  const std::string platform = foundation::L10n::platformForm(language);
  return QLocale(QString::fromUtf8(platform.data(), static_cast<qsizetype>(platform.size())));
}

}  // namespace corvane::app
