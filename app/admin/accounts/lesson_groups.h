#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "admin/model/admin_types.h"

namespace corvane::app::admin {

class NativeAdminModel;

// The lesson groups ("lesgroepen") of the selected school, published and
// draft, by "order", read from the server. The school must be one of the
// model's; the guard (at the model's lesson-group level) before the query
// and again after it, when the selected school must still be the one asked
// for (unavailable() otherwise). In own-lesson mode the school must also be
// one of the teacher's, and only the groups the teacher may see are kept
// (NativeAdminModel::lessonGroupVisible).
std::vector<AdminManagedRecord> loadLessonGroups(NativeAdminModel& model, std::stop_token stop = {});

// The most people of one kind a teacher's list holds.
inline constexpr std::size_t kMaxLessonGroupPeople = 1000;
// The people of the selected school who may be put on a lesson group:
// `kind` "medewerkers" or "leerlingen" (anything else is unavailable()).
// For an administrator the school's published records that are not
// switched off ("isActive" false). In own-lesson mode (for a school of the
// teacher's) the published people whose "hoofdvestiging" (employees, also
// through "alleVestigingen") or "school" is the school, each query asking
// for one more than kMaxLessonGroupPeople (FileFailure tooLarge when it
// gets it), merged by id, without those switched off, by name.
std::vector<AdminManagedRecord> loadLessonGroupPeople(NativeAdminModel& model, std::string_view kind,
                                                      std::stop_token stop = {});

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

namespace corvane::app::admin {

// What the lesson-group editor hands to the save. A group a school system
// keeps in sync ("oorsprong" "eduv" or "somtoday") takes only the order,
// the login-code flag and the status; name, year and members stay unset.
struct LessonGroupValues {
  std::optional<std::string> name;
  std::optional<std::string> schoolYear;
  std::int64_t order = 0;
  bool loginCode = false;
  std::string status = "publish";
  std::optional<std::vector<std::string>> teachers;  // ids of "medewerkers"
  std::optional<std::vector<std::string>> students;  // ids of "leerlingen"
};

// A group kept in sync by a school system.
bool lessonGroupSynced(const AdminManagedRecord& record);

// Creates, updates or (remove) deletes the lesson group `record` (its data
// as loaded; empty for a new group) of the selected school. Everything is
// checked before anything is read: a school of the administrator, a safe
// id, the fields a synced group may change, a known status, the name
// (trimmed, not empty, at most 500 characters), the school year (at least
// 9 characters trimmed, at most 100), the order (0 to 1,000,000), the
// teachers (at least one, at most 1,000, none twice) and the students (at
// most 1,000, none twice), at most kMaxAddedLessonGroupMembers members
// added (both kinds together); in own-lesson mode the teacher's context
// for a school of the teacher's; then the model's transaction writes it
// only while the stored group is exactly the one loaded, checking the
// added members only (one who left since being added keeps the group
// saveable). Sets the notice "ADMIN.CHANGES_SAVED". Refusals are
// unavailable().
inline constexpr std::size_t kMaxAddedLessonGroupMembers = 400;
void saveLessonGroup(NativeAdminModel& model, const AdminManagedRecord& record, const LessonGroupValues& values,
                     bool remove, std::stop_token stop = {});

}  // namespace corvane::app::admin
