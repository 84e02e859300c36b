/*
 * Keeps secrets in a core::SecretStore under one service name, with the caller's key telling the
 * entries apart.
 */
#include "corvane/backend/keyring_credential_store.h"

#include <utility>

namespace corvane::backend {

KeyringCredentialStore::KeyringCredentialStore(core::SecretStore& store, std::string service)
    : store_(store), service_(std::move(service)) {}

std::optional<std::string> KeyringCredentialStore::load(const std::string& key) {
  auto data = core::KeychainSecrets::read(store_, service_, key);
  if (!data) return std::nullopt;
  std::string secret(core::charView(*data));
  // Must follow the copy above, which reads from this same buffer; freeing the buffer alone would
  // leave the secret's bytes in memory.
  core::wipeBytes(*data);
  return secret;
}

void KeyringCredentialStore::save(const std::string& key, const std::string& secret) {
  core::KeychainSecrets::save(store_, core::byteView(secret), service_, key,
                              core::SecretAccessibility::afterFirstUnlockThisDeviceOnly);
}

void KeyringCredentialStore::erase(const std::string& key) {
  core::KeychainSecrets::remove(store_, service_, key);
}

}  // namespace corvane::backend
