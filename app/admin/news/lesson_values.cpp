/*
 * Reads fields from loosely typed lesson documents and builds the queries, payloads and records
 * used to load, save, copy and share lessons. The readers treat a missing field and one of the
 * wrong type alike, as empty or none, so callers need no type checks of their own. Loading is a
 * filtered database query; saving is a backend call, for which the document's values are first
 * turned into plain JSON.
 */
#include "admin/news/lesson_values.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "admin/model/native_admin_model.h"
#include "corvane/core/uuid.h"

namespace corvane::app::admin {

using backend::DocumentData;
using backend::DocumentReference;
using backend::DocumentValue;
using core::JSONValue;

namespace {

// Null when the field is missing or holds no map. The pointer leads into `data`, so it may be used
// only while that document lives unchanged.
const DocumentData* metaOf(const DocumentData& data) {
  const auto it = data.find("_fl_meta_");
  return it == data.end() ? nullptr : it->second.mapValue();
}

}  // namespace

std::string lessonText(const DocumentData& data, std::string_view key) {
  const auto it = data.find(key);
  if (it == data.end()) return {};
  const std::string* text = it->second.stringValue();
  return text ? *text : std::string();
}

std::optional<backend::Timestamp> lessonCreatedDate(const DocumentData& data) {
  const DocumentData* meta = metaOf(data);
  if (meta == nullptr) return std::nullopt;
  const auto it = meta->find("createdDate");
  if (it == meta->end()) return std::nullopt;
  const DocumentValue& value = it->second;
  // The stored date may have three forms, tried in turn: a timestamp, RFC 3339 text, or a number
  // of milliseconds since 1970.
  if (auto stamp = value.timestampValue()) return stamp;
  if (const std::string* text = value.stringValue()) return backend::Timestamp::parseRfc3339(*text);
  if (value.isNumber()) {
    // The integer comes first because a double holds whole numbers exactly only up to 2^53. A
    // fraction is cut off: 1500.9 becomes 1500 ms.
    if (auto whole = value.integerValue()) return backend::Timestamp::fromUnixMillis(*whole);
    if (auto number = value.numberValue()) return backend::Timestamp::fromUnixMillis(static_cast<std::int64_t>(*number));
  }
  return std::nullopt;
}

std::optional<std::string> lessonStatus(const DocumentData& data) {
  const DocumentData* meta = metaOf(data);
  if (meta == nullptr) return std::nullopt;
  const auto it = meta->find("status");
  if (it == meta->end() || it->second.stringValue() == nullptr) return std::nullopt;
  return *it->second.stringValue();
}

// An empty optional never equals a text, so a lesson without a readable status counts as not
// published.
bool lessonIsPublished(const DocumentData& data) { return lessonStatus(data) == "publish"; }

// The time is in UTC and fractions of a second are dropped: seconds = 0 gives
// "1970-01-01T00:00:00Z". tm_year counts from 1900 and tm_mon from 0, hence the additions.
std::string iso8601Seconds(const backend::Timestamp& timestamp) {
  const std::time_t seconds = static_cast<std::time_t>(timestamp.seconds);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return buffer;
}

// References and timestamps are caught before the toJSON() fallback, and lists and maps recurse,
// so both get their special form at any depth. A reference to "scholen/a" becomes {"__ref":
// "scholen/a"}; its database name is not sent.
JSONValue callableValue(const DocumentValue& value) {
  if (const DocumentReference* reference = value.referenceValue())
    return JSONValue::object({{"__ref", reference->path}});
  if (auto stamp = value.timestampValue()) return JSONValue(iso8601Seconds(*stamp));
  if (const auto* elements = value.arrayValue()) {
    JSONValue out = JSONValue::array();
    for (const auto& element : *elements) out.push_back(callableValue(element));
    return out;
  }
  if (const auto* members = value.mapValue()) return callableValue(*members);
  return value.toJSON();
}

JSONValue callableValue(const DocumentData& data) {
  JSONValue out = JSONValue::object();
  for (const auto& [key, value] : data) out[key] = callableValue(value);
  return out;
}

JSONValue saveLessonPayload(const DocumentData& record, std::string_view tenantKey, std::string_view status) {
  // Erasing from a copy leaves the caller's record whole, and erasing an absent key does nothing.
  // The status travels beside the record, since the metadata that holds it is taken out here.
  DocumentData sent = record;
  sent.erase("_fl_meta_");
  sent.erase("vervaltOp");
  return JSONValue::object({{"record", callableValue(sent)},
                            {"tenant", std::string(tenantKey)},
                            {"env", "production"},
                            {"status", std::string(status)}});
}

void saveLesson(NativeAdminModel& model, const DocumentData& record, std::string_view status,
                const std::string& refusedMessage, std::stop_token stop) {
  const JSONValue answer =
      model.services().call("saveLesson", saveLessonPayload(record, model.tenantKey(), status), std::nullopt, stop);
  // Only a reply map whose "success" is true counts as saved. A list, a map without the key and a
  // false value all end in AdminFailure with the caller's message; an exception from the call
  // itself passes through.
  const JSONValue* success = answer.isObject() ? answer.member("success") : nullptr;
  if (success == nullptr || success->boolValue() != true)
    throw AdminFailure(refusedMessage);
}

backend::Query lessonsQuery(std::string_view tenantKey, const std::string& databaseName, const std::string& schoolID) {
  auto query = backend::Query(backend::CollectionPath("lessen"))
                   .whereEqualTo("_fl_meta_.env", DocumentValue("production"))
                   .whereEqualTo("_fl_meta_.locale", DocumentValue(std::string(tenantKey)))
                   .whereEqualTo("_fl_meta_.schema", DocumentValue("lessen"));
  // The school is matched as a reference, so the filter value has to be one too, database name
  // included. With an empty id the query covers the whole tenant.
  if (!schoolID.empty())
    query = query.whereEqualTo("school", DocumentValue(DocumentReference{databaseName, "scholen/" + schoolID}));
  return query;
}

std::vector<AdminManagedRecord> loadLessons(NativeAdminModel& model, std::stop_token stop) {
  // The central tenant gets an empty list without a request.
  if (model.tenantKey() == NativeAdminModel::kCentralTenant) return {};
  const std::string school = model.schoolID();
  const auto snapshot =
      model.db().query(lessonsQuery(model.tenantKey(), model.db().name(), school), backend::Source::server, stop);
  std::vector<AdminManagedRecord> rows;
  // The existence check has to come before the dereference of document.data.
  for (const auto& document : snapshot.documents)
    if (document.exists()) rows.push_back({document.id(), *document.data});
  return rows;
}

// Only the "id" field changes; the metadata and the sharing lists are copied along as they are.
DocumentData lessonCopy(const DocumentData& data, const std::string& newID) {
  DocumentData copy = data;
  copy["id"] = DocumentValue(newID);
  return copy;
}

std::string newLessonID() { return core::randomUuid(); }

std::vector<std::string> lessonSharedPaths(const DocumentData& data) {
  std::vector<std::string> paths;
  const auto it = data.find("gedeeldMetGroepen");
  if (it == data.end()) return paths;
  const auto* elements = it->second.arrayValue();
  if (elements == nullptr) return paths;
  for (const auto& element : *elements) {
    const DocumentReference* reference = element.referenceValue();
    // One element that is not a reference voids the whole list: two references followed by a text
    // give no paths, not two.
    if (reference == nullptr) return {};
    paths.push_back(reference->path);
  }
  return paths;
}

DocumentData lessonShareRecord(const AdminManagedRecord& lesson, const std::vector<std::string>& chosenPaths,
                               const std::string& databaseName, const std::string& ownEmployeeID) {
  // std::unique removes only neighbouring duplicates, so the sort must come first: b, a, b becomes
  // a, b.
  std::vector<std::string> sorted = chosenPaths;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  DocumentValue::Array groups;
  for (const auto& path : sorted) groups.emplace_back(DocumentReference{databaseName, path});

  // A stored list is taken over whole when every element is a reference. An empty list passes too,
  // as all_of is true for no elements, so the own employee is not added to it.
  DocumentValue::Array employees;
  bool kept = false;
  if (const auto it = lesson.data.find("gedeeldMetMedewerkers"); it != lesson.data.end()) {
    if (const auto* elements = it->second.arrayValue();
        elements && std::all_of(elements->begin(), elements->end(),
                                [](const DocumentValue& v) { return v.referenceValue() != nullptr; })) {
      employees = *elements;
      kept = true;
    }
  }
  // Without a usable stored list the lesson is shared with the own employee, or with nobody when
  // that id is empty.
  if (!kept && !ownEmployeeID.empty())
    employees.emplace_back(DocumentReference{databaseName, "medewerkers/" + ownEmployeeID});
  return DocumentData{{"id", DocumentValue(lesson.id)},
                      {"gedeeldMetGroepen", DocumentValue(std::move(groups))},
                      {"gedeeldMetMedewerkers", DocumentValue(std::move(employees))}};
}

}  // namespace corvane::app::admin
