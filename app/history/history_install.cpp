#include "history/history_install.h"

#include "history/history_model.h"

#include <QPointer>

#include "corvane/foundation/app_backend.h"
#include "ui/screen_models.h"

namespace corvane::history {

workspace::AreaInstall installHistory(const workspace::SignedInServices& services) {
  // The screen makes its own model of the window's chats each time it
  // appears; the model goes with the screen.
  auto undo = app::ScreenModels::shared().add(
      QStringLiteral("history"),
      [services, workspace = QPointer<workspace::WorkspaceModel>(services.workspace)](QObject* parent) -> HistoryModel* {
        if (workspace.isNull()) return nullptr;
        HistoryModel::Services historyServices;
        historyServices.workspace = workspace.data();
        historyServices.backend = &services.backend->backend();
        historyServices.gateway = &services.backend->gateway();
        historyServices.runtime = services.runtime;
        backend::Backend* historyBackend = &services.backend->backend();
        historyServices.call = [historyBackend](const std::string& name, const core::JSONValue& payload,
                                                std::stop_token stop) {
          return historyBackend->functions().call(name, payload, {}, stop);
        };
        historyServices.reveal = services.reveal;
        historyServices.open = services.open;
        return new HistoryModel(std::move(historyServices), parent);
      });
  return std::make_unique<workspace::AreaHandle>(std::move(undo));
}

}  // namespace corvane::history
