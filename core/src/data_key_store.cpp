/*
 * Supplies the data key from a secret store and chooses which store that is. loadOrCreateKey takes
 * the store's creation lock, looks with load, adds a random key when none is there and then
 * returns what a second load reads back. defaultSecretStore prefers a reachable Secret Service and
 * turns to a folder of key files only when options or the environment permit it. Failures leave as
 * DataProtectionError, while an absent item is plain nullopt from load.
 */
#include "corvane/core/data_key_store.h"

#include <cstdlib>

namespace corvane::core {
namespace {

namespace fs = std::filesystem;
using namespace secret_status;

SecretItemId keyItem(std::string_view service, std::string_view account) {
  return SecretItemId{std::string(service), std::string(account),
                      SecretItemClass::genericPassword};
}

// The option wins without a look at the environment. Otherwise the variable must be exactly "1";
// values such as "true" or "01" count as no.
bool fileStoreAllowed(const SecretStoreOptions& options) {
  if (options.allowFileStore) return true;
  const std::string variable(kAllowFileKeystoreVariable);
  const char* value = std::getenv(variable.c_str());
  return value != nullptr && std::string_view(value) == "1";
}

std::optional<fs::path> environmentPath(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  fs::path path(value);
  // Relative values are invalid by the base-directory rules and are ignored.
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

// Only kItemNotFound means there is no key yet. Any other failure throws, so that loadOrCreateKey
// does not answer a failing store with a new key.
std::optional<SymmetricKey> DataKeyStore::load(SecretStore& store, std::string_view service,
                                               std::string_view account) {
  SecretLookup lookup = store.copyData(keyItem(service, account));
  if (lookup.status == kItemNotFound) return std::nullopt;
  if (!lookup.ok()) throw DataProtectionError::keychain(lookup.status, lookup.detail);
  std::optional<SymmetricKey> key = SymmetricKey::fromBytes(lookup.data);
  // An item of, say, 31 bytes is an error and not an absent key, otherwise the caller would go on
  // to create one. The status is kSuccess because the lookup itself worked.
  if (!key) {
    throw DataProtectionError::keychain(
        kSuccess, "the data key item holds " + std::to_string(lookup.data.size()) +
                      " bytes instead of 32");
  }
  return key;
}

SymmetricKey DataKeyStore::loadOrCreateKey(SecretStore& store, std::string_view service,
                                           std::string_view account) {
  // Creation lock first: where the store's add is not atomic on its own, the
  // lock is what keeps two creators from both storing a key.
  FileLock lock = store.lockForCreate();
  // Looks only once the lock is held: another creator may have stored its key while this one
  // waited.
  if (std::optional<SymmetricKey> key = load(store, service, account)) return *key;

  SymmetricKey created = SymmetricKey::random();
  const SecretItemAttributes attributes{SecretAccessibility::afterFirstUnlockThisDeviceOnly,
                                        std::string(service) + " data key"};
  const SecretResult added = store.add(keyItem(service, account), attributes, created.bytes());
  // A duplicate is no failure here: an item is already there, and the load below returns it in
  // place of the key just made.
  if (!added.ok() && added.status != kDuplicateItem) {
    throw DataProtectionError::keychain(added.status, added.detail);
  }
  // Whatever the add reported, the key in use is the one the store kept: a
  // store that replaces items (the Secret Service does) may hold another
  // creator's key by now, and sealing with ours would leave data nobody can
  // open after a restart.
  if (std::optional<SymmetricKey> key = load(store, service, account)) return *key;
  // The status keeps the two ways here apart: not found after an add that succeeded, duplicate
  // after an add that was refused.
  throw DataProtectionError::keychain(
      added.ok() ? kItemNotFound : kDuplicateItem,
      "the data key item was stored but could not be read back");
}

// With the folder name "app", XDG_DATA_HOME=/data gives /data/app/keys, and HOME=/home/u alone
// gives /home/u/.local/share/app/keys. The result is empty when neither variable holds an absolute
// path, and callers must check for that.
fs::path defaultKeyFolder(const SecretStoreOptions& options) {
  if (options.fileStoreFolder) return *options.fileStoreFolder;
  fs::path base;
  if (auto dataHome = environmentPath("XDG_DATA_HOME")) {
    base = *dataHome;
  } else if (auto home = environmentPath("HOME")) {
    base = *home / ".local" / "share";
  }
  if (base.empty()) return {};
  return base / options.dataFolderName / "keys";
}

std::unique_ptr<SecretStore> defaultSecretStore(const SecretStoreOptions& options) {
  const fs::path keyFolder = defaultKeyFolder(options);
  if (LibsecretSecretStore::serviceReachable(options.probeTimeout)) {
    return std::make_unique<LibsecretSecretStore>();
  }
  // Reached only when no keyring answered, so allowing the file store does not make it the first
  // choice.
  if (fileStoreAllowed(options)) {
    if (keyFolder.empty()) {
      throw DataProtectionError::keychain(
          kNotAvailable,
          "no keyring is reachable and the private key folder has no place: neither "
          "XDG_DATA_HOME nor HOME is set");
    }
    return std::make_unique<FileSecretStore>(keyFolder);
  }
  const std::string variable(kAllowFileKeystoreVariable);
  // A library that cannot be used and a service that does not answer need different remedies,
  // hence two messages.
  if (std::optional<std::string> unusable = LibsecretSecretStore::unusableBecause()) {
    throw DataProtectionError::keychain(
        kNotAvailable, "no keyring can be used: the Secret Service is used through libsecret and GIO, and " +
                           *unusable + ". Install libsecret-1-0, or allow the private key file with " +
                           variable + "=1");
  }
  throw DataProtectionError::keychain(
      kNotAvailable,
      "no keyring is reachable: no Secret Service (org.freedesktop.secrets) answers on the "
      "session bus. Start a keyring such as GNOME Keyring or KWallet in this session, or "
      "allow the private key file with " +
          variable + "=1 (the key is then kept unencrypted, readable only by you, in " +
          (keyFolder.empty() ? std::string("$XDG_DATA_HOME/") + options.dataFolderName + "/keys"
                             : keyFolder.string()) +
          ")");
}

}  // namespace corvane::core
