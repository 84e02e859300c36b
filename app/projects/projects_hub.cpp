#include "projects/projects_hub.h"

#include <QQmlEngine>

namespace corvane::projects {

ProjectsHub& ProjectsHub::shared() {
  static ProjectsHub hub;
  return hub;
}

void ProjectsHub::setMaker(Maker maker) {
  const bool was = available();
  maker_ = std::move(maker);
  if (was != available()) Q_EMIT availableChanged();
}

QObject* ProjectsHub::makeModel(QObject* parent) {
  if (!maker_ || parent == nullptr) return nullptr;
  ProjectsModel* model = maker_(parent);
  // The screen owns it, not the script engine.
  if (model != nullptr) QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
  current_ = model;
  return model;
}

}  // namespace corvane::projects
