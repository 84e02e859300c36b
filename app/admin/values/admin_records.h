#pragma once

#include <string>
#include <string_view>

namespace corvane::app::admin {

// The document id of a new student or employee record: the e-mail trimmed
// and lower-cased (for "system__gen" the trimmed student number instead),
// then the tenant key, as a name-based id. The same person in the same
// tenant always gets the same id, whichever screen or import makes it.
std::string adminPersonRecordID(std::string_view email, std::string_view studentNumber, std::string_view tenant);

}  // namespace corvane::app::admin
