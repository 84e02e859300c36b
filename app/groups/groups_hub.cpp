#include "groups/groups_hub.h"

#include <QQmlEngine>

namespace corvane::groups {

GroupsHub& GroupsHub::shared() {
  static GroupsHub hub;
  return hub;
}

void GroupsHub::setMaker(Maker maker) {
  const bool was = available();
  maker_ = std::move(maker);
  if (was != available()) Q_EMIT availableChanged();
}

QObject* GroupsHub::makeModel(QObject* parent) {
  if (!maker_ || parent == nullptr) return nullptr;
  GroupsModel* model = maker_(parent);
  // The screen owns it, not the script engine.
  if (model != nullptr) QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
  return model;
}

}  // namespace corvane::groups
