#include "projects/projects_install.h"

#include "projects/projects_model.h"

#include <QPointer>

#include "corvane/foundation/app_backend.h"
#include "ui/screen_models.h"

namespace corvane::projects {

workspace::AreaInstall installProjects(const workspace::SignedInServices& services) {
  // The screen makes its own model over the runtime store's projects each
  // time it appears; the model goes with the screen.
  auto undo = app::ScreenModels::shared().add(
      QStringLiteral("projects"),
      [services, workspace = QPointer<workspace::WorkspaceModel>(services.workspace)](QObject* parent) -> ProjectsModel* {
        if (workspace.isNull()) return nullptr;
        ProjectsModel::Services projectServices;
        projectServices.workspace = workspace.data();
        projectServices.runtime = services.runtime;
        projectServices.backend = &services.backend->backend();
        projectServices.reveal = services.reveal;
        projectServices.chooseFolder = services.chooseFolder;
        return new ProjectsModel(std::move(projectServices), parent);
      });
  return std::make_unique<workspace::AreaHandle>(std::move(undo));
}

}  // namespace corvane::projects
