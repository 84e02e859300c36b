#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "corvane/backend/backend.h"

namespace corvane::backend {

// What a local callable handler learns about its call.
struct CallContext {
  // The signed-in user of the local auth, if any, known from an ID token
  // verified for this call.
  std::optional<User> user;
  std::stop_token stop;
  // Sends one partial message to a streaming caller; ignored for one-shot
  // calls.
  std::function<void(const core::JSONValue&)> sendPartial;
  // The verified ID token's claims ("sub" is the uid, custom claims
  // included); null when nobody is signed in.
  core::JSONValue claims;
  // The caller's tenant, as the backend's access rules know it; none when
  // the caller belongs to no tenant or to every one.
  std::optional<std::string> tenant;
  // A platform administrator, or a uid that is no account of this
  // installation: not bound to one tenant.
  bool everyTenant = false;
};

// The checks every local callable makes of its caller, the ones the access
// rules of the backend's documents make:
// The signed-in caller; FunctionsError(unauthenticated) when nobody is.
const User& requireCaller(const CallContext& context);
// The signed-in caller who may act in `tenant` (a tenant key);
// FunctionsError(unauthenticated) when nobody is signed in,
// FunctionsError(permissionDenied) for another tenant.
const User& requireCallerIn(const CallContext& context, std::string_view tenant);

// A local callable: returns the result, or throws FunctionsError for a
// platform-style failure (any other exception reaches the caller as
// "internal" without its text).
using CallableHandler =
    std::function<core::JSONValue(const core::JSONValue& data, const CallContext& context)>;

// The local callable functions. Every region shares one registry of
// handlers. Handlers run on the calling thread; a call past its time-out
// fails with "deadline-exceeded" (the handler's stop token is triggered).
// Told of every call a handler finished (successfully: `failure` null),
// on the handler's thread, with the call's data and context; for the
// backend's own record of its calls.
using CallRecorder = std::function<void(const std::string& name, const core::JSONValue& data,
                                        const CallContext& context, const FunctionsError* failure)>;

class LocalFunctions : public Functions {
 public:
  // Replaces a handler of the same name.
  virtual void registerHandler(const std::string& name, CallableHandler handler) = 0;
  virtual void unregisterHandler(const std::string& name) = 0;
  // Replaces the recorder of every region (none: nothing is recorded). A
  // recorder's own failure is ignored; the caller gets the handler's answer.
  virtual void setCallRecorder(CallRecorder recorder) = 0;
};

// The embedded backend, all under "backend/" (0700) in the data folder:
// documents of every named database, users, the current session and object
// metadata in "backend.sqlite"; object contents in "objects/" (0700, files
// 0600); the token-signing secret (32 random bytes), sealed with the data
// key (BackendConfig::dataKey) in "secret.sealed" (0600), or without a data
// key in the clear in "secret.key" (0600). A clear secret of an earlier run
// is sealed when the first token is signed or checked with a data key (the
// same secret: its tokens stay valid), and its file then removed. A secret
// that cannot be read fails sign-in and token checks with
// BackendError(corrupt) and is left alone; the rest of the backend works.
//
// The records of "apiSleutels" (a tenant's AI-provider keys) keep every
// field but "_fl_meta_" sealed with the data key in the file; readers see
// the values themselves. Without a data key such a field is neither written
// (BackendError unavailable) nor read once sealed; one sealed with another
// key reads as BackendError(corrupt), naming the record. Fields an earlier
// version stored in the clear are sealed when the backend opens with a
// data key, all in one transaction. A query cannot filter or order by a
// sealed field.
//
// Several processes may open one data folder at once (the app, the
// developer command, a second instance): reads always see the file's latest
// commit, transactions conflict across processes as within one, and
// listeners hear of another process's commits within a tenth of a second.
class LocalBackend : public Backend {
 public:
  // Throws BackendError(corrupt) when a stored file cannot be read (it is
  // left in place), BackendError(unavailable) when the folder cannot be
  // made.
  static std::unique_ptr<LocalBackend> open(const BackendConfig& config);

