/*
 * Turns stored group records into typed groups and answers questions about a group from the raw
 * record kept beside it. The document id has to be in the data under "id" before a group can be
 * built, so recordData runs first and TeacherGroup::from reads its result, as lessonGroupEntry
 * shows. Home groups arrive as such prepared records and are filtered and sorted in one pass.
 * Reading is lenient, with defaults for missing or mistyped fields, but the publication test fails
 * on them. No function here keeps state between calls.
 */
#include "groups/group_records.h"
#include "groups/record_fields.h"
#include "ui/name_order.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace corvane::groups {
namespace {

// Returns a pointer into `data`, so it is valid only while that record lives unchanged. Null
// stands for a missing "_fl_meta_", a missing key and a value that is not a text alike.
const std::string* metaText(const Record& data, std::string_view key) {
  const auto* meta = member(data, "_fl_meta_");
  if (meta == nullptr) return nullptr;
  const auto* value = meta->member(key);
  return value == nullptr ? nullptr : value->stringValue();
}

}  // namespace

std::string_view TeacherGroup::rawValue(Kind kind) noexcept { return kind == Kind::home ? "groep" : "lesgroep"; }

std::optional<TeacherGroup::Kind> TeacherGroup::kindFromRawValue(std::string_view raw) noexcept {
  if (raw == "groep") return Kind::home;
  if (raw == "lesgroep") return Kind::lesson;
  return std::nullopt;
}

std::string_view TeacherGroup::collection(Kind kind) noexcept { return kind == Kind::home ? "groepen" : "lesgroepen"; }

std::optional<TeacherGroup> TeacherGroup::from(const Record& data, Kind kind, std::vector<std::string> studentIDs) {
  const auto* id = member(data, "id");
  if (id == nullptr || id->stringValue() == nullptr || id->stringValue()->empty()) return std::nullopt;
  TeacherGroup group;
  group.id = *id->stringValue();
  if (const auto* order = member(data, "order"); order != nullptr && order->numberValue()) group.order = *order->numberValue();
  const auto* name = member(data, "naam");
  // An empty name counts as missing, so the group always has something to show: its id.
  group.name = name != nullptr && name->stringValue() != nullptr && !name->stringValue()->empty() ? *name->stringValue()
                                                                                                   : group.id;
  if (const auto* year = member(data, "schooljaar"); year != nullptr && year->stringValue() != nullptr)
    group.schoolYear = *year->stringValue();
  group.kind = kind;
  group.studentIDs = std::move(studentIDs);
  if (kind == Kind::lesson) {
    const auto* code = member(data, "inlogcode");
    // Only the Boolean false switches the code off; a missing or mistyped "inlogcode" leaves it
    // on. Home groups skip this branch and keep false.
    group.hasLoginCode = code == nullptr || !code->boolValue() || *code->boolValue();
  }
  return group;
}

std::string GroupEntry::id() const { return std::string(TeacherGroup::rawValue(group.kind)) + ":" + group.id; }

std::string GroupEntry::createdBy() const {
  const auto* text = metaText(data, "createdBy");
  return text == nullptr ? std::string() : *text;
}

std::string GroupEntry::status() const {
  const auto* text = metaText(data, "status");
  // A record without a status reads as published here, while isPublishedRecord rejects the same
  // record.
  return text == nullptr ? std::string("publish") : *text;
}

std::optional<std::string> GroupEntry::syncSource() const {
  const auto* origin = member(data, "oorsprong");
  if (origin == nullptr || origin->stringValue() == nullptr) return std::nullopt;
  if (*origin->stringValue() == "eduv") return "Edu-V";
  if (*origin->stringValue() == "somtoday") return "Somtoday";
  return std::nullopt;
}

