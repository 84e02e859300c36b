/*
 * Loads the policy levels an administrator manages, from tenant down to student, and writes back
 * their AI policies, prompts, model configuration and tool settings. The record saves share one
 * pattern: the values the screen loaded are compared with a fresh server read, and the typed
 * values of that read then become the expectations of a guarded write, so a change made by someone
 * else is not overwritten. The functions that return a bool run their throwing counterparts inside
 * a claimed frame. Access actions and the registration of remote servers go through backend
 * services instead.
 */
#include "admin/policy/ai_policy_operations.h"

#include <QUrl>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <set>

#include "admin/model/admin_operation_frame.h"
#include "admin/model/admin_types.h"
#include "admin/policy/ai_access_windows.h"
#include "admin/values/provider_selections.h"
#include "corvane/foundation/mcp_server_entries.h"
#include "ui/name_order.h"

namespace corvane::app::admin {

using backend::CollectionPath;
using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using backend::FieldPath;
using backend::Query;
using backend::Source;
using core::JSONValue;

namespace {

// An unknown scope gives an empty text, which the callers treat as "not a policy level" before
// they build a path from it.
std::string collectionOf(std::string_view scope) {
  if (scope == "tenant") return "tenants";
  if (scope == "school") return "scholen";
  if (scope == "groep") return "groepen";
  if (scope == "leerling") return "leerlingen";
  return {};
}

// The empty id is refused first, because referencedID returns one for a record without a readable
// school reference.
bool managesSchool(const NativeAdminModel& model, const std::string& schoolID) {
  if (schoolID.empty()) return false;
  const auto schools = model.schools();
  return std::any_of(schools.begin(), schools.end(), [&](const AdminSchool& s) { return s.id == schoolID; });
}

// A field that holds something other than text also gives the fallback; an empty text is kept as
// it is.
std::string textOr(const DocumentData& data, const char* key, const std::string& fallback) {
  const auto found = data.find(key);
  return found != data.end() && found->second.stringValue() ? *found->second.stringValue() : fallback;
}

// The document must exist, since its data is dereferenced without a test; the callers check
// exists() first.
NativeAiPolicyTarget targetOf(std::string scope, const backend::DocumentSnapshot& document, const std::string& titleKey,
                              const std::string& fallbackTitle) {
  const DocumentData& data = *document.data;
  NativeAiPolicyTarget target;
  target.scope = std::move(scope);
  target.sourceID = document.id();
  target.title = textOr(data, titleKey.c_str(), fallbackTitle);
  target.data = backend::documentDataToJSON(data);
  return target;
}

void sortByTitle(std::vector<NativeAiPolicyTarget>& targets) {
  NameOrder().sort(targets, [](const NativeAiPolicyTarget& target) -> const std::string& { return target.title; });
}

// The record as stored now, read once before a save. The screen's values
// (JSON, which carries times and references only as text) are compared
// with it first; its own typed values then become the guarded write's
// expectations, so the transaction compares them exactly.
class StoredRecord {
 public:
  StoredRecord(backend::DocumentDatabase& database, const DocumentPath& path, std::stop_token stop) {
    const auto snapshot = database.get(path, Source::server, stop);
    // Throwing here means every StoredRecord that gets built has data, so the methods below need
    // no test for a missing record.
    if (!snapshot.exists()) throw unavailable("the record no longer exists");
    data_ = *snapshot.data;
  }
  // The stored value; null when absent.
  DocumentValue value(std::string_view field) const {
    const auto* stored = backend::storedField(data_, FieldPath(std::string(field)));
    return stored ? *stored : DocumentValue();
  }
  // Whether the stored value reads as `json` (null: absent).
  bool holds(std::string_view field, const JSONValue& json) const { return value(field).toJSON() == json; }
  // Whether it is still what the screen loaded into `data`.
  bool holdsLoaded(std::string_view field, const JSONValue& data) const {
    // A field missing on both sides compares null with null and so counts as unchanged.
    const auto* loaded = data.member(field);
    return holds(field, loaded ? *loaded : JSONValue());
  }

