/*
 * Signs users in over REST, keeps the one current session and hands out ID tokens that it renews
 * from the refresh token. The sign-in methods go through signIn(), which builds a Session from the
 * answer and passes it to adopt() to be stored, made current and announced. Calls on behalf of the
 * user start with idToken(), so they fail early when nobody is signed in. mutex_ guards session_
 * and listeners_; requests and persistence run without it, and code that returns from a request
 * looks at session_ again before changing it.
 */
#include "firebase/firebase_auth.h"

#include <array>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "firebase/rest_support.h"
#include "firebase/wire_encoding.h"

namespace corvane::backend::firebase {
namespace {

using core::JSONValue;

constexpr std::string_view kIdentityToolkitBase = "https://identitytoolkit.googleapis.com";
constexpr std::string_view kSecureTokenBase = "https://securetoken.googleapis.com";
constexpr std::string_view kUserFileName = "firebase_user.json";
// Refresh this long before the token runs out, so a call never starts with
// a token that expires on the way.
constexpr auto kRefreshMargin = std::chrono::minutes(5);
constexpr auto kAuthRequestTimeout = std::chrono::seconds(30);

// One row of the table that turns a service error name into a BackendError with a message fit to
// show to the user.
struct AuthErrorCase {
  std::string_view name;
  BackendErrorCode code;
  std::string_view message;
};
// One message for every credential failure, so it does not reveal whether
// the account exists.
constexpr std::string_view kBadCredentials = "The e-mail address or password is wrong.";
// The array size has to follow the number of rows: too many rows do not compile, too few leave
// empty rows at the end.
constexpr std::array<AuthErrorCase, 18> kAuthErrors{{
    {"EMAIL_NOT_FOUND", BackendErrorCode::unauthenticated, kBadCredentials},
    {"INVALID_PASSWORD", BackendErrorCode::unauthenticated, kBadCredentials},
    {"INVALID_LOGIN_CREDENTIALS", BackendErrorCode::unauthenticated, kBadCredentials},
    {"USER_DISABLED", BackendErrorCode::unauthenticated, "This account has been disabled."},
    {"INVALID_CUSTOM_TOKEN", BackendErrorCode::unauthenticated, "The sign-in token is not valid."},
    {"CREDENTIAL_MISMATCH", BackendErrorCode::unauthenticated, "The sign-in token is for another project."},
    {"TOKEN_EXPIRED", BackendErrorCode::unauthenticated, "The session has expired; sign in again."},
    {"INVALID_REFRESH_TOKEN", BackendErrorCode::unauthenticated, "The session has expired; sign in again."},
    {"USER_NOT_FOUND", BackendErrorCode::unauthenticated, "The account no longer exists."},
    {"INVALID_ID_TOKEN", BackendErrorCode::unauthenticated, "The session is not valid; sign in again."},
    {"EMAIL_EXISTS", BackendErrorCode::alreadyExists, "An account with this e-mail address exists."},
    {"INVALID_EMAIL", BackendErrorCode::invalidArgument, "The e-mail address is malformed."},
    {"MISSING_EMAIL", BackendErrorCode::invalidArgument, "The e-mail address is missing."},
    {"WEAK_PASSWORD", BackendErrorCode::invalidArgument, "The password must have at least 6 characters."},
    {"MISSING_PASSWORD", BackendErrorCode::invalidArgument, "The password is missing."},
    {"TOO_MANY_ATTEMPTS_TRY_LATER", BackendErrorCode::resourceExhausted, "Too many attempts; try again later."},
    {"NO_SUCH_PROVIDER", BackendErrorCode::failedPrecondition, "The account does not sign in that way."},
    {"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", BackendErrorCode::unauthenticated, "Sign in again before changing this."},
}};

// Builds the exception and leaves the throwing to the caller, which lets idToken() look at the
// code first. A body that is not JSON, has no error message or has a name outside the table falls
// through to the general mapping by backendErrorFor().
BackendError authErrorFor(const core::HttpResponse& response, std::string_view what) {
  const auto body = JSONValue::tryParse(response.body);
  const JSONValue* error = body ? body->member("error") : nullptr;
  if (const auto message = error ? error->string("message") : std::nullopt) {
    // "WEAK_PASSWORD : Password should be at least 6 characters"
    const std::string name = message->substr(0, message->find_first_of(" :"));
    for (const auto& c : kAuthErrors)
      if (c.name == name) return BackendError(c.code, std::string(c.message));
  }
  return backendErrorFor(response, what);
}

// Addresses are sent without the white space a form or a paste leaves
// around them, for sign-in and reset alike.
std::string trimmedEmail(std::string_view email) {
  // A fixed ASCII set instead of std::isspace, which depends on the locale and is undefined for
  // negative char values.
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!email.empty() && isSpace(email.front())) email.remove_prefix(1);
  while (!email.empty() && isSpace(email.back())) email.remove_suffix(1);
  return std::string(email);
}

// Joins the fields in the order given: {"a", "1"} and {"b", "2"} become "a=1&b=2". Keys and values
// are both escaped, so an '&' or '=' inside a token cannot split a field.
std::string formEncode(std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
  std::string out;
  for (const auto& [k, v] : fields) {
    if (!out.empty()) out += '&';
    out += percentEncode(k);
    out += '=';
    out += percentEncode(v);
  }
  return out;
}

// Accepts a lifetime written as a string or as a number: "3600" and 3600 both give 3600 seconds.
// Text that is no number or overflows, and a value of another type, give 0, which makeIdToken()
// replaces with its default.
std::chrono::seconds parseSeconds(const JSONValue& value) {
  if (const auto* text = value.stringValue()) {
    try {
      return std::chrono::seconds(std::stoll(*text));
    } catch (const std::exception&) {
      return std::chrono::seconds(0);
    }
  }
  return std::chrono::seconds(value.intValue().value_or(0));
}

// Writes to a temporary file beside the target and renames it over the target at the end. A failed
// write therefore leaves the previous file as it was, and a reader sees the old text or the new
// text but not a half-written one.
void writePrivateFile(const std::filesystem::path& path, const std::string& text) {
  const auto temp = path.string() + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw BackendError(BackendErrorCode::internal, "Cannot write " + path.string());
  std::size_t done = 0;
  while (done < text.size()) {
    // write() may take fewer bytes than asked for, so the loop continues from the first byte not
    // yet written.
    const auto n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      ::close(fd);
      ::unlink(temp.c_str());
      throw BackendError(BackendErrorCode::internal, "Cannot write " + path.string());
    }
    done += static_cast<std::size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
  std::error_code ec;
  // The rename comes after fsync() and close(), so the name does not move to the new file before
  // its content has been handed to the disk.
  std::filesystem::rename(temp, path, ec);
  if (ec) throw BackendError(BackendErrorCode::internal, "Cannot write " + path.string());
}

}  // namespace

