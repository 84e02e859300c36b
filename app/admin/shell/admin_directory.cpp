#include "admin/shell/admin_directory.h"

#include "admin/values/admin_text.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/query.h"

namespace corvane::app::admin {
namespace {

using backend::FunctionsError;
using backend::FunctionsErrorCode;
using core::JSONValue;

constexpr std::size_t kMaxHits = 50;

std::optional<std::string> text(const JSONValue& map, std::string_view key) {
  const auto* value = map.member(key);
  return value && value->isString() ? std::optional<std::string>(*value->stringValue()) : std::nullopt;
}

bool claim(const JSONValue& claims, std::string_view key) {
  const auto* value = claims.member(key);
  return value && value->boolValue() == true;
}

bool isKey(std::string_view key) {
  if (key.empty() || key.size() > 128) return false;
  for (const char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
  return true;
}

std::string stringField(const backend::DocumentSnapshot& document, std::string_view field) {
  const auto* value = document.get(backend::FieldPath(std::string(field)));
  return value && value->stringValue() ? *value->stringValue() : std::string();
}

JSONValue search(backend::LocalBackend& local, const JSONValue& data, const backend::CallContext& context) {
  if (!context.user) throw FunctionsError(FunctionsErrorCode::unauthenticated, "Sign in first.");
  const JSONValue& claims = context.claims;
  if (!claim(claims, "admin") && !claim(claims, "badmin") && !claim(claims, "super"))
    throw FunctionsError(FunctionsErrorCode::permissionDenied, "Only administrators search the directory.");
  const auto query = text(data, "query");
  const auto tenant = text(data, "tenant");
  if (!query || !tenant || !isKey(*tenant))
    throw FunctionsError(FunctionsErrorCode::invalidArgument, "query and a valid tenant are required.");
  if (!claim(claims, "super")) {
    // An administrator searches the tenant of their own account only.
    const auto account = local.database().get(backend::DocumentPath::fromSegments({"accounts", context.user->uid}));
    if (stringField(account, "tenant") != *tenant)
      throw FunctionsError(FunctionsErrorCode::permissionDenied, "This directory belongs to another tenant.");
  }
  const std::string wanted = lowerCased(trimmedWhitespace(*query));
  JSONValue results = JSONValue::array();
  if (wanted.size() < 2 || *tenant == "default") return JSONValue::object({{"results", results}});
  auto& database = local.database(*tenant);
  struct Source {
    const char* collection;
    const char* type;
    const char* context;
  };
  for (const Source source : {Source{"scholen", "school", "brinNummer"}, Source{"medewerkers", "employee", "email"},
                              Source{"leerlingen", "person", "email"}}) {
    const auto found = database.query(backend::Query(backend::CollectionPath(source.collection))
                                          .whereEqualTo("_fl_meta_.locale", *tenant)
                                          .whereEqualTo("_fl_meta_.status", "publish"));
    for (const auto& document : found.documents) {
      const std::string name = stringField(document, "naam");
      const std::string detail = stringField(document, source.context);
      if (!containsIgnoringCase(name, wanted) && !containsIgnoringCase(detail, wanted)) continue;
      results.push_back(JSONValue::object({{"type", source.type},
                                           {"id", document.id()},
                                           {"label", name.empty() ? document.id() : name},
                                           {"context", detail},
                                           {"searchValue", name.empty() ? detail : name},
                                           {"targetTenant", JSONValue::object({{"tenant", *tenant}})}}));
      if (results.arrayValue()->size() >= kMaxHits) return JSONValue::object({{"results", results}});
    }
  }
  return JSONValue::object({{"results", results}});
}

}  // namespace

std::vector<AdminSearchHit> adminSearchHits(const JSONValue& data) {
  std::vector<AdminSearchHit> hits;
  const auto* results = data.isObject() ? data.member("results") : nullptr;
  if (!results || !results->isArray()) return hits;
  for (const auto& result : *results->arrayValue())
    if (!result.isObject()) return {};
  for (const auto& result : *results->arrayValue()) {
    const auto type = text(result, "type");
    const auto id = text(result, "id");
    if (!type || !id) continue;
    AdminSearchHit hit;
    hit.type = *type;
    hit.id = *id;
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

void registerLocalAdminHandlers(backend::LocalBackend& local) {
  local.localFunctions().registerHandler(
      "searchAdminDirectoryFn",
      [&local](const JSONValue& data, const backend::CallContext& context) { return search(local, data, context); });
}

}  // namespace corvane::app::admin
