/*
 * Turns localised texts into QString for the composer views by passing keys and parameters to the
 * shared localisation object. A count of exactly one has its own key; zero and larger counts use
 * the plural text.
 */
#include "composer/composer_texts.h"

#include "corvane/foundation/l10n.h"

namespace corvane::composer {

QString ComposerTexts::text(const QString& key) const {
  return QString::fromStdString(l10n_.text(key.toStdString()));
}

QString ComposerTexts::text(std::string_view key, const foundation::TextParams& params) const {
  return QString::fromStdString(l10n_.text(key, params));
}

QString ComposerTexts::annotationCountText(int count) const {
  if (count == 1) return QString::fromStdString(l10n_.text("MESSAGE.ANNOTATION_COUNT_ONE"));
  return QString::fromStdString(l10n_.text("MESSAGE.ANNOTATIONS_COUNT", {{"count", std::to_string(count)}}));
}

QString ComposerTexts::overflowLabel(int count) const { return QStringLiteral("+%1").arg(count); }

}  // namespace corvane::composer
