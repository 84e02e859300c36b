#include "history/history_hub.h"

#include <QQmlEngine>

namespace corvane::history {

HistoryHub& HistoryHub::shared() {
  static HistoryHub hub;
  return hub;
}

void HistoryHub::setMaker(Maker maker) {
  const bool was = available();
  maker_ = std::move(maker);
  if (was != available()) Q_EMIT availableChanged();
}

QObject* HistoryHub::makeModel(QObject* parent) {
  if (!maker_ || parent == nullptr) return nullptr;
  HistoryModel* model = maker_(parent);
  // The screen owns it, not the script engine.
  if (model != nullptr) QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
  current_ = model;
  return model;
}

}  // namespace corvane::history
