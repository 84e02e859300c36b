/*
 * Takes a user from launch to a signed-in context and back to signed out. restore(),
 * signInWithBrowser() and signIn() each take a claim, get an auth user in their own way and meet
 * in buildContext(), which matches the user to an environment, derives the roles from the token
 * claims, loads the school session and publishes the context. Failures caught on the way go to
 * handleSignInFailure(), which turns them into a message and the signed-out phase. The published
 * state sits behind one mutex: setters change it under the lock and tell the observer after
 * releasing it.
 */
#include "session/desktop_session.h"

#include <iostream>
#include <typeinfo>

#include <cxxabi.h>

#include "corvane/backend/functions.h"
#include "corvane/foundation/function_group_tenant.h"
#include "corvane/foundation/settings_store.h"
#include "session/text_rules.h"

namespace corvane::app::session {
namespace {

constexpr std::string_view kExpired = "LOGIN.DESKTOP.ERRORS.EXPIRED";
constexpr std::string_view kInvalidOrigin = "LOGIN.DESKTOP.ERRORS.INVALID_ORIGIN";
// Shown when no catalogue has the text.
constexpr std::string_view kInvalidOriginDutch = "Ongeldig webadres voor inloggen via de browser.";
// A token issued 601 s ago is asked for again in buildContext(); one of exactly 600 s is still
// used.
constexpr std::chrono::seconds kTokenMaxAge{600};

// Rethrows the stored exception to reach its dynamic type. A null pointer, or something thrown
// that is not a std::exception, gives "unknown".
std::string typeName(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : typeid(e).name();
    // __cxa_demangle allocates its result with malloc, so it is released with free; free accepts
    // the null of a failed demangling.
    std::free(demangled);
    return name;
  } catch (...) {
  }
  return "unknown";
}

}  // namespace

std::string_view phaseName(DesktopSession::Phase phase) noexcept {
  switch (phase) {
    case DesktopSession::Phase::launching: return "launching";
    case DesktopSession::Phase::signedOut: return "signedOut";
    case DesktopSession::Phase::waitingForBrowser: return "waitingForBrowser";
    case DesktopSession::Phase::signingIn: return "signingIn";
    case DesktopSession::Phase::accountCheck: return "accountCheck";
    case DesktopSession::Phase::signedIn: return "signedIn";
  }
  return "launching";
}

DesktopSession::DesktopSession(Services services) : services_(std::move(services)) {
  if (services_.clock == nullptr) services_.clock = &core::Clock::system();
  if (!services_.log) services_.log = [](const std::string& line) { std::cerr << "Session: " << line << '\n'; };
  // The default captures the settings pointer, not this, and runs at each failure, so the message
  // environment is read when the message is made.
  if (!services_.messageEnvironment)
    services_.messageEnvironment = [settings = services_.settings] {
      return LoginMessageEnvironment::fromProcess(settings);
    };
}

// Assigning an empty jthread joins the running registration, whose lambda uses services_ through
// this. The lambda takes no stop token, so destruction waits until its call has returned.
DesktopSession::~DesktopSession() { registration_ = {}; }

void DesktopSession::setObserver(std::function<void()> onChange) {
  std::lock_guard lock(mutex_);
  onChange_ = std::move(onChange);
}

// The observer is copied under the lock and called outside it: the mutex is not recursive, so an
// observer that reads phase() or context() would otherwise deadlock. A change already under way
// can still reach an observer that setObserver() has just replaced.
void DesktopSession::changed() {
  std::function<void()> observer;
  {
    std::lock_guard lock(mutex_);
    observer = onChange_;
  }
  if (observer) observer();
}

// The getters return copies taken under the lock, which stay valid when another thread changes the
// state. Two getters called in a row are two snapshots and may straddle a change.
DesktopSession::Phase DesktopSession::phase() const {
  std::lock_guard lock(mutex_);
  return phase_;
}
std::optional<SignedInContext> DesktopSession::context() const {
  std::lock_guard lock(mutex_);
  return context_;
}
std::vector<LoginTenant> DesktopSession::tenants() const {
  std::lock_guard lock(mutex_);
  return tenants_;
}
bool DesktopSession::tenantsFailed() const {
  std::lock_guard lock(mutex_);
  return tenantsFailed_;
}
std::optional<std::string> DesktopSession::errorMessage() const {
  std::lock_guard lock(mutex_);
  return errorMessage_;
}
std::vector<LoginTenant> DesktopSession::visibleTenants() const { return session::visibleTenants(tenants()); }
std::optional<LoginTenant> DesktopSession::adminTenant() const { return session::adminTenant(tenants()); }

