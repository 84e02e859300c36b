#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <string_view>

#include "corvane/foundation/translation_catalogs.h"

namespace corvane::foundation {
class L10n;
}

namespace corvane::composer {

// The composer views' one way to localised texts.
class ComposerTexts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the chat screen")
 public:
  // `l10n` must outlive this object.
  explicit ComposerTexts(foundation::L10n& l10n, QObject* parent = nullptr) : QObject(parent), l10n_(l10n) {}
  Q_INVOKABLE QString text(const QString& key) const;
  // The text of a key with its named parameters.
  QString text(std::string_view key, const foundation::TextParams& params) const;
  // "+3": the chip for attachments not shown.
  Q_INVOKABLE QString overflowLabel(int count) const;
  // "1 comment" for one (its own key), else the plural with the count.
  Q_INVOKABLE QString annotationCountText(int count) const;

 private:
  foundation::L10n& l10n_;
};

}  // namespace corvane::composer
