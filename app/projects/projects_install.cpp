#include "projects/projects_install.h"

#include "projects/projects_model.h"

#include <QPointer>

#include "corvane/foundation/app_backend.h"
#include "ui/screen_models.h"

namespace corvane::projects {

workspace::AreaInstall installProjects(const workspace::SharedSignedInServices& shared) {
  const workspace::SignedInServices& services = *shared;
  // The screen makes its own model over the runtime store's projects each
  // time it appears; the model goes with the screen.
  auto undo = app::ScreenModels::shared().add(
      QStringLiteral("projects"),
      [shared, workspace = QPointer<workspace::WorkspaceModel>(services.workspace)](QObject* parent) -> ProjectsModel* {
        const workspace::SignedInServices& own = *shared;
        if (workspace.isNull()) return nullptr;
        ProjectsModel::Services projectServices;
        projectServices.workspace = workspace.data();
        projectServices.runtime = own.runtime;
        projectServices.backend = &own.backend->backend();
        projectServices.reveal = own.reveal;
        projectServices.chooseFolder = own.chooseFolder;
        return new ProjectsModel(std::move(projectServices), parent);
      });
  return std::make_unique<workspace::AreaHandle>(std::move(undo));
}

}  // namespace corvane::projects
