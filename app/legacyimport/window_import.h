#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "corvane/agent/runtime/account_scope.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/secret_store.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::workspace {
class WorkspaceModel;
}

namespace corvane::legacyimport {

class LegacyImportCoordinator;

// What a signed-in window gives its import.
struct WindowImport {
  std::function<agent::RuntimeStore*()> store;
  // The keyring of the data key (null: the default one, made on first use
  // with the file store when `allowFileKeystore`, in dataFolder/keys).
  core::SecretStore* secrets = nullptr;
  std::string keyService;
  std::filesystem::path dataFolder;
  bool allowFileKeystore = false;
  foundation::DesktopBrand brand = foundation::DesktopBrand::school;
  std::string projectId;
  agent::AccountScope scope;
  // Another sheet of the window shows (the onboarding).
  std::function<bool()> otherSheet;
  const foundation::L10n* l10n = nullptr;
};

// Makes the window's import coordinator (it goes with the workspace), puts
// its sheet over the signed-in window, and starts it once the window's
// content has been shown (the next turn of the event loop).
LegacyImportCoordinator* startWindowImport(WindowImport window, workspace::WorkspaceModel& workspace);

}  // namespace corvane::legacyimport
