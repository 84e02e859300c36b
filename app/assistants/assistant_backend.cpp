/*
 * Turns document values into tagged JSON, sends them to a named backend function and turns the
 * answer back into document values or a typed error. Library actions pass through call, which adds
 * the action, tenant and environment, and then through callFunction; lessons go to callFunction
 * directly. callFunction encodes, calls, looks for an error text and decodes, in that order, so
 * its callers see only document maps or exceptions. The functions near the end turn such an
 * exception into a text or key for the user.
 */
#include "assistants/assistant_backend.h"


#include <QDateTime>
#include <QTimeZone>

#include "assistants/assistant_constants.h"
#include "assistants/localized_texts.h"
#include "corvane/backend/backend_error.h"
#include "corvane/backend/document_path.h"
#include "corvane/backend/functions.h"
#include "corvane/core/http_client.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/cloud_only_callables.h"
#include "corvane/foundation/l10n.h"

namespace corvane::assistants {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

namespace {

// The text of a key when the catalogues know it; a text without a "." is
// never taken for a key.
std::optional<std::string> knownKeyText(const std::string& text) {
  if (text.find('.') == std::string::npos) return std::nullopt;
  std::string translated = foundation::L10n::localized(text);
  // A lookup that returns the key itself is read as "not in the catalogues", so callers can fall
  // back to another text.
  if (translated == text) return std::nullopt;
  return translated;
}

}  // namespace

std::string AssistantError::description() const {
  // Decided by the code before what() is read: for this case what() is the bare word
  // "unavailable", which has no "." and would reach the user untranslated.
  if (code() == AssistantErrorCode::unavailable) return localized(keys::kOwnership);
  const std::string text = what();
  return knownKeyText(text).value_or(text);
}

std::optional<backend::Timestamp> parseIsoText(std::string_view text) {
  const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // The form with milliseconds goes first. "2025-03-07T14:05:00Z" does not fit it and is read by
  // the second format.
  for (const char* format : {"yyyy-MM-ddTHH:mm:ss.zzzZ", "yyyy-MM-ddTHH:mm:ssZ"}) {
    QDateTime parsed = QDateTime::fromString(qtext, QString::fromLatin1(format));
    if (!parsed.isValid()) continue;
    // The "Z" in the formats is only a letter to match, so the parsed time counts as local.
    // Setting the zone keeps the clock reading and makes it UTC; without this, 14:05 read on a
    // machine at UTC+1 would become 13:05 UTC.
    parsed.setTimeZone(QTimeZone::utc());
    return backend::Timestamp::fromUnixMillis(parsed.toMSecsSinceEpoch());
  }
  return std::nullopt;
}

AssistantBackend::AssistantBackend(foundation::FunctionGateway& functions, std::string tenant)
    : functions_(functions), tenant_(std::move(tenant)) {}

// Tags are applied at every depth, because lists and maps call this again for their elements and
// only the remaining values reach toJSON. It is not the inverse of decodeValue: a timestamp sent
// as "__date" would be read back as a plain map, since answers use "__timestamp".
JSONValue AssistantBackend::encodeValue(const DocumentValue& value) {
  if (const auto* reference = value.referenceValue()) return JSONValue::object({{"__ref", reference->path}});
  if (const auto time = value.timestampValue()) return JSONValue::object({{"__date", isoMillisText(*time)}});
  if (const auto* list = value.arrayValue()) {
    JSONValue out = JSONValue::array();
    for (const auto& element : *list) out.push_back(encodeValue(element));
    return out;
  }
  if (const auto* map = value.mapValue()) {
    JSONValue out = JSONValue::object();
    for (const auto& [key, member] : *map) out[key] = encodeValue(member);
    return out;
  }
  return value.toJSON();
}

DocumentValue AssistantBackend::decodeValue(const JSONValue& value) const {
  if (const auto* list = value.arrayValue()) {
    DocumentValue::Array out;
    out.reserve(list->size());
    for (const auto& element : *list) out.push_back(decodeValue(element));
    return DocumentValue(std::move(out));
  }
  if (const auto* map = value.objectValue()) {
    // A text under "__ref" decides for the whole map, and other members beside it are dropped. A
    // "__ref" of another type falls through and is decoded as an ordinary member.
    if (const auto* path = map->find("__ref"); path && path->isString()) {
      const std::string database = tenant_ == "default" ? std::string(backend::kDefaultDatabase) : tenant_;
      return DocumentValue(backend::DocumentReference{database, *path->stringValue()});
    }
    if (const auto* text = map->find("__timestamp"); text && text->isString()) {
      if (const auto time = parseIsoText(*text->stringValue())) return DocumentValue(*time);
    }
    DocumentValue::Map out;
    for (const auto& [key, member] : *map) out.emplace(key, decodeValue(member));
    return DocumentValue(std::move(out));
  }
  return DocumentValue::fromJSON(value);
}

DocumentData AssistantBackend::callFunction(std::string_view name, const DocumentData& data,
                                            std::optional<double> timeoutSeconds, std::stop_token stop) const {
  foundation::BackendCallable callable(functions_, std::string(name), timeoutSeconds);
  const JSONValue answer = callable.call(encodeValue(DocumentValue(data)), std::move(stop));
  // An answer that is no object ends here as an empty map, not as an error. read then reports the
  // record as unavailable, and readList returns no records.
  if (!answer.isObject()) return {};
  // Checked on the raw answer, before decoding. An "error" that is empty or not a text does not
  // count as a failure and stays in the returned map.
  if (const auto* error = answer.member("error"); error && error->isString() && !error->stringValue()->empty()) {
    throw AssistantError::server(*error->stringValue());
  }
  DocumentValue decoded = decodeValue(answer);
  // Even an object can decode to something other than a map: an answer that is itself {"__ref":
  // path} becomes a reference and gives an empty result.
  if (auto* map = decoded.mutableMap()) return std::move(*map);
  return {};
}

DocumentData AssistantBackend::call(std::string_view action, DocumentData payload, std::stop_token stop) const {
  payload.insert_or_assign("action", DocumentValue(std::string(action)));
  payload.insert_or_assign("tenant", DocumentValue(tenant_));
  payload.insert_or_assign("env", DocumentValue(std::string(kEnvironment)));
  return callFunction(kManageFunction, payload, kManageTimeoutSeconds, std::move(stop));
}

// Runs before callFunction encodes the payload, so encodeValue finds no timestamps left to tag and
// the dates arrive as plain texts. References are left alone here and still get their "__ref" tag
// there.
DocumentValue AssistantBackend::encodeForSave(const DocumentValue& value) {
  if (const auto time = value.timestampValue()) return DocumentValue(isoMillisText(*time));
  if (const auto* list = value.arrayValue()) {
    DocumentValue::Array out;
    out.reserve(list->size());
    for (const auto& element : *list) out.push_back(encodeForSave(element));
    return DocumentValue(std::move(out));
  }
  if (const auto* map = value.mapValue()) {
    DocumentValue::Map out;
    for (const auto& [key, member] : *map) out.emplace(key, encodeForSave(member));
    return DocumentValue(std::move(out));
  }
  return value;
}

DocumentData AssistantBackend::savePayload(DocumentData record, const std::string& status,
                                           const std::optional<std::string>& expectedRevision, bool expectNew) {
  // The CMS metadata and the retention date are the backend's.
  record.erase("_fl_meta_");
  record.erase("vervaltOp");
  // This mark goes inside the record, while the expected revision goes beside it in the payload.
  // Either one is left out when not wanted, rather than sent as false or empty.
  if (expectNew) record.insert_or_assign("expectNew", DocumentValue(true));
  DocumentData payload{{"record", encodeForSave(DocumentValue(std::move(record)))},
                       {"status", DocumentValue(status)},
                       {"clearExpiry", DocumentValue(false)}};
  if (expectedRevision) payload.emplace("expectedRevision", DocumentValue(*expectedRevision));
  return payload;
}

void AssistantBackend::save(DocumentData record, const std::string& status,
                            const std::optional<std::string>& expectedRevision, bool expectNew,
                            std::stop_token stop) const {
  (void)call("save", savePayload(std::move(record), status, expectedRevision, expectNew), std::move(stop));
}

void AssistantBackend::remove(const std::string& id, std::stop_token stop) const {
  (void)call("delete", {{"id", DocumentValue(id)}}, std::move(stop));
}

void AssistantBackend::saveLesson(DocumentData record, const std::string& status, std::stop_token stop) const {
  // Unlike save, the record does not pass through encodeForSave, so its timestamps travel as
  // tagged "__date" maps.
  record.erase("_fl_meta_");
  record.erase("vervaltOp");
  (void)callFunction("saveLesson",
                     {{"record", DocumentValue(std::move(record))},
                      {"tenant", DocumentValue(tenant_)},
                      {"env", DocumentValue(std::string(kEnvironment))},
                      {"status", DocumentValue(status)}},
                     kSaveLessonTimeoutSeconds, std::move(stop));
}

std::vector<DocumentData> AssistantBackend::readList(const DocumentValue::Array& constraints,
                                                     std::stop_token stop) const {
  // The answer needs to stay a named local: the iterator and the list pointer below point into it.
  const DocumentData answer = call("read-list", {{"constraints", DocumentValue(constraints)}}, std::move(stop));
  std::vector<DocumentData> records;
  const auto found = answer.find("records");
  if (found == answer.end()) return records;
  const auto* list = found->second.arrayValue();
  if (list == nullptr) return records;
  for (const auto& element : *list) {
    const auto* map = element.mapValue();
    if (map == nullptr) return {};  // not a list of records: none
    records.push_back(*map);
  }
  return records;
}

DocumentData AssistantBackend::read(const std::string& id, std::stop_token stop) const {
  const DocumentData answer = call("read", {{"id", DocumentValue(id)}}, std::move(stop));
  const auto found = answer.find("record");
  // An error text from the backend has already been thrown by callFunction, so this covers an
  // answer that came without complaint but holds no record map.
  if (found == answer.end() || found->second.mapValue() == nullptr) throw AssistantError::unavailable();
  return *found->second.mapValue();
}

std::string friendlyErrorMessage(const std::exception& error) {
  using backend::FunctionsErrorCode;
  // The first match decides, so this test precedes the type tests, which would give the same error
  // a more general text.
  if (foundation::isCloudOnlyError(error)) return localized(foundation::kNeedsCloudBackendKey);
  if (const auto* call = dynamic_cast<const backend::FunctionsError*>(&error)) {
    // A known key in the message wins over the error code, which lets the backend choose its own
    // text whatever code it sends.
    if (auto text = knownKeyText(call->what())) return *text;
    switch (call->code()) {
      case FunctionsErrorCode::deadlineExceeded:
      case FunctionsErrorCode::unavailable: return localized(keys::kOffline);
      case FunctionsErrorCode::permissionDenied: return localized(keys::kOwnership);
      case FunctionsErrorCode::unimplemented: return localized(keys::kNotServed);
      default: return localized(keys::kGeneric);
    }
  }
  if (dynamic_cast<const core::HttpError*>(&error) != nullptr) return localized(keys::kOffline);
  if (const auto* assistant = dynamic_cast<const AssistantError*>(&error)) return assistant->description();
  if (dynamic_cast<const backend::BackendError*>(&error) != nullptr) return localized(keys::kGeneric);
  return error.what();
}

std::string friendlyErrorMessage(const std::exception_ptr& error) {
  try {
    // Rethrowing gives access to the exception behind the pointer. A null pointer, or an exception
    // not derived from std::exception, ends at the generic text below.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return friendlyErrorMessage(e);
  } catch (...) {
  }
  return localized(keys::kGeneric);
}

std::string_view aiEditErrorKey(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    // Only this case has a key of its own. A null pointer and all other exceptions reach the last
    // line, and the caller gets a key, not a translated text.
    if (foundation::isCloudOnlyError(e)) return foundation::kNeedsCloudBackendKey;
  } catch (...) {
  }
  return "ASSISTANTS.AI_EDIT.ERROR";
}

std::string nameBasedUUID(std::string_view namespaceUUID, std::string_view name) {
  // An empty string means that no UUID could be made, so callers need to test for it before using
  // the result as an id.
  return core::nameBasedUuid(namespaceUUID, name).value_or(std::string());
}

}  // namespace corvane::assistants
