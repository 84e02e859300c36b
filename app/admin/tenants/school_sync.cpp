/*
 * Puts a super-role check and a school check in front of each backend access for one school: a
 * named callable, a page of sync runs, and a settings write. Each function refuses bad arguments
 * it can judge locally first, then loads the school through checkSchool, and only then does its
 * own blocking work. The two functions that return data call ensureAccess after the backend has
 * answered and before handing anything on. The settings write instead repeats its conditions
 * inside a transaction, because the school may change after the first check.
 */
#include "admin/tenants/school_sync.h"

#include "admin/branding/branding_operations.h"
#include "admin/model/native_admin_model.h"
#include "admin/tenants/school_integration_values.h"
#include "admin/values/school_system_links.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/query.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentValue;
using backend::FieldPath;
using core::JSONValue;

// The school as the link's operations accept it.
void checkSchool(NativeAdminModel& model, const std::string& schoolId, std::stop_token stop) {
  // The role is tested before the load, so a user without it causes no database read. The loaded
  // record is dropped; the call matters only because it throws for a school it refuses.
  if (!model.hasRole("super")) throw unavailable("the school-system link is a platform administrator's");
  (void)loadSchoolRecord(model, schoolId, stop);
}

// The value at "somtodayConfig.<key>"; null when absent.
DocumentValue setting(const DocumentData& record, const std::string& key) {
  const auto config = record.find("somtodayConfig");
  const DocumentValue* value = config == record.end() ? nullptr : config->second.member(key);
  return value ? *value : DocumentValue();
}

}  // namespace

JSONValue callSyncFunction(NativeAdminModel& model, std::string_view name, const std::string& schoolId,
                           JSONValue payload, std::stop_token stop) {
  // Name and role are settled before checkSchool, so an unlisted name costs no read and never
  // reaches the services.
  if (!model.hasRole("super") || !isSchoolSyncFunction(name))
    throw unavailable("not a school-system callable of a platform administrator");
  checkSchool(model, schoolId, stop);
  // The key assignments below need a map, so a payload of another kind is replaced by an empty
  // one.
  if (!payload.isObject()) payload = JSONValue::object();
  payload["tenant"] = model.tenantKey();
  payload["schoolId"] = schoolId;
  const JSONValue answer = model.services().call(std::string(name), payload, schoolSyncTimeout(name), stop);
  model.ensureAccess();
  if (!answer.isObject()) throw unavailable("the school-system answer is no map");
  return answer;
}

std::vector<AdminManagedRecord> loadSyncLogs(NativeAdminModel& model, const std::string& schoolId,
                                             const std::optional<std::string>& after, std::stop_token stop) {
  checkSchool(model, schoolId, stop);
  const std::string logs = "scholen/" + schoolId + "/somtodaySyncLogs";
  auto query = backend::Query(backend::CollectionPath(logs))
                   .orderBy("startTime", backend::SortDirection::descending)
                   .limit(static_cast<std::int64_t>(kSyncLogPage));
  if (after) {
    if (!isDocumentID(*after)) throw unavailable("not a run id");
    // The query continues from a document, not from a bare id, so the run is fetched first. If it
    // no longer exists there is no position to continue from, and the call refuses rather than
    // starting again at the newest run.
    const auto start = model.db().get(DocumentPath(logs + "/" + *after), backend::Source::server, stop);
    if (!start.exists()) throw unavailable("the run the page starts after is gone");
    query = query.startAfter(start);
  }
  const auto page = model.db().query(query, backend::Source::server, stop);
  model.ensureAccess();
  std::vector<AdminManagedRecord> out;
  // Documents without data are skipped, which also makes the dereference valid; a page can
  // therefore hold fewer entries than the limit.
  for (const auto& document : page.documents)
    if (document.exists()) out.push_back({document.id(), *document.data});
  return out;
}

void saveSomtodaySettings(NativeAdminModel& model, const JSONValue& values, const std::string& schoolId,
                          const DocumentData& expected, const std::string& savedNotice, std::stop_token stop) {
  if (!model.hasRole("super") || !somtodayConfigValid(values)) throw unavailable("not valid Somtoday settings");
  checkSchool(model, schoolId, stop);
  const DocumentPath path("scholen/" + schoolId);
  const std::string tenant = model.tenantKey();
  model.db().runTransaction(
      [&](backend::Transaction& transaction) {
        // This read belongs to the transaction, so the checks below judge the record that the
        // update applies to, not the earlier one from checkSchool.
        const auto stored = transaction.get(path);
        if (!stored.exists()) throw unavailable("the school is gone");
        const auto meta = stored.data->find("_fl_meta_");
        const auto textOf = [&](const char* key) {
          const DocumentValue* value = meta == stored.data->end() ? nullptr : meta->second.member(key);
          return value && value->stringValue() ? *value->stringValue() : std::string();
        };
        if (meta == stored.data->end() || !meta->second.mapValue() || textOf("locale") != tenant ||
            textOf("env") != "production" || textOf("schema") != "scholen" || textOf("status") != "publish")
          throw unavailable("not a published school of this tenant");
        std::vector<std::pair<FieldPath, DocumentValue>> fields;
        for (const auto& [key, value] : *values.objectValue()) {
          // Only the keys being saved are compared. If the screen loaded "a" for a key and the
          // record now holds "b", the whole save is refused, even when the other keys still match.
          // A key missing on either side counts as a null value.
          if (!(setting(*stored.data, key) == setting(expected, key)))
            throw unavailable("the Somtoday settings were changed meanwhile");
          // Each key gets its own field path, so the update touches single entries; writing
          // "somtodayConfig" as one map would drop the keys not listed here.
          fields.emplace_back(FieldPath::fromSegments({"somtodayConfig", key}), DocumentValue::fromJSON(value));
        }
        fields.emplace_back(FieldPath::fromSegments({"somtodayConfig", "lastModifiedDate"}),
                            DocumentValue::serverTimestamp());
        transaction.update(path, std::move(fields));
      },
      {}, stop);
  // Reached only when the transaction did not throw, so a refused save leaves the notice as it
  // was.
  model.setNotice(savedNotice);
}

}  // namespace corvane::app::admin
