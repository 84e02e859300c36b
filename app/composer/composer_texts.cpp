#include "composer/composer_texts.h"

#include "corvane/foundation/l10n.h"

namespace corvane::composer {

QString ComposerTexts::text(const QString& key) const {
  return QString::fromStdString(l10n_.text(key.toStdString()));
}

QString ComposerTexts::overflowLabel(int count) const { return QStringLiteral("+%1").arg(count); }

}  // namespace corvane::composer
