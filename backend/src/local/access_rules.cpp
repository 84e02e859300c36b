#include "access_rules.h"

#include <algorithm>
#include <variant>
#include <vector>

#include "corvane/backend/backend_error.h"
#include "corvane/backend/local_backend.h"
#include "local_document_database.h"

namespace corvane::backend::local {
namespace {

constexpr std::string_view kUsersCollection = "localUsers";
constexpr std::string_view kAccountsCollection = "accounts";
// The fields of an account that say who the user is and may do.
constexpr std::string_view kAccountIdentityFields[] = {"tenant", "claims", "permissions", "enabled"};
// The stored files' folders of each tenant and, in it, of each user.
constexpr std::string_view kTenantFilesFolder = "tenantDocs";
constexpr std::string_view kUserFilesFolder = "userDocs";
// The tenant's administration's own files (its document templates).
constexpr std::string_view kAdministrationFilesFolder = "adminDocs";

[[noreturn]] void refuseAccess(const std::string& what) {
  throw BackendError(BackendErrorCode::permissionDenied, "Missing or insufficient permissions: " + what);
}

bool isTopLevel(const DocumentPath& path, std::string_view collection) {
  return path.segments().size() == 2 && path.segments().front() == collection;
}

// The tenant of the platform's central environment, kept in the default
// database.
constexpr std::string_view kCentralTenant = "default";

// The caller's account or a record below it ("accounts"/<uid>/...): the
// caller's own, whatever tenant its metadata names.
bool isOwnAccount(const RuleCaller& caller, const DocumentPath& path) {
  const auto& segments = path.segments();
  return segments.size() >= 2 && segments[0] == kAccountsCollection && segments[1] == caller.uid;
}

// Who writes the records of a collection (and what lies below them), in
// every database, besides the backend itself.
enum class CollectionWriters { signedIn, staff, administrators };
struct CollectionWriteRule {
  std::string_view collection;
  CollectionWriters writers;
  // Below an administrator, a writer changes only the records they made
  // ("_fl_meta_.createdBy"), and a new record names them as its maker.
  bool makerOnly = false;
};
constexpr CollectionWriteRule kCollectionWriteRules[] = {
    // A user's own chats and questions.
    {"chats", CollectionWriters::signedIn, true},
    {"chatberichten", CollectionWriters::signedIn, true},
    // What a teacher keeps: the home groups they follow or remove, their
    // lesson groups, and the lessons they made.
    {"groepen", CollectionWriters::staff},
    {"lesgroepen", CollectionWriters::staff},
    {"lessen", CollectionWriters::staff, true},
    // The administration's records: the roles' rights, the tenant's limits,
    // its people, schools, subjects, models and published content, the
    // tenant records and their customers.
    {"permissies", CollectionWriters::administrators},
    {"limieten", CollectionWriters::administrators},
    {"medewerkers", CollectionWriters::administrators},
    {"leerlingen", CollectionWriters::administrators},
    {"scholen", CollectionWriters::administrators},
    {"vakken", CollectionWriters::administrators},
    {"modellen", CollectionWriters::administrators},
    {"nieuws", CollectionWriters::administrators},
    {"videos", CollectionWriters::administrators},
    {"documentatie", CollectionWriters::administrators},
    {"tenants", CollectionWriters::administrators},
    {"klanten", CollectionWriters::administrators},
    {"abonnementen", CollectionWriters::administrators},
};

const CollectionWriteRule* collectionWriteRule(const DocumentPath& path) {
  const auto& segments = path.segments();
  if (segments.empty()) return nullptr;
  for (const auto& rule : kCollectionWriteRules)
    if (segments.front() == rule.collection) return &rule;
  return nullptr;
}

bool mayWriteCollection(const RuleCaller& caller, CollectionWriters writers) {
  switch (writers) {
    case CollectionWriters::signedIn: return true;
    case CollectionWriters::staff: return caller.staff();
    case CollectionWriters::administrators: return caller.administrator();
  }
  return false;
}

// The roles' records of the default database name the role every account
// points to, and who may grant it: the central environment's own.
bool isCentralRoleRecord(std::string_view database, const DocumentPath& path) {
  return database == kDefaultDatabase && !path.segments().empty() && path.segments().front() == "permissies";
}

bool isChatRecord(const DocumentPath& path) {
  return isTopLevel(path, "chats") || isTopLevel(path, "chatberichten");
}

const std::string* textField(const DocumentData& data, std::initializer_list<std::string_view> segments) {
  const DocumentData* map = &data;
  const DocumentValue* value = nullptr;
  for (auto segment : segments) {
    if (map == nullptr) return nullptr;
    const auto it = map->find(std::string(segment));
    if (it == map->end()) return nullptr;
    value = &it->second;
    map = value->mapValue();
  }
  return value != nullptr ? value->stringValue() : nullptr;
}

// An e-mail address as the records compare them: without surrounding white
// space, in lower case.
std::string comparedAddress(std::string_view address) {
  const auto first = address.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  address = address.substr(first, address.find_last_not_of(" \t\r\n") - first + 1);
  std::string out(address);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The role an account's "permissions" names: the id of the "permissies"
// record of the default database it refers to; none for any other value.
std::optional<std::string> namedRole(const DocumentValue* value) {
  const auto* reference = value != nullptr ? value->referenceValue() : nullptr;
  constexpr std::string_view prefix = "permissies/";
  if (reference == nullptr || reference->database != kDefaultDatabase || !reference->path.starts_with(prefix))
    return std::nullopt;
  std::string id = reference->path.substr(prefix.size());
  if (!isValidId(id) || id.find('/') != std::string::npos) return std::nullopt;
  return id;
}

// A document without the fields an employee changes on their own record.
DocumentData withoutMainLocation(DocumentData data) {
  data.erase("hoofdvestiging");
  if (const auto meta = data.find("_fl_meta_"); meta != data.end() && meta->second.mapValue() != nullptr) {
    DocumentValue::Map map = *meta->second.mapValue();
    map.erase("lastModifiedDate");
    meta->second = DocumentValue(std::move(map));
  }
  return data;
}

// The tenant of an account: its "tenant", else its metadata's locale
// unless that is the central one (the user's settings are saved so).
const std::string* accountTenant(const DocumentData& data) {
  if (const auto* tenant = textField(data, {"tenant"})) return tenant;
  const auto* locale = textField(data, {"_fl_meta_", "locale"});
  return locale != nullptr && *locale != kCentralTenant ? locale : nullptr;
}

// The tenant a stored record belongs to; none for a record of no tenant.
const std::string* recordTenant(const DocumentPath& path, const DocumentData& data) {
  if (isTopLevel(path, kAccountsCollection)) return accountTenant(data);
  return textField(data, {"_fl_meta_", "locale"});
}

// The value an update's field paths or a set's data give the top-level
// field `name`: whether the write touches it, and how.
bool touchesField(const Write& write, std::string_view name) {
  return std::visit(
      [&](const auto& w) -> bool {
        using W = std::decay_t<decltype(w)>;
        if constexpr (std::is_same_v<W, DeleteWrite>) {
          return false;
        } else {
          bool touched = false;
          if constexpr (std::is_same_v<W, UpdateWrite>) {
            for (const auto& [field, value] : w.fields)
              if (!field.segments().empty() && field.segments().front() == name) touched = true;
          } else if constexpr (std::is_same_v<W, SetWrite>) {
            // A set without merge replaces every field.
            touched = !w.merge || w.data.contains(name);
          } else {
            touched = w.data.contains(name);
          }
          if constexpr (!std::is_same_v<W, CreateWrite>) {
            for (const auto& transform : w.transforms)
              if (!transform.field.segments().empty() && transform.field.segments().front() == name) touched = true;
          }
          return touched;
        }
      },
      write);
}

}  // namespace

bool RuleCaller::claim(std::string_view name) const { return claims.flag(name) == true; }

bool RuleCaller::administrator() const { return claim("admin") || claim("badmin") || claim("super"); }

bool RuleCaller::staff() const { return administrator() || claim("medewerker"); }

bool RuleCaller::mayActIn(std::string_view tenantKey) const {
  return everyTenant || (tenant && *tenant == tenantKey);
}

namespace {

// The rules' look-ups outside a commit: the default database as it stands.
class TrustedRuleDocuments final : public StoredDocuments {
 public:
  explicit TrustedRuleDocuments(DocumentDatabase& trusted) : trusted_(trusted) {}
  DocumentSnapshot get(std::string_view database, const DocumentPath& path) override {
    if (database != trusted_.name())
      throw BackendError(BackendErrorCode::internal, "the access rules look up the default database only");
    return trusted_.get(path);
  }
  bool holdsAny(std::string_view database, const CollectionPath& collection) override {
    if (database != trusted_.name())
      throw BackendError(BackendErrorCode::internal, "the access rules look up the default database only");
    return trusted_.count(Query(collection).limit(1)) > 0;
  }

