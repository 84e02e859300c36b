#include "news/news_hub.h"

#include <QQmlEngine>

namespace corvane::news {

NewsHub& NewsHub::shared() {
  static auto* hub = new NewsHub();  // lives as long as the engines that read it
  return *hub;
}

void NewsHub::setMaker(Maker maker) {
  const bool was = available();
  maker_ = std::move(maker);
  if (was != available()) Q_EMIT availableChanged();
}

QObject* NewsHub::makeModel(QObject* parent) {
  if (!maker_ || parent == nullptr) return nullptr;
  NewsModel* model = maker_(parent);
  // The screen owns it, not the script engine.
  if (model != nullptr) QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
  return model;
}

}  // namespace corvane::news