// Takes the text between the first two dots: in "aaa.bbb.ccc" they are at 3 and 7, which gives
// "bbb". Fewer than two dots, bad base64, bad JSON or JSON that is not an object all give nullopt.
std::optional<JSONValue> decodeJwtClaims(std::string_view token) {
  const auto first = token.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = token.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto payload = base64Decode(token.substr(first + 1, second - first - 1));
  if (!payload) return std::nullopt;
  auto claims = JSONValue::tryParse(*payload);
  if (!claims || !claims->isObject()) return std::nullopt;
  return claims;
}

FirebaseAuth::FirebaseAuth(core::HttpClient& http, const FirebaseConfig& firebase,
                           const BackendConfig& config)
    : http_(http),
      firebase_(firebase),
      dataFolder_(config.dataFolder),
      clock_(config.clock ? *config.clock : core::Clock::system()),
      credentials_(config.credentials) {
  restore();
}

// callbacks_ is the last member and so the first to be destroyed: its thread is joined while
// mutex_ and session_, which a running listener may still use through currentUser(), exist.
FirebaseAuth::~FirebaseAuth() = default;

// The project id is part of the key, so several projects can share one credential store without
// overwriting each other's token.
std::string FirebaseAuth::credentialKey() const {
  return "firebase-refresh-token:" + firebase_.projectId;
}

std::filesystem::path FirebaseAuth::userFile() const { return dataFolder_ / kUserFileName; }