// Setting the phase it already has tells nobody, so callers may repeat a phase freely.
void DesktopSession::setPhase(Phase phase) {
  {
    std::lock_guard lock(mutex_);
    if (phase_ == phase) return;
    phase_ = phase;
  }
  changed();
}

// The current function group tenant follows the context and is set before the observer hears of
// the change. Unlike the other setters this one compares nothing and notifies on each call.
void DesktopSession::setContext(std::optional<SignedInContext> context) {
  foundation::FunctionGroupTenant::setCurrent(context ? std::optional<std::string>(context->tenant.tenant)
                                                      : std::nullopt);
  {
    std::lock_guard lock(mutex_);
    context_ = std::move(context);
  }
  changed();
}

void DesktopSession::setError(std::optional<std::string> message) {
  {
    std::lock_guard lock(mutex_);
    if (errorMessage_ == message) return;
    errorMessage_ = std::move(message);
  }
  changed();
}

void DesktopSession::dismissError() { setError(std::nullopt); }

void DesktopSession::setTenants(std::vector<LoginTenant> tenants) {
  {
    std::lock_guard lock(mutex_);
    if (tenants_ == tenants) return;
    tenants_ = std::move(tenants);
  }
  changed();
}

void DesktopSession::setTenantsFailed(bool failed) {
  {
    std::lock_guard lock(mutex_);
    if (tenantsFailed_ == failed) return;
    tenantsFailed_ = failed;
  }
  changed();
}

std::string DesktopSession::text(std::string_view key, const foundation::TextParams& params) const {
  return services_.text ? services_.text(key, params) : std::string(key);
}

// Takes the list from the local source, else over HTTP, else from the settings cache. An exception
// and a status other than 200 both leave `loaded` empty and lead to the cache, while a list that
// decodes to no environments still counts as loaded and replaces the old one.
void DesktopSession::loadTenants() {
  setTenantsFailed(false);
  std::optional<std::vector<LoginTenant>> loaded;
  try {
    std::optional<std::string> body;
    if (services_.localTenantList) {
      body = services_.localTenantList();
    } else if (services_.http != nullptr && !services_.tenantListURL.empty()) {
      core::HttpRequest request;
      request.url = services_.tenantListURL;
      request.timeout = std::chrono::seconds(15);
      auto response = services_.http->send(request);
      if (response.status == 200) body = std::move(response.body);
    }
    if (body) {
      int skipped = 0;
      loaded = decodeTenantList(core::JSONValue::parse(*body), &skipped);
      if (skipped > 0) services_.log("Skipped " + std::to_string(skipped) + " malformed environment record(s)");
    }
  } catch (const std::exception&) {
    loaded.reset();
  }
  if (loaded) {
    setTenants(*loaded);
    if (services_.settings != nullptr) {
      try {
        services_.settings->set(std::string(kTenantsCacheKey), encodeTenantArray(*loaded));
      } catch (const std::exception&) {
        // When the new list cannot be stored, the old entry is removed, so that a later failed
        // load does not bring back an outdated list.
        try {
          services_.settings->remove(kTenantsCacheKey);
        } catch (const std::exception&) {
        }
      }
    }
    return;
  }
  if (services_.settings != nullptr) {
    if (const auto cached = services_.settings->get(kTenantsCacheKey)) {
      try {
        setTenants(decodeTenantArray(*cached));
      } catch (const std::exception&) {
      }
    }
  }
  // Failure is reported only when there is nothing to choose from: a failed fetch with three
  // cached environments leaves the flag false. An unreadable cache keeps the list already in
  // memory.
  setTenantsFailed(tenants().empty());
}

// The list is loaded first because buildContext() looks the user's environment up in it. Having no
// current user, or failing to read one, is a plain signed-out start without an error message.
void DesktopSession::restore() {
  const auto claim = claimSignIn("session restore");
  if (!claim) return;
  loadTenants();
  std::optional<AuthUser> user;
  try {
    user = services_.auth->currentUser();
  } catch (const std::exception&) {
  }
  if (!user) {
    setPhase(Phase::signedOut);
    return;
  }
  services_.auth->setTenantId(user->tenantId);
  setPhase(Phase::signingIn);
  try {
    buildContext(*user);
  } catch (...) {
    handleSignInFailure(std::current_exception(), std::nullopt);
  }
}

// The admin environment is not remembered. A failed write is ignored, as the sign-in does not need
// it.
void DesktopSession::rememberTenant(const LoginTenant& tenant) {
  if (tenant.isAdminEnvironment() || services_.settings == nullptr) return;
  try {
    services_.settings->set(std::string(kLastTenantKey), tenant.tenant);
  } catch (const std::exception&) {
  }
}

