#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "corvane/backend/backend.h"

namespace corvane::backend::firebase {

inline constexpr std::size_t kChunkGranularity = 256u << 10;

// Tuning of the Firebase backend beyond the project configuration.
struct FirebaseOptions {
  // How often listeners look for changes made by others; our own commits
  // refresh them at once.
  std::chrono::milliseconds pollInterval{2000};
  // Files above this size go through a resumable upload session.
  std::size_t resumableThreshold = 5u << 20;
  // Bytes per request of a resumable upload: a positive multiple of
  // kChunkGranularity (the service takes every chunk but the last in whole
  // units of it); anything else is refused when the backend is made.
  std::size_t chunkSize = 8u << 20;
};

// makeFirebaseBackend with explicit tuning.
std::unique_ptr<Backend> makeFirebaseBackend(const FirebaseConfig& firebase, const BackendConfig& config,
                                             const FirebaseOptions& options);

// The ID token a callable request carries as its bearer; none sends no
// Authorization header.
using BearerTokenSource = std::function<std::optional<std::string>(std::stop_token)>;

// The callable functions of the project's configured region alone, for a
// caller that holds a signed-in user's ID token itself (a headless command
// pointed at a test's fake). The token goes only into the Authorization
// header of each request, never into an error. Owns its HTTP client.
std::unique_ptr<Functions> makeCallableFunctions(const FirebaseConfig& firebase, BearerTokenSource bearerToken);

// The base addresses of the local emulators on `host` (ports 0 leave that
// service on its public address): Firestore http://host:port/v1/...,
// functions http://host:port/<project>/<region>/<name>, auth
// http://host:port/identitytoolkit.googleapis.com/v1/... and
// http://host:port/securetoken.googleapis.com/v1/..., storage
// http://host:port/v0/b/....
struct EmulatorPorts {
  int firestore = 0;
  int functions = 0;
  int auth = 0;
  int storage = 0;
};
FirebaseConfig withEmulators(FirebaseConfig config, const std::string& host, EmulatorPorts ports);

}  // namespace corvane::backend::firebase