// Brings back the session of an earlier run without any request. It needs both halves, the uid
// from the file and the refresh token from the store; if either is missing or empty, the object
// starts signed out. Listeners are not told, as none can be registered during construction.
void FirebaseAuth::restore() {
  if (!credentials_ || dataFolder_.empty()) return;
  std::ifstream in(userFile(), std::ios::binary);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  const auto stored = JSONValue::tryParse(text.str());
  const auto uid = stored ? stored->string("uid") : std::nullopt;
  if (!uid || uid->empty()) return;
  auto refreshToken = credentials_->load(credentialKey());
  if (!refreshToken || refreshToken->empty()) return;
  // No ID token is stored, so the first idToken() call after a restart goes to the network. The
  // verified flag and the provider list are not stored either and wait for reload().
  Session session{User{*uid, stored->string("email"), stored->string("displayName")},
                  std::move(*refreshToken), std::nullopt};
  std::lock_guard lock(mutex_);
  session_ = std::move(session);
}

// Called without mutex_ held, on a session that the caller owns or has copied, so slow storage
// does not block currentUser(). Without a credential store nothing is written, not even the user
// file.
void FirebaseAuth::persist(const Session& session) {
  if (!credentials_) return;
  credentials_->save(credentialKey(), session.refreshToken);
  if (dataFolder_.empty()) return;
  JSONValue info = JSONValue::object({{"uid", session.user.uid}});
  if (session.user.email) info["email"] = *session.user.email;
  if (session.user.displayName) info["displayName"] = *session.user.displayName;
  writePrivateFile(userFile(), info.jsonString(true));
}

void FirebaseAuth::forgetPersisted() {
  if (credentials_) credentials_->erase(credentialKey());
  if (!dataFolder_.empty()) {
    std::error_code ec;
    // The error_code form does not throw, so signing out works even when the file was never
    // written.
    std::filesystem::remove(userFile(), ec);
  }
}

std::optional<User> FirebaseAuth::currentUser() const {
  std::lock_guard lock(mutex_);
  if (!session_) return std::nullopt;
  return session_->user;
}

// Reads no session state and takes no lock, which is why updatePassword() can call it while
// holding mutex_. A token whose claims cannot be decoded is still accepted and gets an empty
// claims object.
IdTokenResult FirebaseAuth::makeIdToken(const std::string& token, const JSONValue& expiresIn) const {
  IdTokenResult result;
  result.token = token;
  result.claims = decodeJwtClaims(token).value_or(JSONValue::object());
  auto lifetime = parseSeconds(expiresIn);
  // A missing, unreadable or non-positive lifetime counts as one hour. Left at 0, the token would
  // look expired at once and every idToken() call would refresh it.
  if (lifetime.count() <= 0) lifetime = std::chrono::seconds(3600);
  result.expiresAt = clock_.now() + lifetime;
  return result;
}

// Shared by all calls to the account endpoints. The API key travels in the query and names the
// project; the user, where one is needed, is identified by an ID token inside the body.
core::HttpRequest FirebaseAuth::identityToolkitRequest(std::string_view endpoint, const JSONValue& body) const {
  core::HttpRequest request;
  request.method = "POST";
  request.url = joinUrl(firebase_.identityToolkitBaseUrl.empty() ? kIdentityToolkitBase
                                                                  : firebase_.identityToolkitBaseUrl,
                        "v1/" + std::string(endpoint)) +
                "?key=" + percentEncode(firebase_.apiKey);
  request.headers = {{"Content-Type", "application/json"}};
  request.body = body.jsonString();
  request.timeout = kAuthRequestTimeout;
  return request;
}

// Differs from call() in that a successful answer is not parsed, since nothing in it is needed.
void FirebaseAuth::sendOobCode(const JSONValue& body, std::stop_token stop) {
  const auto request = identityToolkitRequest("accounts:sendOobCode", body);
  const auto response = sendRequest(http_, request, "Sending the e-mail", stop);
  if (!response.ok()) throw authErrorFor(response, "Sending the e-mail");
}

void FirebaseAuth::sendPasswordResetEmail(const std::string& email, std::stop_token stop) {
  const std::string address = trimmedEmail(email);
  // An address of nothing but white space is empty after trimming and is refused here without a
  // request.
  if (address.empty()) throw BackendError(BackendErrorCode::invalidArgument, "The e-mail address is missing.");
  sendOobCode(JSONValue::object({{"requestType", "PASSWORD_RESET"}, {"email", address}}), stop);
}

