#include "groupchats/group_chats_install.h"

#include "groupchats/group_chats_model.h"

#include <QPointer>

#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/l10n.h"
#include "ui/screen_models.h"

namespace corvane::groupchats {

workspace::AreaInstall installGroupChats(const workspace::SignedInServices& services) {
  // The screen makes its model of the signed-in user each time it appears;
  // the model goes with the screen.
  auto undo = app::ScreenModels::shared().add(
      QStringLiteral("groupChats"),
      [services, workspace = QPointer<workspace::WorkspaceModel>(services.workspace)](QObject* parent) -> GroupChatsModel* {
        if (workspace.isNull()) return nullptr;
        const auto& user = services.context;
        foundation::L10n* l10n = services.l10n;
        GroupChatsModel::Services chatServices;
        foundation::FunctionGateway* gateway = &services.backend->gateway();
        chatServices.call = [gateway](const core::JSONValue& request, std::stop_token stop) {
          foundation::BackendCallable callable(*gateway, std::string(protocol::kFunction), protocol::kTimeoutSeconds);
          return callable.call(request, std::move(stop));
        };
        chatServices.preferences = services.settings;
        chatServices.workspace = workspace.data();
        chatServices.language = [l10n] { return l10n->language(); };
        chatServices.text = [l10n](std::string_view key) { return l10n->text(key); };
        return new GroupChatsModel({user.uid, user.tenant.tenant, user.roles(), user.isDocent()}, std::move(chatServices),
                                   parent);
      });
  return std::make_unique<workspace::AreaHandle>(std::move(undo));
}

}  // namespace corvane::groupchats
