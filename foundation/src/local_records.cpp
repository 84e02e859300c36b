/*
 * Turns the JSON of a call into checked values and refuses callers by throwing FunctionsError. The
 * claim tests build on each other: an administrator counts as staff, so requireStaff lets both
 * through. wireValue and optionalText see only the value they are given, not the caller, so access
 * has to be checked separately.
 */
#include "local_records.h"

#include "corvane/backend/functions.h"
#include "corvane/foundation/identifiers.h"

namespace corvane::foundation {

using core::JSONValue;

bool hasStaffClaim(const JSONValue& claims) {
  return hasAdminClaim(claims) || claims.flag("medewerker") == true;
}

bool hasAdminClaim(const JSONValue& claims) {
  for (const char* name : {"admin", "badmin", "super"})
    if (claims.flag(name) == true) return true;
  return false;
}

std::string callersTenant(const JSONValue& data, const backend::CallContext& context) {
  // Checked before the argument, so a caller who is not signed in gets that refusal even when the
  // tenant is invalid too.
  backend::requireCaller(context);
  const auto tenant = data.string("tenant");
  if (!tenant || !isSafeIdentifier(*tenant)) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "A valid tenant is required.");
  }
  backend::requireCallerIn(context, *tenant);
  return *tenant;
}

void requireStaff(const backend::CallContext& context, const char* refusal) {
  if (!hasStaffClaim(context.claims)) throw backend::FunctionsError(backend::FunctionsErrorCode::permissionDenied, refusal);
}

backend::DocumentValue wireValue(const JSONValue& value, const std::string& database) {
  if (const auto* list = value.arrayValue()) {
    backend::DocumentValue::Array out;
    for (const auto& element : *list) out.push_back(wireValue(element, database));
    return backend::DocumentValue(std::move(out));
  }
  if (const auto* map = value.objectValue()) {
    // The marker must be the only key: {"__ref": "a/b", "x": 1} has two members and stays a map.
    if (const auto path = value.string("__ref"); path && map->size() == 1) {
      return backend::DocumentValue(backend::DocumentReference{database, *path});
    }
    for (const char* key : {"__date", "__timestamp"}) {
      if (const auto text = value.string(key); text && map->size() == 1) {
        // Text that does not parse is no error: {"__date": "soon"} falls through and becomes an
        // ordinary map.
        if (const auto time = backend::Timestamp::parseRfc3339(*text)) return backend::DocumentValue(*time);
      }
    }
    backend::DocumentValue::Map out;
    for (const auto& [key, member] : *map) out.emplace(key, wireValue(member, database));
    return backend::DocumentValue(std::move(out));
  }
  return backend::DocumentValue::fromJSON(value);
}

std::optional<std::string> optionalText(const JSONValue& object, std::string_view key) {
  const JSONValue* value = object.member(key);
  if (value == nullptr || value->isNull()) return std::nullopt;
  // An empty text is returned as it is; only a missing or null member gives nothing.
  if (const auto* text = value->stringValue()) return *text;
  throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument,
                                "\"" + std::string(key) + "\" must be a text.");
}

}  // namespace corvane::foundation
