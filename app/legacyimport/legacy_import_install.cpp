/*
 * Turns the signed-in window's services into a WindowImport and hands it to startWindowImport,
 * which makes the coordinator a child of the workspace. The values are read once, here; only the
 * runtime store is fetched later, through a callback.
 */
#include "legacyimport/legacy_import_install.h"

#include "legacyimport/window_import.h"
#include "workspace/workspace_services.h"

namespace corvane::legacyimport {

workspace::AreaInstall installLegacyImport(const workspace::SharedSignedInServices& shared) {
  const workspace::SignedInServices& services = *shared;
  WindowImport legacy;
  // Captures the runtime itself and not `services`, a reference that ends with this call.
  legacy.store = [runtime = services.runtime] { return &runtime->store(); };
  legacy.secrets = services.localKeys.secrets;
  legacy.keyService = services.localKeys.keyService;
  legacy.dataFolder = services.localKeys.dataFolder;
  legacy.allowFileKeystore = services.localKeys.allowFileKeystore;
  legacy.brand = services.brand;
  legacy.projectId = services.localKeys.projectId;
  legacy.scope = {services.context.uid, services.context.tenant.tenant, "production"};
  legacy.otherSheet = services.windowSheetShown;
  legacy.l10n = services.l10n;
  startWindowImport(std::move(legacy), *services.workspace);
  return std::make_unique<workspace::AreaHandle>(nullptr);
}

}  // namespace corvane::legacyimport
