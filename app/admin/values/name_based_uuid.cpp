/*
 * Forwards to the core UUID function and binds it to the administration's namespace.
 */
#include "admin/values/name_based_uuid.h"

#include "corvane/core/uuid.h"

namespace corvane::app::admin {

std::optional<std::string> nameBasedUUID(std::string_view namespaceText, std::string_view name) {
  return core::nameBasedUuid(namespaceText, name);
}

// The unchecked dereference relies on the namespace constant being UUID text.
std::string adminNameBasedID(std::string_view name) { return *nameBasedUUID(kAdminRecordNamespace, name); }

}  // namespace corvane::app::admin
