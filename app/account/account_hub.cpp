#include "account/account_hub.h"

#include <QQmlEngine>

namespace corvane::account {

AccountHub& AccountHub::shared() {
  static AccountHub hub;
  return hub;
}

void AccountHub::setMaker(Maker maker) {
  const bool was = available();
  maker_ = std::move(maker);
  if (was != available()) Q_EMIT availableChanged();
}

QObject* AccountHub::makeModel(QObject* parent) {
  if (!maker_ || parent == nullptr) return nullptr;
  AccountModel* model = maker_(parent);
  // The screen owns it, not the script engine.
  if (model != nullptr) QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
  return model;
}

}  // namespace corvane::account
