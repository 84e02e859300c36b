#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/backend/backend.h"
#include "corvane/foundation/desktop_brand.h"

namespace corvane::core {
class Clock;
}

namespace corvane::foundation {

class SettingsStore;
class FunctionGateway;

inline constexpr std::string_view kBackendRegion = "europe-west1";
inline constexpr std::string_view kDefaultDatabaseKey = "(default)";

// What the backend addressing of an edition depends on, gathered in one
// place so it can be given explicitly in tests.
struct BackendEnvironment {
  DesktopBrand brand = currentDesktopBrand();
  // Per-edition project values and the functions domain; may be null.
  const SettingsStore* settings = nullptr;
  // The value of VELMORA_PREVIEW_PRODUCT, when set.
  std::optional<std::string> previewProduct;

  // The current edition and this process's environment.
  static BackendEnvironment fromProcess(const SettingsStore* settings = nullptr);
};

// The hosted callable-functions domain, a setting ("backend.functionsDomain").
inline constexpr std::string_view kDefaultFunctionsDomain = "cloudfunctions.net";

// The project a callable address uses: with an emulator host, the edition
// named exactly by previewProduct when it names one; otherwise the current
// edition's project. Never changes the edition itself.
std::string backendProjectID(const BackendEnvironment& environment,
                             const std::optional<std::string>& emulatorHost);

// The base address of the callable functions, without a trailing '/':
// https://europe-west1-<project>.<domain>, or with an emulator host
// http://<host>:<5001 + offset>/<project>/europe-west1.
std::string backendFunctionsBaseURL(const BackendEnvironment& environment,
                                    const std::optional<std::string>& emulatorHost, int portOffset = 0);

struct AppBackendOptions {
  DesktopBrand brand = currentDesktopBrand();
  const SettingsStore* settings = nullptr;
  // The local backend's folder (and the remote one's state files).
  std::filesystem::path dataFolder;
  core::Clock* clock = nullptr;
  core::UuidSource* uuids = nullptr;
  backend::CredentialStore* credentials = nullptr;
  // The application's data key, for the embedded backend's sealed records
  // (backend::BackendConfig::dataKey).
  std::function<core::DataProtection()> dataKey;
  // Replaces the Firebase configuration built from the edition (a loopback
  // test server, a staging project). Implies the Firebase backend.
  std::optional<backend::FirebaseConfig> firebaseOverride;
};

// The configured backend of this process: the edition's project (or the
// local backend), one document database per name, the callable gateway.
//
// Settings read: "backend.mode" ("firebase" for the edition's project,
// anything else the local backend), "backend.emulatorHost" with
// "backend.emulatorPorts" ({"firestore", "functions", "auth", "storage"}; the
// functions port defaults to 5001, the others to the emulator suite's
// usual 8080, 9099, 9199) to address a local emulator suite, and the
// per-edition project values of firebaseConfig().
class AppBackend {
 public:
  // configureBackend: builds the backend for the edition and opens the
  // default database. Backend failures surface at the first call.
  static std::unique_ptr<AppBackend> configure(const AppBackendOptions& options);
  // Wraps an existing backend (tests, tools).
  AppBackend(std::unique_ptr<backend::Backend> backend, DesktopBrand brand);
  ~AppBackend();
  AppBackend(const AppBackend&) = delete;
  AppBackend& operator=(const AppBackend&) = delete;

  DesktopBrand brand() const noexcept { return brand_; }
  backend::Backend& backend() noexcept { return *backend_; }
  backend::Functions& functions() { return backend_->functions(kBackendRegion); }
  FunctionGateway& gateway() noexcept { return *gateway_; }

  // The database of that name (absent: the default database, the same
  // instance as "(default)"), made once and kept. A name other than
  // "(default)" must be a safe identifier (a tenant key): anything else
  // throws FoundationError(invalidIdentifier) before the backend sees it.
  backend::DocumentDatabase& firestoreDatabase(std::optional<std::string_view> name = std::nullopt);

 private:
  std::unique_ptr<backend::Backend> backend_;
  DesktopBrand brand_;
  std::mutex databasesMutex_;
  std::map<std::string, backend::DocumentDatabase*, std::less<>> databases_;
  std::unique_ptr<FunctionGateway> gateway_;
};

}  // namespace corvane::foundation
