#pragma once

#include <filesystem>
#include <string>

#include "corvane/core/data_protection.h"
#include "corvane/core/secret_store.h"

namespace corvane::foundation {

// The keyring service the application's data key is kept under: the
// bundle's identifier ("org.corvane.desktop" for a build without one).
std::string dataKeyService();

// Whether the environment lets a private key file stand in for the keyring
// (core::kAllowFileKeystoreVariable set to "1").
bool fileKeystoreAllowedByEnvironment();

// The application's data key for the data folder `dataFolder`, read the
// way the application reads it: the keyring's item of dataKeyService(),
// made there on first use; where no keyring is reachable and
// `allowFileStore`, the private key file under `dataFolder`/"keys". With
// `secrets` that store instead; `service` is the keyring's service. Throws core::DataProtectionError (with the
// store's reason) when there is no key to be had.
core::SymmetricKey loadAppDataKey(const std::filesystem::path& dataFolder, bool allowFileStore,
                                  core::SecretStore* secrets = nullptr,
                                  const std::string& service = dataKeyService());

// The data folder that holds the embedded backend's folder `backendFolder`
// as the application lays it out ("<data folder>/backend"): where a
// developer tool opening that folder finds the application's key file.
std::filesystem::path dataFolderOfBackend(const std::filesystem::path& backendFolder);

// The data key a developer tool opens the embedded backend in
// `backendFolder` with, read as the application reads it (the key file
// only when the environment allows it). Throws core::DataProtectionError
// when there is none: the tool then refuses rather than open the folder
// without it, where the sealed fields (a tenant's provider keys, the token
// secret) could not be read and a new token secret would be left in the
// clear.
core::SymmetricKey dataKeyForBackendFolder(const std::filesystem::path& backendFolder);

}  // namespace corvane::foundation