  virtual LocalFunctions& localFunctions(std::string_view region = kDefaultRegion) = 0;

  // database() checks every call against the backend's access rules for
  // the signed-in caller (see below). The database `name` without them is
  // for the backend's own code only: the installation's sign-in, which
  // alone writes "localUsers" and the identity of accounts, and the local
  // handlers' bookkeeping; never for what a screen asks for a user.
  //
  // The access rules, as the cloud project's: "localUsers" is written only
  // through this database; a caller reads their own record of it, an
  // administrator those of their tenant. A signed-in caller reaches their
  // own tenant only (the "tenant" of their "localUsers" record, else of
  // "accounts"/<uid>; a uid with neither record is not bound to one tenant:
  // only the process's own code signs such a uid in): its database, and the
  // default database's records whose "_fl_meta_.locale" is another tenant
  // and accounts of another tenant are refused (the central environment's,
  // locale "default", are read by all, written by its own); a platform
  // administrator ("super") reaches every tenant, a board administrator
  // ("badmin") only their own. "chats" and
  // "chatberichten" records another user made are read only by staff
  // ("medewerker", "admin") and written only by an administrator. An
  // account's "tenant" and "claims" change only here (and by a platform
  // administrator), its "permissions" and "enabled" also by an
  // administrator of its tenant; a user writes only their own account.
  // "permissies" and "limieten" records are written only by staff; a
  // disabled account reaches no tenant. A refused read or write is
  // BackendError(permissionDenied); queries give only what the caller may
  // read.
  //
  // storage() keeps to the same rules: files below "tenantDocs/<tenant>/"
  // are that tenant's, those below
  // "tenantDocs/<tenant>/userDocs/<uid>/" their user's, read also by the
  // tenant's staff and written also by its administrators; a listing leaves
  // out what the caller may not read.
  virtual DocumentDatabase& trustedDatabase(std::string_view name = kDefaultDatabase) = 0;

  // A custom token for signInWithCustomToken, signed with this
  // installation's secret, valid for `lifetime` (at most one hour, as the
  // service allows; BackendError(invalidArgument) otherwise); `claims` (an
  // object) become the user's custom claims.
  virtual std::string createCustomToken(const std::string& uid, const core::JSONValue& claims = {},
                                        std::chrono::seconds lifetime = std::chrono::hours(1)) = 0;

  // For the installation's own code only, like trustedDatabase: a new
  // e-mail/password user with these custom claims (an object), whose uid
  // is returned; nobody is signed in or out. BackendError invalidArgument
  // (address, a password under 6 characters, claims), alreadyExists (the
  // address has a user).
  virtual std::string addPasswordUser(const std::string& email, const std::string& password,
                                      const core::JSONValue& claims) = 0;
  // Gives the e-mail user `uid` a new password and these claims; nobody is
  // signed in or out. BackendError notFound when there is no such user.
  virtual void setUserPassword(const std::string& uid, const std::string& password, const core::JSONValue& claims) = 0;
};

// Failed passwords of the embedded backend's e-mail sign-in are counted per
// address (case ignored) in "backend.sqlite" (the count and the time the
// next check is allowed; no password), so that neither a restart nor a
// killed app forgets them: after kFreeSignInFailures failures each further
// one doubles the wait before the next check (1 s, 2 s, 4 s ... at most
// kLongestSignInWait). While an address waits its password is not checked:
// BackendError(resourceExhausted). A successful sign-in clears its count.
inline constexpr int kFreeSignInFailures = 3;
inline constexpr std::chrono::seconds kLongestSignInWait{900};

// Whether an account record ("accounts"/<uid>) is one its administrator
// disabled: its "enabled" is the text "No". A disabled account reaches no
// tenant through the access rules and does not sign in.
bool isDisabledAccount(const DocumentData& account);

}  // namespace corvane::backend