// Both conditions are tested and the flag is set under one lock, so two threads cannot both get
// through. Callers must keep the result in a local variable for the whole sign-in, since its
// destructor gives the claim back.
std::optional<DesktopSession::SignInClaim> DesktopSession::claimSignIn(std::string_view what) {
  // Signing in again over a live session would build a new context and
  // drop the live workspace, its open chats and running work under the
  // user's feet; the sign-in screen is not shown while signed in, so only a
  // caller's slip gets here. Sign out first to sign in as someone else.
  // Two sign-ins at once (a double click, the browser and the form, a
  // restore beside a sign-in) would both build a context, the later one
  // replacing the former half-way: the first one asked runs alone.
  const char* refusal = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (context_) refusal = " while a session is live; sign out first";
    else if (signInRunning_) refusal = " while another sign-in is under way";
    else signInRunning_ = true;
  }
  // Built in place because a claim can be neither copied nor moved.
  if (refusal == nullptr) return std::optional<SignInClaim>(std::in_place, *this);
  services_.log("Ignored a " + std::string(what) + refusal);
  return std::nullopt;
}

// Runs on each way out of a sign-in, exceptions included. After a success context_ is already set
// when the flag drops, so claimSignIn() goes on refusing without a gap.
DesktopSession::SignInClaim::~SignInClaim() {
  std::lock_guard lock(session_->mutex_);
  session_->signInRunning_ = false;
}

void DesktopSession::signInWithBrowser(const std::optional<LoginTenant>& tenant) {
  const auto claim = claimSignIn("browser sign-in");
  if (!claim) return;
  setError(std::nullopt);
  if (tenant) rememberTenant(*tenant);
  setPhase(Phase::waitingForBrowser);
  BrowserLoginServer::Outcome outcome;
  try {
    // Blocks this worker thread until the browser returns, the wait is cancelled or it times out;
    // the claim is held all that time.
    outcome = services_.browser->start(services_.webOrigin,
                                       tenant ? std::optional<std::string>(tenant->tenant) : std::nullopt);
  } catch (...) {
    handleSignInFailure(std::current_exception(), text(kExpired));
    return;
  }
  if (outcome.kind == BrowserLoginServer::Outcome::Kind::cancelled) {
    setPhase(Phase::signedOut);
    return;
  }
  if (outcome.kind == BrowserLoginServer::Outcome::Kind::timeout) {
    // The time-out is wrapped as a listenerFailed failure, so it takes the same road as the other
    // failures and shows the expired text.
    handleSignInFailure(std::make_exception_ptr(BrowserLoginServer::Failure(
                            BrowserLoginServer::FailureCase::listenerFailed, text(kExpired))),
                        text(kExpired));
    return;
  }
  try {
    setPhase(Phase::signingIn);
    // Set before the redeem call, which may be routed by function group. Without a chosen
    // environment it is cleared, so that none lingers from earlier.
    foundation::FunctionGroupTenant::setCurrent(tenant ? std::optional<std::string>(tenant->tenant) : std::nullopt);
    const auto result = services_.call(
        "redeemDesktopLoginCode", core::JSONValue::object({{"code", outcome.code}, {"verifier", outcome.verifier}}));
    const auto token = result.isObject() ? result.string("customToken") : std::nullopt;
    // objectValue() is reached only with a token, and a token exists only when the result is an
    // object.
    if (!token || result.objectValue()->empty())
      throw BrowserLoginServer::Failure(BrowserLoginServer::FailureCase::listenerFailed, text(kExpired));
    // The tenant comes from the redeemed answer, not from the environment chosen on screen, and
    // has to be set before the token sign-in.
    services_.auth->setTenantId(result.string("tenantId"));
    const auto user = services_.auth->signInWithCustomToken(*token);
    buildContext(user);
  } catch (...) {
    handleSignInFailure(std::current_exception(), text(kExpired));
  }
}

void DesktopSession::signIn(const std::string& email, const std::string& password, const LoginTenant& tenant) {
  const auto claim = claimSignIn("password sign-in");
  if (!claim) return;
  setError(std::nullopt);
  rememberTenant(tenant);
  setPhase(Phase::signingIn);
  // The list's id "default" stands for no tenant at the auth client; buildContext() maps a user
  // without a tenant back to "default". The e-mail address is trimmed below, the password is
  // passed as typed.
  services_.auth->setTenantId(tenant.tenantId == "default" ? std::nullopt : std::optional<std::string>(tenant.tenantId));
  try {
    const auto user = services_.auth->signInWithEmail(trimmedWhitespace(email), password);
    buildContext(user);
  } catch (...) {
    handleSignInFailure(std::current_exception(), std::nullopt);
  }
}