 private:
  DocumentData data_;
};


// The new value as the record will hold it: where it reads as the stored
// one, the stored value with its own types (the times and references the
// screens only see as text, such as the backend's access times inside a
// policy); maps member by member.
DocumentValue keepingStoredTypes(const JSONValue& json, const DocumentValue& stored) {
  // For example, when only the weekly hours change, the policy as a whole differs, but
  // "activeSession" inside it still reads the same. The recursion reaches that member and returns
  // it with its stored time, where a plain conversion from JSON would turn the time into text.
  if (stored.toJSON() == json) return stored;
  const auto* storedMap = stored.mapValue();
  if (!json.isObject() || !storedMap) return DocumentValue::fromJSON(json);
  DocumentData out;
  // The loop walks the new members, so a key that was removed from the policy is not brought back
  // from the stored map.
  for (const auto& [key, value] : *json.objectValue()) {
    const auto found = storedMap->find(key);
    out[key] = found != storedMap->end() ? keepingStoredTypes(value, found->second) : DocumentValue::fromJSON(value);
  }
  return DocumentValue(std::move(out));
}

// Follows the keys one map at a time. A missing key, a step below something that is no map, an
// empty path or a final value that is no Bool all give false, so a permission has to be spelled
// out to count.
bool flagAt(const DocumentData& data, std::initializer_list<std::string_view> path) {
  const DocumentValue* value = nullptr;
  const DocumentData* map = &data;
  for (const auto step : path) {
    if (!map) return false;
    const auto found = map->find(std::string(step));
    if (found == map->end()) return false;
    value = &found->second;
    map = value->mapValue();
  }
  return value && value->boolValue().value_or(false);
}

}  // namespace

std::string referencedID(const JSONValue& data, std::string_view field) {
  // References arrive as their path text ("scholen/s1").
  const auto* value = data.member(field);
  if (!value || !value->stringValue()) return {};
  const std::string& path = *value->stringValue();
  // "scholen/s1" gives "s1"; a text without a slash is not taken for a reference and gives an
  // empty id.
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(slash + 1);
}

// Returns the targets in the order tenant, school, groups, students. aiPolicyAncestors walks the
// list as it stands, so this order is also the one in which the inherited policies come out,
// widest level first.
std::vector<NativeAiPolicyTarget> loadAiPolicyTargets(NativeAdminModel& model, std::stop_token stop) {
  model.ensureAccess();
  if (model.canOpen() && !model.loaded()) model.loadScope(stop);
  model.ensureAccess();
  // The school is captured once, so that all reads below use the same one and the final test can
  // compare against it.
  const std::string school = model.schoolID();

  // Two records are enough to tell "one" from "more than one", so no more are fetched. Having none
  // is accepted here and gives an empty map.
  const auto limits = model.db().query(model.publishedQuery("limieten").limit(2), Source::server, stop);
  if (limits.size() >= 2) throw unavailable("the tenant has more than one published limits record");
  const JSONValue limitsData = limits.empty() || !limits.documents.front().exists()
                                   ? JSONValue::object()
                                   : backend::documentDataToJSON(*limits.documents.front().data);

  std::vector<NativeAiPolicyTarget> targets;
  // Tenant records are read from the global database, while the limits, schools, groups and
  // students come from model.db(). The writes below make the same distinction.
  const auto tenants = model.global().query(Query(CollectionPath("tenants"))
                                                .whereEqualTo(FieldPath("_fl_meta_.env"), DocumentValue("production"))
                                                .whereEqualTo(FieldPath("_fl_meta_.locale"), DocumentValue(model.tenantKey()))
                                                .whereEqualTo(FieldPath("_fl_meta_.schema"), DocumentValue("tenant"))
                                                .whereEqualTo(FieldPath("_fl_meta_.status"), DocumentValue("publish")),
                                            Source::server, stop);
  for (const auto& document : tenants.documents) {
    if (!document.exists()) continue;
    auto target = targetOf("tenant", document, "titel", model.tenantKey());
    // The limits travel inside the tenant's data under a key that is no field of the record.
    // tenantRecordFields strips it again before the data is used as record fields.
    target.data["_nativeLimits"] = limitsData;
    targets.push_back(std::move(target));
  }

  if (managesSchool(model, school)) {
    const auto record = model.db().get(DocumentPath("scholen/" + school), Source::server, stop);
    if (record.exists()) targets.push_back(targetOf("school", record, "naam", record.id()));
    // The stored field is a typed reference, so the query has to compare with a reference and not
    // with the path text the screens see.
    const DocumentReference schoolRef{model.db().name(), "scholen/" + school};
    for (const auto& [scope, collection] : {std::pair{"groep", "groepen"}, std::pair{"leerling", "leerlingen"}}) {
      const auto documents = model.db().query(
          model.publishedQuery(collection).whereEqualTo(FieldPath("school"), DocumentValue(schoolRef)), Source::server,
          stop);
      std::vector<NativeAiPolicyTarget> batch;
      for (const auto& document : documents.documents)
        if (document.exists()) batch.push_back(targetOf(scope, document, "naam", document.id()));
      // Each kind is sorted by itself before it is appended; sorting the whole list would mix
      // groups with students.
      sortByTitle(batch);
      for (auto& target : batch) targets.push_back(std::move(target));
    }
  }
  // The reads above take several round trips, during which another school may have been chosen.
  model.ensureStillCurrent(school);
  return targets;
}

// Answers for tenant, school and group records; a student or unknown scope gives false.
// Administrators without the "super" role need a grant in the permission record of at least one of
// their roles for a school or group. The answer may cost one server read per role.
bool canWriteTargetRecord(NativeAdminModel& model, const NativeAiPolicyTarget& target, std::stop_token stop) {
  model.ensureAccess();
  if (target.scope == "tenant") {
    if (!model.hasRole("badmin") && !model.hasRole("super")) return false;
    return model.canUpdateTenantRecord(tenantRecordFields(target), stop);
  }
  if (target.scope != "school" && target.scope != "groep") return false;
  // A school record is its own school; a group names its school by reference.
  const std::string school = target.scope == "school" ? target.sourceID : referencedID(target.data, "school");
  if (!managesSchool(model, school)) return false;
  if (model.hasRole("super")) return true;
  const std::string collection = target.scope == "school" ? "scholen" : "groepen";
  const auto createdBy = [&]() -> std::optional<std::string> {
    const auto* meta = target.data.member("_fl_meta_");
    return meta ? meta->string("createdBy") : std::nullopt;
  }();
  // The set drops repeated roles, so each permission record is read at most once.
  const std::set<std::string> roles(model.identity().roles.begin(), model.identity().roles.end());
  for (const auto& role : roles) {
    // The role becomes part of a document path, so a name that is no valid id is skipped.
    if (!isDocumentID(role)) continue;
    const auto permission = model.db().get(DocumentPath("permissies/" + role), Source::server, stop);
    if (!permission.exists()) continue;
    const DocumentData& data = *permission.data;
    // The first two grants suffice alone. "eigenRecords" counts only when the record names an
    // author and that author is the current user; a record without "createdBy" does not match it.
    const bool grants = flagAt(data, {"tenant", collection, "update", "alleRecords"}) ||
                        flagAt(data, {"tenant", collection, "update", "tenantRecords"}) ||
                        (flagAt(data, {"tenant", collection, "update", "eigenRecords"}) && createdBy &&
                         *createdBy == model.uid());
    if (grants) {
      // Access may have changed while the permission records were being read, so it is confirmed
      // before the answer is given.
      model.ensureAccess();
      return true;
    }
  }
  model.ensureAccess();
  return false;
}

// Does not test the policy's validity itself: storeAiPolicy and saveAiPolicy do that before
// calling. For a tenant there are two separate writes, first the policy and then the limits
// record, so a failure in the second leaves the new policy stored.
void writeAiPolicy(NativeAdminModel& model, const NativeAiPolicyTarget& target, const AiPolicy& policy,
                   std::stop_token stop) {
  const std::string collection = collectionOf(target.scope);
  if (collection.empty() || !isDocumentID(target.sourceID)) throw unavailable("not a policy level");
  const bool tenant = target.scope == "tenant";
  if (tenant && !model.hasRole("badmin") && !model.hasRole("super"))
    throw unavailable("only board and platform administrators change the tenant's policy");
  auto& database = tenant ? model.global() : model.db();

  GuardedWrite write{DocumentPath(collection + "/" + target.sourceID)};
  write.schema = tenant ? "tenant" : collection;
  write.identity = {{FieldPath("_fl_meta_.env"), DocumentValue("production")},
                    {FieldPath("_fl_meta_.status"), DocumentValue("publish")}};
  write.stampAuthor = true;
  if (!tenant) {
    // The record must belong to one of the administrator's schools, and
    // still the school it was loaded with.
    const std::string school = target.scope == "school" ? target.sourceID : referencedID(target.data, "school");
    if (!managesSchool(model, school)) throw unavailable("the record's school is not managed here");
    // A school record needs no such condition, because its own id has just been tested.
    if (target.scope != "school")
      write.identity.emplace_back(FieldPath("school"),
                                  DocumentValue(DocumentReference{model.db().name(), "scholen/" + school}));
  }
  // The stored policy must be the one the screen loaded, or already the new one.
  const StoredRecord stored(database, write.path, stop);
  // The second half lets a tenant save be repeated: if the policy was stored but the limits write
  // failed, the record already holds the new policy and no longer the loaded one.
  if (!stored.holdsLoaded("aiPolicy", target.data) && !stored.holds("aiPolicy", policy))
    throw unavailable("the policy was changed since the screen loaded it");
  // Every changed field gets its expectation here as well, so no field can be added to the write
  // without being guarded.
  const auto change = [&](std::string field, DocumentValue value) {
    write.expected.push_back({FieldPath(field), stored.value(field)});
    write.changes.emplace_back(FieldPath(field), std::move(value));
  };
  // A plain conversion would replace the backend's typed times inside the policy by text.
  change("aiPolicy", keepingStoredTypes(policy, stored.value("aiPolicy")));
  // This flag is derived from the policy, so both have to go into the same write to stay in
  // agreement.
  change("hasAiPolicyOverride", DocumentValue(aiPolicyHasOverride(policy)));
  if (target.scope == "leerling") {
    // Students carry further fields computed from the policy and their loaded data. They go into
    // the same write, so they cannot lag behind the policy.
    const JSONValue fields = studentAccessFields(policy, target.data);
    for (const auto& [field, value] : *fields.objectValue()) change(field, DocumentValue::fromJSON(value));
  }
  model.guardedWrite(database, write, stop);

  if (!tenant) return;
  const JSONValue limits = nativeLimitsFromPolicy(policy);
  // A policy that yields no limits ends here, so a tenant without a limits record can still save
  // it.
  if (limits.objectValue()->empty()) return;
  // Unlike loading, which accepts a missing limits record, writing needs exactly one: there must
  // be a record to change and no doubt about which.
  const auto records = model.db().query(model.publishedQuery("limieten").limit(2), Source::server, stop);
  if (records.size() != 1 || !records.documents.front().exists())
    throw unavailable("the tenant needs exactly one published limits record");
  model.ensureAccess();
  const auto& record = records.documents.front();
  GuardedWrite limitsWrite{record.path};
  limitsWrite.schema = "limieten";
  for (const auto& [field, value] : *limits.objectValue()) {
    const auto* current = backend::storedField(*record.data, FieldPath(field));
    // A field the record lacks is expected as a null value, so a value that appears before the
    // write counts as a change.
    limitsWrite.expected.push_back({FieldPath(field), current ? *current : DocumentValue()});
    limitsWrite.changes.emplace_back(FieldPath(field), DocumentValue::fromJSON(value));
  }
  model.guardedWrite(model.db(), limitsWrite, stop);
}

// The throwing form, for callers that handle the errors and the frame themselves; saveAiPolicy is
// the form that reports by its result.
void storeAiPolicy(NativeAdminModel& model, const NativeAiPolicyTarget& target, const AiPolicy& policy,
                   std::stop_token stop) {
  if (!aiPolicyIsValid(policy)) throw unavailable("the policy is not valid");
  writeAiPolicy(model, target, policy, stop);
}

bool saveAiPolicy(NativeAdminModel& model, const NativeAiPolicyTarget& target, const AiPolicy& policy,
                  std::stop_token stop) {
  // Refused before a frame is claimed, so an invalid policy or unknown level gives false and no
  // saved message.
  if (!aiPolicyIsValid(policy) || collectionOf(target.scope).empty()) return false;
  return runClaimedFrame(model, [&] { writeAiPolicy(model, target, policy, stop); },
                         model.adminText("ADMIN.AI_POLICY.SAVED"));
}

// Students are accepted here, although canWriteTargetRecord gives false for them: these actions
// are sent to a service and do not write the record directly.
bool isAiAccessRequest(const NativeAiPolicyTarget& target, const std::string& action) {
  // A level of a known kind with a valid record id, or nothing is sent.
  const bool knownScope = target.scope == "tenant" || target.scope == "school" || target.scope == "groep" ||
                          target.scope == "leerling";
  return isAiAccessAction(action) && knownScope && isDocumentID(target.sourceID);
}

void sendAiAccessAction(NativeAdminModel& model, const NativeAiPolicyTarget& target, const std::string& action,
                        const JSONValue& payload, std::stop_token stop) {
  if (!isAiAccessRequest(target, action)) throw unavailable("not an access action of a known level");
  // A payload that is no map counts as an empty one, which suits an action without arguments such
  // as "stop".
  JSONValue data = payload.isObject() ? payload : JSONValue::object();
  // These four members are set after the payload is copied, so a payload that happens to hold the
  // same keys cannot redirect the action to another level.
  data["tenantId"] = model.tenantKey();
  data["targetType"] = target.scope;
  data["targetId"] = target.sourceID;
  data["action"] = action;
  (void)model.services().call("manageAiAccess", data, std::nullopt, stop);
}

bool manageAiAccess(NativeAdminModel& model, const NativeAiPolicyTarget& target, const std::string& action,
                    const JSONValue& payload, std::stop_token stop) {
  // sendAiAccessAction makes the same test but throws; asking here first turns a bad request into
  // a plain false without claiming a frame.
  if (!isAiAccessRequest(target, action)) return false;
  return runClaimedFrame(model, [&] { sendAiAccessAction(model, target, action, payload, stop); },
                         model.adminText("ADMIN.AI_POLICY.SAVED"));
}

std::string_view aiPolicyScopeCaptionKey(std::string_view scope) {
  if (scope == "tenant") return "ADMIN.POLICY_COMMON.ENVIRONMENT";
  if (scope == "school") return "ADMIN.POLICY_COMMON.SCHOOL";
  if (scope == "groep") return "ADMIN.POLICY_COMMON.GROUP";
  if (scope == "leerling") return "ADMIN.POLICY_COMMON.STUDENT";
  return "ADMIN.AI_POLICY.TITLE";
}

// Decides whether the candidate's policy lies above the target's. A group is above a student only
// when it is the student's home group: with home group "g1", group "g1" counts and "g2" does not,
// and a student without a home group has no group above.
bool isAiPolicyAncestor(const NativeAiPolicyTarget& candidate, const NativeAiPolicyTarget& target,
                        const std::string& homeGroupID) {
  // Without this a level would inherit from itself.
  if (candidate.id() == target.id()) return false;
  if (candidate.scope == "tenant") return target.scope != "tenant";
  if (candidate.scope == "school") return target.scope == "groep" || target.scope == "leerling";
  if (candidate.scope == "groep")
    return target.scope == "leerling" && !homeGroupID.empty() && homeGroupID == candidate.sourceID;
  return false;
}

std::vector<AiPolicy> aiPolicyAncestors(const std::vector<NativeAiPolicyTarget>& targets,
                                        const NativeAiPolicyTarget& target) {
  // For a target without this reference the id is empty, and isAiPolicyAncestor then matches no
  // group.
  const std::string homeGroup = referencedID(target.data, "stamgroep");
  std::vector<AiPolicy> policies;
  for (const auto& candidate : targets) {
    if (!isAiPolicyAncestor(candidate, target, homeGroup)) continue;
    policies.push_back(candidate.normalizedPolicy());
    const auto* teacher = candidate.data.member("docentAiPolicy");
    // Each ancestor adds exactly two entries, its own policy and then the teacher policy, with an
    // empty map when there is none. A student with a home group below one tenant and one school
    // thus gets six entries, and the pairs stay aligned.
    policies.push_back(teacher && teacher->isObject() ? *teacher : JSONValue::object());
  }
  return policies;
}

// --- system prompts

std::vector<NativeAiPolicyTarget> loadPromptTargets(NativeAdminModel& model, std::stop_token stop) {
  auto targets = loadAiPolicyTargets(model, stop);
  // Students hold no prompts, so they are removed before the permission tests, which would
  // otherwise run once for each student.
  std::erase_if(targets, [](const NativeAiPolicyTarget& target) { return target.scope == "leerling"; });
  // The result is kept in the target's data, where savePrompts finds it again. Like
  // "_nativeLimits" it is no field of the record.
  for (auto& target : targets) target.data["_nativeCanWritePrompts"] = canWriteTargetRecord(model, target, stop);
  model.ensureAccess();
  return targets;
}

// Groups have the student prompt only. Any other scope gets both fields, even an unknown one, so
// savePrompts tests the scope separately.
std::vector<std::string> promptFieldsOf(std::string_view scope) {
  if (scope == "groep") return {std::string(kStudentPromptField)};
  return {std::string(kStudentPromptField), std::string(kEmployeePromptField)};
}

// Writes just the prompts named in `values`; a prompt left out is neither compared nor changed, so
// an edit by someone else to that other prompt does not block the save.
void savePrompts(NativeAdminModel& model, const NativeAiPolicyTarget& target,
                 const std::map<std::string, std::string>& values, std::stop_token stop) {
  const auto allowed = promptFieldsOf(target.scope);
  if (values.empty()) throw unavailable("no prompt to save");
  for (const auto& [field, text] : values) {
    if (std::find(allowed.begin(), allowed.end(), field) == allowed.end())
      throw unavailable("the level holds no such prompt");
    // The limit counts bytes, not characters: in UTF-8 an "é" takes two.
    if (text.size() > kMaxPromptBytes) throw unavailable("the prompt is too long");
  }
  const std::string collection = collectionOf(target.scope);
  if (collection.empty() || target.scope == "leerling") throw unavailable("not a prompt level");

  // The right to write is taken from a fresh load and not from the caller's target, whose flag may
  // date from when the screen was opened.
  const auto fresh = loadPromptTargets(model, stop);
  const auto found = std::find_if(fresh.begin(), fresh.end(),
                                  [&](const NativeAiPolicyTarget& t) { return t.id() == target.id(); });
  if (found == fresh.end() || found->data.flag("_nativeCanWritePrompts") != std::optional<bool>(true))
    throw unavailable("the level cannot be changed by this administrator");

  const bool tenant = target.scope == "tenant";
  GuardedWrite write{DocumentPath(collection + "/" + target.sourceID)};
  write.schema = tenant ? "tenant" : collection;
  write.identity = {{FieldPath("_fl_meta_.env"), DocumentValue("production")},
                    {FieldPath("_fl_meta_.status"), DocumentValue("publish")}};
  write.stampAuthor = true;
  const auto* freshMeta = found->data.member("_fl_meta_");
  const auto* createdBy = freshMeta ? freshMeta->member("createdBy") : nullptr;
  // The right may rest on having created the record ("eigenRecords"), so the author seen during
  // the permission test is made an expectation of the write.
  write.expected.push_back({FieldPath("_fl_meta_.createdBy"), createdBy ? DocumentValue::fromJSON(*createdBy) : DocumentValue()});
  // A group's school decides who manages it, so the group must still belong to the school it was
  // loaded with.
  if (target.scope == "groep") {
    const std::string school = referencedID(target.data, "school");
    write.expected.push_back({FieldPath("school"), school.empty() ? DocumentValue()
                                                                  : DocumentValue(DocumentReference{
                                                                        model.db().name(), "scholen/" + school})});
  }
  auto& database = tenant ? model.global() : model.db();
  const StoredRecord stored(database, write.path, stop);
  for (const auto& [field, text] : values) {
    // Compared with the caller's target and not with `found`: the fresh copy would match the store
    // and hide a change made after the screen loaded.
    if (!stored.holdsLoaded(field, target.data)) throw unavailable("the prompt was changed since the screen loaded it");
    write.expected.push_back({FieldPath(field), stored.value(field)});
    write.changes.emplace_back(FieldPath(field), DocumentValue(text));
  }
  model.guardedWrite(database, write, stop);
  // Reached only when the write has returned without throwing, so a failed save shows no success
  // message.
  model.setNotice(model.adminText("ADMIN.PROMPTS.SAVED"));
}

// --- the tenant's AI model configuration

DocumentData tenantRecordFields(const NativeAiPolicyTarget& target) {
  // Works on a copy, because the screens still need the helper members in the target itself.
  JSONValue record = target.data;
  if (auto* members = record.mutableObject())
    for (const char* key : {"_nativeLimits", "_nativeCanWritePrompts", "_nativeCanWriteModels"}) members->erase(key);
  // Data that is no map gives an empty set of fields.
  return record.isObject() ? backend::documentDataFromJSON(record) : DocumentData{};
}

void storeAiModelConfig(NativeAdminModel& model, const NativeAiPolicyTarget& target, const JSONValue& config,
                        std::stop_token stop) {
  if (target.scope != "tenant" || !config.isObject() || !aiPolicyProvidersValid(config))
    throw unavailable("the model configuration cannot be stored");
  if (!isDocumentID(target.sourceID)) throw unavailable("not a tenant record");
  // The permission is asked for the record's own fields, without the helper members the loaders
  // added.
  if (!model.canUpdateTenantRecord(tenantRecordFields(target), stop))
    throw unavailable("the administrator may not change the tenant's model settings");
  GuardedWrite write{DocumentPath("tenants/" + target.sourceID)};
  write.schema = "tenant";
  write.identity = {{FieldPath("_fl_meta_.env"), DocumentValue("production")},
                    {FieldPath("_fl_meta_.status"), DocumentValue("publish")}};
  write.stampAuthor = true;
  const StoredRecord stored(model.global(), write.path, stop);
  // In contrast to writeAiPolicy, a record that already holds the new value is not accepted. After
  // a save that changed the configuration the target has to be loaded again before the next one.
  if (!stored.holdsLoaded("aiModelConfig", target.data))
    throw unavailable("the model configuration was changed since the screen loaded it");
  // The expectation uses the typed value just read, which closes the gap between this comparison
  // and the write.
  write.expected.push_back({FieldPath("aiModelConfig"), stored.value("aiModelConfig")});
  write.changes.emplace_back(FieldPath("aiModelConfig"), DocumentValue::fromJSON(config));
  model.guardedWrite(model.global(), write, stop);
  model.setNotice(model.adminText("ADMIN.MODELLEN.AI_PROVIDER.SAVED"));
}

bool saveAiModelConfig(NativeAdminModel& model, const NativeAiPolicyTarget& target, const JSONValue& config,
                       std::stop_token stop) {
  if (target.scope != "tenant" || !config.isObject() || !aiPolicyProvidersValid(config)) return false;
  // No message is passed to the frame, since storeAiModelConfig sets its own notice.
  return runClaimedFrame(model, [&] { storeAiModelConfig(model, target, config, stop); });
}

// --- tools and MCP servers of the tenant

void saveToolsSettings(NativeAdminModel& model, const NativeAiPolicyTarget& target,
                       const JSONValue& providerToolSettings, JSONValue connectors,
                       const std::vector<JSONValue>& servers, std::stop_token stop) {
  if (target.scope != "tenant" || !isDocumentID(target.sourceID)) throw unavailable("not the tenant record");
  if (!providerToolSettings.isObject() || !connectors.isObject()) throw unavailable("the tool settings are no maps");
  if (!model.canUpdateTenantRecord(tenantRecordFields(target), stop))
    throw unavailable("the administrator may not change the tenant's tools");
  // The servers as the screen loaded them. Further down the stored list is required to equal that
  // loaded list, so testing against it also holds for the record.
  std::vector<JSONValue> existing;
  if (const auto* stored = target.data.member("mcpServers"); stored && stored->isArray())
    for (const auto& entry : *stored->arrayValue())
      if (entry.isObject()) existing.push_back(entry);
  JSONValue stored = JSONValue::array();
  std::set<std::string> ids;
  for (const auto& server : servers) {
    // Remote servers are stored in their normalized form, not as given; an entry that cannot be
    // normalized must be a known local one.
    if (auto remote = foundation::normalizedRemoteMcpServer(server)) {
      stored.push_back(std::move(*remote));
    } else {
      // A server run on the user's computer: only switched on or off here.
      const auto id = server.string("id");
      if (server.string("transport") != std::optional<std::string>("stdio") || !id)
        throw unavailable("a server entry cannot be stored");
      const auto found = std::find_if(existing.begin(), existing.end(),
                                      [&](const JSONValue& entry) { return entry.string("id") == id; });
      if (found == existing.end()) throw unavailable("a local server is not among the stored ones");
      // Builds the one entry that is allowed: the stored server with the new "enabled" value, or
      // without that member if the new entry has none. If any other member differs, the comparison
      // fails and nothing is written.
      JSONValue expected = *found;
      if (const auto* enabled = server.member("enabled")) expected["enabled"] = *enabled;
      else expected.mutableObject()->erase("enabled");
      if (!(expected == server)) throw unavailable("a local server was changed beyond switching it");
      stored.push_back(server);
    }
    // Read from the entry just appended, so the id tested is the normalized one. Remote and local
    // servers share one set: a remote "a" next to a local "a" is refused.
    const auto id = stored.arrayValue()->back().string("id");
    if (!id || !ids.insert(*id).second) throw unavailable("server ids must be present and distinct");
  }
  connectors["updatedBy"] = model.uid();

  GuardedWrite write{DocumentPath("tenants/" + target.sourceID)};
  write.schema = "tenant";
  write.identity = {{FieldPath("_fl_meta_.env"), DocumentValue("production")},
                    {FieldPath("_fl_meta_.status"), DocumentValue("publish")}};
  write.stampAuthor = true;
  const StoredRecord record(model.global(), write.path, stop);
  // All three fields are compared, even if the administrator changed just one, because all three
  // are replaced below.
  for (const char* field : {"providerToolSettings", "mcpConnectors", "mcpServers"}) {
    if (!record.holdsLoaded(field, target.data)) throw unavailable("the tool settings were changed meanwhile");
    write.expected.push_back({FieldPath(field), record.value(field)});
  }
  // The connectors' stamp is the server's time inside the map written.
  DocumentValue connectorValue = DocumentValue::fromJSON(connectors);
  // The server's time has no JSON form, so it is put in after the conversion.
  if (auto* map = connectorValue.mutableMap()) (*map)["updatedAt"] = DocumentValue::serverTimestamp();
  write.changes = {
      {FieldPath("providerToolSettings"), DocumentValue::fromJSON(providerToolSettings)},
      {FieldPath("providerToolSettingsUpdatedAt"), DocumentValue::serverTimestamp()},
      {FieldPath("providerToolSettingsUpdatedBy"), DocumentValue(model.uid())},
      {FieldPath("mcpConnectors"), std::move(connectorValue)},
      {FieldPath("mcpServers"), DocumentValue::fromJSON(stored)},
      {FieldPath("mcpServersUpdatedAt"), DocumentValue::serverTimestamp()},
      {FieldPath("mcpServersUpdatedBy"), DocumentValue(model.uid())},
  };
  // The stamps are written with the fields they belong to.
  for (const char* field : {"providerToolSettingsUpdatedAt", "providerToolSettingsUpdatedBy", "mcpServersUpdatedAt",
                            "mcpServersUpdatedBy"})
    write.expected.push_back({FieldPath(field), record.value(field)});
  model.guardedWrite(model.global(), write, stop);
  model.setNotice(model.adminText("TOOLS.SAVE_SUCCESS"));
}

bool isAcceptableMcpAddress(std::string_view text) {
  const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
  // An address with a user name or password is refused, so credentials cannot end up in the stored
  // address; they have their own path in registerRemoteMcpServer. A fragment is refused as well.
  if (!url.isValid() || url.host().isEmpty() || !url.userName().isEmpty() || !url.password().isEmpty() ||
      url.hasFragment())
    return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == "https") return true;
  const QString host = url.host().toLower();
  // Plain http passes just for the user's own machine. QUrl returns an IPv6 host without brackets,
  // hence the bare "::1".
  return scheme == "http" && (host == "localhost" || host == "127.0.0.1" || host == "::1");
}

