#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "admin/model/admin_services.h"
#include "admin/model/admin_types.h"
#include "corvane/foundation/translation_catalogs.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/query.h"
#include "session/login_identity.h"
#include "session/login_tenant.h"
#include "session/school_session.h"

namespace corvane::app::admin {

// "^[A-Za-z0-9_-]{1,128}$": the rule every identifier from a record or a
// screen passes before it becomes part of a path, a storage path or a query.
inline constexpr std::string_view documentIDPattern = "^[A-Za-z0-9_-]{1,128}$";
bool isDocumentID(std::string_view text) noexcept;

// The level an operation asks the access guard for. With several flags set,
// the first of lessonGroups, platformStaff, allowTeachers decides.
struct AccessLevel {
  bool allowTeachers = false;
  bool platformStaff = false;
  bool lessonGroups = false;
  static AccessLevel administrators() { return {}; }
  static AccessLevel teachers() { return {true, false, false}; }
  friend bool operator==(const AccessLevel&, const AccessLevel&) = default;
};

// How a field the screen loaded is compared with the stored one.
enum class ExpectationKind {
  // Same kind and value (numbers by value, references by database and
  // path); an absent field reads as null.
  exact,
  // Sign-in allowed: stored enabled unless the text "No"; expected enabled
  // only for the text "Yes".
  enabledFlag,
  // The stored text, "advanced" when none; the expected value must be a text.
  interfaceMode,
};

struct FieldExpectation {
  backend::FieldPath field;
  backend::DocumentValue value;  // as the screen loaded it; null: absent
  ExpectationKind kind = ExpectationKind::exact;
};

// One save of the administration area. The record is read again inside a
// transaction and must prove its CMS identity ("_fl_meta_" a map whose
// "locale" is the model's tenant key, whose "schema" is `schema` when one is
// given, and every `identity` field exactly as given); every expectation
// must hold and every changed field must have one. Then only the changes
// are written, with "_fl_meta_.lastModifiedDate" at the server time.
struct GuardedWrite {
  explicit GuardedWrite(backend::DocumentPath record) : path(std::move(record)) {}
  backend::DocumentPath path;
  std::optional<std::string> schema;
  std::vector<std::pair<backend::FieldPath, backend::DocumentValue>> identity;
  std::vector<FieldExpectation> expected;
  std::vector<std::pair<backend::FieldPath, backend::DocumentValue>> changes;
  // Fields removed from the record; each needs a loaded value, like a change.
  std::vector<backend::FieldPath> deletions;
  // When set, the stored record must equal it as a whole (the screen loaded
  // all of it); it then stands for every changed field.
  std::optional<backend::DocumentData> wholeRecord;
  // A new CMS status ("_fl_meta_.status"), for the status actions.
  std::optional<std::string> status;
  // Also write "_fl_meta_.lastModifiedBy" = the model's uid.
  bool stampAuthor = false;
  // Delete the record instead of writing the changes (which must be empty).
  bool remove = false;
  AccessLevel level = AccessLevel::administrators();
  // Inside the same transaction: `alsoRead` after the record's checks and
  // before any write (reads and checks only; a throw writes nothing),
  // `alsoWrite` after the record's own write.
  std::function<void(backend::Transaction&)> alsoRead;
  std::function<void(backend::Transaction&)> alsoWrite;
};

// A teacher's right to manage lesson groups, as read from the backend: the
// own employee record (proven to be the signed-in user's) and the
// "lesgroepen" part of the role's permission document.
struct TeacherLessonGroupAccess {
  backend::DocumentReference employeeRef;
  backend::DocumentData employee;
  backend::DocumentData lessonGroupPermissions;  // action -> scope map
  backend::DocumentReference permissionRef;
};

// One write of a lesson group ("lesgroepen" of the tenant's database), all
// checked again inside the transaction.
struct LessonGroupWriteRequest {
  std::string schoolID;
  std::optional<TeacherLessonGroupAccess> teacherAccess;  // none: an administrator's write
  std::string permissionAction;                           // "create", "update" or "delete"
  std::string groupID;
  backend::DocumentData expectedRecord;  // as the screen loaded it; empty for a new group
  bool isDeletion = false;
  // The members the write adds, with their collection, "medewerkers" or
  // "leerlingen": only these are checked against the school (members kept
  // from the stored record are not read again).
  std::vector<std::pair<backend::DocumentReference, std::string>> memberRefs;
  backend::DocumentData groupFields;
  std::string metaStatus = "publish";
};

// The administration model every administration screen holds: the tenant,
// identity and school session it was built for, the tenant's database and
// the default one, and the state the screens observe.
//
// Thread-safe. Operations block on the backend (run them on a worker in
// the operation frame, admin_operation_frame.h; the screens' side is
// admin/shell/admin_screen_support.h); the observable state may be
// changed from any thread while one waits, which is why every operation
// passes the access guard again after each wait and compares the school
// it started with.
class NativeAdminModel {
 public:
  enum class Field {
    adminTenants,
    ownTeacherID,
    schools,
    schoolID,
    roles,
    busy,
    error,
    importFailures,
    importCompleted,
    importTotal,
    notice,
    videoUploadProgress,
    videoUploadID,
  };
  // Told after a value really changed, outside the model's lock, on the
  // thread that changed it.
  using Observer = std::function<void(Field)>;

