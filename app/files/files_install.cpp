/*
 * Fills the services record of the file manager from the shared workspace services, creates the
 * model and publishes it through FilesHub. The workspace is the model's QObject parent and so
 * deletes it, after which the hub's QPointer reads null.
 */
#include "files/files_install.h"

#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/l10n.h"
#include "files/files_hub.h"
#include "rendering/url_opener.h"

namespace corvane::files {

workspace::AreaInstall installFiles(const workspace::SharedSignedInServices& shared) {
  const workspace::SignedInServices& services = *shared;
  const auto& context = services.context;
  foundation::L10n* l10n = services.l10n;
  FilesModel::Services fileServices;
  fileServices.backend = &services.backend->backend();
  fileServices.gateway = &services.backend->gateway();
  fileServices.context = context.foundationContext();
  // The pointer is captured by value because the callback outlives this function; l10n must in
  // turn outlive the model.
  fileServices.texts = [l10n](std::string_view key, const foundation::TextParams& params) {
    return l10n->text(key, params);
  };
  fileServices.opener = &rendering::UrlOpener::system();
  fileServices.useInChat = [workspace = services.workspace](std::vector<foundation::PendingChatFile> files) {
    workspace->startChatWith(std::move(files));
  };
  // The drive uploads: who may see drive links, the Microsoft connector's
  // tenant and the product the consent names.
  fileServices.roles = context.roles();
  fileServices.microsoftTenantId = context.tenant.microsoftId;
  fileServices.productName = std::string(foundation::appTitle(services.brand));
  // Replaces the model the hub pointed at before, without deleting that one.
  FilesHub::shared().setModel(new FilesModel(std::move(fileServices), services.workspace));
  return std::make_unique<workspace::AreaHandle>(nullptr);
}

}  // namespace corvane::files