// Takes no claim. On failure it returns false and leaves the reason in errorMessage(), by way of
// handleSignInFailure().
bool DesktopSession::sendPasswordReset(const std::string& email, const LoginTenant& tenant) {
  services_.auth->setTenantId(tenant.tenantId == "default" ? std::nullopt : std::optional<std::string>(tenant.tenantId));
  try {
    // Trimmed like the sign-in itself, so an address that signs in also
    // receives its reset mail.
    services_.auth->sendPasswordReset(trimmedWhitespace(email));
    return true;
  } catch (...) {
    handleSignInFailure(std::current_exception(), std::nullopt);
    return false;
  }
}

std::vector<std::string> DesktopSession::grantedRoles(foundation::NativeBrand brand, const core::JSONValue& claims,
                                                      bool isAnonymous) {
  std::vector<std::string> keys = {"leerling", "medewerker", "admin", "badmin", "super"};
  const bool school = brand.brandCase() == foundation::NativeBrand::Case::school;
  // Drops "leerling", which must therefore stay first in the list. With the claims leerling and
  // admin both true, the school edition grants {"leerling", "admin"} and another edition
  // {"admin"}; an anonymous user gets "leerling" in the school edition alone.
  if (!school) keys.erase(keys.begin());
  std::vector<std::string> out;
  for (const auto& key : keys)
    if (claimIsTrue(claims, key) || (key == "leerling" && isAnonymous)) out.push_back(key);
  return out;
}

// Throws on failure and leaves message and phase to the caller's handleSignInFailure(). The
// context is published only after the token and the school session are there.
void DesktopSession::buildContext(const AuthUser& user) {
  const std::string key = user.tenantId.value_or("default");
  auto find = [&]() -> std::optional<LoginTenant> {
    for (const auto& tenant : tenants())
      if (tenant.tenantId == key) return tenant;
    return std::nullopt;
  };
  auto environment = find();
  // The environment may be newer than the loaded list, so the list is loaded once more before
  // giving up.
  if (!environment) {
    loadTenants();
    environment = find();
  }
  if (!environment) {
    try {
      services_.auth->signOut();
    } catch (const std::exception&) {
    }
    throw AccountLoadFailure(AccountLoadFailureCase::tenantMissing);
  }
  foundation::FunctionGroupTenant::setCurrent(environment->tenant);
  if (services_.openDatabase) services_.openDatabase(environment->tenant);

  auto token = services_.auth->idToken(false);
  if (services_.clock->now() - token.issuedAt > kTokenMaxAge) token = services_.auth->idToken(true);
  const auto roles = grantedRoles(services_.brand, token.claims, user.isAnonymous);

  SchoolSession school;
  try {
    // An AccountLoadFailure also signs the auth client out before it travels on; other exceptions
    // leave the auth client as it is.
    school = services_.accounts->loadSchoolSession(user.uid, user.email.value_or(""), *environment, roles,
                                                   user.isAnonymous);
  } catch (const AccountLoadFailure&) {
    try {
      services_.auth->signOut();
    } catch (const std::exception&) {
    }
    throw;
  }
  std::string displayName;
  if (const auto name = school.displayName(); name && !name->empty()) displayName = *name;
  else displayName = user.displayName.value_or("");

  SignedInContext context;
  context.uid = user.uid;
  context.email = user.email.value_or("");
  context.displayName = displayName;
  context.photoURL = user.photoURL;
  context.tenant = *environment;
  context.identity = LoginIdentity{user.email.value_or(""), roles.empty(), displayName, roles, school.account.has_value()};
  context.claims = token.claims;
  context.realClaims = token.claims;
  context.viewAs = SignedInContext::RoleView::none;
  context.realRoles = roles;
  // Copied before `school` is moved into the context, because the session service needs it
  // afterwards; the identity above reads school.account before the move for the same reason.
  const auto schoolID = school.schoolID;
  context.session = std::move(school);
  setContext(context);
  // Without roles the context is published but no session is started and no use is registered. The
  // context still blocks a new sign-in, so signOut() comes first, or refreshContext() once roles
  // are granted.
  if (roles.empty()) {
    setPhase(Phase::accountCheck);
    return;
  }
  if (services_.sessions != nullptr) services_.sessions->start(user.uid, environment->tenant, schoolID);
  setPhase(Phase::signedIn);
  registerDesktopUse(*environment);
}

