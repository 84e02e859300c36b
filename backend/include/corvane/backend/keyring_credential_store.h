#pragma once

#include <string>

#include "corvane/backend/backend.h"
#include "corvane/core/secret_store.h"

namespace corvane::backend {

// Keeps the backend's long-lived secrets (the refresh token) as generic
// passwords in a secret store: the Secret Service keyring in the app, a
// memory store in tests. Each key is one item under `service`.
class KeyringCredentialStore final : public CredentialStore {
 public:
  // `store` must outlive this object.
  KeyringCredentialStore(core::SecretStore& store, std::string service);

  std::optional<std::string> load(const std::string& key) override;
  // Throws core::DataProtectionError(keychain) when the keyring refuses it.
  void save(const std::string& key, const std::string& secret) override;
  void erase(const std::string& key) override;

 private:
  core::SecretStore& store_;
  std::string service_;
};

}  // namespace corvane::backend
