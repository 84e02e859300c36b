#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "corvane/backend/document_value.h"
#include "corvane/backend/local_backend.h"
#include "corvane/core/json_value.h"

// Readings the embedded backend's content handlers share.
namespace corvane::foundation {

// Whether the caller's claims make them staff of their tenant (an
// employee or an administrator of any level).
bool hasStaffClaim(const core::JSONValue& claims);
// Whether they make them an administrator of any level.
bool hasAdminClaim(const core::JSONValue& claims);

// The tenant a call names ("tenant"), once the caller is signed in and a
// member of it: unauthenticated, invalid-argument or permission-denied
// otherwise.
std::string callersTenant(const core::JSONValue& data, const backend::CallContext& context);
// Refuses a caller who is not staff with permission-denied and `refusal`.
void requireStaff(const backend::CallContext& context, const char* refusal);

// A value as the content callables send it: {"__ref": path} is a
// reference into `database`, {"__date"|"__timestamp": RFC 3339 text} a
// timestamp.
backend::DocumentValue wireValue(const core::JSONValue& value, const std::string& database);

// The text `object` holds under `key`, nothing when it holds none (or
// null); a value of another type is invalid-argument, not taken as missing
// (which would make a new record where the caller named one).
std::optional<std::string> optionalText(const core::JSONValue& object, std::string_view key);

}  // namespace corvane::foundation
