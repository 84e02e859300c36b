/*
 * Keeps user accounts and the signed-in session in SQLite, and signs and checks HMAC-based tokens
 * for them. Signing in, by password, custom token or a new account, writes the uid to the session
 * table and then goes through setCurrent, which replaces the cached user, drops the cached ID
 * token and posts the change to listeners. The constructor reads the session row back, so a
 * sign-in carries over to the next LocalAuth on the same database. ID tokens are built from the
 * cached user and the stored claims. Each password attempt is counted as failed before the
 * password is checked; the count is cleared on success and handed back when the check itself could
 * not be made.
 */
#include "local_auth.h"

#include <algorithm>

#include "corvane/backend/local_backend.h"
#include "corvane/core/secure_bytes.h"
#include "local_crypto.h"
#include "private_files.h"
#include "sqlite_errors.h"
#include "stop_check.h"

namespace corvane::backend::local {
namespace {

using core::JSONValue;

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kMaxUidBytes = 128;
constexpr std::size_t kMinPasswordLength = 6;
constexpr auto kIdTokenLifetime = std::chrono::hours(1);
// A cached ID token is reused only while more than this much of its life is left: one issued at
// 12:00 expires at 13:00 and is replaced by the first request from 12:55 on.
constexpr auto kRefreshMargin = std::chrono::minutes(5);
// How far ahead of our clock a token's issue time may be.
constexpr auto kClockSkew = std::chrono::minutes(5);
// The one key used in backend_session. Its value is the uid of the signed-in user; without the row
// nobody is signed in.
constexpr std::string_view kCurrentUserKey = "current_uid";

// Because this is [[noreturn]], callers can dereference an optional straight after the check that
// ends here.
[[noreturn]] void unauthenticated(const std::string& message) {
  throw BackendError(BackendErrorCode::unauthenticated, message);
}

core::Bytes randomBytes(std::size_t count) {
  core::Bytes out(count);
  if (!core::fillSecureRandom(out))
    throw BackendError(BackendErrorCode::internal, "no random bytes available");
  return out;
}

// A character's index is its six-bit value, which base64UrlDecode relies on when it searches this
// array. '-' and '_' take the places of '+' and '/' in ordinary Base64, so a token needs no
// escaping in a URL.
constexpr char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string base64UrlEncode(core::ByteView bytes) {
  std::string out;
  // The exact length without padding, rounded up: a 32-byte HMAC gives (128 + 2) / 3 = 43
  // characters, 40 for the first 30 bytes and 3 for the last two.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kBase64Url[(v >> 18) & 63];
    out += kBase64Url[(v >> 12) & 63];
    out += kBase64Url[(v >> 6) & 63];
    out += kBase64Url[v & 63];
  }
  // One byte left over gives two characters, two bytes give three, and no '=' follows. The low
  // bits that no byte fills are zero, as base64UrlDecode demands: the single byte 0xFF becomes
  // "_w".
  if (i + 1 == bytes.size()) {
    const unsigned v = bytes[i] << 16;
    out += kBase64Url[(v >> 18) & 63];
    out += kBase64Url[(v >> 12) & 63];
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kBase64Url[(v >> 18) & 63];
    out += kBase64Url[(v >> 12) & 63];
    out += kBase64Url[(v >> 6) & 63];
  }
  return out;
}

std::optional<core::Bytes> base64UrlDecode(std::string_view text) {
  // With one character beyond a multiple of four, the last one would carry only six bits, too few
  // for a byte, so no encoder output has that length.
  if (text.size() % 4 == 1) return std::nullopt;
  core::Bytes out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    const char* at = std::find(kBase64Url, kBase64Url + 64, c);
    if (at == kBase64Url + 64) return std::nullopt;
    // Old bits are never cleared from the buffer: they move up and fall off the top, which is well
    // defined for an unsigned type. Only the lowest `bits` bits are still pending, hence the masks
    // here and after the loop.
    buffer = (buffer << 6) | static_cast<unsigned>(at - kBase64Url);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xff));
    }
  }
  // Unused low bits must be zero so that each token has one spelling.
  if ((buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

core::Bytes hmacSha256(const core::Bytes& key, std::string_view message) {
  // Large enough for any digest the library has. The call reports the real length, 32 bytes for
  // SHA-256, and the buffer is cut to it so that signatures compare at their true size.
  core::Bytes out(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  const core::CryptoLibrary& crypto = localCrypto();
  if (!crypto.hmac(crypto.sha256(), key.data(), static_cast<int>(key.size()),
                   reinterpret_cast<const unsigned char*>(message.data()), message.size(), out.data(), &length))
    throw BackendError(BackendErrorCode::internal, "HMAC failed");
  out.resize(length);
  return out;
}

std::int64_t unixSeconds(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

// The length is in bytes. Control characters and DEL are refused, while bytes from 0x80 up pass,
// so uids may hold UTF-8. The cast is needed where char is signed: without it those bytes would be
// negative and fail the comparison.
bool isValidUid(std::string_view uid) {
  if (uid.empty() || uid.size() > kMaxUidBytes) return false;
  return std::all_of(uid.begin(), uid.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f; });
}

std::string normalizedEmail(const std::string& email) {
  std::string out = email;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const auto at = out.find('@');
  const bool valid = !out.empty() && out.size() <= 254 && at != std::string::npos && at > 0 &&
                     out.find('@', at + 1) == std::string::npos && out.find('.', at) != std::string::npos &&
                     out.back() != '.' &&
                     std::none_of(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
  if (!valid) throw BackendError(BackendErrorCode::invalidArgument, "the e-mail address is not valid");
  return out;
}

bool isReservedClaim(std::string_view name) {
  static constexpr std::string_view kReserved[] = {"acr", "amr", "at_hash", "aud", "auth_time", "azp", "cnf",
                                                   "c_hash", "exp", "firebase", "iat", "iss", "jti", "nbf",
                                                   "nonce", "sub", "user_id", "uid", "email"};
  return std::find(std::begin(kReserved), std::end(kReserved), name) != std::end(kReserved);
}

}  // namespace

// ---- PasswordHash ------------------------------------------------------------

PasswordHash PasswordHash::make(const std::string& password, int iterations) {
  PasswordHash out;
  // A fresh salt for each hash makes equal passwords store different hashes. The salt and the
  // iteration count are kept beside the hash because matches must repeat the derivation with the
  // same values.
  out.salt = randomBytes(kSaltBytes);
  out.iterations = iterations;
  // The size is set before the call because it is both the key length asked of PBKDF2 and the room
  // it writes into. matches accepts no other length.
  out.hash.resize(32);
  const core::CryptoLibrary& crypto = localCrypto();
  if (crypto.pbkdf2Hmac(password.data(), static_cast<int>(password.size()), out.salt.data(),
                        static_cast<int>(out.salt.size()), iterations, crypto.sha256(),
                        static_cast<int>(out.hash.size()), out.hash.data()) != 1)
    throw BackendError(BackendErrorCode::internal, "password hashing failed");
  return out;
}

bool PasswordHash::matches(const std::string& password) const {
  // An account without a password has NULL in these columns, which sign-in reads as an empty hash
  // and zero iterations. Such an account matches no password.
  if (hash.size() != 32 || iterations < 1) return false;
  core::Bytes candidate(32);
  // Without the library this throws: not being able to check a password is
  // not the same as its being wrong.
  const core::CryptoLibrary& crypto = localCrypto();
  if (crypto.pbkdf2Hmac(password.data(), static_cast<int>(password.size()), salt.data(),
                        static_cast<int>(salt.size()), iterations, crypto.sha256(),
                        static_cast<int>(candidate.size()), candidate.data()) != 1)
    return false;
  // An ordinary comparison stops at the first difference, and its timing would tell how many
  // leading bytes were right.
  return core::equalInConstantTime(candidate, hash);
}

// ---- TokenSigner --------------------------------------------------------------

std::string TokenSigner::sign(const JSONValue& payload) const {
  const std::string header = base64UrlEncode(core::byteView(R"({"alg":"HS256","typ":"JWT"})"));
  const std::string body = base64UrlEncode(core::byteView(payload.jsonString()));
  // The signature covers the encoded text, dot included, so verify can check it over the token as
  // received and never has to reproduce the same JSON.
  const std::string signingInput = header + "." + body;
  return signingInput + "." + base64UrlEncode(hmacSha256(secret_, signingInput));
}

// Checks only the form and the signature, and returns nothing when either fails. Expiry, issuer
// and audience differ between ID tokens and custom tokens and are left to the callers.
std::optional<JSONValue> TokenSigner::verify(const std::string& token) const {
  const auto first = token.find('.');
  const auto second = first == std::string::npos ? std::string::npos : token.find('.', first + 1);
  // A token has exactly two dots. For "a.b.c", first is 1 and second is 3: the signed part is
  // "a.b", the body is the one character at 2 and the signature starts at 4.
  if (second == std::string::npos || token.find('.', second + 1) != std::string::npos) return std::nullopt;
  const std::string_view view(token);
  const auto signature = base64UrlDecode(view.substr(second + 1));
  if (!signature) return std::nullopt;
  // The signature is settled before the header or body is decoded, so no JSON is parsed from a
  // token that was not signed with this secret.
  const core::Bytes expected = hmacSha256(secret_, view.substr(0, second));
  if (!core::equalInConstantTime(*signature, expected)) return std::nullopt;
  const auto header = base64UrlDecode(view.substr(0, first));
  const auto body = base64UrlDecode(view.substr(first + 1, second - first - 1));
  if (!header || !body) return std::nullopt;
  const auto headerJson = JSONValue::tryParse(core::charView(*header));
  // The HMAC above is SHA-256 whatever the header says; the header cannot choose another
  // algorithm, and one that names another is refused.
  if (!headerJson || headerJson->string("alg") != "HS256") return std::nullopt;
  auto payload = JSONValue::tryParse(core::charView(*body));
  if (!payload || !payload->isObject()) return std::nullopt;
  return payload;
}

// ---- LocalAuth ----------------------------------------------------------------

const std::vector<std::string>& LocalAuth::migrations() {
  // SQLite lets a UNIQUE column hold many NULLs, so any number of custom-token users can exist
  // without an e-mail address. NULL password columns mean that the account has no password, and
  // loadUser and unlink both depend on that.
  static const std::vector<std::string> kMigrations = {
      "CREATE TABLE backend_users ("
      "  uid TEXT PRIMARY KEY,"
      "  email TEXT UNIQUE,"
      "  display_name TEXT,"
      "  password_salt BLOB, password_iterations INTEGER, password_hash BLOB,"
      "  claims TEXT NOT NULL DEFAULT '{}');"
      "CREATE TABLE backend_session (key TEXT PRIMARY KEY, value TEXT NOT NULL);",
      // Failed passwords per address: how many, and the time (Unix
      // milliseconds) before which its password is not checked.
      "CREATE TABLE backend_sign_in_failures ("
      "  login TEXT PRIMARY KEY,"
      "  failures INTEGER NOT NULL,"
      "  wait_until INTEGER NOT NULL);",
  };
  return kMigrations;
}

// Both handles must reach the same database: attempts are counted through `failures` but cleared
// through `sqlite` on a successful sign-in. `secret` is only stored here and is called when a
// token is first signed or checked. The clock and the uuid source are kept by reference and must
// outlive this object.
LocalAuth::LocalAuth(std::shared_ptr<core::SQLiteDatabase> sqlite, std::shared_ptr<core::SQLiteDatabase> failures,
                     std::function<core::Bytes()> secret, core::Clock& clock, core::UuidSource& uuids)
    : sqlite_(std::move(sqlite)),
      failures_(std::move(failures)),
      loadSecret_(std::move(secret)),
      clock_(clock),
      uuids_(uuids) {
  // Listener registrations reach this object through the anchor, so they may outlive it.
  anchor_->auth = this;
  try {
    // A counted failure is on the disk before its answer: a killed app
    // forgets none.
    failures_->exec("PRAGMA synchronous = FULL");
    // A session row whose account is gone leaves current_ empty, which is the signed-out state.
    if (auto row = sqlite_->queryOne("SELECT value FROM backend_session WHERE key = ?", {kCurrentUserKey}))
      current_ = loadUser(row->string("value").value_or(""));
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
}

// Creates the signer on first use. It has a mutex of its own because idToken calls it while
// holding mutex_. If loading the secret throws, signer_ stays empty and the next call tries again.
const TokenSigner& LocalAuth::signer() const {
  std::lock_guard lock(signerMutex_);
  if (!signer_) signer_.emplace(loadSecret_());
  return *signer_;
}

// Waits for a listener removal that is under way, then clears the pointer so that later removals
// leave the listener map alone.
LocalAuth::~LocalAuth() {
  std::lock_guard lock(anchor_->mutex);
  anchor_->auth = nullptr;
}

std::optional<User> LocalAuth::loadUser(const std::string& uid) const {
  // SQLite works out has_password itself, so the hash is not read out of the database just to see
  // whether there is one.
  const auto row = sqlite_->queryOne(
      "SELECT uid, email, display_name, password_hash IS NOT NULL AS has_password FROM backend_users WHERE uid = ?", {uid});
  if (!row) return std::nullopt;
  User user{*row->string("uid"), row->string("email"), row->string("display_name")};
  // An e-mail account signs in with its password; a custom-token user has
  // no provider of its own.
  if (user.email && row->integer("has_password").value_or(0) != 0)
    user.providerData.push_back(UserInfo{"password", *user.email, user.email, user.displayName});
  return user;
}

// Brings the cached user in line with the database. When the query fails or the account is gone it
// throws and leaves the cached user as it was.
User LocalAuth::reload(std::stop_token stop) {
  checkStop(stop);
  const auto current = currentUser();
  if (!current) unauthenticated("no user is signed in");
  std::optional<User> user;
  try {
    user = loadUser(current->uid);
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  if (!user) unauthenticated("the account no longer exists");
  // An unchanged user is not set again: setCurrent would throw away a good ID token and call the
  // listeners for nothing.
  if (*user != *current) setCurrent(user);
  return *user;
}

void LocalAuth::updatePassword(const std::string& newPassword, std::stop_token stop) {
  checkStop(stop);
  const auto current = currentUser();
  if (!current) unauthenticated("no user is signed in");
  if (!current->email)
    throw BackendError(BackendErrorCode::failedPrecondition, "an account without an e-mail address has no password");
  if (newPassword.size() < kMinPasswordLength)
    throw BackendError(BackendErrorCode::invalidArgument, "the password must have at least 6 characters");
  const PasswordHash hash = PasswordHash::make(newPassword);
  try {
    sqlite_->execute("UPDATE backend_users SET password_salt = ?, password_iterations = ?, password_hash = ? WHERE uid = ?",
                     {hash.salt, hash.iterations, hash.hash, current->uid});
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  // An UPDATE that matches no row is no error in SQLite, so it is this reload that notices a
  // deleted account. It also gives the "password" provider back to a user who had unlinked it, and
  // tells the listeners.
  reload(stop);
}

User LocalAuth::unlink(const std::string& providerId, std::stop_token stop) {
  // Starts from the database rather than the cache, so a provider removed elsewhere is already
  // seen as missing.
  const User user = reload(stop);
  const bool linked = std::any_of(user.providerData.begin(), user.providerData.end(),
                                  [&](const UserInfo& info) { return info.providerId == providerId; });
  if (!linked) throw BackendError(BackendErrorCode::failedPrecondition, "the user has no provider " + providerId);
  try {
    // Only the password provider exists locally: its credentials go.
    sqlite_->execute(
        "UPDATE backend_users SET password_salt = NULL, password_iterations = NULL, password_hash = NULL WHERE uid = ?",
        {user.uid});
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  // password_hash is now NULL, so the reloaded user has no provider and the listeners hear of the
  // change. The e-mail address and the claims stay in the row.
  return reload(stop);
}

std::string LocalAuth::createCustomToken(const std::string& uid, const JSONValue& claims,
                                         std::chrono::seconds lifetime) const {
  if (!isValidUid(uid)) throw BackendError(BackendErrorCode::invalidArgument, "the uid is not valid");
  if (!claims.isNull() && !claims.isObject())
    throw BackendError(BackendErrorCode::invalidArgument, "custom claims must be an object");
  // Sign-in stores these claims and idToken later copies them to the top level of the ID token,
  // where a reserved name would collide with the token's own. A claim named "aud", for one, would
  // make verifyIdToken refuse the token. Only top-level names are checked, since nested ones
  // cannot collide.
  if (const auto* object = claims.objectValue())
    for (const auto& [name, value] : *object)
      if (isReservedClaim(name))
        throw BackendError(BackendErrorCode::invalidArgument, "custom claim \"" + name + "\" is reserved");
  if (lifetime <= std::chrono::seconds(0) || lifetime > kMaxCustomTokenLifetime)
    throw BackendError(BackendErrorCode::invalidArgument, "a custom token lasts at most one hour");
  const auto now = unixSeconds(clock_.now());
  return signer().sign(JSONValue::object({{"aud", std::string(kCustomTokenAudience)},
                                         {"uid", uid},
                                         {"claims", claims.isNull() ? JSONValue::object() : claims},
                                         {"iat", now},
                                         {"exp", now + lifetime.count()}}));
}

std::optional<JSONValue> LocalAuth::verifyIdToken(const std::string& token) const {
  auto payload = signer().verify(token);
  // Custom tokens are signed with the same secret but carry an "aud" and no "iss", so this line
  // keeps them from passing as ID tokens.
  if (!payload || payload->string("iss") != kIdTokenIssuer || payload->member("aud")) return std::nullopt;
  const auto uid = payload->string("sub");
  const auto exp = payload->integer("exp");
  const auto iat = payload->integer("iat");
  // idToken writes the uid under both "sub" and "user_id"; a token in which the two differ is
  // refused.
  if (!uid || !isValidUid(*uid) || payload->string("user_id") != uid || !exp || !iat) return std::nullopt;
  const auto now = unixSeconds(clock_.now());
  if (*exp <= now || *iat > now + kClockSkew.count()) return std::nullopt;
  return payload;
}

// Returns nothing when nobody is signed in. Otherwise the user's own token goes through the full
// check, so the claims come from a verified token and not straight from the database.
std::optional<CallerIdentity> LocalAuth::verifiedCaller() {
  const auto user = currentUser();
  if (!user) return std::nullopt;
  const IdTokenResult token = idToken(false, {});
  auto claims = verifyIdToken(token.token);
  // mutex_ is free between currentUser and idToken, so another user may sign in there. Comparing
  // "sub" with the uid keeps one user from being paired with another's claims.
  if (!claims || claims->string("sub") != user->uid) unauthenticated("the ID token of the signed-in user is not valid");
  return CallerIdentity{*user, std::move(*claims), std::nullopt, false};
}

std::optional<User> LocalAuth::currentUser() const {
  std::lock_guard lock(mutex_);
  return current_;
}

IdTokenResult LocalAuth::idToken(bool forceRefresh, std::stop_token stop) {
  checkStop(stop);
  // Held through the query and the signing, so that two callers do not both make a token and the
  // user cannot change halfway. current_ is read directly because currentUser takes this same
  // lock.
  std::lock_guard lock(mutex_);
  if (!current_) unauthenticated("no user is signed in");
  const auto now = clock_.now();
  if (!forceRefresh && token_ && token_->expiresAt - kRefreshMargin > now) return *token_;
  // Claims are read anew for each token made. New ones from setUserPassword therefore show up only
  // with the next token, up to 55 minutes later unless a refresh is forced. A missing row or text
  // that is not a JSON object leaves the claims empty.
  JSONValue claims = JSONValue::object();
  try {
    if (auto row = sqlite_->queryOne("SELECT claims FROM backend_users WHERE uid = ?", {current_->uid}))
      if (auto stored = JSONValue::tryParse(row->string("claims").value_or("{}")); stored && stored->isObject())
        claims = *stored;
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  const auto expires = now + kIdTokenLifetime;
  // Set after the stored claims are in place, so that these values win over stored claims of the
  // same name.
  claims["iss"] = std::string(kIdTokenIssuer);
  claims["sub"] = current_->uid;
  claims["user_id"] = current_->uid;
  claims["iat"] = unixSeconds(now);
  claims["exp"] = unixSeconds(expires);
  if (current_->email) claims["email"] = *current_->email;
  token_ = IdTokenResult{signer().sign(claims), claims,
                         std::chrono::time_point_cast<std::chrono::system_clock::duration>(expires)};
  return *token_;
}

User LocalAuth::signInWithCustomToken(const std::string& token, std::stop_token stop) {
  checkStop(stop);
  const auto payload = signer().verify(token);
  if (!payload || payload->string("aud") != kCustomTokenAudience) unauthenticated("the custom token is not valid");
  const auto uid = payload->string("uid");
  const auto exp = payload->integer("exp");
  const auto iat = payload->integer("iat");
  if (!uid || !isValidUid(*uid) || !exp || !iat) unauthenticated("the custom token is not valid");
  const auto now = unixSeconds(clock_.now());
  // The service caps custom tokens at one hour, whoever signed them.
  if (*exp - *iat > kMaxCustomTokenLifetime.count() || *iat > now + kClockSkew.count())
    unauthenticated("the custom token is not valid");
  // Tested apart from the checks above so that an expired token gets its own message. A token
  // whose expiry equals the current second has expired.
  if (*exp <= now) unauthenticated("the custom token has expired");
  const JSONValue* claims = payload->member("claims");
  const std::string claimsText = claims && claims->isObject() ? claims->jsonString() : "{}";
  std::optional<User> user;
  try {
    // The account and the session change together or not at all. For a known uid only the claims
    // are replaced, with "{}" when the token has none; its e-mail address and password stay. The
    // user is read inside the transaction and so includes the row just written.
    sqlite_->transaction([&] {
      sqlite_->execute(
          "INSERT INTO backend_users (uid, claims) VALUES (?, ?) ON CONFLICT(uid) DO UPDATE SET claims = excluded.claims",
          {*uid, claimsText});
      sqlite_->execute("INSERT OR REPLACE INTO backend_session (key, value) VALUES (?, ?)", {kCurrentUserKey, *uid});
      user = loadUser(*uid);
    });
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  // Comes after the commit: if the transaction fails, the cached user and the listeners still
  // match what is on the disk.
  setCurrent(user);
  return *user;
}

// The embedded backend sends no mail: say so instead of pretending a link
// went out.
void LocalAuth::sendPasswordResetEmail(const std::string& email, std::stop_token stop) {
  checkStop(stop);
  if (normalizedEmail(email).empty())
    throw BackendError(BackendErrorCode::invalidArgument, "The e-mail address is missing.");
  throw BackendError(BackendErrorCode::failedPrecondition,
                     "This installation signs in locally and cannot send e-mail; ask whoever manages this computer "
                     "to set a new password.");
}

void LocalAuth::sendEmailVerification(std::stop_token stop) {
  checkStop(stop);
  if (!currentUser()) unauthenticated("no user is signed in");
  throw BackendError(BackendErrorCode::failedPrecondition,
                     "This installation signs in locally and cannot send e-mail.");
}

// Counts an attempt as failed in advance and returns the count and wait as they were before, which
// returnSignInClaim needs to undo it. While the address is waiting it throws resourceExhausted and
// leaves the count alone.
LocalAuth::SignInClaim LocalAuth::claimSignInAttempt(const std::string& login) {
  const std::int64_t now = core::toUnixMillis(clock_.now());
  const std::int64_t longest = std::chrono::milliseconds(kLongestSignInWait).count();
  SignInClaim claim;
  bool waiting = false;
  // Attempts in this process share one database handle, and a second BEGIN inside an open
  // transaction would fail, so they take turns here.
  std::lock_guard lock(failuresMutex_);
  try {
    // The write lock first: the wait is judged, and this attempt counted,
    // against a count no other attempt (of this process or another) changes
    // before the commit.
    failures_->exec("BEGIN IMMEDIATE");
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  try {
    const auto row = failures_->queryOne(
        "SELECT failures, wait_until FROM backend_sign_in_failures WHERE login = ?", {login});
    // An address without a row has no failures and a wait that ended at time 0, so it is never
    // held up.
    claim.failures = row ? row->integer("failures").value_or(0) : 0;
    claim.waitUntil = row ? row->integer("wait_until").value_or(0) : 0;
    if (claim.waitUntil > now) {
      // Only noted here and thrown after the commit. A throw at this point would reach the
      // rollback below and undo the shortened wait.
      waiting = true;
      // A wait longer than any the count gives (the clock was set back) is
      // cut to the longest, not left to last for ever.
      if (claim.waitUntil - now > longest)
        failures_->execute("UPDATE backend_sign_in_failures SET wait_until = ? WHERE login = ?",
                           {now + longest, login});
    } else {
      // Addresses whose last wait is long over are forgotten before the
      // table grows past a few thousand.
      if (const auto size = failures_->queryOne("SELECT COUNT(*) AS n FROM backend_sign_in_failures");
          size && size->integer("n").value_or(0) >= 4096)
        failures_->execute("DELETE FROM backend_sign_in_failures WHERE wait_until + ? <= ? AND login <> ?",
                           {longest, now, login});
      const std::int64_t failures = claim.failures + 1;
      // Within the free failures wait_until is simply now, which the test above does not treat as
      // waiting.
      std::int64_t wait = 0;
      if (failures > kFreeSignInFailures) {
        // The wait doubles with each failure past the free ones: the first costs 1000 ms, the
        // second 2000 and the fifth 16000, up to the longest wait. The limit of 20 doublings keeps
        // the shift from overflowing however high the count goes.
        const auto doublings = std::min<std::int64_t>(failures - kFreeSignInFailures - 1, 20);
        wait = std::min<std::int64_t>(std::int64_t{1000} << doublings, longest);
      }
      failures_->execute(
          "INSERT INTO backend_sign_in_failures (login, failures, wait_until) VALUES (?, ?, ?) "
          "ON CONFLICT(login) DO UPDATE SET failures = excluded.failures, wait_until = excluded.wait_until",
          {login, failures, now + wait});
    }
    failures_->exec("COMMIT");
  } catch (...) {
    // The rollback may itself fail, for instance when SQLite has already ended the transaction.
    // That error is dropped so that the first one is reported.
    try {
      failures_->exec("ROLLBACK");
    } catch (const core::SQLiteError&) {
    }
    // The handler above has finished, so the bare throw raises the original exception again. A
    // SQLiteError becomes a BackendError, and anything else passes through unchanged.
    try {
      throw;
    } catch (const core::SQLiteError& error) {
      throwBackendError(error);
    }
  }
  if (waiting)
    throw BackendError(BackendErrorCode::resourceExhausted,
                       "Too many failed passwords for this account; wait and try again.");
  return claim;
}

// Undoes claimSignInAttempt when the password could not be checked. If the claim saw 3 failures it
// stored 4, so the row goes back to 3 and its old wait only while it still says 4; at 5 it is left
// as it is. It runs inside a catch block ahead of a rethrow, so database errors are swallowed
// here.
void LocalAuth::returnSignInClaim(const std::string& login, const SignInClaim& claim) noexcept {
  std::lock_guard lock(failuresMutex_);
  try {
    // Only this attempt's own count goes; another attempt counted since
    // keeps its.
    failures_->execute(
        "UPDATE backend_sign_in_failures SET failures = max(failures - 1, 0), wait_until = ? "
        "WHERE login = ? AND failures = ?",
        {claim.waitUntil, login, claim.failures + 1});
  } catch (const core::SQLiteError&) {
    // The attempt stays counted: the wait errs on the safe side.
  }
}

User LocalAuth::signInWithEmailAndPassword(const std::string& email, const std::string& password,
                                           std::stop_token stop) {
  checkStop(stop);
  const std::string normalized = normalizedEmail(email);
  // While the address waits, its password is not looked at; otherwise this
  // attempt is counted as failed before its password is checked, so that
  // attempts at the same moment cannot all pass one look at the wait.
  const SignInClaim claim = claimSignInAttempt(normalized);
  std::optional<core::SQLRow> row;
  bool matches = false;
  try {
    // The inner try turns a database error into a BackendError; the outer one then returns the
    // claim for that and for every other failure before the verdict.
    try {
      row = sqlite_->queryOne(
          "SELECT uid, password_salt, password_iterations, password_hash FROM backend_users WHERE email = ?",
          {normalized});
    } catch (const core::SQLiteError& error) {
      throwBackendError(error);
    }
    // The same answer for an unknown address and a wrong password, after
    // the same work, so neither the message nor the time tells which it was.
    PasswordHash stored;
    if (row) {
      stored.salt = row->data("password_salt").value_or(core::Bytes{});
      stored.iterations = static_cast<int>(row->integer("password_iterations").value_or(0));
      stored.hash = row->data("password_hash").value_or(core::Bytes{});
      matches = stored.matches(password);
    } else {
      PasswordHash::make(password);
    }
  } catch (...) {
    // Not being able to check a password is not its being wrong.
    returnSignInClaim(normalized, claim);
    throw;
  }
  // The claim is not returned on this path, so a wrong password stays counted. Past this line the
  // row exists, because matches can only become true when one was found.
  if (!matches) unauthenticated("the e-mail address or password is wrong");
  const std::string uid = *row->string("uid");
  try {
    // Clearing the failures and storing the session are one step: if the commit fails, the attempt
    // remains counted and the session is unchanged.
    sqlite_->transaction([&] {
      sqlite_->execute("DELETE FROM backend_sign_in_failures WHERE login = ?", {normalized});
      sqlite_->execute("INSERT OR REPLACE INTO backend_session (key, value) VALUES (?, ?)", {kCurrentUserKey, uid});
    });
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  auto user = loadUser(uid);
  setCurrent(user);
  return *user;
}

// Creates an account without signing it in, unlike createUser, and returns the new uid.
std::string LocalAuth::addPasswordUser(const std::string& email, const std::string& password, const JSONValue& claims) {
  const std::string normalized = normalizedEmail(email);
  if (password.size() < kMinPasswordLength)
    throw BackendError(BackendErrorCode::invalidArgument, "the password must have at least 6 characters");
  if (!claims.isObject()) throw BackendError(BackendErrorCode::invalidArgument, "custom claims must be an object");
  const PasswordHash hash = PasswordHash::make(password);
  std::string uid = uuids_.next();
  // Taking out the hyphens turns a UUID of the usual 36 characters into 32, well within
  // kMaxUidBytes.
  uid.erase(std::remove(uid.begin(), uid.end(), '-'), uid.end());
  try {
    sqlite_->execute(
        "INSERT INTO backend_users (uid, email, password_salt, password_iterations, password_hash, claims) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {uid, normalized, hash.salt, hash.iterations, hash.hash, claims.jsonString()});
  } catch (const core::SQLiteError& error) {
    // The UNIQUE column decides whether the address is taken. Looking it up first would leave a
    // gap in which another writer could insert the same one.
    if (error.isConstraintViolation())
      throw BackendError(BackendErrorCode::alreadyExists, "an account with this e-mail address exists");
    throwBackendError(error);
  }
  return uid;
}

void LocalAuth::setUserPassword(const std::string& uid, const std::string& password, const JSONValue& claims) {
  if (password.size() < kMinPasswordLength)
    throw BackendError(BackendErrorCode::invalidArgument, "the password must have at least 6 characters");
  if (!claims.isObject()) throw BackendError(BackendErrorCode::invalidArgument, "custom claims must be an object");
  const PasswordHash hash = PasswordHash::make(password);
  try {
    // An UPDATE for an unknown uid would succeed without changing anything, so this lookup is what
    // reports it. It also keeps a password off accounts that have no e-mail address to sign in
    // with.
    if (!sqlite_->queryOne("SELECT uid FROM backend_users WHERE uid = ? AND email IS NOT NULL", {uid}))
      throw BackendError(BackendErrorCode::notFound, "no user with an e-mail address has this uid");
    sqlite_->execute(
        "UPDATE backend_users SET password_salt = ?, password_iterations = ?, password_hash = ?, claims = ? "
        "WHERE uid = ?",
        {hash.salt, hash.iterations, hash.hash, claims.jsonString(), uid});
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
}

User LocalAuth::createUser(const std::string& email, const std::string& password, std::stop_token stop) {
  checkStop(stop);
  const std::string normalized = normalizedEmail(email);
  if (password.size() < kMinPasswordLength)
    throw BackendError(BackendErrorCode::invalidArgument, "the password must have at least 6 characters");
  const PasswordHash hash = PasswordHash::make(password);
  std::string uid = uuids_.next();
  uid.erase(std::remove(uid.begin(), uid.end(), '-'), uid.end());
  try {
    // If the session cannot be stored, the new account is rolled back too, and the same address
    // can be tried again.
    sqlite_->transaction([&] {
      sqlite_->execute(
          "INSERT INTO backend_users (uid, email, password_salt, password_iterations, password_hash) "
          "VALUES (?, ?, ?, ?, ?)",
          {uid, normalized, hash.salt, hash.iterations, hash.hash});
      sqlite_->execute("INSERT OR REPLACE INTO backend_session (key, value) VALUES (?, ?)", {kCurrentUserKey, uid});
    });
  } catch (const core::SQLiteError& error) {
    if (error.isConstraintViolation())
      throw BackendError(BackendErrorCode::alreadyExists, "an account with this e-mail address exists");
    throwBackendError(error);
  }
  // Built by hand instead of read back, and it must equal what loadUser returns for this row.
  // Otherwise the next reload would see a change and call the listeners.
  User user{uid, normalized, std::nullopt};
  user.providerData.push_back(UserInfo{"password", normalized, normalized, std::nullopt});
  setCurrent(user);
  return user;
}

void LocalAuth::signOut() {
  try {
    // The stored session goes first: if this fails, the user stays signed in both in memory and on
    // the disk.
    sqlite_->execute("DELETE FROM backend_session WHERE key = ?", {kCurrentUserKey});
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  setCurrent(std::nullopt);
}

// The only place where the current user changes after construction. The old ID token is dropped
// under the same lock, so idToken cannot hand it out for the new user, and changes are posted in
// the order they were made.
void LocalAuth::setCurrent(std::optional<User> user) {
  std::lock_guard lock(mutex_);
  current_ = std::move(user);
  token_.reset();
  notifyLocked();
}

// The caller must hold mutex_. Each posted call carries its own copy of the callback and the user,
// so it needs neither the lock nor the listener map when it runs, and it reports the user as of
// this change even if another follows.
void LocalAuth::notifyLocked() {
  for (auto& [id, listener] : listeners_) {
    notifier_.post([subscription = listener.subscription, callback = listener.callback, user = current_] {
      subscription->deliver([&] { callback(user); });
    });
  }
}

// The listener hears of later changes only; it is not called with the current user when it is
// added.
ListenerRegistration LocalAuth::addUserChangedListener(UserChangedListener listener) {
  auto subscription = std::make_shared<Notifier::Subscription>();
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    id = nextListenerId_++;
    listeners_.emplace(id, Listener{std::move(listener), subscription});
  }
  std::weak_ptr<Anchor> anchor = anchor_;
  return ListenerRegistration([anchor, id, subscription] {
    if (auto alive = anchor.lock()) {
      // Holding the anchor's mutex keeps the destructor from finishing while the map is in use.
      // The order is the anchor's mutex first, then mutex_; code that takes both must keep to it.
      std::lock_guard lock(alive->mutex);
      if (alive->auth) {
        std::lock_guard inner(alive->auth->mutex_);
        alive->auth->listeners_.erase(id);
      }
    }
    // Done after both locks are released, and even when the LocalAuth is gone, because calls
    // already posted hold this same subscription.
    subscription->cancel();
  });
}

}  // namespace corvane::backend::local
