#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/data_protection.h"
#include "corvane/core/secret_store.h"

namespace corvane::core {

// Loads the data key from the secret store, or creates it there once.
// Every caller passes the same service and account, so all share one key,
// which is never rotated: blobs sealed in earlier runs stay readable.
class DataKeyStore {
 public:
  DataKeyStore() = delete;

  // The account of the application's data key item.
  static constexpr std::string_view kAccount = "ifaaugd-ahfx-tub";

  // The stored key; absent when there is no item. Throws
  // DataProtectionError::keychain with the store's status on a failed read,
  // or with status 0 when the item holds other than 32 bytes.
  static std::optional<SymmetricKey> load(SecretStore& store, std::string_view service,
                                          std::string_view account);

  // Loads the key; when there is none, adds a new random key labelled
  // "<service> data key" (after first unlock, this device only). After the
  // add the item is read back and the key the store kept is returned, never
  // the one made here unread: when another creator won, its key is the one. An unusable item is reported, never
  // replaced. The whole sequence runs under the store's creation lock, so
  // two processes starting together end up with the same key.
  static SymmetricKey loadOrCreateKey(SecretStore& store, std::string_view service,
                                      std::string_view account);
};

// How defaultSecretStore() chooses.
struct SecretStoreOptions {
  // The application's folder name under $XDG_DATA_HOME.
  std::string dataFolderName = "corvane";
  // The user's setting that allows the private key file when no keyring is
  // reachable; the environment variable kAllowFileKeystoreVariable = "1"
  // allows it as well.
  bool allowFileStore = false;
  // Overrides $XDG_DATA_HOME/<dataFolderName>/keys.
  std::optional<std::filesystem::path> fileStoreFolder;
  // How long to wait for the session bus to answer.
  std::chrono::milliseconds probeTimeout{2000};
};

inline constexpr std::string_view kAllowFileKeystoreVariable = "CORVANE_ALLOW_FILE_KEYSTORE";

// The folder of the file store: $XDG_DATA_HOME (or ~/.local/share) /
// <dataFolderName> / keys, unless the options name one.
std::filesystem::path defaultKeyFolder(const SecretStoreOptions& options);

// The Secret Service when it is reachable on the session bus; otherwise the
// file store, when allowed; otherwise throws DataProtectionError::keychain
// (kNotAvailable) whose message says how to enable a keyring or allow the
// file store.
std::unique_ptr<SecretStore> defaultSecretStore(const SecretStoreOptions& options = {});

}  // namespace corvane::core
