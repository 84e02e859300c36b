#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/backend/auth.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/object_storage.h"
#include "corvane/core/data_protection.h"

namespace corvane::core {
class Clock;
class UuidSource;
}  // namespace corvane::core

namespace corvane::backend {

inline constexpr std::string_view kDefaultRegion = "europe-west1";

// The Firebase project to talk to. Nothing of a real project is built in:
// these come from a settings file or the environment.
struct FirebaseConfig {
  std::string projectId;
  std::string apiKey;
  std::string storageBucket;
  std::string region{kDefaultRegion};
  std::string authDomain;
  // An App Check token for projects that enforce App Check; sent as
  // "X-Firebase-AppCheck" to Firestore, Functions and Storage. Empty: no
  // header.
  std::string appCheckToken;
  // Base addresses, replaceable for a loopback test server. Empty means the
  // platform's public addresses.
  std::string firestoreBaseUrl;
  std::string functionsBaseUrl;
  std::string storageBaseUrl;
  std::string identityToolkitBaseUrl;
  std::string secureTokenBaseUrl;

  friend bool operator==(const FirebaseConfig&, const FirebaseConfig&) = default;
};

// Where secrets that must survive a restart (the refresh token) are kept.
// Implementations use the system keyring; never a settings file.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual std::optional<std::string> load(const std::string& key) = 0;
  virtual void save(const std::string& key, const std::string& secret) = 0;
  virtual void erase(const std::string& key) = 0;
};

struct BackendConfig {
  // The application's data folder. The local backend keeps its documents,
  // objects, users and secret here; the remote one its small state files.
  std::filesystem::path dataFolder;
  // Injectable time and id sources; nullptr means the system ones. Not owned:
  // they must outlive the backend.
  core::Clock* clock = nullptr;
  core::UuidSource* uuids = nullptr;
  // Required by the Firebase backend for the refresh token; not owned.
  CredentialStore* credentials = nullptr;
  // The application's data key (core/data_key_store.h), with which the
  // local backend keeps sealed at rest what must not lie in the clear in
  // its folder: a tenant's provider keys and its token-signing secret (see
  // LocalBackend). Asked for once, the first time the backend needs it,
  // from whichever thread needs it; it may wait for the keyring. Unset, or
  // a keyless protection: nothing sealed can be read or written.
  std::function<core::DataProtection()> dataKey;
  // When set, the Firebase backend; otherwise the local backend.
  std::optional<FirebaseConfig> firebase;
};

// Every service of one backend. Owns them; references stay valid for the
// bundle's life.
class Backend {
 public:
  virtual ~Backend() = default;

  // "local" or "firebase".
  virtual std::string_view kind() const noexcept = 0;
  // The database of that name, made on first use and kept; throws
  // BackendError(invalidPath) for a bad name.
  virtual DocumentDatabase& database(std::string_view name = kDefaultDatabase) = 0;
  virtual Auth& auth() = 0;
  // The callable functions of `region`; empty means the configured region
  // (FirebaseConfig::region, kDefaultRegion for the local backend).
  virtual Functions& functions(std::string_view region = {}) = 0;
  virtual ObjectStorage& storage() = 0;
};

// Reads the Firebase configuration. Environment variables win over the file:
//   CORVANE_FIREBASE_PROJECT_ID, CORVANE_FIREBASE_API_KEY,
//   CORVANE_FIREBASE_STORAGE_BUCKET, CORVANE_FIREBASE_REGION,
//   CORVANE_FIREBASE_AUTH_DOMAIN, CORVANE_FIREBASE_APP_CHECK_TOKEN;
// the settings file is JSON with an object under "firebase" holding
// "projectId", "apiKey", "storageBucket", "region", "authDomain",
// "appCheckToken".
// Absent unless project id, API key and bucket are all known. A file that
// exists but is not valid JSON gives BackendError(invalidArgument). A missing
// file is not an error.
std::optional<FirebaseConfig> loadFirebaseConfig(const std::optional<std::filesystem::path>& settingsFile);

// Chooses by `config.firebase`: Firebase when set, the local backend
// otherwise.
std::unique_ptr<Backend> makeBackend(const BackendConfig& config);

// The embedded backend in config.dataFolder.
std::unique_ptr<Backend> makeLocalBackend(const BackendConfig& config);

// Firebase over HTTPS (implemented in src/firebase/).
std::unique_ptr<Backend> makeFirebaseBackend(const FirebaseConfig& firebase,
                                             const BackendConfig& config);

}  // namespace corvane::backend
