/*
 * Builds the text that a person's record id is derived from; other trimming or casing here would
 * give existing people different ids.
 */
#include "admin/values/admin_records.h"

#include "admin/values/admin_text.h"
#include "admin/values/name_based_uuid.h"

namespace corvane::app::admin {

std::string adminPersonRecordID(std::string_view email, std::string_view studentNumber, std::string_view tenant) {
  std::string key = lowerCased(trimmedWhitespace(email));
  if (key == "system__gen") key = trimmedBlanks(studentNumber);
  key.append(tenant);
  return adminNameBasedID(key);
}

}  // namespace corvane::app::admin
