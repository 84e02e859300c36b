/*
 * Registers a factory named "support" that turns the signed-in user's services into a new
 * SupportModel on each call. The undo of that registration goes into the returned handle.
 */
#include "support/support_install.h"

#include "support/support_model.h"

#include <QPointer>

#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/native_brand.h"
#include "ui/screen_models.h"

namespace corvane::support {

workspace::AreaInstall installSupport(const workspace::SharedSignedInServices& shared) {
  const workspace::SignedInServices& services = *shared;
  // The support page makes its own model of the signed-in user each time it
  // appears; the model goes with the screen.
  auto undo = app::ScreenModels::shared().add(
      QStringLiteral("support"),
      [shared, workspace = QPointer<workspace::WorkspaceModel>(services.workspace)](QObject* parent) -> SupportModel* {
        const workspace::SignedInServices& own = *shared;
        // The workspace is held weakly, since the factory can outlast it; once it is gone no model
        // is made, and below this line the pointer is valid to pass on.
        if (workspace.isNull()) return nullptr;
        const auto& user = own.context;
        foundation::L10n* l10n = own.l10n;
        SupportModel::Services supportServices;
        supportServices.functions = &own.backend->gateway();
        supportServices.workspace = workspace.data();
        supportServices.claims = user.claims;
        supportServices.user = TicketUser{user.email, user.displayName, user.tenant.tenant};
        supportServices.supportEmail = foundation::NativeBrand::current().supportEmail();
        // Looked up at each call, so texts follow the current language. Only the pointer is
        // captured: l10n must outlive the model.
        supportServices.text = [l10n](std::string_view key) { return l10n->text(key); };
        supportServices.language = [l10n] { return l10n->language(); };
        return new SupportModel(std::move(supportServices), parent);
      });
  return std::make_unique<workspace::AreaHandle>(std::move(undo));
}

}  // namespace corvane::support
