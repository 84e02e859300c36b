/*
 * Registers a factory under the name "history" with the screen models and returns a handle holding
 * its undo; each call of the factory wires a HistoryModel from the signed-in services.
 */
#include "history/history_install.h"

#include "history/history_model.h"

#include <QPointer>

#include "corvane/foundation/app_backend.h"
#include "ui/screen_models.h"

namespace corvane::history {

workspace::AreaInstall installHistory(const workspace::SharedSignedInServices& shared) {
  const workspace::SignedInServices& services = *shared;
  // The screen makes its own model of the window's chats each time it
  // appears; the model goes with the screen.
  auto undo = app::ScreenModels::shared().add(
      QStringLiteral("history"),
      [shared, workspace = QPointer<workspace::WorkspaceModel>(services.workspace)](QObject* parent) -> HistoryModel* {
        const workspace::SignedInServices& own = *shared;
        // The guarded pointer turns null once the workspace is destroyed, and the screen then gets
        // no model rather than one over a dead workspace.
        if (workspace.isNull()) return nullptr;
        HistoryModel::Services historyServices;
        historyServices.workspace = workspace.data();
        historyServices.backend = &own.backend->backend();
        historyServices.gateway = &own.backend->gateway();
        historyServices.runtime = own.runtime;
        // The call closure captures this plain pointer, not `own`, which is a reference local to
        // one run of the factory.
        backend::Backend* historyBackend = &own.backend->backend();
        historyServices.call = [historyBackend](const std::string& name, const core::JSONValue& payload,
                                                std::stop_token stop) {
          return historyBackend->functions().call(name, payload, {}, stop);
        };
        historyServices.reveal = own.reveal;
        historyServices.open = own.open;
        return new HistoryModel(std::move(historyServices), parent);
      });
  return std::make_unique<workspace::AreaHandle>(std::move(undo));
}

}  // namespace corvane::history
