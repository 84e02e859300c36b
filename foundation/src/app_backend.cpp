/*
 * Connects the app to its Firebase backend and works out the project ID and functions URL for an
 * edition. configure() takes the Firebase options from an explicit override, from emulator
 * settings or from the edition's own configuration, in that order; when none applies,
 * config.firebase is left unset. The resulting AppBackend holds the backend, a function gateway
 * built on it, and a map of opened databases guarded by a mutex. The project ID and the URL are
 * derived from a BackendEnvironment, so they can be computed without an AppBackend.
 */
#include "corvane/foundation/app_backend.h"

#include <cstdlib>

#include "corvane/backend/firebase/firebase_options.h"
#include "corvane/foundation/foundation_error.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/identifiers.h"
#include "corvane/foundation/settings_store.h"

namespace corvane::foundation {
namespace {

// An empty setting counts as unset; otherwise the host name in the URL would end in a bare dot.
std::string functionsDomain(const SettingsStore* settings) {
  if (settings != nullptr) {
    if (auto domain = settings->string("backend.functionsDomain"); domain && !domain->empty()) return *domain;
  }
  return std::string(kDefaultFunctionsDomain);
}

// Ports outside 1 to 65535 give the fallback: 0 and 70000 are refused, 8081 is taken.
int portSetting(const core::JSONValue* ports, std::string_view key, int fallback) {
  if (ports == nullptr) return fallback;
  const auto value = ports->integer(key);
  return value && *value > 0 && *value < 65536 ? static_cast<int>(*value) : fallback;
}

}  // namespace

// Keeps the settings pointer without owning it, so the store must outlive the environment.
BackendEnvironment BackendEnvironment::fromProcess(const SettingsStore* settings) {
  BackendEnvironment environment;
  environment.brand = currentDesktopBrand();
  environment.settings = settings;
  if (const char* preview = std::getenv("VELMORA_PREVIEW_PRODUCT")) environment.previewProduct = preview;
  return environment;
}

std::string backendProjectID(const BackendEnvironment& environment, const std::optional<std::string>& emulatorHost) {
  // The preview product counts only together with an emulator host. A name that is no known brand
  // falls through to the project of the environment's own brand.
  if (emulatorHost && environment.previewProduct) {
    if (const auto preview = desktopBrandFromRawValue(*environment.previewProduct)) {
      return firebaseConfig(*preview, environment.settings).projectID;
    }
  }
  return firebaseConfig(environment.brand, environment.settings).projectID;
}

std::string backendFunctionsBaseURL(const BackendEnvironment& environment,
                                    const std::optional<std::string>& emulatorHost, int portOffset) {
  if (!emulatorHost) {
    return "https://" + std::string(kBackendRegion) + "-" +
           firebaseConfig(environment.brand, environment.settings).projectID + "." +
           functionsDomain(environment.settings);
  }
  // The emulator takes project and region as path parts instead. The offset shifts the port, so an
  // offset of 10 gives 5011.
  return "http://" + *emulatorHost + ":" + std::to_string(5001 + portOffset) + "/" +
         backendProjectID(environment, emulatorHost) + "/" + std::string(kBackendRegion);
}

std::unique_ptr<AppBackend> AppBackend::configure(const AppBackendOptions& options) {
  backend::BackendConfig config;
  config.dataFolder = options.dataFolder;
  config.clock = options.clock;
  config.uuids = options.uuids;
  config.credentials = options.credentials;
  config.dataKey = options.dataKey;

  const SettingsStore* settings = options.settings;
  // Without a settings store both values stay empty, and then only firebaseOverride can fill
  // config.firebase.
  const auto mode = settings != nullptr ? settings->string("backend.mode") : std::nullopt;
  const auto emulatorHost = settings != nullptr ? settings->string("backend.emulatorHost") : std::nullopt;
  // The override wins over an emulator host in the settings, which is then not applied.
  if (options.firebaseOverride) {
    config.firebase = options.firebaseOverride;
  } else if (mode == "firebase" || emulatorHost) {
    const auto edition = firebaseConfig(options.brand, settings);
    backend::FirebaseConfig firebase;
    firebase.apiKey = edition.apiKey;
    firebase.storageBucket = edition.storageBucket;
    firebase.authDomain = edition.authDomain;
    firebase.region = std::string(kBackendRegion);
    if (emulatorHost) {
      BackendEnvironment environment = BackendEnvironment::fromProcess(settings);
      // fromProcess() filled in the brand of the process. options.brand replaces it, so that the
      // fallback project belongs to the same edition as the API key and bucket above.
      environment.brand = options.brand;
      // The emulator may be addressed as another edition's project; the
      // edition of the process stays what it is.
      firebase.projectId = backendProjectID(environment, emulatorHost);
      // settings cannot be null here, because emulatorHost was read from it. portsValue points
      // into ports, which has to stay in scope until the four ports are read.
      const auto ports = settings->get("backend.emulatorPorts");
      const core::JSONValue* portsValue = ports ? &*ports : nullptr;
      backend::firebase::EmulatorPorts emulatorPorts;
      emulatorPorts.functions = portSetting(portsValue, "functions", 5001);
      emulatorPorts.firestore = portSetting(portsValue, "firestore", 8080);
      emulatorPorts.auth = portSetting(portsValue, "auth", 9099);
      emulatorPorts.storage = portSetting(portsValue, "storage", 9199);
      firebase = backend::firebase::withEmulators(std::move(firebase), *emulatorHost, emulatorPorts);
    } else {
      firebase.projectId = edition.projectID;
    }
    config.firebase = std::move(firebase);
  }
  auto app = std::make_unique<AppBackend>(backend::makeBackend(config), options.brand);
  // Opens the default database now, before anything else asks for it.
  app->firestoreDatabase();
  return app;
}

// Members are initialised in the order of their declaration, so backend_ must be declared before
// gateway_, which is built from *backend_.
AppBackend::AppBackend(std::unique_ptr<backend::Backend> backend, DesktopBrand brand)
    : backend_(std::move(backend)), brand_(brand), gateway_(std::make_unique<FunctionGateway>(*backend_)) {}

AppBackend::~AppBackend() = default;

backend::DocumentDatabase& AppBackend::firestoreDatabase(std::optional<std::string_view> name) {
  const std::string_view key = name.value_or(kDefaultDatabaseKey);
  // The default key skips the identifier check; a name from the caller is checked before it
  // reaches the map or the backend.
  if (key != kDefaultDatabaseKey) requireSafeIdentifier(key, "database name");
  // Held across both the lookup and the opening, so two threads asking for the same name cannot
  // both open it.
  std::lock_guard lock(databasesMutex_);
  if (const auto it = databases_.find(key); it != databases_.end()) return *it->second;
  auto& database = backend_->database(key);
  // The map stores the address of the object the backend returned and does not own it.
  databases_.emplace(std::string(key), &database);
  return database;
}

}  // namespace corvane::foundation