void DesktopSession::registerDesktopUse(const LoginTenant& tenant) {
  // Replacing the thread joins the former one, so a second registration waits here until the
  // earlier call has ended.
  registration_ = std::jthread([this, key = tenant.tenant] {
    try {
      if (services_.call) services_.call("registerDesktopUse", core::JSONValue::object({{"tenant", key}}));
    } catch (const std::exception&) {
      // Ignored by design: the sign-in does not depend on it.
    }
  });
}

void DesktopSession::handleSignInFailure(const std::exception_ptr& error, const std::optional<std::string>& message) {
  // Logs the type alone; the exception's own text stays out of the log.
  services_.log("Sign-in failed: " + typeName(error));
  std::string chosen;
  try {
    std::rethrow_exception(error);
  } catch (const BrowserLoginServer::Failure& failure) {
    if (failure.code() == BrowserLoginServer::FailureCase::invalidOrigin) {
      chosen = text(kInvalidOrigin);
      // text() returns the key itself when no text service is set, so a result equal to the key
      // counts as missing, like an empty one.
      if (chosen.empty() || chosen == kInvalidOrigin) chosen = std::string(kInvalidOriginDutch);
    } else {
      chosen = text(kExpired);
    }
  } catch (const backend::FunctionsError&) {
    chosen = message.value_or(text(kExpired));
  } catch (const AuthError& auth) {
    if (auth.code() == auth_codes::kSecondFactorRequired)
      chosen = text("NATIVE.LOGIN.SECOND_FACTOR_BROWSER", {{"button", text("LOGIN.DESKTOP.LOGIN_WITH_BROWSER")}});
    else
      chosen = loginErrorMessage(auth, services_.messageEnvironment());
  } catch (const std::exception& other) {
    chosen = loginErrorMessage(other, services_.messageEnvironment());
  } catch (...) {
    chosen = loginErrorMessage(std::exception_ptr(), services_.messageEnvironment());
  }
  // The error and the empty context are in place before the phase changes, so an observer that
  // reacts to signedOut finds the message ready.
  setError(chosen);
  setContext(std::nullopt);
  setPhase(Phase::signedOut);
}

// Takes no claim, since claimSignIn() would refuse while the context is live. Without a readable
// current user nothing changes; a rebuild starts again with RoleView::none, so a chosen view is
// dropped.
void DesktopSession::refreshContext() {
  std::optional<AuthUser> user;
  try {
    user = services_.auth->currentUser();
  } catch (const std::exception&) {
  }
  if (!user) return;
  try {
    buildContext(*user);
  } catch (...) {
    handleSignInFailure(std::current_exception(), std::nullopt);
  }
}

// Ignores a school outside the user's own list, the current school, and a profile without a string
// id, as that id is part of the settings key. The choice is stored first because refreshContext()
// is not handed the school.
void DesktopSession::selectSchool(const std::string& schoolID) {
  const auto current = context();
  if (!current) return;
  const auto& ids = current->session.allSchoolIDs;
  if (std::find(ids.begin(), ids.end(), schoolID) == ids.end()) return;
  if (current->session.schoolID == schoolID) return;
  if (!current->session.profile) return;
  const auto id = current->session.profile->find("id");
  if (id == current->session.profile->end() || id->second.stringValue() == nullptr) return;
  if (services_.settings != nullptr)
    services_.settings->set(AccountService::rememberedSchoolKey(current->tenant.tenant, *id->second.stringValue()),
                            schoolID);
  refreshContext();
}

void DesktopSession::setViewAs(SignedInContext::RoleView view) {
  const auto current = context();
  if (!current) return;
  // Choosing the active view again switches it off: with view X active, setViewAs(X) goes back to
  // none.
  const auto target = view == current->viewAs ? SignedInContext::RoleView::none : view;
  setContext(current->viewing(target));
}

// A failing auth sign-out does not keep the user signed in here. The tenant is cleared so that the
// next sign-in does not inherit it.
void DesktopSession::signOut() {
  if (services_.sessions != nullptr) services_.sessions->stop();
  try {
    services_.auth->signOut();
  } catch (const std::exception&) {
  }
  services_.auth->setTenantId(std::nullopt);
  setContext(std::nullopt);
  setPhase(Phase::signedOut);
}

// The blocked start() then returns cancelled on its worker thread, where setting signedOut again
// notifies nobody. The claim lasts until that thread is done.
void DesktopSession::cancelBrowserSignIn() {
  services_.browser->cancel();
  setPhase(Phase::signedOut);
}

}  // namespace corvane::app::session