bool GroupEntry::usesLoginCode() const {
  if (group.kind != TeacherGroup::Kind::lesson || !group.hasLoginCode) return false;
  const auto* students = member(data, "leerlingen");
  // Looks at the stored list and not at group.studentIDs: a list holding one element that is not a
  // reference gives no student ids, yet still counts as listing students.
  return students == nullptr || students->arrayValue() == nullptr || students->arrayValue()->empty();
}

Record recordData(const backend::DocumentSnapshot& snapshot) {
  Record data = snapshot.data ? *snapshot.data : Record{};
  // Overwrites a field "id" the document may itself contain, so the document's real id wins. A
  // snapshot without data yields a record with this one field.
  data.insert_or_assign("id", backend::DocumentValue(snapshot.id()));
  return data;
}

std::vector<std::string> referenceIDs(const backend::DocumentValue* value) {
  std::vector<std::string> ids;
  if (value == nullptr || value->arrayValue() == nullptr) return ids;
  for (const auto& element : *value->arrayValue()) {
    const auto* reference = element.referenceValue();
    // One element of another type voids the whole list, including ids already collected, so
    // callers never get a partial list.
    if (reference == nullptr) return {};
    const auto slash = reference->path.rfind('/');
    // "leerlingen/a1" gives "a1"; a path without a slash is taken whole.
    ids.push_back(slash == std::string::npos ? reference->path : reference->path.substr(slash + 1));
  }
  return ids;
}

int referenceCount(const backend::DocumentValue* value) { return static_cast<int>(referenceIDs(value).size()); }

std::optional<GroupEntry> lessonGroupEntry(const backend::DocumentSnapshot& snapshot) {
  Record data = recordData(snapshot);
  // The group must be built before `data` is moved into the entry below.
  auto group = TeacherGroup::from(data, TeacherGroup::Kind::lesson, referenceIDs(member(data, "leerlingen")));
  if (!group) return std::nullopt;
  return GroupEntry{std::move(*group), std::move(data)};
}

bool naturalLess(const std::string& a, const std::string& b) {
  return corvane::app::NameOrder::forInterface().before(a, b);
}

std::vector<TeacherGroup> homeGroups(const std::vector<Record>& records, const std::vector<std::string>& memberGroupIDs,
                                     const std::vector<std::string>& profileGroupIDs, bool showAll) {
  std::set<std::string, std::less<>> allowed(memberGroupIDs.begin(), memberGroupIDs.end());
  allowed.insert(profileGroupIDs.begin(), profileGroupIDs.end());
  std::vector<TeacherGroup> groups;
  for (const Record& record : records) {
    // Compares with the Boolean false, so a missing or mistyped "isActive" keeps the record.
    if (const auto* active = member(record, "isActive"); active != nullptr && active->boolValue() == false) continue;
    auto group = TeacherGroup::from(record, TeacherGroup::Kind::home);
    if (!group) continue;
    if (!showAll && !allowed.contains(group->id)) continue;
    groups.push_back(std::move(*group));
  }
  // Groups without an order carry the largest double and come last. With Groep 10 (order 1),
  // Plusklas (none) and Groep 9 (order 1) the result is Groep 9, Groep 10, Plusklas. Equal order
  // and name keep the order of the input.
  std::stable_sort(groups.begin(), groups.end(), [](const TeacherGroup& a, const TeacherGroup& b) {
    if (a.order != b.order) return a.order < b.order;
    return naturalLess(a.name, b.name);
  });
  return groups;
}

// All four texts must be present and equal. The group selection passes the tenant as `locale`.
bool isPublishedRecord(const Record& data, std::string_view schema, std::string_view locale) {
  const auto* locale_ = metaText(data, "locale");
  if (locale_ == nullptr || *locale_ != locale) return false;
  const auto* env = metaText(data, "env");
  if (env == nullptr || *env != "production") return false;
  const auto* schema_ = metaText(data, "schema");
  if (schema_ == nullptr || *schema_ != schema) return false;
  const auto* status = metaText(data, "status");
  return status != nullptr && *status == "publish";
}

}  // namespace corvane::groups
