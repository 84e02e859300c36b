/*
 * Puts the services of one project behind the Backend interface. Auth and storage are built with
 * the backend, while databases and functions are created on first request and then reused by name
 * or region. They share one HTTP client and one signed-in user, so a sign-in through auth() counts
 * for the others as well. The factory functions check the settings first, and withEmulators() can
 * redirect them to local servers beforehand.
 */
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "corvane/backend/firebase/firebase_options.h"
#include "corvane/core/http_client.h"
#include "firebase/firebase_auth.h"
#include "firebase/firebase_functions.h"
#include "firebase/firebase_storage.h"
#include "firebase/firestore_database.h"

namespace corvane::backend {
namespace firebase {
namespace {

// Every Firebase service of one project over one HTTP client.
class FirebaseBackend final : public Backend {
 public:
  // The services get the member firebase_, not the caller's parameter, so a reference they keep
  // stays valid as long as the backend.
  FirebaseBackend(const FirebaseConfig& firebase, const BackendConfig& config, const FirebaseOptions& options)
      : firebase_(firebase),
        options_(options),
        auth_(http_, firebase_, config),
        storage_(http_, firebase_, auth_, options.resumableThreshold, options.chunkSize) {
    // Validates the project id before anything is sent.
    FirestoreNames check(firebase_.projectId);
  }

  std::string_view kind() const noexcept override { return "firebase"; }

  DocumentDatabase& database(std::string_view name) override {
    validateDatabaseName(name);
    std::lock_guard lock(mutex_);
    // Looks up by string_view without building a string, which std::less<> on the map allows.
    // Lookup and insertion share one lock, so two threads asking for the same name get the same
    // object.
    auto it = databases_.find(name);
    if (it == databases_.end()) {
      it = databases_
               .emplace(std::string(name), std::make_unique<FirestoreDatabase>(http_, firebase_, auth_,
                                                                               std::string(name),
                                                                               options_.pollInterval))
               .first;
    }
    // The map owns the object through a pointer and nothing here removes it, so the reference
    // holds until the backend is destroyed.
    return *it->second;
  }

  Auth& auth() override { return auth_; }

  Functions& functions(std::string_view region) override {
    // Done before the lookup, so an empty region and the configured region lead to the same
    // object.
    if (region.empty()) region = firebase_.region;
    std::lock_guard lock(mutex_);
    auto it = functions_.find(region);
    if (it == functions_.end()) {
      it = functions_
               .emplace(std::string(region),
                        std::make_unique<FirebaseFunctions>(
                            http_, firebase_,
                            [this](std::stop_token stop) { return auth_.bearerToken(stop); },
                            std::string(region)))
               .first;
    }
    return *it->second;
  }

  ObjectStorage& storage() override { return storage_; }

 private:
  // The order of the members matters: auth_ uses http_, and storage_ uses both. Destruction runs
  // backwards, so the databases and functions go before the services they refer to.
  core::HttpClient http_;
  FirebaseConfig firebase_;
  FirebaseOptions options_;
  FirebaseAuth auth_;
  FirebaseStorage storage_;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<FirestoreDatabase>, std::less<>> databases_;
  std::map<std::string, std::unique_ptr<FirebaseFunctions>, std::less<>> functions_;
};

}  // namespace

// The check comes before construction, so bad settings create neither an HTTP client nor a
// callback thread.
std::unique_ptr<Backend> makeFirebaseBackend(const FirebaseConfig& firebase, const BackendConfig& config,
                                             const FirebaseOptions& options) {
  if (firebase.projectId.empty() || firebase.apiKey.empty())
    throw BackendError(BackendErrorCode::invalidArgument, "The Firebase project id and API key are required.");
  return std::make_unique<FirebaseBackend>(firebase, config, options);
}

// Works on its own copy of the configuration and returns it. A port of 0 or less leaves that
// service's address unchanged, so emulated and real services can be mixed.
FirebaseConfig withEmulators(FirebaseConfig config, const std::string& host, EmulatorPorts ports) {
  const auto base = [&](int port) { return "http://" + host + ":" + std::to_string(port); };
  if (ports.firestore > 0) config.firestoreBaseUrl = base(ports.firestore);
  if (ports.functions > 0) config.functionsBaseUrl = base(ports.functions);
  if (ports.auth > 0) {
    // Both auth services sit behind one port and are told apart by the path prefix, to which the
    // request code appends its "v1/" paths.
    config.identityToolkitBaseUrl = base(ports.auth) + "/identitytoolkit.googleapis.com";
    config.secureTokenBaseUrl = base(ports.auth) + "/securetoken.googleapis.com";
  }
  if (ports.storage > 0) config.storageBaseUrl = base(ports.storage);
  return config;
}

}  // namespace firebase

// The public entry without options; the third argument selects the overload in the inner
// namespace.
std::unique_ptr<Backend> makeFirebaseBackend(const FirebaseConfig& firebase, const BackendConfig& config) {
  return firebase::makeFirebaseBackend(firebase, config, firebase::FirebaseOptions{});
}

}  // namespace corvane::backend
