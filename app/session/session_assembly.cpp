/*
 * Builds the sign-in's services one after another and hands them to a single DesktopSession as
 * pointers and callbacks, while the assembly keeps ownership. On a LocalBackend it first makes the
 * seeded local sign-in and its companion server, whose addresses replace those of the brand. Later
 * objects hold pointers to earlier ones, so the order in which they are made, and the reverse
 * order in which they go, both matter.
 */
#include "session/session_assembly.h"

#include "corvane/backend/local_backend.h"
#include "corvane/foundation/backend_callable.h"
#include "session/boot_clock.h"

namespace corvane::app::session {

SessionAssembly::SessionAssembly(Options options) : options_(std::move(options)) {
  // The backend and the settings must be set, as both are dereferenced unchecked. They and a clock
  // passed in must outlive the assembly, because the callbacks and services made here keep
  // referring to them.
  auto& appBackend = *options_.backend;
  core::Clock& clock = options_.clock != nullptr ? *options_.clock : BootClock::shared();
  core::UuidSource& uuids = options_.uuids != nullptr ? *options_.uuids : core::UuidSource::random();
  // Without a text function the key itself serves as the text.
  auto text = options_.text ? options_.text
                            : [](std::string_view key, const foundation::TextParams&) { return std::string(key); };

  std::string tenantListURL = options_.brand.publicLoginTenantsURL();
  std::string webOrigin = "https://" + options_.brand.companionHosts()[0];
  if (auto* local = dynamic_cast<backend::LocalBackend*>(&appBackend.backend())) {
    localSignIn_ = std::make_unique<foundation::LocalSignIn>(*local, clock);
    localSignIn_->seed();
    localSignIn_->registerHandlers(local->localFunctions());
    companion_ = std::make_unique<foundation::LocalCompanionServer>(*localSignIn_);
    tenantListURL = companion_->tenantListURL();
    webOrigin = companion_->origin();
  }

  // Applied last, so a given address wins over both the brand's and the companion's.
  if (options_.tenantListURL) tenantListURL = *options_.tenantListURL;
  http_ = std::make_unique<core::HttpClient>();
  auth_ = std::make_unique<BackendAuthClient>(appBackend.backend().auth(), *options_.settings);
  auto database = [&appBackend](const std::string& name) -> backend::DocumentDatabase& {
    return name == foundation::kDefaultDatabaseKey ? appBackend.firestoreDatabase() : appBackend.firestoreDatabase(name);
  };
  auto call = [&appBackend](const std::string& name, const core::JSONValue& payload) {
    return foundation::BackendCallable(appBackend.gateway(), name).call(payload);
  };
  const bool embedded = localSignIn_ != nullptr;
  accounts_ = std::make_unique<AccountService>(
      AccountService::Services{database, call, options_.settings, /*concurrentReads=*/!embedded});
  sessions_ = std::make_unique<SessionService>(appBackend.firestoreDatabase(), clock, uuids, options_.log);
  BrowserLoginServer::Services browser;
  browser.openURL = options_.openURL;
  browser.activate = options_.activate;
  browser.clock = &clock;
  browser.timeout = options_.browserTimeout;
  // Looked up when the message is wanted, not while the assembly is being built.
  browser.expiredMessage = [text] { return text("LOGIN.DESKTOP.ERRORS.EXPIRED", {}); };
  if (companion_) {
    // The local sign-in page listens only while the app's own sign-in is
    // under way, and takes only that sign-in's form.
    browser.pageWaitBegins = [companion = companion_.get(), language = options_.language](
                                 int port, const std::string& state, const std::string& challenge) {
      // The raw companion pointer stays valid for the listener, since companion_ is declared
      // before browser_ and so destroyed after it.
      std::string secret = companion->beginSignIn(
          foundation::CompanionSignIn{port, state, challenge, language ? language() : std::string("nl")});
      return BrowserLoginServer::Services::PageWait{companion->origin(), std::move(secret)};
    };
    browser.pageWaitEnds = [companion = companion_.get()](bool closingPageFollows) {
      companion->endSignIn(closingPageFollows);
    };
  }
  browser_ = std::make_unique<BrowserLoginServer>(std::move(browser));

  DesktopSession::Services services;
  services.auth = auth_.get();
  services.accounts = accounts_.get();
  services.sessions = sessions_.get();
  services.browser = browser_.get();
  services.settings = options_.settings;
  services.http = http_.get();
  services.tenantListURL = tenantListURL;
  // Left unset when an address was given, so the local list cannot take the place of that address.
  if (localSignIn_ && !options_.tenantListURL) {
    services.localTenantList = [signIn = localSignIn_.get()] { return signIn->publicTenants().jsonString(); };
  }
  services.webOrigin = webOrigin;
  services.call = call;
  // Called only for the effect of the lookup; the database reference is dropped.
  services.openDatabase = [database](const std::string& key) {
    database(key == "default" ? std::string(foundation::kDefaultDatabaseKey) : key);
  };
  services.text = text;
  services.messageEnvironment = options_.messageEnvironment;
  services.brand = options_.brand;
  services.clock = &clock;
  services.log = options_.log;
  session_ = std::make_unique<DesktopSession>(std::move(services));
}

SessionAssembly::~SessionAssembly() {
  // Cancelled first, while the session and the companion its callbacks use still exist.
  if (browser_) browser_->cancel();
  session_.reset();
}

}  // namespace corvane::app::session
