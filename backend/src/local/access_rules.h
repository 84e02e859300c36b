#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/backend/document_database.h"
#include "corvane/backend/write_batch.h"
#include "local_auth.h"
#include "local_document_database.h"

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
// A write is judged inside its commit's write transaction (commitCheck):
// every record a write's rule looks up (the caller's user and account
// records, a role) is read through the StoredDocuments it is given, never
// through a database, so that no writer changes it before the commit.
class AccessRules {
 public:
  // `identity`: the signed-in user with their verified claims;
  // `trusted`: the default database without rules.
  AccessRules(std::function<std::optional<CallerIdentity>()> identity, LocalDocumentDatabase& trusted);

  // The current caller; BackendError(unauthenticated) when the signed-in
  // user's token fails. Worked out from the stored records again whenever
  // the token or the file changed.
  std::optional<RuleCaller> caller();
  // The signed-in user with their verified claims, nothing when signed out;
  // BackendError(unauthenticated) when the token fails.
  std::optional<CallerIdentity> identity() const;
  // The caller `identity` is by the records `documents` holds now (their
  // tenant, whether their account is disabled), worked out afresh.
  static RuleCaller callerOf(const CallerIdentity& identity, StoredDocuments& documents);

  // Each throws BackendError(permissionDenied) for what is refused.
  void checkDatabase(const RuleCaller* caller, std::string_view database) const;
  void checkRead(const RuleCaller* caller, std::string_view database, const DocumentSnapshot& stored) const;
  bool mayRead(const RuleCaller* caller, std::string_view database, const DocumentSnapshot& stored) const;
  // `stored`: the document as it is before the write.
  void checkWrite(const RuleCaller* caller, std::string_view database, const Write& write,
                  const DocumentSnapshot& stored) const;
  // The same, every record the rules look up read from `documents`.
  void checkWrite(const RuleCaller* caller, std::string_view database, const Write& write,
                  const DocumentSnapshot& stored, StoredDocuments& documents) const;
  // A commit's check (see CommitCheck) of the writes of `identity` (none:
  // nobody signed in) to `database`: the caller is worked out again, and
  // each write judged, from what the commit's transaction reads, so that
  // the rules judge the state the commit changes.
  CommitCheck commitCheck(std::optional<CallerIdentity> identity, std::string database) const;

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
  static std::optional<std::string> tenantOfUser(const std::string& uid, bool* known, StoredDocuments& documents);
  static bool mayReadUserRecord(const RuleCaller& caller, const std::string& uid, StoredDocuments& documents);
  static bool mayReadWith(const RuleCaller* caller, std::string_view database, const DocumentSnapshot& stored,
                          StoredDocuments& documents);
  // The caller's e-mail address (of their token, else of their
  // "localUsers" record), trimmed and in lower case; empty without one.
  static std::string emailOf(const RuleCaller& caller, StoredDocuments& documents);
  // Whether `role` (an account's "permissions") refers to a "permissies"
  // record of the default database that the caller may grant: its
  // "kanToegekendWordenDoor" names a claim of theirs (or they are a
  // platform administrator), and it is not the platform role ("super", or
  // a record whose "claims" hold "super").
  static bool mayGrantRole(const RuleCaller& caller, const DocumentValue* role, StoredDocuments& documents);
  // Whether an employee's write of a "medewerkers" record changes only the
  // main location of their own record to one of its schools.
  static bool isOwnMainLocationChange(const RuleCaller& caller, std::string_view database, const DocumentSnapshot& stored,
                                      const DocumentData& after, StoredDocuments& documents);
  // The records of the default database as it stands, for the rules outside
  // a commit.
  StoredDocuments& trustedDocuments() const;

  std::function<std::optional<CallerIdentity>()> identity_;
  LocalDocumentDatabase& trusted_;
  std::unique_ptr<StoredDocuments> trustedDocuments_;
  std::mutex mutex_;
  // The caller worked out for the last ID token seen, at the file's
  // generation `lastGeneration_`.
  std::string lastToken_;
  std::uint64_t lastGeneration_ = 0;
  std::optional<RuleCaller> lastCaller_;
};

}  // namespace corvane::backend::local
