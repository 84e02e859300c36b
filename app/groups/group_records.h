#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/document_snapshot.h"
#include "corvane/backend/document_value.h"

// The teacher's groups as the dashboard and the group page hold them, and
// the rules that turn stored "groepen" and "lesgroepen" records into them.
namespace corvane::groups {

using Record = backend::DocumentData;

// A home group ("groepen") or a lesson group ("lesgroepen").
struct TeacherGroup {
  enum class Kind { home, lesson };

  std::string id;
  std::string name;
  Kind kind = Kind::home;
  std::string schoolYear;
  std::vector<std::string> studentIDs;
  double order = std::numeric_limits<double>::max();
  bool hasLoginCode = false;

  // "groep" or "lesgroep".
  static std::string_view rawValue(Kind kind) noexcept;
  static std::optional<Kind> kindFromRawValue(std::string_view raw) noexcept;
  // The collection of the kind's records: "groepen" or "lesgroepen".
  static std::string_view collection(Kind kind) noexcept;

  // A group from record data whose "id" is the document id; none without a
  // non-empty "id". Missing or mistyped fields take their defaults.
  static std::optional<TeacherGroup> from(const Record& data, Kind kind, std::vector<std::string> studentIDs = {});

  friend bool operator==(const TeacherGroup&, const TeacherGroup&) = default;
};

// One group with the record it came from.
struct GroupEntry {
  TeacherGroup group;
  Record data;

  // The kind's raw value, ":" and the id: the key of the dashboard's rows.
  std::string id() const;
  // "_fl_meta_.createdBy", empty when it is not a text.
  std::string createdBy() const;
  // "_fl_meta_.status", "publish" when it is not a text.
  std::string status() const;
  // "Edu-V" or "Somtoday" for a record a school administration system keeps.
  std::optional<std::string> syncSource() const;
  // A lesson group that signs in with the hourly code and lists no students.
  bool usesLoginCode() const;

  friend bool operator==(const GroupEntry& a, const GroupEntry& b) { return a.group == b.group; }
};

// The record's data with "id" set to the document id.
Record recordData(const backend::DocumentSnapshot& snapshot);
// The document ids of a list of references; empty when the value is not a
// list of references.
std::vector<std::string> referenceIDs(const backend::DocumentValue* value);
// The number of references in a list (0 for anything else).
int referenceCount(const backend::DocumentValue* value);
// The lesson-group entry of a "lesgroepen" document.
std::optional<GroupEntry> lessonGroupEntry(const backend::DocumentSnapshot& snapshot);

// The home groups a user sees: active records (not "isActive" false) with
// an id, only the allowed ids (member or profile groups) unless `showAll`,
// sorted by order and then by name in the natural order of names.
std::vector<TeacherGroup> homeGroups(const std::vector<Record>& records, const std::vector<std::string>& memberGroupIDs,
                                     const std::vector<std::string>& profileGroupIDs, bool showAll);

// The four publication conditions of a CMS record, tested on data.
bool isPublishedRecord(const Record& data, std::string_view schema, std::string_view locale);

// Compares two display names as people expect, in the interface language
// (NameOrder): case-insensitive, digit runs by value (Groep 9 before Groep 10).
bool naturalLess(const std::string& a, const std::string& b);

}  // namespace corvane::groups