 private:
  DocumentDatabase& trusted_;
};

}  // namespace

AccessRules::AccessRules(std::function<std::optional<CallerIdentity>()> identity, LocalDocumentDatabase& trusted)
    : identity_(std::move(identity)), trusted_(trusted), trustedDocuments_(std::make_unique<TrustedRuleDocuments>(trusted)) {}

StoredDocuments& AccessRules::trustedDocuments() const { return *trustedDocuments_; }

std::optional<std::string> AccessRules::tenantOfUser(const std::string& uid, bool* known, StoredDocuments& documents) {
  // The installation's own record first, then the account's.
  const auto user = documents.get(kDefaultDatabase, DocumentPath::fromSegments({std::string(kUsersCollection), uid}));
  if (known != nullptr) *known = user.exists();
  if (user.exists())
    if (const auto* tenant = textField(*user.data, {"tenant"})) return *tenant;
  const auto account = documents.get(kDefaultDatabase, DocumentPath::fromSegments({std::string(kAccountsCollection), uid}));
  if (!account.exists()) return std::nullopt;
  if (const auto* tenant = accountTenant(*account.data)) {
    if (known != nullptr) *known = true;
    return *tenant;
  }
  return std::nullopt;
}

std::optional<CallerIdentity> AccessRules::identity() const { return identity_ ? identity_() : std::nullopt; }

RuleCaller AccessRules::callerOf(const CallerIdentity& identity, StoredDocuments& documents) {
  RuleCaller caller;
  caller.uid = identity.user.uid;
  caller.claims = identity.claims;
  if (caller.claim("super")) {
    caller.everyTenant = true;
    return caller;
  }
  bool known = false;
  caller.tenant = tenantOfUser(caller.uid, &known, documents);
  // A disabled account reaches no tenant, also in a session that began
  // before it was disabled.
  if (const auto account =
          documents.get(kDefaultDatabase, DocumentPath::fromSegments({std::string(kAccountsCollection), caller.uid}));
      account.exists() && isDisabledAccount(*account.data)) {
    caller.tenant.reset();
    return caller;
  }
  if (!caller.tenant) {
    // A uid that is no user of this installation, or one whose records
    // are still being made. An e-mail account of an installation that has
    // users, left without records (its making broke off), is bound to no
    // tenant rather than to all.
    const bool strayPasswordAccount = !known && caller.claims.string("email") &&
                                      documents.holdsAny(kDefaultDatabase, CollectionPath(std::string(kUsersCollection)));
    caller.everyTenant = !known && !strayPasswordAccount;
  }
  return caller;
}

std::optional<RuleCaller> AccessRules::caller() {
  auto signedIn = identity();
  if (!signedIn) return std::nullopt;
  const std::string key = signedIn->user.uid + "\n" + std::to_string(signedIn->claims.integer("iat").value_or(0)) +
                          "\n" + signedIn->claims.jsonString();
  // Read before the records: a commit after it makes the next call work
  // the caller out again.
  const std::uint64_t generation = trusted_.generation();
  {
    std::lock_guard lock(mutex_);
    if (lastCaller_ && lastToken_ == key && lastGeneration_ == generation) return lastCaller_;
  }
  RuleCaller caller = callerOf(*signedIn, trustedDocuments());
  std::lock_guard lock(mutex_);
  lastToken_ = key;
  lastGeneration_ = generation;
  lastCaller_ = caller;
  return caller;
}

CommitCheck AccessRules::commitCheck(std::optional<CallerIdentity> signedIn, std::string database) const {
  return [this, signedIn = std::move(signedIn), database = std::move(database)](
             const Write& write, const DocumentSnapshot& stored, StoredDocuments& documents) {
    // Nobody signed in is refused by the path alone.
    if (!signedIn) {
      checkWrite(nullptr, database, write, DocumentSnapshot{writePath(write), {}, std::nullopt, std::nullopt, {}},
                 documents);
      return;
    }
    const RuleCaller caller = callerOf(*signedIn, documents);
    checkWrite(&caller, database, write, stored, documents);
  };
}

void AccessRules::checkDatabase(const RuleCaller* caller, std::string_view database) const {
  if (caller == nullptr || database == kDefaultDatabase) return;
  if (!caller->mayActIn(database)) refuseAccess("the data of tenant \"" + std::string(database) + "\"");
}

bool AccessRules::mayReadUserRecord(const RuleCaller& caller, const std::string& uid, StoredDocuments& documents) {
  if (caller.uid == uid || caller.claim("super")) return true;
  if (!caller.administrator()) return false;
  const auto tenant = tenantOfUser(uid, nullptr, documents);
  return tenant && caller.mayActIn(*tenant);
}

bool AccessRules::mayRead(const RuleCaller* caller, std::string_view database, const DocumentSnapshot& stored) const {
  return mayReadWith(caller, database, stored, trustedDocuments());
}

bool AccessRules::mayReadWith(const RuleCaller* caller, std::string_view database, const DocumentSnapshot& stored,
                              StoredDocuments& documents) {
  const DocumentPath& path = stored.path;
  if (database == kDefaultDatabase && isTopLevel(path, kUsersCollection))
    return caller != nullptr && mayReadUserRecord(*caller, path.id(), documents);
  if (caller == nullptr) return true;
  if (database != kDefaultDatabase && !caller->mayActIn(database)) return false;
  // What lies below another user's account is theirs and their
  // administrators'.
  if (database == kDefaultDatabase && path.segments().size() > 2 && path.segments()[0] == kAccountsCollection &&
      !isOwnAccount(*caller, path) && !mayReadUserRecord(*caller, path.segments()[1], documents))
    return false;
  if (!stored.exists()) return true;
  const DocumentData& data = *stored.data;
  if (database == kDefaultDatabase && !isOwnAccount(*caller, path)) {
    // The central environment's records are every tenant's to read.
    if (const auto* tenant = recordTenant(path, data);
        tenant && *tenant != kCentralTenant && !caller->mayActIn(*tenant))
      return false;
  }
  if (isChatRecord(path)) {
    const auto* maker = textField(data, {"_fl_meta_", "createdBy"});
    if (maker != nullptr && *maker != caller->uid && !caller->staff()) return false;
  }
  return true;
}

void AccessRules::checkRead(const RuleCaller* caller, std::string_view database, const DocumentSnapshot& stored) const {
  checkDatabase(caller, database);
  if (!mayRead(caller, database, stored)) refuseAccess("document \"" + stored.path.string() + "\"");
}

void AccessRules::checkWrite(const RuleCaller* caller, std::string_view database, const Write& write,
                             const DocumentSnapshot& stored) const {
  checkWrite(caller, database, write, stored, trustedDocuments());
}

void AccessRules::checkWrite(const RuleCaller* caller, std::string_view database, const Write& write,
                             const DocumentSnapshot& stored, StoredDocuments& documents) const {
  const DocumentPath& path = writePath(write);
  const std::string what = "writing document \"" + path.string() + "\"";
  if (database == kDefaultDatabase && isTopLevel(path, kUsersCollection)) refuseAccess(what);
  if (caller == nullptr) return;
  checkDatabase(caller, database);
  if (!mayReadWith(caller, database, stored, documents)) refuseAccess(what);
  const bool deletes = std::holds_alternative<DeleteWrite>(write);
  const DocumentData after = deletes ? DocumentData{} : writtenDocument(write, stored.exists() ? &*stored.data : nullptr);
  DocumentSnapshot written{path, {}, std::nullopt, std::nullopt, {}};
  if (!deletes) written.data = SharedDocumentData(after);

  if (const auto* rule = collectionWriteRule(path)) {
    if (!mayWriteCollection(*caller, rule->writers) &&
        !(isTopLevel(path, "medewerkers") && !deletes && isOwnMainLocationChange(*caller, database, stored, after, documents)))
      refuseAccess(what);
    if (rule->makerOnly && path.segments().size() == 2 && !caller->administrator()) {
      // Only the maker changes such a record, and a new one is the caller's.
      const auto* before = stored.exists() ? textField(*stored.data, {"_fl_meta_", "createdBy"}) : nullptr;
      const auto* maker = deletes ? nullptr : textField(after, {"_fl_meta_", "createdBy"});
      if ((before != nullptr && *before != caller->uid) || (maker != nullptr && *maker != caller->uid))
        refuseAccess(what);
    }
  }
  // Which role is granted by whom is the central environment's to say.
  if (isCentralRoleRecord(database, path) && !caller->mayActIn(kCentralTenant)) refuseAccess(what);
  if (database == kDefaultDatabase && isTopLevel(path, kAccountsCollection)) {
    if (path.id() != caller->uid && !caller->administrator()) refuseAccess(what);
    if (deletes) {
      // An account goes by its tenant's administrator (or a platform
      // administrator), never by its own user through the documents.
      if (path.id() == caller->uid) refuseAccess(what);
      const auto tenant = tenantOfUser(path.id(), nullptr, documents);
      if (!caller->everyTenant && (!tenant || !caller->mayActIn(*tenant))) refuseAccess(what);
      if (const auto* named = stored.exists() ? accountTenant(*stored.data) : nullptr;
          named != nullptr && !caller->mayActIn(*named))
        refuseAccess(what);
      // Nor does an account with a role above the caller's go.
      if (const auto* role = stored.exists() ? storedField(*stored.data, FieldPath::fromSegments({"permissions"})) : nullptr;
          !caller->claim("super") && namedRole(role) && !mayGrantRole(*caller, role, documents))
        refuseAccess(what);
    } else if (!caller->claim("super")) {
      // Nor does the tenant an account names through its metadata move: an
      // account of no tenant may name the caller's own.
      {
        const auto* before = stored.exists() ? accountTenant(*stored.data) : nullptr;
        const auto* now = accountTenant(after);
        if (before != nullptr && (now == nullptr || *now != *before)) refuseAccess(what);
        if (before == nullptr && now != nullptr && !caller->mayActIn(*now)) refuseAccess(what);
      }
      for (auto field : kAccountIdentityFields) {
        if (!touchesField(write, field)) continue;
        const DocumentValue* storedValue =
            stored.exists() ? storedField(*stored.data, FieldPath::fromSegments({std::string(field)})) : nullptr;
        const auto writtenValue = after.find(field);
        const DocumentValue* newValue = writtenValue == after.end() ? nullptr : &writtenValue->second;
        if ((storedValue == nullptr) == (newValue == nullptr) && (storedValue == nullptr || *storedValue == *newValue))
          continue;
        // An administrator lets the accounts of their tenant sign in or not,
        // and gives another account a role they may grant, in place of one
        // they may grant (or of none).
        if (field == "enabled" && caller->administrator()) continue;
        if (field == "permissions" && caller->administrator() && path.id() != caller->uid &&
            mayGrantRole(*caller, newValue, documents) && (!namedRole(storedValue) || mayGrantRole(*caller, storedValue, documents)))
          continue;
        refuseAccess(what);
      }
    }
  }
  if (!deletes && !mayReadWith(caller, database, written, documents)) refuseAccess(what);
  // The central environment's records are written by its own callers only.
  if (database == kDefaultDatabase && !isOwnAccount(*caller, path) && !caller->mayActIn(kCentralTenant)) {
    const auto* before = stored.exists() ? recordTenant(path, *stored.data) : nullptr;
    const auto* now = deletes ? nullptr : recordTenant(path, after);
    if ((before != nullptr && *before == kCentralTenant) || (now != nullptr && *now == kCentralTenant)) refuseAccess(what);
  }
}

std::string AccessRules::emailOf(const RuleCaller& caller, StoredDocuments& documents) {
  if (const auto email = caller.claims.string("email")) return comparedAddress(*email);
  const auto user =
      documents.get(kDefaultDatabase, DocumentPath::fromSegments({std::string(kUsersCollection), caller.uid}));
  if (const auto* email = user.exists() ? textField(*user.data, {"email"}) : nullptr) return comparedAddress(*email);
  return {};
}

bool AccessRules::mayGrantRole(const RuleCaller& caller, const DocumentValue* role, StoredDocuments& documents) {
  const auto id = namedRole(role);
  if (!id || *id == "super") return false;
  const auto record = documents.get(kDefaultDatabase, DocumentPath::fromSegments({"permissies", *id}));
  if (!record.exists()) return false;
  // The platform role, by name or by its claims, is granted by a platform
  // administrator only.
  if (const auto* claims = storedField(*record.data, FieldPath::fromSegments({"claims", "super"}));
      claims != nullptr && claims->boolValue() == std::optional<bool>(true))
    return caller.claim("super");
  const auto* grantedBy = textField(*record.data, {"kanToegekendWordenDoor"});
  return grantedBy != nullptr && (caller.claim(*grantedBy) || caller.claim("super"));
}

bool AccessRules::isOwnMainLocationChange(const RuleCaller& caller, std::string_view database,
                                          const DocumentSnapshot& stored, const DocumentData& after,
                                          StoredDocuments& documents) {
  if (!caller.claim("medewerker") || !stored.exists()) return false;
  const auto* email = textField(*stored.data, {"email"});
  const std::string own = emailOf(caller, documents);
  if (email == nullptr || own.empty() || comparedAddress(*email) != own) return false;
  if (withoutMainLocation(*stored.data) != withoutMainLocation(after)) return false;
  // The new main location is one of the employee's own schools.
  const auto location = after.find("hoofdvestiging");
  const auto* school = location != after.end() ? location->second.referenceValue() : nullptr;
  if (school == nullptr || school->database != database) return false;
  const auto* schools = storedField(*stored.data, FieldPath::fromSegments({"alleVestigingen"}));
  const auto* list = schools != nullptr ? schools->arrayValue() : nullptr;
  return list != nullptr && std::any_of(list->begin(), list->end(), [&](const DocumentValue& entry) {
           const auto* reference = entry.referenceValue();
           return reference != nullptr && reference->path == school->path && school->path.starts_with("scholen/");
         });
}

bool AccessRules::mayReachObject(const RuleCaller* caller, std::string_view objectPath, bool write) const {
  std::vector<std::string_view> segments;
  for (std::size_t start = 0; segments.size() < 4;) {
    const auto slash = objectPath.find('/', start);
    segments.push_back(objectPath.substr(start, slash == std::string_view::npos ? slash : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (segments.size() < 2 || segments[0] != kTenantFilesFolder) return true;
  // Nobody signed in is the installation's own code, as for documents.
  if (caller == nullptr) return true;
  if (!caller->mayActIn(segments[1])) return false;
  if (segments.size() >= 3 && segments[2] == kAdministrationFilesFolder) return !write || caller->administrator();
  if (segments.size() < 4 || segments[2] != kUserFilesFolder || segments[3] == caller->uid) return true;
  return write ? caller->administrator() : caller->staff();
}

void AccessRules::checkObject(const RuleCaller* caller, std::string_view objectPath, bool write) const {
  if (!mayReachObject(caller, objectPath, write))
    refuseAccess((write ? "writing object \"" : "object \"") + std::string(objectPath) + "\"");
}

}  // namespace corvane::backend::local

namespace corvane::backend {

bool isDisabledAccount(const DocumentData& account) {
  const auto it = account.find("enabled");
  return it != account.end() && it->second.stringValue() != nullptr && *it->second.stringValue() == "No";
}

}  // namespace corvane::backend
