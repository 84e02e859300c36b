/*
 * Loads the app's data key from a secret store, under a service name taken from the bundle
 * identifier. Callers with a backend folder go through dataKeyForBackendFolder(), which finds the
 * data folder above it and lets the environment decide on file storage.
 */
#include "corvane/foundation/app_data_key.h"

#include <cstdlib>
#include <memory>
#include <string_view>

#include "corvane/core/data_key_store.h"
#include "corvane/foundation/app_info.h"

namespace corvane::foundation {

std::string dataKeyService() {
  const std::string identifier = AppInfo::main().bundleIdentifier();
  return identifier.empty() ? std::string("org.corvane.desktop") : identifier;
}

// Exactly "1" switches it on; "true", "yes" or an unset variable do not.
bool fileKeystoreAllowedByEnvironment() {
  const char* allowed = std::getenv(std::string(core::kAllowFileKeystoreVariable).c_str());
  return allowed != nullptr && std::string_view(allowed) == "1";
}

core::SymmetricKey loadAppDataKey(const std::filesystem::path& dataFolder, bool allowFileStore,
                                  core::SecretStore* secrets, const std::string& service) {
  // Keeps a default store alive until the key is loaded. A store passed by the caller is borrowed,
  // and allowFileStore and dataFolder then play no part.
  std::unique_ptr<core::SecretStore> owned;
  if (secrets == nullptr) {
    core::SecretStoreOptions options;
    options.allowFileStore = allowFileStore;
    options.fileStoreFolder = dataFolder / "keys";
    owned = core::defaultSecretStore(options);
    secrets = owned.get();
  }
  return core::DataKeyStore::loadOrCreateKey(*secrets, service, core::DataKeyStore::kAccount);
}

std::filesystem::path dataFolderOfBackend(const std::filesystem::path& backendFolder) {
  std::filesystem::path folder = std::filesystem::absolute(backendFolder).lexically_normal();
  // For "/a/data/backend/" this step gives "/a/data/backend", and the return gives "/a/data".
  // Without it the result would be the backend folder itself.
  if (folder.filename().empty()) folder = folder.parent_path();  // a trailing separator
  return folder.parent_path();
}

core::SymmetricKey dataKeyForBackendFolder(const std::filesystem::path& backendFolder) {
  return loadAppDataKey(dataFolderOfBackend(backendFolder), fileKeystoreAllowedByEnvironment());
}

}  // namespace corvane::foundation
