#include "support/support_hub.h"

#include <QQmlEngine>

namespace corvane::support {

SupportHub& SupportHub::shared() {
  static auto* hub = new SupportHub();  // lives as long as the engines that read it
  return *hub;
}

void SupportHub::setMaker(Maker maker) {
  const bool was = available();
  maker_ = std::move(maker);
  if (was != available()) Q_EMIT availableChanged();
}

QObject* SupportHub::makeModel(QObject* parent) {
  if (!maker_ || parent == nullptr) return nullptr;
  SupportModel* model = maker_(parent);
  // The screen owns it, not the script engine.
  if (model != nullptr) QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
  return model;
}

}  // namespace corvane::support