void FirebaseAuth::sendEmailVerification(std::stop_token stop) {
  const auto token = idToken(false, stop);
  sendOobCode(JSONValue::object({{"requestType", "VERIFY_EMAIL"}, {"idToken", token.token}}), stop);
}

// Common path of custom-token, password and new-account sign-in. Nothing is stored or announced
// until the answer has proved to hold both tokens and a user id, so a failed attempt leaves the
// current session in place.
User FirebaseAuth::signIn(std::string_view endpoint, const JSONValue& body, std::stop_token stop) {
  const auto request = identityToolkitRequest(endpoint, body);
  const auto response = sendRequest(http_, request, "Sign-in", stop);
  if (!response.ok()) throw authErrorFor(response, "Sign-in");
  const auto answer = jsonBody(response, "Sign-in");
  const auto idToken = answer.string("idToken");
  const auto refreshToken = answer.string("refreshToken");
  if (!idToken || !refreshToken)
    throw BackendError(BackendErrorCode::internal, "Sign-in: the answer has no tokens");
  Session session{User{}, *refreshToken, makeIdToken(*idToken, answer.member("expiresIn") ? *answer.member("expiresIn") : JSONValue())};
  // A reference into session, so it must not be used after session is moved into adopt() below.
  const auto& claims = session.idToken->claims;
  // The answer's own id comes first, then the token's "user_id" claim, then "sub". A user without
  // an id is refused because restore() and the checks for a changed user rely on it.
  session.user.uid = answer.string("localId").value_or(
      claims.string("user_id").value_or(claims.string("sub").value_or("")));
  if (session.user.uid.empty())
    throw BackendError(BackendErrorCode::internal, "Sign-in: the answer names no user");
  session.user.email = answer.string("email");
  if (!session.user.email) session.user.email = claims.string("email");
  // An empty string counts as absent, so callers such as updatePassword() can test for an address
  // with the optional alone.
  if (session.user.email && session.user.email->empty()) session.user.email.reset();
  session.user.displayName = answer.string("displayName");
  if (session.user.displayName && session.user.displayName->empty()) session.user.displayName.reset();
  session.user.emailVerified = claims.flag("email_verified").value_or(false);
  User user = session.user;
  adopt(std::move(session));
  return user;
}

// Persists first: if the store or the file throws, the old session stays current and no listener
// hears of the new one. The user is copied beforehand because session is moved from, and notify()
// runs after the block because it locks mutex_ itself, which is not recursive.
void FirebaseAuth::adopt(Session session) {
  persist(session);
  const User user = session.user;
  {
    std::lock_guard lock(mutex_);
    session_ = std::move(session);
  }
  notify(user);
}

User FirebaseAuth::signInWithCustomToken(const std::string& token, std::stop_token stop) {
  if (token.empty()) throw BackendError(BackendErrorCode::unauthenticated, "The sign-in token is not valid.");
  return signIn("accounts:signInWithCustomToken",
                JSONValue::object({{"token", token}, {"returnSecureToken", true}}), stop);
}

User FirebaseAuth::signInWithEmailAndPassword(const std::string& email, const std::string& password,
                                              std::stop_token stop) {
  // The address is trimmed but the password is sent exactly as given, since spaces can be part of
  // it.
  return signIn("accounts:signInWithPassword",
                JSONValue::object({{"email", trimmedEmail(email)}, {"password", password}, {"returnSecureToken", true}}),
                stop);
}

User FirebaseAuth::createUser(const std::string& email, const std::string& password,
                              std::stop_token stop) {
  // Refuses a short password without a round trip, with the same text as the table's WEAK_PASSWORD
  // row: "abcde" fails here, "abcdef" is sent.
  if (password.size() < 6)
    throw BackendError(BackendErrorCode::invalidArgument, "The password must have at least 6 characters.");
  return signIn("accounts:signUp",
                JSONValue::object({{"email", trimmedEmail(email)}, {"password", password}, {"returnSecureToken", true}}),
                stop);
}

JSONValue FirebaseAuth::call(std::string_view endpoint, const JSONValue& body, std::string_view what,
                             std::stop_token stop) {
  const auto request = identityToolkitRequest(endpoint, body);
  const auto response = sendRequest(http_, request, what, stop);
  if (!response.ok()) throw authErrorFor(response, what);
  return jsonBody(response, what);
}

