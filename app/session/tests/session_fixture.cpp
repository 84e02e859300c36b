/*
 * Builds the sign-in around an embedded backend in a temporary folder, with test doubles for the
 * clock, browser, texts and log. The folder and clock belong to the fixture and outlive close(),
 * so a later open() finds the same data at the same time. Callbacks capture the fixture and guard
 * what they record with its mutex.
 */
#include "session_fixture.h"

#include <mutex>

namespace corvane::app::session::testing {

SessionFixture::SessionFixture() { open(); }
SessionFixture::~SessionFixture() { close(); }

void SessionFixture::open() {
  settings_ = std::make_unique<foundation::SettingsStore>(dir_.path() / "settings.json");
  backend::BackendConfig config;
  config.dataFolder = dir_.path() / "data";
  config.clock = &clock_;
  auto local = backend::LocalBackend::open(config);
  // Taken before the move below hands ownership to the app backend; the pointer is valid as long
  // as that lives.
  local_ = local.get();
  appBackend_ = std::make_unique<foundation::AppBackend>(std::move(local), foundation::DesktopBrand::school);
  SessionAssembly::Options options;
  options.backend = appBackend_.get();
  options.settings = settings_.get();
  options.clock = &clock_;
  options.openURL = [this](const std::string& url) {
    {
      // The lock ends before onOpen runs, so a callback may call openedURL() without blocking on
      // the same mutex.
      std::lock_guard lock(mutex_);
      opened_.push_back(url);
    }
    return onOpen ? onOpen(url) : true;
  };
  options.text = [](std::string_view key, const foundation::TextParams& params) {
    std::string out(key);
    // Key "greet" with name=Anna becomes "greet|name=Anna", so a test can see both the key and its
    // parameters.
    for (const auto& [name, value] : params) out += "|" + name + "=" + value;
    return out;
  };
  options.messageEnvironment = [] {
    LoginMessageEnvironment environment;
    environment.brand = foundation::NativeBrand::Case::school;
    environment.storedLanguage = "nl";
    return environment;
  };
  options.brand = foundation::NativeBrand::Case::school;
  options.tenantListURL = tenantListURL;
  options.log = [this](const std::string& line) {
    std::lock_guard lock(mutex_);
    log.push_back(line);
  };
  assembly_ = std::make_unique<SessionAssembly>(std::move(options));
}

void SessionFixture::close() {
  // The assembly goes first because it was given plain pointers to the backend and the settings.
  assembly_.reset();
  appBackend_.reset();
  local_ = nullptr;
  settings_.reset();
}

std::string SessionFixture::openedURL() const {
  std::lock_guard lock(mutex_);
  return opened_.empty() ? std::string() : opened_.back();
}

std::string SessionFixture::createUser(const std::string& email, const std::string& password) {
  const auto uid = localSignIn().createAccount("Anna de Vries", email, password);
  // Leaves the backend signed out, so each test does its own sign-in.
  backend().auth().signOut();
  return uid;
}

LoginTenant SessionFixture::localTenant() {
  LoginTenant tenant;
  tenant.tenant = "lokaal";
  tenant.tenantId = "lokaal";
  tenant.titel = "Lokale omgeving";
  tenant.inlogMethodes = std::vector<std::string>{"emailWachtwoord"};
  tenant.emailWachtwoord = true;
  return tenant;
}

}  // namespace corvane::app::session::testing