  static constexpr std::string_view kCentralTenant = "default";

  // `services` must outlive the model. Reads the backend's current user for
  // `uid` (empty without one: every guarded operation is then refused).
  // `ownLessonMode`: the model serves a teacher's own lesson groups; every
  // lesson-group operation then runs at the lesson-group teacher's level.
  NativeAdminModel(AdminServices& services, session::LoginTenant tenant, session::LoginIdentity identity,
                   session::SchoolSession session, std::string authenticatedTenantID, bool ownLessonMode = false);
  NativeAdminModel(const NativeAdminModel&) = delete;
  NativeAdminModel& operator=(const NativeAdminModel&) = delete;

  // --- constants
  const session::LoginTenant& tenant() const noexcept { return tenant_; }
  const std::string& tenantKey() const noexcept { return tenant_.tenant; }
  const session::LoginIdentity& identity() const noexcept { return identity_; }
  const session::SchoolSession& session() const noexcept { return session_; }
  const std::string& authenticatedTenantID() const noexcept { return authenticatedTenantID_; }
  const std::string& uid() const noexcept { return uid_; }
  bool canOpen() const noexcept { return canOpen_; }
  bool ownLessonMode() const noexcept { return ownLessonMode_; }
  // The level of the lesson-group operations: the lesson-group teacher's in
  // own-lesson mode, else the administrators'.
  AccessLevel lessonGroupLevel() const noexcept { return {false, false, ownLessonMode_}; }
  AdminServices& services() const noexcept { return services_; }
  // The tenant's database: the default one for "default", else the one
  // named by the tenant key.
  backend::DocumentDatabase& db() const;
  backend::DocumentDatabase& global() const;

  // --- observable state
  // The one main observer (replaced by the next call; nullptr removes it).
  void setObserver(Observer observer);
  // Further observers, told after the main one; removed by their id.
  std::uint64_t addObserver(Observer observer);
  void removeObserver(std::uint64_t id);
  std::vector<session::LoginTenant> adminTenants() const;
  void setAdminTenants(std::vector<session::LoginTenant> value);
  std::string ownTeacherID() const;
  void setOwnTeacherID(std::string value);
  std::vector<AdminSchool> schools() const;
  void setSchools(std::vector<AdminSchool> value);
  std::string schoolID() const;
  void setSchoolID(std::string value);
  std::vector<AdminRole> roles() const;
  void setRoles(std::vector<AdminRole> value);
  bool busy() const;
  void setBusy(bool value);
  std::optional<std::string> error() const;
  void setError(std::optional<std::string> value);
  std::vector<std::int64_t> importFailures() const;
  void setImportFailures(std::vector<std::int64_t> value);
  std::int64_t importCompleted() const;
  void setImportCompleted(std::int64_t value);
  std::int64_t importTotal() const;
  void setImportTotal(std::int64_t value);
  std::optional<std::string> notice() const;
  void setNotice(std::optional<std::string> value);
  std::optional<double> videoUploadProgress() const;
  void setVideoUploadProgress(std::optional<double> value);
  std::optional<std::string> videoUploadID() const;
  void setVideoUploadID(std::optional<std::string> value);

  // --- plain state (nobody is told)
  std::map<std::string, std::string> retention() const;
  void setRetention(std::map<std::string, std::string> value);
  bool loaded() const;
  void setLoaded(bool value);

