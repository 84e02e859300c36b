#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/backend/document_database.h"
#include "corvane/backend/write_batch.h"
#include "local_auth.h"

namespace corvane::backend::local {

// A caller of the embedded backend as its rules see it: the signed-in user,
// the claims of their verified ID token and the tenant they belong to.
struct RuleCaller {
  std::string uid;
  core::JSONValue claims;
  // The tenant of the caller's "localUsers" record, else of their account
  // ("accounts"/<uid> "tenant", else its non-central "_fl_meta_.locale");
  // none for an installation user without
  // one, who then reaches no tenant's data.
  std::optional<std::string> tenant;
  // A platform administrator ("super"), or a uid that is no account of this
  // installation (signed in by a token the process's own code made; not an
  // e-mail account once the installation has users): not bound to one
  // tenant. A board administrator ("badmin") administers their
  // own tenant only.
  bool everyTenant = false;

  bool claim(std::string_view name) const;
  // "admin", "badmin" or "super".
  bool administrator() const;
  // An administrator or an employee ("medewerker").
  bool staff() const;
  bool mayActIn(std::string_view tenantKey) const;
};

// The access rules of the embedded backend's public interface, the ones the
// cloud project enforces for its clients:
//  - "localUsers" (the installation's users and their claims) is written
//    only by the backend itself; a caller reads only their own record, an
//    administrator those of their tenant's users;
//  - a signed-in caller reaches only their own tenant: its database, and in
//    the default database the records whose "_fl_meta_.locale" is that
//    tenant and the accounts of that tenant; the central environment's
//    records (locale "default") every caller reads, its own callers write;
//  - "chats" and "chatberichten" records made by another user
//    ("_fl_meta_.createdBy") are read only by staff and written only by an
//    administrator; a new record names its maker as the caller;
//  - in every database, "groepen", "lesgroepen" and "lessen" (and what
//    lies below them) are written only by staff, another user's "lessen"
//    record only by an administrator; "permissies", "limieten",
//    "medewerkers", "leerlingen", "scholen", "vakken", "modellen",
//    "nieuws", "videos", "documentatie", "tenants", "klanten" and
//    "abonnementen" only by an administrator, except that an employee
//    moves the main location ("hoofdvestiging") of their own "medewerkers"
//    record (the one with their e-mail address) to one of its
//    "alleVestigingen";
//  - the "permissies" records of the default database (who may grant each
//    role: "kanToegekendWordenDoor") are written only by the central
//    environment's callers;
//  - what lies below an account ("accounts"/<uid>/...) is its user's and
//    their tenant's administrators', whatever tenant its metadata names;
//  - an account's "tenant", "claims", "permissions" and "enabled" are
//    changed only by the backend (and a platform administrator); an
//    administrator of its tenant changes "enabled", and the "permissions"
//    of another account than their own from a role they may grant (or
//    none) to a role they may grant (mayGrantRole); a caller writes only
//    their own account, an administrator those of their tenant;
//  - an account is deleted only by an administrator of its tenant (the
//    tenant of its user, and the one it names) whose role may grant the
//    account's, or a platform administrator, never by its own user;
//  - a disabled account (isDisabledAccount) reaches no tenant.
// Nobody signed in reaches no "localUsers" record.
class AccessRules {
 public:
  // `identity`: the signed-in user with their verified claims;
  // `trusted`: the default database without rules.
  AccessRules(std::function<std::optional<CallerIdentity>()> identity, DocumentDatabase& trusted);

  // The current caller; BackendError(unauthenticated) when the signed-in
  // user's token fails.
  std::optional<RuleCaller> caller();

  // Each throws BackendError(permissionDenied) for what is refused.
  void checkDatabase(const RuleCaller* caller, std::string_view database) const;
  void checkRead(const RuleCaller* caller, std::string_view database, const DocumentSnapshot& stored) const;
  bool mayRead(const RuleCaller* caller, std::string_view database, const DocumentSnapshot& stored) const;
  // `stored`: the document as it is before the write.
  void checkWrite(const RuleCaller* caller, std::string_view database, const Write& write,
                  const DocumentSnapshot& stored) const;

  // Stored files (a valid object path or listed folder, without its
  // trailing '/') of a signed-in caller: what lies below
  // "tenantDocs/<tenant>/" is that tenant's, reached by no caller of
  // another tenant; below
  // "tenantDocs/<tenant>/userDocs/<uid>/" its user's, read by the tenant's
  // staff and written by its administrators; below
  // "tenantDocs/<tenant>/adminDocs/" the administration's, read by the
  // tenant and written by its administrators. Other files are not bound to
  // a tenant.
  bool mayReachObject(const RuleCaller* caller, std::string_view objectPath, bool write) const;
  // BackendError(permissionDenied) for what mayReachObject refuses.
  void checkObject(const RuleCaller* caller, std::string_view objectPath, bool write) const;

 private:
  // The tenant of the user `uid`: their "localUsers" record's "tenant",
  // else their account's. `known`: whether the user has a "localUsers"
  // record or an account that names a tenant.
  std::optional<std::string> tenantOfUser(const std::string& uid, bool* known) const;
  bool mayReadUserRecord(const RuleCaller& caller, const std::string& uid) const;
  // The caller's e-mail address (of their token, else of their
  // "localUsers" record), trimmed and in lower case; empty without one.
  std::string emailOf(const RuleCaller& caller) const;
  // Whether `role` (an account's "permissions") refers to a "permissies"
  // record of the default database that the caller may grant: its
  // "kanToegekendWordenDoor" names a claim of theirs (or they are a
  // platform administrator), and it is not the platform role ("super", or
  // a record whose "claims" hold "super").
  bool mayGrantRole(const RuleCaller& caller, const DocumentValue* role) const;
  // Whether an employee's write of a "medewerkers" record changes only the
  // main location of their own record to one of its schools.
  bool isOwnMainLocationChange(const RuleCaller& caller, std::string_view database, const DocumentSnapshot& stored,
                               const DocumentData& after) const;

  std::function<std::optional<CallerIdentity>()> identity_;
  DocumentDatabase& trusted_;
  std::mutex mutex_;
  // The caller worked out for the last ID token seen.
  std::string lastToken_;
  std::optional<RuleCaller> lastCaller_;
};

}  // namespace corvane::backend::local