// Asks the service for the current state of the account and replaces the user in the session,
// leaving the tokens alone. Storage and listeners are touched only when a field differs from
// before.
User FirebaseAuth::reload(std::stop_token stop) {
  const auto token = idToken(false, stop);
  const auto answer = call("accounts:lookup", JSONValue::object({{"idToken", token.token}}), "Reloading the user", stop);
  const JSONValue* account = answer.member("users") ? answer.member("users")->element(0) : nullptr;
  if (!account) throw BackendError(BackendErrorCode::unauthenticated, "The account no longer exists.");
  const auto nonEmpty = [](std::optional<std::string> text) {
    return text && !text->empty() ? text : std::nullopt;
  };
  User user;
  user.uid = account->string("localId").value_or("");
  user.email = nonEmpty(account->string("email"));
  user.displayName = nonEmpty(account->string("displayName"));
  user.emailVerified = account->flag("emailVerified").value_or(false);
  if (const auto* providers = account->member("providerUserInfo"); providers && providers->arrayValue())
    for (const auto& p : *providers->arrayValue())
      user.providerData.push_back(UserInfo{p.string("providerId").value_or(""), p.string("rawId").value_or(""),
                                           nonEmpty(p.string("email")), nonEmpty(p.string("displayName"))});
  bool changed = false;
  std::optional<Session> updated;
  {
    std::lock_guard lock(mutex_);
    // The lock was free during the request, so someone may have signed out or in as another user.
    // Comparing the uid keeps this answer out of that other session; an answer without an id fails
    // here too.
    if (!session_ || session_->user.uid != user.uid)
      throw BackendError(BackendErrorCode::unauthenticated, "The signed-in user changed meanwhile.");
    changed = session_->user != user;
    session_->user = user;
    // Copied under the lock so that persist() can work on it after the lock is released.
    updated = *session_;
  }
  if (changed) {
    persist(*updated);
    notify(user);
  }
  return user;
}

void FirebaseAuth::updatePassword(const std::string& newPassword, std::stop_token stop) {
  if (newPassword.size() < 6)
    throw BackendError(BackendErrorCode::invalidArgument, "The password must have at least 6 characters.");
  const auto token = idToken(false, stop);
  // Checked after idToken(), so being signed out is reported as unauthenticated and not as a
  // missing address.
  if (!currentUser().value_or(User{}).email)
    throw BackendError(BackendErrorCode::failedPrecondition, "An account without an e-mail address has no password.");
  const auto answer = call("accounts:update",
                           JSONValue::object({{"idToken", token.token}, {"password", newPassword}, {"returnSecureToken", true}}),
                           "Changing the password", stop);
  // The change ends the other sessions: the answer carries this one's new
  // tokens.
  const auto newIdToken = answer.string("idToken");
  const auto refreshToken = answer.string("refreshToken");
  if (!newIdToken || !refreshToken) return;
  std::optional<Session> updated;
  {
    std::lock_guard lock(mutex_);
    if (!session_) return;
    session_->refreshToken = *refreshToken;
    // Both tokens are replaced under one lock, so no other thread sees the new refresh token
    // beside the old ID token. Listeners are not called, as the user's own fields stay the same.
    session_->idToken = makeIdToken(*newIdToken, answer.member("expiresIn") ? *answer.member("expiresIn") : JSONValue());
    updated = *session_;
  }
  persist(*updated);
}

// The answer of the update is ignored; reload() then fetches the remaining providers, stores the
// user and tells the listeners if anything changed.
User FirebaseAuth::unlink(const std::string& providerId, std::stop_token stop) {
  const auto token = idToken(false, stop);
  call("accounts:update",
       JSONValue::object({{"idToken", token.token}, {"deleteProvider", JSONValue::array({JSONValue(providerId)})}}),
       "Unlinking " + providerId, stop);
  return reload(stop);
}

// Clears the session in memory before the stored copy, so other threads see the user signed out at
// once. A second call erases again but notifies nobody.
void FirebaseAuth::signOut() {
  bool wasSignedIn = false;
  {
    std::lock_guard lock(mutex_);
    wasSignedIn = session_.has_value();
    session_.reset();
  }
  forgetPersisted();
  if (wasSignedIn) notify(std::nullopt);
}