  // --- access
  // Throws AccountLoadFailure(accountMissing) when the role test of the
  // level fails, or the backend is no longer signed in as the user and
  // authentication tenant this model was built for. No backend call.
  void ensureAccess(bool allowTeachers = false, bool platformStaff = false, bool lessonGroups = false) const;
  void ensureAccess(AccessLevel level) const {
    ensureAccess(level.allowTeachers, level.platformStaff, level.lessonGroups);
  }
  bool isPlatformSuper() const;
  bool isCentralSuper() const;
  bool isSchoolEditionOrSuper() const;
  bool isSuperOrBoardAdmin() const;
  bool hasSuperOrBoardRole() const;
  bool hasRole(std::string_view role) const;

  // The published records of `collection` of this tenant: equal to
  // "production", the tenant key, the collection and "publish" on
  // "_fl_meta_." env, locale, schema and status. The caller picks the
  // database (db() or global()) and adds its own filters.
  backend::Query publishedQuery(std::string_view collection) const;

  // Throws unavailable() when the selected school is no longer `remembered`.
  void ensureSchool(const std::string& remembered) const;
  // After a wait: the guard at `level`, then the school comparison.
  void ensureStillCurrent(const std::string& rememberedSchool, AccessLevel level = {}) const;

  // --- the guarded write (every save of the administration area)
  // Passes the guard, remembers the school, checks the request (a valid
  // document id, changes present, an expectation for every changed field,
  // none of "_fl_meta_" written by the caller), then in one transaction of
  // `database`: the guard and the school again, the record read again and
  // checked (see GuardedWrite); any difference throws unavailable() and
  // writes nothing. After the commit the guard and the school once more: a
  // sign-out or a school switch meanwhile throws (the reply is dropped).
  // The transaction may run its body several times; each run checks anew.
  void guardedWrite(backend::DocumentDatabase& database, const GuardedWrite& write, std::stop_token stop = {});

  // Writes `data` as the whole document only when none exists there;
  // unavailable() when one does. In one transaction of `database`.
  void createIfAbsent(backend::DocumentDatabase& database, const backend::DocumentPath& path,
                      backend::DocumentData data, std::stop_token stop = {});
  // A new CMS record of `collection` in the tenant's database: `values`
  // with "_fl_meta_" (creator, "production", the tenant key, `collection`
  // as schema, `status`, the document id, server timestamps) and
  // "vervaltOp" (the end date of the tenant's retention choice for the
  // collection, else null) put in, replacing whatever the caller had there.
  // The guard, then written only when no document exists at `path`;
  // unavailable() when one does. Every create of a record goes through it.
  void createRecord(const backend::DocumentPath& path, std::string_view collection, backend::DocumentData values,
                    std::string_view status = "publish", std::stop_token stop = {});
  // The "vervaltOp" of a record of `collection` created now: the end date of
  // the tenant's retention choice for the collection, else null. Every
  // create of a record (also the editors' and imports' own) writes it.
  backend::DocumentValue retentionExpiry(std::string_view collection) const;

  // --- texts: the "Admin" table in the user's language
  std::string adminText(std::string_view key, const foundation::TextParams& params = {}) const;
  // The message a screen shows for a failed operation (callableErrorMessage).
  std::string errorMessage(std::exception_ptr error) const;

  // --- scope
  // Schools (visible ones, the selection kept or moved to the first), the
  // grantable roles and the retention settings; then `loaded`. No guard of
  // its own: run it through the operation frame.
  void loadScope(std::stop_token stop = {});
  // The scope's second and third reads alone: the grantable roles and the
  // tenant's retention settings. The workspace runs it beside its own read
  // of the schools, before it marks the model loaded.
  void loadRolesAndRetention(std::stop_token stop = {});
  // The published "medewerkers", "leerlingen" or "groepen" of the selected
  // school (employees also through "alleVestigingen"), ordered by name.
  std::vector<AdminManagedRecord> loadSchoolEmployees(std::string_view collection, std::stop_token stop = {});
  // Does the account record lie inside this administrator's scope?
  bool canManageAccount(const backend::DocumentData& account, std::stop_token stop = {});
  // Throws unless the stored record of `account`, read from the server, is
  // there and lies inside this administrator's scope.
  void ensureManagesAccount(const AdminAccount& account, std::stop_token stop);
  // May the administrator update this record of "tenants" (the role
  // permissions of the own roles, "gast" and "leerling")?
  bool canUpdateTenantRecord(const backend::DocumentData& record, std::stop_token stop = {});

  // --- central news ("nieuws" of the default database)
  // "delete", "publish", "draft", "testen" or "verzenden" on the item as the
  // screen loaded it (`expected`: its whole data); refused while a mail run
  // is pending, mails only for published items. Central platform
  // administrators only.
  void applyNewsAction(const std::string& id, const backend::DocumentData& expected, const std::string& action,
                       std::stop_token stop = {});

