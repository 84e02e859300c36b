/*
 * Keeps the function that builds a screen's model; swapping one maker for another emits nothing,
 * because only gaining or losing a maker changes availability.
 */
#include "ui/model_hub.h"

#include <QQmlEngine>

namespace corvane::app {

void ModelHub::setMaker(Maker maker) {
  const bool was = available();
  maker_ = std::move(maker);
  if (was != available()) Q_EMIT availableChanged();
}

QObject* ModelHub::makeModel(QObject* parent) {
  if (!maker_ || parent == nullptr) return nullptr;
  QObject* model = maker_(parent);
  if (model != nullptr) QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
  last_ = model;
  return model;
}

}  // namespace corvane::app
