/*
 * Gathers what a signed-in user's session needs and returns it as one SchoolSession. Reads run in
 * three stages, because later ones need earlier answers: the tenant and account, then permissions,
 * subjects and profile, then groups, school and lesson groups. Tenant and account records come
 * from the central database, school data from the one chosen by the tenant's key. A missing
 * tenant, account or profile throws AccountLoadFailure, while anonymous users, users without roles
 * and the "default" tenant return early with a partly filled session. The service keeps nothing
 * itself; an employee's school choice is written to the settings store.
 */
#include "session/account_service.h"

#include <algorithm>
#include <future>

#include "corvane/foundation/settings_store.h"
#include "session/login_error_messages.h"
#include "session/text_rules.h"

namespace corvane::app::session {
namespace {

using backend::CollectionPath;
using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using backend::Query;
using backend::Source;

constexpr std::string_view kDefaultDatabase = "(default)";

// Returns a pointer into the record, or null when the key is absent, so the result must not
// outlive the record.
const DocumentValue* field(const Record& record, std::string_view key) {
  const auto it = record.find(key);
  return it == record.end() ? nullptr : &it->second;
}

std::string referenceID(const DocumentReference& reference) {
  // Keeps what follows the last slash: "scholen/a1" gives "a1", and a path without a slash is
  // returned whole.
  const auto slash = reference.path.rfind('/');
  return slash == std::string::npos ? reference.path : reference.path.substr(slash + 1);
}

std::vector<DocumentReference> references(const DocumentValue* value) {
  std::vector<DocumentReference> out;
  // A missing field and one that is not an array both give an empty list; elements that are not
  // references are skipped.
  if (value == nullptr || value->arrayValue() == nullptr) return out;
  for (const auto& element : *value->arrayValue())
    if (const auto* reference = element.referenceValue()) out.push_back(*reference);
  return out;
}

bool isActive(const Record& record) {
  const auto* active = field(record, "isActive");
  // A record without the field counts as active; it takes a stored false to switch one off.
  return !(active != nullptr && active->boolValue() == false);
}

std::vector<std::string> activeIDs(const backend::QuerySnapshot& snapshot) {
  std::vector<std::string> out;
  for (const auto& document : snapshot.documents)
    if (document.exists() && isActive(*document.data)) out.push_back(document.id());
  return out;
}

}  // namespace

// The schema names both the collection and the metadata value its documents must carry. Callers
// here pass the tenant's key as locale, which keeps one school's records apart from another's.
Query AccountService::publishedQuery(std::string_view schema, std::string_view locale) {
  return Query(CollectionPath(schema))
      .whereEqualTo("_fl_meta_.env", "production")
      .whereEqualTo("_fl_meta_.schema", std::string(schema))
      .whereEqualTo("_fl_meta_.status", "publish")
      .whereEqualTo("_fl_meta_.locale", std::string(locale));
}

// Tenant and profile are both part of the key, so people sharing a computer keep separate choices:
// tenant "x" and profile "p1" give "school-context:production:x:p1".
std::string AccountService::rememberedSchoolKey(std::string_view tenantKey, std::string_view profileID) {
  return "school-context:production:" + std::string(tenantKey) + ":" + std::string(profileID);
}

backend::DocumentDatabase& AccountService::environmentDatabase(const std::string& key) const {
  // The tenant key "default" stands for the central database, whose name is written with
  // parentheses; other keys are database names as they are.
  return services_.database(key == "default" ? std::string(kDefaultDatabase) : key);
}

std::vector<std::string> AccountService::studentLessonGroupIDs(backend::DocumentDatabase& database,
                                                               const DocumentReference& student,
                                                               const std::string& tenantKey) const {
  // The remote call is tried first. An exception, a result of another shape or an unset callback
  // all lead to the query further down, so none of them stops the login.
  try {
    if (services_.call) {
      const auto result = services_.call(
          "getMijnLesgroepen", core::JSONValue::object({{"tenantId", tenantKey}, {"env", "production"}}));
      if (const auto* ids = result.isObject() ? result.member("lesgroepIds") : nullptr; ids && ids->isArray()) {
        std::vector<std::string> out;
        bool allTexts = true;
        for (const auto& id : *ids->arrayValue()) {
          if (!id.isString()) {
            allTexts = false;
            break;
          }
          out.push_back(*id.stringValue());
        }
        // An empty array is a valid answer and returns without a query. One element that is not a
        // string discards the whole list, since a partial list would silently hide groups.
        if (allTexts) return out;
      }
    }
  } catch (const std::exception&) {
    // Falls back to the query below.
  }
  try {
    return activeIDs(database.query(publishedQuery("lesgroepen", tenantKey).whereArrayContains("leerlingen", student),
                                    Source::server));
  } catch (const std::exception&) {
    // Lesson groups are optional: when the query fails as well, the student still gets a session,
    // with none listed.
    return {};
  }
}

SchoolSession AccountService::loadSchoolSession(const std::string& uid, const std::string& email,
                                                const LoginTenant& tenant, const std::vector<std::string>& roles,
                                                bool isAnonymous) const {
  auto& central = services_.database(std::string(kDefaultDatabase));
  const std::string& key = tenant.tenant;
  SchoolSession session;
  // A deferred read runs on this thread when its answer is asked for.
  const std::launch policy = services_.concurrentReads ? std::launch::async : std::launch::deferred;

  // Stage 1: tenant record and account.
  // Each stage's reads run side by side; a stage waits only for what it needs.
  auto tenantRead = std::async(policy, [&] {
    return central.query(Query(CollectionPath("tenants"))
                             .whereEqualTo("_fl_meta_.env", "production")
                             .whereEqualTo("_fl_meta_.schema", "tenant")
                             .whereEqualTo("_fl_meta_.status", "publish")
                             .whereEqualTo("tenantId", tenant.tenantId)
                             .whereEqualTo("tenant", key)
                             .limit(1),
                         Source::server);
  });
  std::future<backend::DocumentSnapshot> accountRead;
  // Without roles the account is not needed and the future stays empty; the return after the
  // tenant check keeps get() from being called on it.
  if (!roles.empty())
    accountRead = std::async(policy, [&] { return central.get(DocumentPath("accounts/" + uid), Source::server); });
  const auto tenants = tenantRead.get();
  if (tenants.empty() || !tenants.documents.front().exists())
    throw AccountLoadFailure(AccountLoadFailureCase::tenantMissing);
  session.tenant = *tenants.documents.front().data;
  if (roles.empty()) return session;
  const auto account = accountRead.get();
  if (!account.exists()) {
    // An anonymous user may have no account record and continues with the tenant alone; for others
    // its absence is an error.
    if (isAnonymous) return session;
    throw AccountLoadFailure(AccountLoadFailureCase::accountMissing);
  }
  session.account = *account.data;

  // Stage 2: permissions, subjects, profile.
  auto& environment = environmentDatabase(key);
  const bool employee = containsText(roles, "medewerker");
  // Someone with both roles is treated as an employee. The collection name below falls back to
  // "leerlingen" without either role, but no profile is read then.
  const bool student = !employee && containsText(roles, "leerling");
  const std::string collection = employee ? "medewerkers" : "leerlingen";
  // The exact address first; the case-insensitive look through the
  // profiles only when the stored address differs in case or blanks.
  const std::string wanted = lowerCased(trimmedWhitespace(email));
  std::future<backend::QuerySnapshot> subjectsRead;
  std::future<backend::QuerySnapshot> profileRead;
  // Starts subjects and profile before the permissions are read, so they run alongside them. The
  // conditions here must match the early returns below, because get() on a future that was never
  // started is an error.
  if (key != "default") {
    subjectsRead = std::async(policy, [&] {
      return environment.query(publishedQuery("vakken", key).orderBy("order"), Source::server);
    });
    if (!isAnonymous && (employee || student))
      profileRead = std::async(policy, [&] {
        return environment.query(publishedQuery(collection, key).whereEqualTo("email", wanted), Source::server);
      });
  }
  if (const auto* permissions = field(*session.account, "permissions"); permissions && permissions->referenceValue()) {
    const std::string id = referenceID(*permissions->referenceValue());
    auto centralRead = std::async(policy, [&] { return central.get(DocumentPath("permissies/" + id), Source::server); });
    // Read on this thread while the central copy is fetched beside it; with the deferred policy
    // the two simply follow one another.
    const auto own = environment.get(DocumentPath("permissies/" + id), Source::server);
    const auto centralCopy = centralRead.get();
    // The environment's own record decides whether there are permissions at all. When it exists,
    // the central "default" entry replaces its own: own {default: A, x: B} with central {default:
    // C} gives {default: C, x: B}. A central record alone leaves permissions unset.
    if (own.exists()) {
      session.permissions = *own.data;
      if (centralCopy.exists())
        if (const auto* fallback = field(*centralCopy.data, "default")) (*session.permissions)["default"] = *fallback;
    }
  }
  // The default tenant has no subjects, profile or school here, and the futures for them were not
  // started.
  if (key == "default") return session;

  for (const auto& document : subjectsRead.get().documents)
    if (document.exists()) session.subjects.push_back(*document.data);

  if (isAnonymous) {
    try {
      // Anonymous users have no profile, so their lesson groups are found through a reference to
      // the account. A failed query leaves the list empty instead of failing the login.
      const DocumentReference self{environment.name(), "accounts/" + uid};
      session.lessonGroupIDs = activeIDs(environment.query(
          publishedQuery("lesgroepen", key).whereArrayContains("accounts", self), Source::server));
    } catch (const std::exception&) {
      session.lessonGroupIDs.clear();
    }
    return session;
  }

  // With neither role there is no profile to look for, and the session ends with its subjects and
  // permissions.
  if (!employee && !student) return session;

  // Stored addresses are matched case-insensitively too: an address entered
  // with capitals in the records must still find its owner.
  std::optional<backend::DocumentSnapshot> profile;
  const auto exact = profileRead.get();
  if (!exact.empty() && exact.documents.front().exists()) profile = exact.documents.front();
  // Reads the whole published collection, so it runs only when the direct query found nothing. The
  // first match in query order wins.
  if (!profile)
    for (const auto& document : environment.query(publishedQuery(collection, key), Source::server).documents) {
      if (!document.exists()) continue;
      const auto* stored = field(*document.data, "email");
      if (stored && stored->stringValue() && lowerCased(trimmedWhitespace(*stored->stringValue())) == wanted) {
        profile = document;
        break;
      }
    }
  if (!profile) throw AccountLoadFailure(AccountLoadFailureCase::profileMissing);
  session.profile = *profile->data;
  (*session.profile)["id"] = profile->id();

  // The two kinds of profile keep their school under different names. Without a reference there
  // the profile is unusable, so it is reported like a missing one.
  const auto* schoolField = field(*profile->data, employee ? "hoofdvestiging" : "school");
  if (schoolField == nullptr || schoolField->referenceValue() == nullptr)
    throw AccountLoadFailure(AccountLoadFailureCase::profileMissing);
  std::string schoolID = referenceID(*schoolField->referenceValue());

  if (employee) {
    // The main school goes first and the rest follow without duplicates: main "a" with "a" and "b"
    // listed gives "a", "b".
    session.allSchoolIDs.push_back(schoolID);
    for (const auto& reference : references(field(*profile->data, "alleVestigingen"))) {
      const std::string id = referenceID(reference);
      if (!containsText(session.allSchoolIDs, id)) session.allSchoolIDs.push_back(id);
    }
    if (services_.settings != nullptr) {
      const std::string preference = rememberedSchoolKey(key, profile->id());
      // A remembered school counts only while the employee still belongs to it. With schools "a"
      // and "b" and main "a", a stored "b" is chosen; a stored "c" is ignored, and the write below
      // replaces it with "a".
      if (const auto stored = services_.settings->string(preference);
          stored && *stored != schoolID && containsText(session.allSchoolIDs, *stored))
        schoolID = *stored;
      services_.settings->set(preference, schoolID);
    }
  }

  // Stage 3: groups, school record, lesson groups.
  const DocumentReference schoolReference{environment.name(), "scholen/" + schoolID};
  auto groupsRead = std::async(policy, [&] {
    return environment.query(publishedQuery("groepen", key).whereEqualTo("school", schoolReference).orderBy("order"),
                             Source::server);
  });
  auto schoolRead = std::async(policy, [&] { return environment.get(DocumentPath("scholen/" + schoolID), Source::server); });
  std::future<std::vector<std::string>> lessonGroupsRead;
  if (student)
    lessonGroupsRead = std::async(policy, [&] {
      return studentLessonGroupIDs(environment, DocumentReference{environment.name(), profile->path.string()}, key);
    });
  const auto groups = groupsRead.get();
  for (const auto& document : groups.documents) {
    if (!document.exists()) continue;
    Record group = *document.data;
    group["id"] = document.id();
    // A group lists its members in a field named like the profile collection, so the same name
    // selects staff or students. Members are compared by id alone. Every existing group of the
    // school is kept in groups; those containing this user are also noted in memberGroupIDs.
    const auto members = references(field(*document.data, collection));
    if (std::any_of(members.begin(), members.end(),
                    [&](const DocumentReference& member) { return referenceID(member) == profile->id(); }))
      session.memberGroupIDs.push_back(document.id());
    session.groups.push_back(std::move(group));
  }
  const auto school = schoolRead.get();
  // A missing school record is not an error: school stays unset, while schoolID is still filled
  // in.
  if (school.exists()) session.school = *school.data;
  if (student) session.lessonGroupIDs = lessonGroupsRead.get();
  session.schoolID = schoolID;
  return session;
}

}  // namespace corvane::app::session