  // --- lesson groups
  TeacherLessonGroupAccess teacherLessonGroupAccess(std::stop_token stop = {});
  // May the signed-in user run `action` ("create", "update", "delete") on
  // the lesson group `record` (none: a new one)? Always outside own-lesson
  // mode; in it the session's permission "tenant" -> "lesgroepen" -> action
  // decides, with the record's creator (or, without a record, the user) as
  // the owner.
  bool canManageLessonGroup(std::string_view action, const AdminManagedRecord* record = nullptr) const;
  // Whether a teacher sees the lesson group `data`: without a context every
  // group; with one, a group the teacher is among the "medewerkers" of, or
  // created, when the role's "read" allows the record, else only a group
  // the teacher is a member of when "read" has "gedeeldeRecords" true.
  bool lessonGroupVisible(const backend::DocumentData& data,
                          const std::optional<TeacherLessonGroupAccess>& teacher) const;
  // A published, active teacher's record of this tenant whose address is
  // the signed-in user's.
  bool isOwnTeacherRecord(const backend::DocumentData& employee) const;
  // The schools of this tenant's database the employee belongs to.
  std::set<std::string> employeeSchoolIDs(const backend::DocumentData& employee) const;
  // Writes or deletes the lesson group in one transaction of db() whose
  // body re-reads the school, the teacher's right, the record and every
  // member; any difference throws unavailable() and writes nothing.
  void writeLessonGroup(const LessonGroupWriteRequest& request, std::stop_token stop = {});

  // --- tenants (central platform administrators)
  // The published tenants a central super user may switch to, by title,
  // with the model's own tenant first when it is not among them. Reads
  // nothing for anybody else.
  void loadAdminTenants(std::stop_token stop = {});
  // A fresh model for one of the published tenants (the entry of the list
  // with that key and tenant id), for the same identity and session.
  std::unique_ptr<NativeAdminModel> open(const session::LoginTenant& tenant, std::stop_token stop = {});
  // The tenant's own published record as a policy target, its data holding
  // "_nativeCanWriteModels" = canUpdateTenantRecord of it.
  NativeAiPolicyTarget canWriteModels(std::stop_token stop = {});
  // The published "scholen" (the visible ones) or the "vakken" of the
  // selected school.
  std::vector<AdminManagedRecord> organisationRecords(std::string_view collection, std::stop_token stop = {});
  // The sign-in page of the edition's web companion (`companionOrigin`,
  // e.g. "https://app.example") for a school's identity provider:
  // <origin>/login?tenant=<key>&entree=<"entreeIdpId">; none without one.
  std::optional<std::string> entreeLoginURL(const backend::DocumentData& record, std::string_view companionOrigin) const;
  // The welcome mails sent to a published person of the selected school.
  std::vector<core::JSONValue> welcomeMailHistory(std::string_view collection, const std::string& personID,
                                                  std::stop_token stop = {});

  // --- listing
  std::vector<AdminGroup> loadGroups(bool publishedOnly, std::stop_token stop = {});
  std::int64_t studentCount(const AdminGroup& group, std::stop_token stop = {});
  // Pages of 500, most recent sign-in first; limited to the selected
  // school's people unless a central super user has no school selected.
  std::vector<AdminAccount> loadAccounts(std::stop_token stop = {});

  // --- inspection, export, files, sessions
  core::JSONValue inspectAccount(const AdminAccount& account, const std::string& action, core::JSONValue payload,
                                 std::stop_token stop = {});
  std::vector<core::JSONValue> exportAccountRecords(const std::vector<AdminAccount>& accounts,
                                                    std::stop_token stop = {});
  // The stored file's identifier.
  std::string exportAccountDocument(const std::vector<core::JSONValue>& items, const std::string& format,
                                    const std::string& response, std::stop_token stop = {});
  void deleteAccountFile(const AdminAccount& account, const std::string& fileID, std::stop_token stop = {});
  NativeAccountSessionStats sessionStatistics(const AdminAccount& account, backend::Timestamp since,
                                              std::stop_token stop = {});

