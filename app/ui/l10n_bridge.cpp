/*
 * Gives QML the texts and direction of the application's L10n, converting between Qt and standard
 * strings on each call. One bridge is shared through a global pointer, which setInstance must fill
 * before the engine asks create for it.
 */
#include "ui/l10n_bridge.h"

#include <QJSEngine>

#include "corvane/foundation/l10n.h"
#include "ui/qt_conversions.h"

namespace corvane::app {

namespace {
L10nBridge* gInstance = nullptr;
}

L10nBridge::L10nBridge(foundation::L10n& l10n, QObject* parent) : QObject(parent), l10n_(l10n) {}

QString L10nBridge::language() const { return toQString(l10n_.language()); }
bool L10nBridge::rightToLeft() const { return l10n_.isRightToLeft(); }

QString L10nBridge::t(const QString& key, const QVariantMap& params) const {
  foundation::TextParams values;
  for (auto it = params.begin(); it != params.end(); ++it) {
    // Each value goes in as QVariant's text: 3 becomes "3", and a type without a string form
    // becomes empty.
    values.emplace(toStdString(it.key()), toStdString(it.value().toString()));
  }
  return toQString(l10n_.text(toStdString(key), values));
}

void L10nBridge::notifyLanguageChanged() { emit languageChanged(); }

void L10nBridge::setInstance(L10nBridge* bridge) { gInstance = bridge; }
L10nBridge* L10nBridge::instance() { return gInstance; }

L10nBridge* L10nBridge::create(QQmlEngine*, QJSEngine*) {
  // Owned by the application, not by the engine.
  if (gInstance != nullptr) QJSEngine::setObjectOwnership(gInstance, QJSEngine::CppOwnership);
  return gInstance;
}

}  // namespace corvane::app