// Registers the server with the backend, sends its secret if it has one, and returns the entry for
// the server list. The tenant record is not written here: the entry has to be passed to
// saveToolsSettings with the rest of the list. Unacceptable input or a refusal by the registry
// throws.
std::optional<JSONValue> registerRemoteMcpServer(NativeAdminModel& model, const std::string& connectorId,
                                                 const std::string& name, const std::string& baseUrl,
                                                 const std::string& authType,
                                                 const std::vector<std::string>& requiredScopes,
                                                 const std::string& header, const std::string& secret,
                                                 std::stop_token stop) {
  static const std::set<std::string> kAuthTypes{"none", "oauth", "bearer", "api-key"};
  if (!isDocumentID(connectorId) || !kAuthTypes.contains(authType) || !isAcceptableMcpAddress(baseUrl))
    throw unavailable("the server's address, type or identifier is not acceptable");
  const bool storesSecret = authType == "bearer" || authType == "api-key";
  // Tested before the first call, so a connector that needs a secret is not registered without
  // one.
  if (storesSecret && secret.empty()) throw unavailable("the server needs its secret");
  const auto tenant = model.canWriteModels(stop);
  if (tenant.data.flag("_nativeCanWriteModels") != std::optional<bool>(true))
    throw unavailable("the administrator may not change the tenant's tools");
  // The name is fixed once, because the registration and the secret must both carry the same
  // header.
  const std::string headerName = header.empty() ? "X-API-Key" : header;
  JSONValue payload = JSONValue::object({{"connectorId", connectorId},
                                         {"tenant", model.tenantKey()},
                                         {"name", name},
                                         {"baseUrl", baseUrl},
                                         {"authType", authType},
                                         {"allowedTools", JSONValue::array({"*"})},
                                         {"requiredScopes", JSONValue(requiredScopes)},
                                         {"allowedRoles", JSONValue::array({"authenticated", "admin", "super"})}});
  // The member is left out for the "default" tenant; "tenant" is sent in both cases.
  if (model.tenant().tenantId != "default") payload["tenantId"] = model.tenant().tenantId;
  if (authType == "api-key") payload["apiKeyHeader"] = headerName;
  const JSONValue answer = model.services().call("registerMcpHttpConnector", payload, std::nullopt, stop);
  model.ensureAccess();
  // Only an answer that repeats the requested id and reports it active counts; otherwise no secret
  // is sent.
  if (!answer.isObject() || answer.string("connectorId") != std::optional<std::string>(connectorId) ||
      answer.string("status") != std::optional<std::string>("active"))
    throw unavailable("the connector registry did not accept the server");
  // The secret goes in a call of its own, after the registry has accepted the connector it belongs
  // to. With "none" and "oauth" this step is skipped, even if a secret was given.
  if (storesSecret) {
    JSONValue secretPayload =
        JSONValue::object({{"connectorId", connectorId}, {"authType", authType}, {"secret", secret}});
    if (authType == "api-key") secretPayload["headerName"] = headerName;
    (void)model.services().call("saveMcpStaticSecret", secretPayload, std::nullopt, stop);
    model.ensureAccess();
  }
  // The entry refers to the registration by id and holds neither address nor secret. The result is
  // empty when these members cannot be normalized, although the connector has been registered by
  // then.
  return foundation::normalizedRemoteMcpServer(JSONValue::object({{"id", connectorId},
                                                                  {"connectorId", connectorId},
                                                                  {"name", name},
                                                                  {"transport", "http"},
                                                                  {"authType", authType},
                                                                  {"enabled", true}}));
}

}  // namespace corvane::app::admin
