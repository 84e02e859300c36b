#include "corvane/foundation/identifiers.h"

#include <string>

#include "corvane/foundation/foundation_error.h"

namespace corvane::foundation {

bool isSafeIdentifier(std::string_view value) noexcept {
  if (value.empty() || value.size() > 128) return false;
  for (const char c : value) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-';
    if (!ok) return false;
  }
  return true;
}

void requireSafeIdentifier(std::string_view value, std::string_view what) {
  if (isSafeIdentifier(value)) return;
  // The value itself is left out: it may be long or hold control characters.
  throw FoundationError(FoundationErrorCode::invalidIdentifier,
                        "Invalid " + std::string(what) + ": only letters, digits, '_' and '-' (1 to 128) are allowed.");
}

}  // namespace corvane::foundation
