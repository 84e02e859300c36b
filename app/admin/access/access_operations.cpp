/*
 * Reads and writes the tenant's limits record and lists the temporary access now running, all
 * through the administration model. Reads check access before and after the blocking call, and the
 * write goes out as one guarded write that carries the values the screen loaded.
 */
#include "admin/access/access_operations.h"

#include <array>

#include "corvane/backend/document_database.h"
#include "corvane/backend/query.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using backend::FieldPath;
using backend::Source;
using core::JSONValue;


}  // namespace

std::optional<AdminManagedRecord> loadLimits(NativeAdminModel& model, std::stop_token stop) {
  model.ensureAccess();
  const auto documents = model.db().query(model.publishedQuery("limieten").limit(1), Source::server, stop).documents;
  // Checked again because the query blocks: access that held before it may be gone once the answer
  // is in.
  model.ensureAccess();
  for (const auto& document : documents)
    if (document.exists()) return AdminManagedRecord{document.id(), *document.data};
  return std::nullopt;
}

void saveLimits(NativeAdminModel& model, const std::string& id, const backend::DocumentData& existing,
                const JSONValue& fields, std::stop_token stop) {
  // Checked first, since the id is pasted straight into the document path below.
  if (!isDocumentID(id)) throw unavailable("the limits record has no valid id");
  if (!fields.isObject() || fields.objectValue()->empty()) throw unavailable("no limits fields to write");
  GuardedWrite write(DocumentPath("limieten/" + id));
  write.schema = "limieten";
  write.status = "publish";
  write.stampAuthor = true;
  for (const auto& [key, value] : *fields.objectValue()) {
    // A key with a dot, such as "a.b", is refused too, which keeps `fields` to top-level keys. The
    // write is sent only after the loop, so a refusal at a later key leaves nothing half written.
    if (key == "_fl_meta_" || key.find('.') != std::string::npos)
      throw unavailable("the record's metadata is not the caller's to write");
    write.changes.emplace_back(FieldPath(key), DocumentValue::fromJSON(value));
    // Each written field must still hold what the screen loaded; other
    // fields may change meanwhile (the policy save mirrors its switches).
    const auto stored = existing.find(key);
    // With "UTC" loaded and "Europe/Paris" to write, the expected value is "UTC". A key the loaded
    // record lacked is expected as a default DocumentValue.
    write.expected.push_back({FieldPath(key), stored == existing.end() ? DocumentValue() : stored->second});
  }
  model.guardedWrite(model.db(), write, stop);
}

std::vector<JSONValue> listActiveAiAccess(NativeAdminModel& model, std::stop_token stop) {
  model.ensureAccess();
  const JSONValue answer =
      model.services().call("listActiveAiAccess", JSONValue::object({{"tenantId", model.tenantKey()}}), std::nullopt, stop);
  model.ensureAccess();
  const JSONValue* rows = answer.isObject() ? answer.member("targets") : nullptr;
  if (rows == nullptr || !rows->isArray()) return {};
  std::vector<JSONValue> out;
  for (const auto& row : *rows->arrayValue()) {
    // One row that is not a map empties the whole answer; a partial list is not returned.
    if (!row.isObject()) return {};
    out.push_back(row);
  }
  return out;
}

}  // namespace corvane::app::admin
