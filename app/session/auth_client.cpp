/*
 * Puts the sign-in's client interface on top of the backend's auth and keeps the sign-in tenant in
 * the settings beside it. A tenant set beforehand stays in memory until a sign-in succeeds, which
 * writes it to the settings; the current user and the owner check read it from there, and signing
 * out removes it. Backend errors of the sign-in, token and sign-out calls come out as AuthError
 * with a numeric code.
 */
#include "session/auth_client.h"

#include "corvane/foundation/settings_store.h"
#include "session/login_error_messages.h"

namespace corvane::app::session {
namespace {

constexpr std::string_view kUserTenantKey = "native.authTenant";

// Passes the result of a backend call through and turns a BackendError into an AuthError with the
// same text; other exceptions leave unchanged.
template <class F>
auto mapped(F&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const backend::BackendError& error) {
    throw AuthError(authCodeFor(error), error.what());
  }
}

// The backend's user with the sign-in tenant kept beside it.
std::optional<AuthUser> keptSignInUser(const backend::Auth& auth, const foundation::SettingsStore& settings) {
  const auto user = auth.currentUser();
  if (!user) return std::nullopt;
  // The tenant comes from the settings, not from the client's tenantId_, so a tenant set for a
  // coming sign-in does not change who the current user is.
  return AuthUser{user->uid, user->email, user->displayName, std::nullopt, settings.string(kUserTenantKey), false};
}

}  // namespace

long authCodeFor(const backend::BackendError& error) {
  using backend::BackendErrorCode;
  switch (error.code()) {
    case BackendErrorCode::unauthenticated: return auth_codes::kWrongPassword;
    case BackendErrorCode::invalidArgument: return auth_codes::kInvalidEmail;
    case BackendErrorCode::alreadyExists: return auth_codes::kEmailAlreadyInUse;
    case BackendErrorCode::notFound: return auth_codes::kUserNotFound;
    case BackendErrorCode::permissionDenied: return auth_codes::kUserDisabled;
    case BackendErrorCode::unavailable:
    case BackendErrorCode::deadlineExceeded: return auth_codes::kNetworkError;
    case BackendErrorCode::resourceExhausted: return auth_codes::kTooManyRequests;
    case BackendErrorCode::corrupt: return auth_codes::kKeychainError;
    default: return auth_codes::kInternalError;
  }
}

BackendAuthClient::BackendAuthClient(backend::Auth& auth, foundation::SettingsStore& settings)
    : auth_(auth), settings_(settings) {}

std::optional<AuthUser> BackendAuthClient::currentUser() const { return keptSignInUser(auth_, settings_); }

bool isOwnerSignedIn(const std::optional<AuthUser>& user, const SignInOwner& owner) {
  // The check for an empty owner uid comes first, so a user whose own uid is empty does not match
  // it either.
  if (!user || owner.uid.empty() || user->uid != owner.uid) return false;
  // Absent and empty tenants become "default" on both sides: a user without a tenant matches an
  // owner with "" as well as one with "default".
  const std::string tenant = user->tenantId && !user->tenantId->empty() ? *user->tenantId : std::string("default");
  const std::string wanted = owner.tenantId.empty() ? std::string("default") : owner.tenantId;
  return tenant == wanted;
}

std::function<bool()> ownerSignedInCheck(const backend::Auth& auth, const foundation::SettingsStore& settings,
                                         SignInOwner owner) {
  // The owner is held by value, auth and settings by reference; both are read anew on each call,
  // so the answer follows a later sign-in.
  return [&auth, &settings, owner = std::move(owner)] { return isOwnerSignedIn(keptSignInUser(auth, settings), owner); };
}

std::optional<std::string> BackendAuthClient::tenantId() const { return tenantId_; }
void BackendAuthClient::setTenantId(std::optional<std::string> tenantId) { tenantId_ = std::move(tenantId); }

AuthUser BackendAuthClient::signedIn(const backend::User& user) {
  // Reached after the backend accepted the sign-in, so a refused attempt leaves the stored tenant
  // alone. Without a tenant the key is removed, or the new user would inherit the one of the user
  // before.
  if (tenantId_) settings_.set(std::string(kUserTenantKey), *tenantId_);
  else settings_.remove(kUserTenantKey);
  return AuthUser{user.uid, user.email, user.displayName, std::nullopt, tenantId_, false};
}

AuthUser BackendAuthClient::signInWithCustomToken(const std::string& token) {
  return signedIn(mapped([&] { return auth_.signInWithCustomToken(token); }));
}

AuthUser BackendAuthClient::signInWithEmail(const std::string& email, const std::string& password) {
  return signedIn(mapped([&] { return auth_.signInWithEmailAndPassword(email, password); }));
}

void BackendAuthClient::sendPasswordReset(const std::string& email) {
  // Looks at the first '@' and wants at least one character on either side: "a@b" passes, "@b" and
  // "a@" do not.
  const auto at = email.find('@');
  const bool wellFormed = at != std::string::npos && at > 0 && at + 1 < email.size() &&
                          email.find_first_of(" \t\r\n") == std::string::npos;
  if (!wellFormed) throw AuthError(auth_codes::kInvalidEmail, "the e-mail address is not valid");
}

AuthTokenResult BackendAuthClient::idToken(bool forceRefresh) {
  const auto result = mapped([&] { return auth_.idToken(forceRefresh); });
  AuthTokenResult out;
  out.claims = result.claims.isObject() ? result.claims : core::JSONValue::object();
  // Without an "iat" claim the time is the epoch itself, so the token counts as very old rather
  // than as fresh.
  out.issuedAt = std::chrono::system_clock::time_point(std::chrono::seconds(result.claims.integer("iat").value_or(0)));
  return out;
}

void BackendAuthClient::signOut() {
  // The backend goes first: if it throws, the stored tenant stays beside the user it belongs to.
  mapped([&] { auth_.signOut(); });
  settings_.remove(kUserTenantKey);
}

}  // namespace corvane::app::session
