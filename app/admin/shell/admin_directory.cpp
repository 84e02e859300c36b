/*
 * Reads directory search answers into plain hits and picks the screen each one opens. A tenant
 * lookup goes through the administration model instead, because the tenants must be reloaded
 * before they are searched. The embedded backend's search handler is passed straight on to the
 * foundation library.
 */
#include "admin/shell/admin_directory.h"

#include <algorithm>

#include "admin/model/native_admin_model.h"
#include "corvane/foundation/local_handlers.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// A missing key and a value of another kind both give none, so callers need no type check of their
// own.
std::optional<std::string> text(const JSONValue& map, std::string_view key) {
  const auto* value = map.member(key);
  return value && value->isString() ? std::optional<std::string>(*value->stringValue()) : std::nullopt;
}

}  // namespace

std::optional<session::LoginTenant> findTenant(NativeAdminModel& model, const std::string& key, std::stop_token stop) {
  model.loadAdminTenants(stop);
  const auto tenants = model.adminTenants();
  const auto found = std::find_if(tenants.begin(), tenants.end(), [&](const session::LoginTenant& t) { return t.tenant == key; });
  if (found == tenants.end()) return std::nullopt;
  return *found;
}

std::vector<AdminSearchHit> adminSearchHits(const JSONValue& data) {
  std::vector<AdminSearchHit> hits;
  const auto* results = data.isObject() ? data.member("results") : nullptr;
  if (!results || !results->isArray()) return hits;
  // One entry that is not an object voids the whole answer: two good hits followed by a number
  // give an empty list. An object without a text id, by contrast, only drops itself in the loop
  // below.
  for (const auto& result : *results->arrayValue())
    if (!result.isObject()) return {};
  for (const auto& result : *results->arrayValue()) {
    const auto type = text(result, "type");
    const auto id = text(result, "id");
    if (!type || !id) continue;
    AdminSearchHit hit;
    hit.type = *type;
    hit.id = *id;
    // An empty text label is kept; only a missing or non-text one falls back to the id.
    hit.label = text(result, "label").value_or(*id);
    hit.context = text(result, "context").value_or("");
    hit.searchValue = text(result, "searchValue").value_or("");
    if (const auto* target = result.member("targetTenant"); target && target->isObject()) hit.targetTenant = text(*target, "tenant");
    hit.customerID = text(result, "customerId");
    hits.push_back(std::move(hit));
  }
  return hits;
}

std::string adminSearchHitRoute(const AdminSearchHit& hit) {
  if (hit.type == "board") return "klanten";
  if (hit.type == "school") return "scholen";
  if (hit.type == "employee") return "medewerkers";
  return "accounts";
}

void registerLocalAdminHandlers(backend::LocalBackend& local) { foundation::registerLocalDirectorySearch(local); }

}  // namespace corvane::app::admin
