#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "admin/model/admin_types.h"

namespace corvane::app::admin {

class NativeAdminModel;

// The lesson groups ("lesgroepen") of the selected school, published and
// draft, by "order", read from the server. The school must be one of the
// administrator's; the guard before the query and again after it, when
// the selected school must still be the one asked for (unavailable()
// otherwise).
std::vector<AdminManagedRecord> loadLessonGroups(NativeAdminModel& model, std::stop_token stop = {});

// "naam" when it is text, else the record id.
std::string lessonGroupName(const AdminManagedRecord& record);
// "schooljaar" when it is text, else "".
std::string lessonGroupSchoolYear(const AdminManagedRecord& record);
// The code students type this hour, for a published group whose
// "inlogcode" is not the boolean false; none otherwise.
std::optional<std::string> lessonGroupLoginCode(const AdminManagedRecord& record,
                                                std::chrono::system_clock::time_point now);
// The search: the trimmed query in the name or the school year, case
// ignored; an empty query keeps every group.
bool lessonGroupMatches(const AdminManagedRecord& record, const std::string& query);

}  // namespace corvane::app::admin