  // --- account changes (all through the guarded write)
  void updateAccount(const AdminAccount& account, const std::vector<std::pair<backend::FieldPath, backend::DocumentValue>>& changes,
                     const std::vector<FieldExpectation>& expected, std::stop_token stop = {});
  void changeAccountRole(const AdminAccount& account, const std::string& roleID, std::stop_token stop = {});
  void setAccountEnabled(const AdminAccount& account, bool enabled, std::stop_token stop = {});
  void deleteAccount(const AdminAccount& account, std::stop_token stop = {});
  // "interfaceMode" ("basic"/"advanced"), "role" (a role id), "enabled"
  // ("Yes"/"No") or "delete", account by account. Sets the summary notice;
  // throws AdminFailure with one line per failed account.
  void applyBulkAccountAction(const std::vector<AdminAccount>& accounts, const std::string& action,
                              const std::string& value, std::stop_token stop = {});
  void sendPasswordReset(const AdminAccount& account, std::stop_token stop = {});
  void sendWelcomeMail(const std::vector<std::string>& employeeIDs, const std::vector<std::string>& studentIDs,
                       std::stop_token stop = {});

  // --- schools from the national school registry (platform administrators)
  struct DuoImport {
    std::string board;                      // the board's name
    std::vector<AdminManagedRecord> records;  // locations the tenant lacks, by name
  };
  // One page of a registry resource through the backend ("records" and the
  // optional "total"); an answer of another shape throws unavailable().
  std::pair<std::vector<core::JSONValue>, std::optional<std::int64_t>> searchDuoDatastore(
      const std::string& resource, std::int64_t offset, const std::optional<core::JSONValue>& filters,
      const std::optional<std::string>& sort, std::int64_t limit, std::stop_token stop = {});
  // Every row of one query, in pages of 5000 (no further page past 99,999).
  std::vector<core::JSONValue> fetchAllDuoRecords(const std::string& resource, const core::JSONValue& filters,
                                                  std::stop_token stop = {});
  // The latest year's pupils per location of one school level.
  std::pair<std::map<std::string, double, std::less<>>, std::optional<std::int64_t>> loadDuoPupilCounts(
      bool secondary, std::stop_token stop = {});
  // The locations of the tenant's board that are no school of it yet; at
  // most 1000 locations. Only for "super".
  DuoImport loadDuoImport(std::stop_token stop = {});
  // Writes the chosen locations as schools (created, or merged into the
  // school of that id); 1 to 1000 distinct records made by loadDuoImport
  // for this tenant. The first failing record ends it; those before stay.
  void importDuoSchools(const std::vector<AdminManagedRecord>& records, std::stop_token stop = {});

  // --- spreadsheet import of schools and subjects
  // Sets busy when no other operation holds it, in one step.
  bool claimBusy();
  // Creates one published record per row of "scholen" (schools of the
  // tenant) or "vakken" (subjects of the selected school) whose record does
  // not exist yet; an existing one is skipped and never changed. The whole
  // table is checked before anything is read; a row whose read or creation
  // fails is counted and listed in importFailures and the rest goes on;
  // lost access or another selected school stops the run at that row.
  // Never throws: a failure as a whole goes to `error` and gives none.
  std::optional<OrganizationImportReport> importOrganizationRecords(const std::vector<std::vector<std::string>>& rows,
                                                                    const std::string& collection,
                                                                    std::stop_token stop = {});

 private:
  template <class T>
  void assign(T& slot, T value, Field field);

  AdminServices& services_;
  const session::LoginTenant tenant_;
  const session::LoginIdentity identity_;
  const session::SchoolSession session_;
  const std::string authenticatedTenantID_;
  const bool ownLessonMode_ = false;
  std::string uid_;
  bool canOpen_ = false;

  mutable std::mutex mutex_;
  Observer observer_;
  std::map<std::uint64_t, Observer> observers_;
  std::uint64_t nextObserver_ = 1;
  std::vector<session::LoginTenant> adminTenants_;
  std::string ownTeacherID_;
  std::vector<AdminSchool> schools_;
  std::string schoolID_;
  std::vector<AdminRole> roles_;
  bool busy_ = false;
  std::optional<std::string> error_;
  std::vector<std::int64_t> importFailures_;
  std::int64_t importCompleted_ = 0;
  std::int64_t importTotal_ = 0;
  std::optional<std::string> notice_;
  std::optional<double> videoUploadProgress_;
  std::optional<std::string> videoUploadID_;
  std::map<std::string, std::string> retention_;
  bool loaded_ = false;
};

// True when the roles hold "admin", "badmin" or "super".
bool hasAdminRole(const std::vector<std::string>& roles);
// canOpen of a model: "super" on the central tenant, any administrator role
// elsewhere.
bool adminCanOpen(std::string_view tenantKey, const std::vector<std::string>& roles);

}  // namespace corvane::app::admin
