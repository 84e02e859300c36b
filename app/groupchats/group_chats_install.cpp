/*
 * Registers a factory under the name "groupChats" that builds a GroupChatsModel whenever a screen
 * asks for one. The factory fills the model's services from the signed-in services: backend calls,
 * settings, workspace, language and texts. The undo that comes back from the registration moves
 * into the handle the caller receives.
 */
#include "groupchats/group_chats_install.h"

#include "groupchats/group_chats_model.h"

#include <QPointer>

#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/l10n.h"
#include "ui/screen_models.h"

namespace corvane::groupchats {

workspace::AreaInstall installGroupChats(const workspace::SharedSignedInServices& shared) {
  const workspace::SignedInServices& services = *shared;
  // The screen makes its model of the signed-in user each time it appears;
  // the model goes with the screen.
  auto undo = app::ScreenModels::shared().add(
      QStringLiteral("groupChats"),
      [shared, workspace = QPointer<workspace::WorkspaceModel>(services.workspace)](QObject* parent) -> GroupChatsModel* {
        const workspace::SignedInServices& own = *shared;
        // The workspace is held weakly, so it can be gone by the time a screen appears; there is
        // no model then.
        if (workspace.isNull()) return nullptr;
        const auto& user = own.context;
        foundation::L10n* l10n = own.l10n;
        GroupChatsModel::Services chatServices;
        foundation::FunctionGateway* gateway = &own.backend->gateway();
        // The model runs this on a worker queue. It makes a new callable for each request and
        // holds the gateway by plain pointer, so the backend must outlive the model's calls.
        chatServices.call = [gateway](const core::JSONValue& request, std::stop_token stop) {
          foundation::BackendCallable callable(*gateway, std::string(protocol::kFunction), protocol::kTimeoutSeconds);
          return callable.call(request, std::move(stop));
        };
        chatServices.preferences = own.settings;
        chatServices.workspace = workspace.data();
        chatServices.language = [l10n] { return l10n->language(); };
        chatServices.text = [l10n](std::string_view key) { return l10n->text(key); };
        return new GroupChatsModel({user.uid, user.tenant.tenant, user.roles(), user.isDocent()}, std::move(chatServices),
                                   parent);
      });
  return std::make_unique<workspace::AreaHandle>(std::move(undo));
}

}  // namespace corvane::groupchats
