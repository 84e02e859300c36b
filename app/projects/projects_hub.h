#pragma once

#include "projects/projects_model.h"
#include "ui/model_hub.h"

namespace corvane::projects {

// How the projects screen makes its model (QML singleton "Projects" of
// Corvane.Projects).
class ProjectsHub final : public app::ModelHub {
  Q_OBJECT

 public:
  static ProjectsHub& shared();
  ProjectsModel* current() const { return lastMade<ProjectsModel>(); }
};

}  // namespace corvane::projects
