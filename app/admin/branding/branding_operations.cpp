/*
 * Loads the tenant or one school as a branding target, judges whether the administrator may change
 * it, writes changed keys back and calls the branding functions of the backend. loadBrandingTarget
 * stores the write right in the target's data, but saving and calling do not rely on that loaded
 * answer: both go through freshWritable, which loads the target again. A save then compares the
 * stored record, inside its transaction, with the data the editor started from. The right to write
 * and the freshness of the edit are thus two separate checks, and both must pass.
 */
#include "admin/branding/branding_operations.h"

#include <algorithm>
#include <array>

#include "admin/model/native_admin_model.h"
#include "admin/values/branding_values.h"
#include "corvane/backend/document_database.h"

namespace corvane::app::admin {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentValue;
using backend::FieldPath;
using core::JSONValue;

namespace {

// callBrandingFunction refuses a name that is not in this list, so a new callable has to be added
// here first. The array has static storage, which keeps the span from brandingFunctionNames()
// valid.
constexpr std::array<std::string_view, 4> kBrandingFunctions{"detecteerHuisstijlVanWebsite", "uploadBrandingLogo",
                                                             "prepareBrandingLogo", "downloadBrandingLogo"};

// The pointer leads into `data` and holds as long as that map lives unchanged.
const DocumentValue* field(const DocumentData& data, std::string_view key) {
  const auto it = data.find(key);
  return it == data.end() ? nullptr : &it->second;
}

// A null map, a missing key and a value that is no text all give the empty text, so the result of
// mapAt can be passed in unchecked.
std::string textAt(const DocumentData* map, std::string_view key) {
  if (map == nullptr) return {};
  const DocumentValue* value = field(*map, key);
  return value && value->stringValue() ? *value->stringValue() : std::string();
}

const DocumentData* mapAt(const DocumentData& data, std::string_view key) {
  const DocumentValue* value = field(data, key);
  return value ? value->mapValue() : nullptr;
}

// All four values must match. "locale" holds the tenant's key, so a record of another tenant fails
// here even when its path was found.
bool metaIs(const DocumentData& data, std::string_view tenant, std::string_view schema) {
  const DocumentData* meta = mapAt(data, "_fl_meta_");
  return meta && textAt(meta, "env") == "production" && textAt(meta, "locale") == tenant &&
         textAt(meta, "schema") == schema && textAt(meta, "status") == "publish";
}

// The value at "a.b" of a JSON map; null when any step is missing.
JSONValue jsonAt(const JSONValue& data, std::string_view first, std::string_view second) {
  const JSONValue* outer = data.isObject() ? data.member(first) : nullptr;
  const JSONValue* inner = outer && outer->isObject() ? outer->member(second) : nullptr;
  return inner ? *inner : JSONValue();
}

// Gives the empty text in the same cases as textAt, so a maker read from the loaded JSON can be
// compared with one read from the stored record.
std::string jsonText(const JSONValue& data, std::string_view first, std::string_view second) {
  const JSONValue value = jsonAt(data, first, second);
  return value.isString() ? *value.stringValue() : std::string();
}

// The update flags of `right` (a map holding "update"): every flag, or the
// own-records flag with the record's maker being `uid`.
bool updateAllowed(const DocumentValue* right, const std::string& createdBy, const std::string& uid) {
  const DocumentValue* update = right ? right->member("update") : nullptr;
  if (update == nullptr || update->mapValue() == nullptr) return false;
  // A missing flag and one that is no boolean count as not set.
  const auto flag = [&](std::string_view name) {
    const DocumentValue* value = update->member(name);
    return value && value->boolValue() == true;
  };
  if (flag("alleRecords") || flag("tenantRecords")) return true;
  // Without the test on `uid`, an empty user id would equal the empty maker of a record that names
  // none.
  return flag("eigenRecords") && !uid.empty() && createdBy == uid;
}

// Reads the target anew: the same record, and still writable.
NativeAiPolicyTarget freshWritable(NativeAdminModel& model, const NativeAiPolicyTarget& target, std::stop_token stop) {
  if (target.scope != "tenant" && target.scope != "school") throw unavailable("not a branding target");
  // The tenant is asked for with an empty school, so its id comes from the model as it is now.
  // Comparing the ids below catches a target that was loaded for another tenant.
  NativeAiPolicyTarget fresh = loadBrandingTarget(model, target.scope == "school" ? target.sourceID : "", stop);
  const JSONValue* writable = fresh.data.member("_nativeCanWriteModels");
  if (fresh.sourceID != target.sourceID || writable == nullptr || writable->boolValue() != true)
    throw unavailable("the branding may not be changed by this administrator");
  return fresh;
}

}  // namespace

std::span<const std::string_view> brandingFunctionNames() noexcept { return kBrandingFunctions; }

AdminManagedRecord loadSchoolRecord(NativeAdminModel& model, const std::string& school, std::stop_token stop) {
  model.ensureAccess();
  // The id becomes part of a document path below, so its form is checked before anything is read.
  if (!isDocumentID(school)) throw unavailable("not a school id");
  const auto schools = model.schools();
  const bool own = std::any_of(schools.begin(), schools.end(), [&](const AdminSchool& s) { return s.id == school; });
  if (!own && !model.hasRole("badmin") && !model.hasRole("super")) throw unavailable("not a school of this administrator");
  const auto document = model.db().get(DocumentPath("scholen/" + school), backend::Source::server, stop);
  // The schools list and the roles say who may ask; this check on the record itself says whether
  // it is a published school of this tenant.
  if (!document.exists() || !metaIs(*document.data, model.tenantKey(), "scholen"))
    throw unavailable("the school is missing or unpublished");
  return {school, *document.data};
}

bool canWriteSchoolBranding(NativeAdminModel& model, const AdminManagedRecord& school, const JSONValue& parentBranding,
                            std::stop_token stop) {
  if (model.hasRole("super")) return true;
  if (!model.hasRole("admin")) return false;
  const JSONValue* allow = parentBranding.isObject() ? parentBranding.member("allowSchoolBranding") : nullptr;
  if (allow == nullptr || allow->boolValue() != true) return false;
  // The "admin" role is not enough: the school must also be in the administrator's own list,
  // although loadSchoolRecord lets a "badmin" read others.
  const auto schools = model.schools();
  if (std::none_of(schools.begin(), schools.end(), [&](const AdminSchool& s) { return s.id == school.id; })) return false;
  // The stored right is read last, after the role, the tenant's switch and the school list have
  // passed. It lies at "tenant", "scholen", "update" in the role's record.
  const auto permission = model.db().get(DocumentPath("permissies/admin"), backend::Source::server, stop);
  if (!permission.exists()) return false;
  const DocumentValue* tenant = field(*permission.data, "tenant");
  const DocumentValue* scholen = tenant ? tenant->member("scholen") : nullptr;
  return updateAllowed(scholen, textAt(mapAt(school.data, "_fl_meta_"), "createdBy"), model.uid());
}

NativeAiPolicyTarget loadBrandingTarget(NativeAdminModel& model, const std::string& school, std::stop_token stop) {
  // The tenant is loaded for a school too, because its branding is what the school inherits and
  // holds the switch that canWriteSchoolBranding needs.
  NativeAiPolicyTarget tenant = model.canWriteModels(stop);
  if (school.empty()) return tenant;
  AdminManagedRecord record = loadSchoolRecord(model, school, stop);
  JSONValue parent = tenant.data.isObject() && tenant.data.member("branding") && tenant.data.member("branding")->isObject()
                         ? *tenant.data.member("branding")
                         : JSONValue::object();
  const bool writable = canWriteSchoolBranding(model, record, parent, stop);
  JSONValue data = backend::documentDataToJSON(record.data);
  // These two keys are added to the JSON copy alone. saveBranding writes under "branding", so they
  // do not reach the stored record.
  data["_nativeParentBranding"] = parent;
  data["_nativeCanWriteModels"] = writable;
  // The reads above may take a while, so access is checked once more before the data is handed
  // out.
  model.ensureAccess();
  NativeAiPolicyTarget target;
  target.scope = "school";
  target.sourceID = school;
  const std::string name = textAt(&record.data, "naam");
  target.title = name.empty() ? school : name;
  target.data = std::move(data);
  return target;
}

void saveBranding(NativeAdminModel& model, const JSONValue& changes, const NativeAiPolicyTarget& target,
                  std::stop_token stop) {
  // An empty or invalid change is refused here, before the database is asked for anything.
  if (!changes.isObject() || changes.objectValue()->empty() || !brandingValuesAreValid(changes))
    throw unavailable("invalid branding changes");
  const bool school = target.scope == "school";
  (void)freshWritable(model, target, stop);
  if (school && changes.member("allowSchoolBranding") != nullptr)
    throw unavailable("a school does not decide on school branding");

  backend::DocumentDatabase& database = school ? model.db() : model.global();
  const DocumentPath path((school ? "scholen/" : "tenants/") + target.sourceID);
  const std::string tenantKey = model.tenantKey();
  // The maker as the editor loaded it is taken from `target`, not from the fresh read, so that a
  // change of maker since then is noticed in the transaction.
  const std::string loadedMaker = jsonText(target.data, "_fl_meta_", "createdBy");
  database.runTransaction(
      [&](backend::Transaction& transaction) {
        const auto document = transaction.get(path);
        if (!document.exists()) throw unavailable("the branding's record is gone");
        const DocumentData& stored = *document.data;
        if (!metaIs(stored, tenantKey, school ? "scholen" : "tenant"))
          throw unavailable("the branding's record is no longer published here");
        if (textAt(mapAt(stored, "_fl_meta_"), "createdBy") != loadedMaker)
          throw unavailable("the branding's record changed hands");
        // The list is built inside the function and nothing captured is altered, so running the
        // function again starts from the newly read record.
        std::vector<std::pair<FieldPath, DocumentValue>> update{
            {FieldPath("_fl_meta_.lastModifiedDate"), DocumentValue::serverTimestamp()}};
        const DocumentData* branding = mapAt(stored, "branding");
        for (const auto& [key, value] : *changes.objectValue()) {
          const DocumentValue* current = branding ? field(*branding, key) : nullptr;
          const JSONValue now = current ? current->toJSON() : JSONValue();
          // If the editor loaded "#112233" and the record now holds "#445566", the whole save
          // stops. A key absent both times is null on both sides and passes. Keys outside
          // `changes` are not compared, so edits of different keys by two administrators can both
          // be kept.
          if (now != jsonAt(target.data, "branding", key)) throw unavailable("the branding was changed meanwhile");
          // Each key gets its own path below "branding"; the map is not written as a whole, which
          // would drop keys changed by others.
          update.emplace_back(FieldPath::fromSegments({"branding", key}), DocumentValue::fromJSON(value));
        }
        transaction.update(path, std::move(update));
      },
      {}, stop);
}

JSONValue callBrandingFunction(NativeAdminModel& model, std::string_view name, const NativeAiPolicyTarget& target,
                               JSONValue payload, std::stop_token stop) {
  model.ensureAccess();
  if (std::find(kBrandingFunctions.begin(), kBrandingFunctions.end(), name) == kBrandingFunctions.end())
    throw unavailable("not a branding function");
  const NativeAiPolicyTarget fresh = freshWritable(model, target, stop);
  if (!payload.isObject()) payload = JSONValue::object();
  // Set after the caller's payload is taken over, so a "tenant" or, for a school, a "schoolId"
  // already in it is replaced by the checked one.
  payload["tenant"] = model.tenantKey();
  if (fresh.scope == "school") payload["schoolId"] = fresh.sourceID;
  JSONValue answer = model.services().call(std::string(name), payload, 65.0, stop);
  // The call may last up to 65 seconds, so access is checked again before its answer is used.
  model.ensureAccess();
  if (!answer.isObject()) throw unavailable("the branding function answered no map");
  return answer;
}

}  // namespace corvane::app::admin
