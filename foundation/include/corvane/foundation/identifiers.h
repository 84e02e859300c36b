#pragma once

#include <string_view>

namespace corvane::foundation {

// Tenant keys, schema names, uids and record ids end up as database names,
// document path segments and storage folders. Only ^[A-Za-z0-9_-]{1,128}$ may
// go there: no separators, no dot segments, nothing a backend would read as a
// path of its own.
bool isSafeIdentifier(std::string_view value) noexcept;

// Throws FoundationError(invalidIdentifier) naming `what` ("tenant key",
// "record id", ...) when `value` is not a safe identifier.
void requireSafeIdentifier(std::string_view value, std::string_view what);

}  // namespace corvane::foundation