// Returns the cached token while it has more than the margin left, otherwise trades the refresh
// token for a new one. With a lifetime of 3600 seconds and a margin of 300, a token is reused
// until 3300 seconds after it was received. forceRefresh skips the cache.
IdTokenResult FirebaseAuth::idToken(bool forceRefresh, std::stop_token stop) {
  std::string refreshToken;
  std::string uid;
  {
    std::lock_guard lock(mutex_);
    if (!session_) throw BackendError(BackendErrorCode::unauthenticated, "No user is signed in.");
    if (!forceRefresh && session_->idToken && session_->idToken->expiresAt - kRefreshMargin > clock_.now())
      return *session_->idToken;
    // Copied so that the request can run without the lock; the uid is kept to recognise afterwards
    // whose token this is.
    refreshToken = session_->refreshToken;
    uid = session_->user.uid;
  }
  core::HttpRequest request;
  request.method = "POST";
  request.url = joinUrl(firebase_.secureTokenBaseUrl.empty() ? kSecureTokenBase : firebase_.secureTokenBaseUrl,
                        "v1/token") +
                "?key=" + percentEncode(firebase_.apiKey);
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  request.body = formEncode({{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}});
  request.timeout = kAuthRequestTimeout;
  const auto response = sendRequest(http_, request, "Token refresh", stop);
  if (!response.ok()) {
    auto error = authErrorFor(response, "Token refresh");
    // A refresh token the server no longer honours ends the session, as the
    // platform's clients do.
    if (error.code() == BackendErrorCode::unauthenticated) signOut();
    // Thrown in both cases. Other failures, such as too many attempts, leave the session in place
    // so that a later call can try again.
    throw error;
  }
  const auto answer = jsonBody(response, "Token refresh");
  const auto newIdToken = answer.string("id_token");
  if (!newIdToken) throw BackendError(BackendErrorCode::internal, "Token refresh: the answer has no token");
  auto result = makeIdToken(*newIdToken, answer.member("expires_in") ? *answer.member("expires_in") : JSONValue());
  std::optional<Session> changed;
  {
    std::lock_guard lock(mutex_);
    // A token for the earlier user must not land in the session of someone who signed in during
    // the request.
    if (!session_ || session_->user.uid != uid) {
      throw BackendError(BackendErrorCode::unauthenticated, "The user changed during the token refresh.");
    }
    session_->idToken = result;
    // The service may hand out a new refresh token. It is written to storage when it differs from
    // the old one, as the next start would otherwise load the outdated one; a new ID token alone
    // causes no write.
    if (const auto rotated = answer.string("refresh_token"); rotated && *rotated != session_->refreshToken) {
      session_->refreshToken = *rotated;
      changed = *session_;
    }
  }
  if (changed) persist(*changed);
  return result;
}

// Being signed out is not an error here, so callers can send the request without a token. A failed
// refresh, or a sign-out between the two calls, still throws.
std::optional<std::string> FirebaseAuth::bearerToken(std::stop_token stop) {
  if (!currentUser()) return std::nullopt;
  return idToken(false, stop).token;
}

// The listener hears of later changes and is not called with the present user. The returned
// function captures this object and must not run after it is destroyed.
ListenerRegistration FirebaseAuth::addUserChangedListener(UserChangedListener listener) {
  const auto owner = callbacks_.newOwner();
  {
    std::lock_guard lock(mutex_);
    listeners_.emplace(owner, std::make_shared<UserChangedListener>(std::move(listener)));
  }
  return ListenerRegistration([this, owner] {
    {
      std::lock_guard lock(mutex_);
      // The entry goes first, then the queue: notify() posts while holding mutex_, so after this
      // block no new task for the owner can appear behind forget(). forget() waits outside the
      // lock, because a running listener may need mutex_, for example in currentUser().
      listeners_.erase(owner);
    }
    callbacks_.forget(owner);
  });
}

// Takes mutex_, so callers must have released it. Posting only queues the work, so no listener
// runs under the lock.
void FirebaseAuth::notify(const std::optional<User>& user) {
  std::lock_guard lock(mutex_);
  for (const auto& entry : listeners_) {
    // The task shares ownership of the listener and has its own copy of the user, so both outlive
    // a removal from the map or a further session change.
    callbacks_.post(entry.first, [listener = entry.second, user] { (*listener)(user); });
  }
}

}  // namespace corvane::backend::firebase
