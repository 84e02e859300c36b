/*
 * Turns the shared interface language into a QLocale and writes days and moments with it; the
 * overloads without a locale look the language up again on each call.
 */
#include "ui/interface_locale.h"

#include <string>

#include "corvane/foundation/l10n.h"

namespace corvane::app {

QLocale interfaceLocale() { return interfaceLocale(foundation::L10n::sharedLanguage()); }

QLocale interfaceLocale(std::string_view language) {
  const std::string platform = foundation::L10n::platformForm(language);
  return QLocale(QString::fromUtf8(platform.data(), static_cast<qsizetype>(platform.size())));
}

QString dayText(QDate day, const QLocale& locale) { return locale.toString(day, QStringLiteral("d MMM yyyy")); }

QString dayText(QDate day) { return dayText(day, interfaceLocale()); }

// Date and time are taken as `when` holds them, without converting its time zone, so callers
// convert first if needed.
QString momentText(const QDateTime& when, const QLocale& locale) {
  return dayText(when.date(), locale) + QLatin1Char(' ') + locale.toString(when.time(), QLocale::ShortFormat);
}

QString momentText(const QDateTime& when) { return momentText(when, interfaceLocale()); }

}  // namespace corvane::app
