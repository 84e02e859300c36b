/*
 * Holds the signed-in user's view of one tenant, decides what that user may do, and saves records
 * under checks. Tenant, identity and session are fixed at construction; the observable values sit
 * behind one mutex, and their setters tell the observers after releasing it. guardedWrite passes
 * ensureAccess, remembers the selected school, runs a transaction that rereads the record and
 * compares it with what the screen loaded, and ends with ensureStillCurrent, since the sign-in or
 * the school may change meanwhile. createRecord fills in the metadata and the expiry, then leaves
 * the existence check to createIfAbsent.
 */
#include "admin/model/native_admin_model.h"

#include <algorithm>
#include <chrono>

#include "admin/model/record_fields.h"
#include "chatmodel/access_policy.h"
#include "corvane/backend/backend_error.h"
#include "session/auth_client.h"

namespace corvane::app::admin {

using backend::DocumentData;
using backend::DocumentValue;
using backend::FieldPath;

namespace {

bool isTrue(const std::optional<session::Record>& record, std::string_view key) {
  if (!record) return false;
  const auto found = record->find(key);
  if (found == record->end()) return false;
  const auto flag = found->second.boolValue();
  return flag && *flag;
}

// The flag comes from the session's profile, so the role "medewerker" alone is not enough, and on
// the central tenant nobody counts as a teacher.
bool isTeacher(const NativeAdminModel& model) {
  return model.tenantKey() != NativeAdminModel::kCentralTenant && model.hasRole("medewerker") &&
         model.session().profile && !model.session().profile->empty() && isTrue(model.session().profile, "isDocent");
}

const FieldPath& lastModifiedDate() {
  static const FieldPath path = FieldPath("_fl_meta_.lastModifiedDate");
  return path;
}

// Stored "enabled": enabled unless the text "No".
bool storedEnabled(const DocumentValue* stored) {
  const auto* text = stored ? stored->stringValue() : nullptr;
  return text == nullptr || *text != "No";
}

bool expectationHolds(const FieldExpectation& expectation, const DocumentValue* stored) {
  switch (expectation.kind) {
    case ExpectationKind::enabledFlag: {
      const auto* text = expectation.value.stringValue();
      // An expected value other than "Yes" means disabled, while an absent stored one means
      // enabled: "Yes" against an absent field holds, null against it does not.
      const bool expected = text != nullptr && *text == "Yes";
      return storedEnabled(stored) == expected;
    }
    case ExpectationKind::interfaceMode: {
      const auto* expected = expectation.value.stringValue();
      if (expected == nullptr) return false;
      const auto* text = stored ? stored->stringValue() : nullptr;
      return (text ? *text : std::string("advanced")) == *expected;
    }
    case ExpectationKind::exact:
      break;
  }
  // An absent field becomes a null value, so an expected null matches both an absent field and a
  // stored null.
  const DocumentValue storedValue = stored ? *stored : DocumentValue();
  return storedValue == expectation.value;
}

// Is `field` the expected field or inside it ("a.b" is covered by "a")?
bool covers(const FieldPath& expected, const FieldPath& field) {
  const auto& outer = expected.segments();
  const auto& inner = field.segments();
  // The size test comes first because std::equal reads as many inner segments as outer has: "a.b"
  // against "a" would run past the end.
  return outer.size() <= inner.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

}  // namespace

// Hand-written twin of documentIDPattern; a change to one needs the same change in the other.
// Slashes, dots and non-ASCII bytes are refused, and the length is counted in bytes.
bool isDocumentID(std::string_view text) noexcept {
  if (text.empty() || text.size() > 128) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

bool hasAdminRole(const std::vector<std::string>& roles) {
  return containsText(roles, "admin") || containsText(roles, "badmin") || containsText(roles, "super");
}

// On the central tenant "admin" and "badmin" do not open the administration; elsewhere one of the
// three roles is enough.
bool adminCanOpen(std::string_view tenantKey, const std::vector<std::string>& roles) {
  if (tenantKey == NativeAdminModel::kCentralTenant) return containsText(roles, "super");
  return hasAdminRole(roles);
}

NativeAdminModel::NativeAdminModel(AdminServices& services, session::LoginTenant tenant,
                                   session::LoginIdentity identity, session::SchoolSession session,
                                   std::string authenticatedTenantID, bool ownLessonMode)
    : services_(services),
      tenant_(std::move(tenant)),
      identity_(std::move(identity)),
      session_(std::move(session)),
      authenticatedTenantID_(std::move(authenticatedTenantID)),
      ownLessonMode_(ownLessonMode) {
  // Taken once: if another user signs in later, uid_ keeps the old value and ensureAccess refuses.
  if (const auto user = services_.currentUser()) uid_ = user->uid;
  canOpen_ = adminCanOpen(tenant_.tenant, identity_.roles);
}

backend::DocumentDatabase& NativeAdminModel::db() const {
  if (tenant_.tenant == kCentralTenant) return services_.database(std::nullopt);
  return services_.database(tenant_.tenant);
}

backend::DocumentDatabase& NativeAdminModel::global() const { return services_.database(std::nullopt); }

// --- observable state

void NativeAdminModel::setObserver(Observer observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

std::uint64_t NativeAdminModel::addObserver(Observer observer) {
  std::lock_guard lock(mutex_);
  // Ids count up from 1 and are not reused, so removing an id twice cannot hit a later observer.
  const std::uint64_t id = nextObserver_++;
  observers_.emplace(id, std::move(observer));
  return id;
}

void NativeAdminModel::removeObserver(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  observers_.erase(id);
}

// Compares and stores under the lock, then calls copies of the observers without it. The getters
// take the same non-recursive mutex, so an observer called under the lock would deadlock when it
// reads the value. The observer is told which field changed, not its value; by the time it reads,
// another thread may have stored a newer one.
template <class T>
void NativeAdminModel::assign(T& slot, T value, Field field) {
  std::vector<Observer> told;
  {
    std::lock_guard lock(mutex_);
    if (slot == value) return;
    slot = std::move(value);
    if (observer_) told.push_back(observer_);
    for (const auto& [id, observer] : observers_) told.push_back(observer);
  }
  for (const auto& observer : told) observer(field);
}

// Getters return a copy made under the lock, so a caller keeps a stable value while other threads
// store new ones. A type with a comma in its template arguments, such as a map, would be split
// into two macro arguments and cannot be passed here.
#define CORVANE_ADMIN_PROPERTY(Type, getter, setter, member, field) \
  Type NativeAdminModel::getter() const {                          \
    std::lock_guard lock(mutex_);                                  \
    return member;                                                 \
  }                                                                \
  void NativeAdminModel::setter(Type value) { assign(member, std::move(value), Field::field); }

CORVANE_ADMIN_PROPERTY(std::vector<session::LoginTenant>, adminTenants, setAdminTenants, adminTenants_, adminTenants)
CORVANE_ADMIN_PROPERTY(std::string, ownTeacherID, setOwnTeacherID, ownTeacherID_, ownTeacherID)
CORVANE_ADMIN_PROPERTY(std::vector<AdminSchool>, schools, setSchools, schools_, schools)
CORVANE_ADMIN_PROPERTY(std::string, schoolID, setSchoolID, schoolID_, schoolID)
CORVANE_ADMIN_PROPERTY(std::vector<AdminRole>, roles, setRoles, roles_, roles)
CORVANE_ADMIN_PROPERTY(bool, busy, setBusy, busy_, busy)
CORVANE_ADMIN_PROPERTY(std::optional<std::string>, error, setError, error_, error)
CORVANE_ADMIN_PROPERTY(std::vector<std::int64_t>, importFailures, setImportFailures, importFailures_, importFailures)
CORVANE_ADMIN_PROPERTY(std::int64_t, importCompleted, setImportCompleted, importCompleted_, importCompleted)
CORVANE_ADMIN_PROPERTY(std::int64_t, importTotal, setImportTotal, importTotal_, importTotal)
CORVANE_ADMIN_PROPERTY(std::optional<std::string>, notice, setNotice, notice_, notice)
CORVANE_ADMIN_PROPERTY(std::optional<double>, videoUploadProgress, setVideoUploadProgress, videoUploadProgress_,
                       videoUploadProgress)
CORVANE_ADMIN_PROPERTY(std::optional<std::string>, videoUploadID, setVideoUploadID, videoUploadID_, videoUploadID)

#undef CORVANE_ADMIN_PROPERTY

std::map<std::string, std::string> NativeAdminModel::retention() const {
  std::lock_guard lock(mutex_);
  return retention_;
}

void NativeAdminModel::setRetention(std::map<std::string, std::string> value) {
  std::lock_guard lock(mutex_);
  retention_ = std::move(value);
}

bool NativeAdminModel::loaded() const {
  std::lock_guard lock(mutex_);
  return loaded_;
}

void NativeAdminModel::setLoaded(bool value) {
  std::lock_guard lock(mutex_);
  loaded_ = value;
}

// --- access

bool NativeAdminModel::hasRole(std::string_view role) const { return containsText(identity_.roles, role); }

// The branches exclude one another, so flags do not add up: with lessonGroups set, an
// administrator who is no teacher is refused even if allowTeachers is set too.
void NativeAdminModel::ensureAccess(bool allowTeachers, bool platformStaff, bool lessonGroups) const {
  bool allowed = false;
  if (lessonGroups) {
    allowed = isTeacher(*this) && session::grantsLessonGroups(session_.permissions);
  } else if (platformStaff) {
    // Does not ask canOpen_, which on the central tenant holds for "super" alone and would shut
    // out the other two roles.
    allowed = tenant_.tenant == kCentralTenant && (hasRole("super") || hasRole("support") || hasRole("management"));
  } else if (allowTeachers) {
    allowed = canOpen_ || isTeacher(*this);
  } else {
    allowed = canOpen_;
  }
  if (!allowed || uid_.empty()) throw AccountLoadFailure::accountMissing();
  // The sessions' one owner check: the same uid under the same sign-in tenant.
  const auto user = services_.currentUser();
  const auto signedIn = user ? std::optional<session::AuthUser>(session::AuthUser{
                                   user->uid, user->email, std::nullopt, std::nullopt, user->tenantId, false})
                             : std::nullopt;
  if (!session::isOwnerSignedIn(signedIn, {uid_, authenticatedTenantID_})) throw AccountLoadFailure::accountMissing();
}

// Wants both the model's tenant and the sign-in tenant to be central; isCentralSuper looks at the
// sign-in tenant alone and so also holds while the model serves another tenant.
bool NativeAdminModel::isPlatformSuper() const {
  return canOpen_ && hasRole("super") && tenant_.tenant == kCentralTenant && authenticatedTenantID_ == kCentralTenant;
}

bool NativeAdminModel::isCentralSuper() const { return hasRole("super") && authenticatedTenantID_ == kCentralTenant; }

bool NativeAdminModel::isSchoolEditionOrSuper() const { return services_.edition() == "school" || hasRole("super"); }

// canOpen_ makes the difference on the central tenant: a "badmin" there passes hasSuperOrBoardRole
// but not this.
bool NativeAdminModel::isSuperOrBoardAdmin() const { return canOpen_ && hasSuperOrBoardRole(); }

bool NativeAdminModel::hasSuperOrBoardRole() const { return hasRole("super") || hasRole("badmin"); }

backend::Query NativeAdminModel::publishedQuery(std::string_view collection) const {
  return backend::Query(backend::CollectionPath(std::string(collection)))
      .whereEqualTo(FieldPath("_fl_meta_.env"), DocumentValue("production"))
      .whereEqualTo(FieldPath("_fl_meta_.locale"), DocumentValue(tenant_.tenant))
      .whereEqualTo(FieldPath("_fl_meta_.schema"), DocumentValue(collection))
      .whereEqualTo(FieldPath("_fl_meta_.status"), DocumentValue("publish"));
}

void NativeAdminModel::ensureSchool(const std::string& remembered) const {
  // Compares the present value, so a switch to another school and back again passes.
  if (schoolID() != remembered) throw unavailable("the selected school changed while the operation waited");
}

void NativeAdminModel::ensureStillCurrent(const std::string& rememberedSchool, AccessLevel level) const {
  ensureAccess(level);
  ensureSchool(rememberedSchool);
}

// --- the guarded write

void NativeAdminModel::guardedWrite(backend::DocumentDatabase& database, const GuardedWrite& write,
                                    std::stop_token stop) {
  ensureAccess(write.level);
  const std::string school = schoolID();
  if (!isDocumentID(write.path.id())) throw unavailable("the record's identifier is not a safe identifier");
  const bool changes = !write.changes.empty() || !write.deletions.empty();
  // A removal may carry neither changes nor a status; a save needs at least one of them, and
  // stampAuthor by itself does not count.
  if (write.remove ? (changes || write.status) : (!changes && !write.status)) {
    throw unavailable("a save needs changes, a removal none");
  }
  static const FieldPath meta = FieldPath("_fl_meta_");
  std::vector<FieldPath> written;
  for (const auto& [field, value] : write.changes) written.push_back(field);
  written.insert(written.end(), write.deletions.begin(), write.deletions.end());
  for (const auto& field : written) {
    // Catches "_fl_meta_" itself and paths below it such as "_fl_meta_.status"; a new status goes
    // in through write.status.
    if (covers(meta, field)) throw unavailable("the record's metadata is written by the save itself");
    // An expectation for "a" permits a change to "a.b", but one for "a.b" does not permit a change
    // to "a", which could also overwrite siblings that were not compared.
    const bool expected = write.wholeRecord.has_value() ||
                          std::any_of(write.expected.begin(), write.expected.end(),
                                      [&](const FieldExpectation& e) { return covers(e.field, field); });
    if (!expected) throw unavailable("a changed field has no value the screen loaded: " + field.string());
  }

  database.runTransaction(
      [&](backend::Transaction& transaction) {
        // Every run checks anew: the transaction may run this again after a
        // conflicting write.
        ensureStillCurrent(school, write.level);
        const auto snapshot = transaction.get(write.path);
        if (!snapshot.exists()) throw unavailable("the record no longer exists");
        const DocumentData& data = *snapshot.data;
        const auto metaField = data.find("_fl_meta_");
        if (metaField == data.end() || metaField->second.mapValue() == nullptr) {
          throw unavailable("the record carries no CMS metadata");
        }
        const auto* locale = metaField->second.member("locale");
        // The metadata's locale holds the tenant key, not a language.
        if (locale == nullptr || locale->stringValue() == nullptr || *locale->stringValue() != tenant_.tenant) {
          throw unavailable("the record belongs to another tenant");
        }
        if (write.schema) {
          const auto* schema = metaField->second.member("schema");
          if (schema == nullptr || schema->stringValue() == nullptr || *schema->stringValue() != *write.schema) {
            throw unavailable("the record belongs to another collection");
          }
        }
        for (const auto& [field, value] : write.identity) {
          const auto* stored = backend::storedField(data, field);
          // Stricter than an expectation: an absent field fails here even when the given value is
          // null.
          if (stored == nullptr || !(*stored == value)) throw unavailable("the record is another one now");
        }
        // Takes in the metadata too, so a save in between is noticed by its new lastModifiedDate
        // even if the other fields are the same again.
        if (write.wholeRecord && !(data == *write.wholeRecord)) {
          throw unavailable("the record changed since the screen loaded it");
        }
        for (const auto& expectation : write.expected) {
          if (!expectationHolds(expectation, backend::storedField(data, expectation.field))) {
            throw unavailable("the record changed since the screen loaded it: " + expectation.field.string());
          }
        }
        if (write.alsoRead) write.alsoRead(transaction);
        if (write.remove) {
          transaction.remove(write.path);
        } else {
          // A fresh copy for each run: the vector is moved into update below, and a repeated run
          // needs the full changes again.
          auto fields = write.changes;
          if (write.status) fields.emplace_back(FieldPath("_fl_meta_.status"), DocumentValue(*write.status));
          fields.emplace_back(lastModifiedDate(), DocumentValue::serverTimestamp());
          if (write.stampAuthor) fields.emplace_back(FieldPath("_fl_meta_.lastModifiedBy"), DocumentValue(uid_));
          std::vector<backend::FieldTransform> removals;
          for (const auto& field : write.deletions) removals.push_back(backend::FieldTransform::deleteField(field));
          transaction.update(write.path, std::move(fields), std::move(removals));
        }
        if (write.alsoWrite) write.alsoWrite(transaction);
      },
      {}, stop);
  // The write is committed by now and a throw does not undo it; it stops the caller from going on
  // under another sign-in or school.
  ensureStillCurrent(school, write.level);
}

// Check and write share one transaction, so two callers creating the same path cannot both
// succeed. There is no access check inside; a caller passes the guard first, as createRecord does.
void NativeAdminModel::createIfAbsent(backend::DocumentDatabase& database, const backend::DocumentPath& path,
                                      DocumentData data, std::stop_token stop) {
  database.runTransaction(
      [&](backend::Transaction& transaction) {
        if (transaction.get(path).exists()) throw unavailable("a record exists there already");
        // Not moved, because the body may run more than once.
        transaction.set(path, data);
      },
      {}, stop);
}

void NativeAdminModel::createRecord(const backend::DocumentPath& path, std::string_view collection, DocumentData values,
                                    std::string_view status, std::stop_token stop) {
  if (!isDocumentID(path.id()) || collection.empty()) throw unavailable("not a record of a collection");
  const std::string id = path.id();
  // Assigned over the caller's values, so a "_fl_meta_" already among them is replaced as a whole,
  // not merged.
  values["_fl_meta_"] = DocumentValue(DocumentValue::Map{{"createdBy", DocumentValue(uid_)},
                                                         {"env", DocumentValue("production")},
                                                         {"locale", DocumentValue(tenant_.tenant)},
                                                         {"schema", DocumentValue(std::string(collection))},
                                                         {"schemaType", DocumentValue("collection")},
                                                         {"status", DocumentValue(std::string(status))},
                                                         {"docId", DocumentValue(id)},
                                                         {"fl_id", DocumentValue(id)},
                                                         {"createdDate", DocumentValue::serverTimestamp()},
                                                         {"lastModifiedDate", DocumentValue::serverTimestamp()}});
  values["vervaltOp"] = retentionExpiry(collection);
  ensureAccess();
  createIfAbsent(db(), path, std::move(values), stop);
}

DocumentValue NativeAdminModel::retentionExpiry(std::string_view collection) const {
  // A copy, so the lookup and the view passed to retentionEndDate stay valid if another thread
  // replaces the settings.
  const auto choices = retention();
  const auto choice = choices.find(std::string(collection));
  const auto end = choice == choices.end()
                       ? std::nullopt
                       : chatmodel::retentionEndDate(std::string_view(choice->second), std::chrono::system_clock::now());
  // Null both when the tenant made no choice for the collection and when the choice yields no end
  // date. The date counts from this machine's clock, unlike the server timestamps of the metadata.
  return end ? DocumentValue(backend::Timestamp::fromTimePoint(*end)) : DocumentValue();
}

}  // namespace corvane::app::admin
