/*
 * Turns library records and the user's account record into the lists, badges and menus of the
 * assistants view, and into the account changes its actions lead to. The functions keep no state
 * between calls and write nothing: an edit returns an AccountChange holding the new value of each
 * field it touches. A list is built by filtering, then searching, then sorting with the account's
 * favorites and manual order. Collection edits work on the readable part of a stored field, and
 * collectionArray and assignmentMap then fold the result back so that unreadable entries survive.
 */
#include "assistants/library_items.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <set>

#include <QString>
#include <QTextBoundaryFinder>

#include "assistants/record_fields.h"
#include "corvane/foundation/edition_text_key.h"
#include "corvane/backend/document_path.h"
#include "ui/qt_conversions.h"

namespace corvane::assistants {

using backend::DocumentData;
using backend::DocumentValue;

namespace {

// The pointer leads into `data` and is valid as long as `data` lives unchanged.
const DocumentValue* member(const DocumentData& data, std::string_view key) {
  const auto it = data.find(key);
  return it != data.end() ? &it->second : nullptr;
}

// Missing, non-text and empty all come back as an empty text; callers that must tell them apart
// use member().
std::string text(const DocumentData& data, std::string_view key) {
  const DocumentValue* value = member(data, key);
  return value != nullptr && value->stringValue() != nullptr ? *value->stringValue() : std::string();
}

bool flag(const DocumentData& data, std::string_view key) {
  const DocumentValue* value = member(data, key);
  // Compares an optional with true, so a missing value or one of another type counts as false.
  return value != nullptr && value->boolValue() == true;
}

const DocumentData& meta(const DocumentData& data) {
  // Lets the function return a reference when the record has no such map. Otherwise the reference
  // leads into `data`.
  static const DocumentData empty;
  const DocumentValue* value = member(data, "_fl_meta_");
  return value != nullptr && value->mapValue() != nullptr ? *value->mapValue() : empty;
}

std::string trimmed(std::string_view text) {
  // Goes through QString so that Unicode spaces are trimmed too, not just ASCII ones.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toStdString();
}

// Record id → first position in the manual order.
std::unordered_map<std::string, std::size_t> positions(const std::vector<std::string>& order) {
  std::unordered_map<std::string, std::size_t> map;
  // emplace keeps the first entry for a repeated id: the order a, b, a gives a=0 and b=1.
  for (std::size_t i = 0; i < order.size(); ++i) map.emplace(order[i], i);
  return map;
}

// -1, 0 or 1 by manual position; an unlisted id sorts after every listed one.
int comparePositions(const std::unordered_map<std::string, std::size_t>& map, const std::string& a,
                     const std::string& b) {
  // Without a manual order everything ties, and the caller's next criterion decides.
  if (map.empty()) return 0;
  const auto pa = map.find(a);
  const auto pb = map.find(b);
  // Two unlisted ids both get SIZE_MAX and tie. With the order x, y: x against z is 0 against
  // SIZE_MAX, so -1, and z against w is 0.
  const std::size_t na = pa != map.end() ? pa->second : SIZE_MAX;
  const std::size_t nb = pb != map.end() ? pb->second : SIZE_MAX;
  return na < nb ? -1 : (na > nb ? 1 : 0);
}

// One stored collection entry: a map with a text "id" and a text "naam";
// none for any other entry.
std::optional<AssistantCollection> readCollection(const DocumentValue& entry) {
  if (entry.mapValue() == nullptr) return std::nullopt;
  const DocumentValue* id = member(*entry.mapValue(), "id");
  const DocumentValue* name = member(*entry.mapValue(), "naam");
  if (id == nullptr || id->stringValue() == nullptr || name == nullptr || name->stringValue() == nullptr)
    return std::nullopt;
  return AssistantCollection{*id->stringValue(), *name->stringValue()};
}

// The stored list of `field` rewritten as `list`: an entry the reader
// skips keeps its place and its value, a readable one keeps its other keys
// and takes its name from `list` (or goes when `list` lacks its id), and
// the collections of `list` the store lacks follow in their order.
DocumentValue collectionArray(const DocumentData& account, std::string_view field,
                              const std::vector<AssistantCollection>& list) {
  // The stored order leads. For example, stored [A, 5, B] with a list of a renamed A and a new C
  // gives [A renamed, 5, C]. The pointers lead into `list`, which must stay unchanged meanwhile.
  std::unordered_map<std::string, const AssistantCollection*> wanted;
  for (const auto& c : list) wanted.emplace(c.id, &c);
  std::set<std::string> written;
  DocumentValue::Array array;
  const DocumentValue* stored = member(account, field);
  if (stored != nullptr && stored->arrayValue() != nullptr) {
    for (const auto& entry : *stored->arrayValue()) {
      const auto read = readCollection(entry);
      if (!read) {
        array.push_back(entry);
        continue;
      }
      const auto found = wanted.find(read->id);
      // An id that is gone from `list` was removed by the caller, so its entry is not carried
      // over.
      if (found == wanted.end()) continue;
      // Starts from a copy of the stored map so that keys unknown here are kept.
      DocumentData map = *entry.mapValue();
      map["naam"] = DocumentValue(found->second->name);
      array.emplace_back(std::move(map));
      written.insert(read->id);
    }
  }
  for (const auto& c : list) {
    // What was already written in its stored place must not be appended a second time.
    if (written.contains(c.id)) continue;
    array.emplace_back(DocumentData{{"id", DocumentValue(c.id)}, {"naam", DocumentValue(c.name)}});
  }
  return DocumentValue(std::move(array));
}

// The stored map of `field` rewritten as `map`: entries the reader skips
// (no text value) stay as stored unless `map` sets their id or `dropped`
// names it.
DocumentValue assignmentMap(const DocumentData& account, std::string_view field,
                            const std::map<std::string, std::string>& map, const std::set<std::string>& dropped = {}) {
  // Readable entries come from `map` alone, so removing one there removes it from the field. For
  // example, stored {x: "c1", y: 7, z: 8} with map {x: "c2"} and dropped {z} gives {x: "c2", y:
  // 7}.
  DocumentData out;
  const DocumentValue* stored = member(account, field);
  if (stored != nullptr && stored->mapValue() != nullptr) {
    for (const auto& [id, value] : *stored->mapValue())
      if (value.stringValue() == nullptr && !map.contains(id) && !dropped.contains(id)) out.emplace(id, value);
  }
  for (const auto& [id, collection] : map) out.insert_or_assign(id, DocumentValue(collection));
  return DocumentValue(std::move(out));
}

}  // namespace

// These texts are also the first part of selectionKey, and kindFromRawValue reads them back, so
// each kind needs its own.
std::string_view kindRawValue(ItemKind kind) noexcept {
  switch (kind) {
    case ItemKind::assistant: return "assistant";
    case ItemKind::role: return "role";
    case ItemKind::lesson: return "lesson";
    case ItemKind::workflow: return "workflow";
  }
  return "assistant";
}

std::optional<ItemKind> kindFromRawValue(std::string_view raw) noexcept {
  // Searches through kindRawValue so that both directions share one table. A new kind must be
  // added to this list as well, or its text is not recognized.
  for (ItemKind kind : {ItemKind::assistant, ItemKind::role, ItemKind::lesson, ItemKind::workflow}) {
    if (kindRawValue(kind) == raw) return kind;
  }
  return std::nullopt;
}

std::string selectionKey(const AssistantItem& item) {
  // The kind is part of the key, so a role and an assistant with the same record id stay apart, as
  // in "role:abc" and "assistant:abc".
  return std::string(kindRawValue(item.kind)) + ":" + item.recordID;
}

std::optional<AssistantItem> itemFromListRecord(DocumentData record) {
  const std::string id = text(record, "id");
  // An item is found by its id throughout, so a record without a text id gives none.
  if (id.empty()) return std::nullopt;
  // One reading of a listed record's kind, the one a chat started from it
  // uses too.
  if (listedKind(record) == ItemKind::workflow) return AssistantItem{ItemKind::workflow, id, std::move(record)};
  // Checked after the workflow case, so this prefix removes assistants and not workflows.
  if (id.starts_with("systeem-")) return std::nullopt;
  return AssistantItem{ItemKind::assistant, id, std::move(record)};
}

std::string_view filterRawValue(AssistantFilter filter) noexcept {
  switch (filter) {
    case AssistantFilter::all: return "all";
    case AssistantFilter::favorites: return "favorites";
    case AssistantFilter::mine: return "mine";
    case AssistantFilter::shared: return "shared";
    case AssistantFilter::organization: return "organization";
  }
  return "all";
}

// Works like kindFromRawValue: an unknown text gives none, and a new filter has to join this list
// too.
std::optional<AssistantFilter> filterFromRawValue(std::string_view raw) noexcept {
  for (AssistantFilter f : {AssistantFilter::all, AssistantFilter::favorites, AssistantFilter::mine,
                            AssistantFilter::shared, AssistantFilter::organization}) {
    if (filterRawValue(f) == raw) return f;
  }
  return std::nullopt;
}

std::string_view tabRawValue(AssistantTab tab) noexcept {
  switch (tab) {
    case AssistantTab::assistants: return "assistants";
    case AssistantTab::lessons: return "lessons";
    case AssistantTab::workflows: return "workflows";
  }
  return "assistants";
}

std::optional<AssistantTab> tabFromRawValue(std::string_view raw) noexcept {
  for (AssistantTab t : {AssistantTab::assistants, AssistantTab::lessons, AssistantTab::workflows}) {
    if (tabRawValue(t) == raw) return t;
  }
  return std::nullopt;
}

std::string recordDisplayName(const DocumentData& data, const std::string& fallback) {
  std::string name = text(data, "naam");
  return name.empty() ? fallback : name;
}

// An item without a name shows its record id.
std::string displayName(const AssistantItem& item) { return recordDisplayName(item.data, item.recordID); }

// Accepts two stored forms, a timestamp value and an RFC 3339 text. A value of any other type
// gives none.
std::optional<backend::Timestamp> recordDate(const DocumentValue* value) {
  if (value == nullptr) return std::nullopt;
  if (auto time = value->timestampValue()) return time;
  if (const std::string* text = value->stringValue()) return backend::Timestamp::parseRfc3339(*text);
  return std::nullopt;
}

std::optional<backend::Timestamp> modifiedDate(const AssistantItem& item) {
  const DocumentData& m = meta(item.data);
  // The creation date steps in when the modified date is missing and also when it can't be read as
  // a date.
  if (auto date = recordDate(member(m, "lastModifiedDate"))) return date;
  return recordDate(member(m, "createdDate"));
}

// The fields are joined by single spaces, so a search can match across two of them: the name
// "Rekenen" with the description "Groep 5" is found by "rekenen groep".
std::string searchText(const AssistantItem& item) {
  return displayName(item) + " " + text(item.data, "beschrijving") + " " + text(item.data, "eerstePrompt") + " " +
         text(item.data, "systeemPrompt") + " " + text(item.data, "vakNaam");
}

std::string recordCreatedBy(const DocumentData& data) { return text(meta(data), "createdBy"); }

// A record that says nothing about ownership is personal, which isMine and canManage rely on.
std::string recordOwnership(const DocumentData& data) {
  std::string ownership = text(data, "ownership");
  return ownership.empty() ? std::string("personal") : ownership;
}

// Without a text status a record counts as published, so only an explicit "review" makes it a
// draft in the menus and badges.
std::string recordPublishStatus(const DocumentData& data) {
  const DocumentValue* status = member(meta(data), "status");
  return status != nullptr && status->stringValue() != nullptr ? *status->stringValue() : std::string("publish");
}

std::string ownershipLabelKey(std::string_view ownership, bool schoolEdition) {
  std::string key = "ASSISTANTS.OWNERSHIP.";
  // toupper needs a value in the range of unsigned char, hence the inner cast. "school" ends up as
  // "ASSISTANTS.OWNERSHIP.SCHOOL".
  for (const char c : ownership) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // School and board have wording that depends on the edition; the other ownerships use the key as
  // built.
  if (ownership == "school" || ownership == "board") return foundation::editionTextKey(key, schoolEdition);
  return key;
}

std::string ownershipHintKey(bool schoolEdition) {
  return foundation::editionTextKey("ASSISTANTS.OWNERSHIP.HINT", schoolEdition);
}

std::optional<std::string> recordSchoolID(const DocumentData& data) {
  if (const DocumentValue* school = member(data, "school"); school != nullptr && school->referenceValue() != nullptr) {
    const std::string& path = school->referenceValue()->path;
    // Also right for a path without a slash: npos + 1 wraps to 0 and the whole path is the id.
    // "x/s1" gives "s1".
    return path.substr(path.find_last_of('/') + 1);
  }
  std::string id = text(data, "ownerSchoolId");
  if (!id.empty()) return id;
  return std::nullopt;
}

bool isMine(ItemKind kind, const DocumentData& data, const std::string& uid) {
  // Roles come from the user's own account record, so they belong to the user without a look at
  // the creator.
  if (kind == ItemKind::role) return true;
  // A record the user made but that a school or board owns is not counted as the user's own.
  if (recordOwnership(data) != "personal") return false;
  return recordCreatedBy(data) == uid;
}

bool isOrganizationWide(const DocumentData& data, bool forStudents) {
  const std::string ownership = recordOwnership(data);
  if (ownership == "school" || ownership == "board") return true;
  // Staff and students have separate sharing flags; `forStudents` picks which one counts.
  return flag(data, forStudents ? "isBestuurBreedGedeeldMetLeerlingen" : "isBestuurBreedGedeeldMetMedewerkers");
}

bool isStudentOnly(const std::vector<std::string>& roles) {
  // Any staff role cancels "leerling", so a user with both is treated as staff.
  return contains(roles, "leerling") && !isStaff(roles);
}

bool isStaff(const std::vector<std::string>& roles) {
  return std::any_of(roles.begin(), roles.end(),
                     [](const std::string& r) { return r == "medewerker" || r == "admin" || r == "badmin" || r == "super"; });
}

// Compares in two rounds. The first walks both names together, ignoring letter case and comparing
// runs of digits as numbers, so "Les 2" comes before "Les 10". The second runs when the first
// finds no difference and gives such names a fixed order.
bool nameOrdersBefore(const std::string& a, const std::string& b) {
  const QString x = app::toQString(a);
  const QString y = app::toQString(b);
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < x.size() && j < y.size()) {
    if (x[i].isDigit() && y[j].isDigit()) {
      qsizetype ei = i;
      qsizetype ej = j;
      while (ei < x.size() && x[ei].isDigit()) ++ei;
      while (ej < y.size() && y[ej].isDigit()) ++ej;
      // Digit runs by value: without leading zeros, the longer is larger.
      QString nx = x.mid(i, ei - i);
      QString ny = y.mid(j, ej - j);
      while (nx.size() > 1 && nx.startsWith('0')) nx.remove(0, 1);
      while (ny.size() > 1 && ny.startsWith('0')) ny.remove(0, 1);
      // With leading zeros gone, fewer digits means a smaller number: "2" and "10" have sizes 1
      // and 2. Comparing the digits as text avoids the overflow a conversion to an integer could
      // have.
      if (nx.size() != ny.size()) return nx.size() < ny.size();
      if (const int c = nx.compare(ny); c != 0) return c < 0;
      // The runs can differ in length, as "007" and "7" do, so each name moves on by its own run.
      i = ei;
      j = ej;
      continue;
    }
    const QString cx = QString(x[i]).toCaseFolded();
    const QString cy = QString(y[j]).toCaseFolded();
    // The first differing character decides, by the rules of the user's locale.
    if (cx != cy) return cx.localeAwareCompare(cy) < 0;
    ++i;
    ++j;
  }
  // A name that is the start of the other comes first.
  if ((x.size() - i) != (y.size() - j)) return (x.size() - i) < (y.size() - j);
  // Names equal but for letter case (or leading zeros): the first
  // character that differs decides, a small letter before its capital;
  // names equal in full keep their order (the sorts are stable).
  for (qsizetype k = 0; k < x.size() && k < y.size(); ++k) {
    // "les" comes before "Les" at the first letter. "Les 02" and "Les 2" differ at the digit,
    // where '0' is before '2'.
    if (x[k] == y[k]) continue;
    if (x[k].isLower() != y[k].isLower()) return x[k].isLower();
    return x[k] < y[k];
  }
  // Names such as "A 0" and "A 00" get here, and the shorter one goes first. Names equal in full
  // give false, as a sort's comparison must.
  return x.size() < y.size();
}

std::vector<AssistantItem> sortItemsByName(std::vector<AssistantItem> items, const std::set<std::string>& favorites,
                                           const std::vector<std::string>& order) {
  const auto map = positions(order);
  // Favorites come first, then the manual order, then the name. The manual order thus works within
  // the favorites and within the rest, and can't lift an item above a favorite.
  std::stable_sort(items.begin(), items.end(), [&](const AssistantItem& a, const AssistantItem& b) {
    const bool fa = favorites.contains(a.recordID);
    const bool fb = favorites.contains(b.recordID);
    if (fa != fb) return fa;
    if (const int c = comparePositions(map, a.recordID, b.recordID); c != 0) return c < 0;
    return nameOrdersBefore(displayName(a), displayName(b));
  });
  return items;
}

std::vector<AssistantItem> sortItemsByDate(std::vector<AssistantItem> items, const std::vector<std::string>& order) {
  const auto map = positions(order);
  std::stable_sort(items.begin(), items.end(), [&](const AssistantItem& a, const AssistantItem& b) {
    if (const int c = comparePositions(map, a.recordID, b.recordID); c != 0) return c < 0;
    const auto da = modifiedDate(a);
    const auto db = modifiedDate(b);
    // Items with a date come before items without one.
    if (da.has_value() != db.has_value()) return da.has_value();
    // Newest first. When `da` is set, the check above has made sure `db` is set too; two undated
    // items tie and keep their order.
    return da && *da > *db;
  });
  return items;
}

// One entry that is not a text makes the whole list count as empty, unlike collections() and
// assignments(), which skip single entries.
std::vector<std::string> idList(const DocumentData& account, std::string_view field) {
  const DocumentValue* value = member(account, field);
  if (value == nullptr || value->arrayValue() == nullptr) return {};
  std::vector<std::string> ids;
  for (const auto& entry : *value->arrayValue()) {
    if (entry.stringValue() == nullptr) return {};  // not a list of texts
    ids.push_back(*entry.stringValue());
  }
  return ids;
}

// For membership tests: order and duplicates are lost, so the manual orders use idList instead.
std::set<std::string> idSet(const DocumentData& account, std::string_view field) {
  const auto ids = idList(account, field);
  return {ids.begin(), ids.end()};
}

std::vector<AssistantCollection> collections(const DocumentData& account, std::string_view field) {
  const DocumentValue* value = member(account, field);
  if (value == nullptr || value->arrayValue() == nullptr) return {};
  std::vector<AssistantCollection> list;
  for (const auto& entry : *value->arrayValue()) {
    // An unreadable entry is skipped here and kept by every write.
    if (auto read = readCollection(entry)) list.push_back(std::move(*read));
  }
  return list;
}

std::map<std::string, std::string> assignments(const DocumentData& account, std::string_view field) {
  const DocumentValue* value = member(account, field);
  if (value == nullptr || value->mapValue() == nullptr) return {};
  std::map<std::string, std::string> map;
  for (const auto& [id, collection] : *value->mapValue()) {
    // Entries without a text value are left out here; assignmentMap puts them back when the field
    // is rewritten.
    if (collection.stringValue() != nullptr) map.emplace(id, *collection.stringValue());
  }
  return map;
}

std::vector<DocumentData> roleMaps(const DocumentData& account) {
  const DocumentValue* value = member(account, fields::kRoles);
  if (value == nullptr || value->arrayValue() == nullptr) return {};
  std::vector<DocumentData> maps;
  for (const auto& entry : *value->arrayValue()) {
    if (entry.mapValue() != nullptr) maps.push_back(*entry.mapValue());
  }
  return maps;
}

std::vector<AssistantItem> rolesOf(const DocumentData& account) {
  std::vector<AssistantItem> roles;
  for (auto& map : roleMaps(account)) {
    // The id is copied out before the map is moved into the item. A role without a text id can't
    // be addressed and is left out.
    std::string id = text(map, "id");
    if (!id.empty()) roles.push_back({ItemKind::role, std::move(id), std::move(map)});
  }
  return roles;
}

bool searchMatches(const AssistantItem& item, std::string_view search) {
  const QString needle = QString::fromUtf8(search.data(), static_cast<qsizetype>(search.size())).trimmed();
  // A search of nothing but spaces matches every item.
  if (needle.isEmpty()) return true;
  return app::toQString(searchText(item)).contains(needle, Qt::CaseInsensitive);
}

std::vector<AssistantItem> assistantItems(const LibraryState& state, AssistantFilter filter, std::string_view search) {
  const auto hidden = idSet(state.account, fields::kHidden);
  const auto favorites = idSet(state.account, fields::kFavoriteAssistants);
  std::vector<AssistantItem> candidates;
  for (const auto& item : state.assistants) {
    // Hiding applies to the listed assistants; the roles added below are not checked against it.
    if (!hidden.contains(item.recordID)) candidates.push_back(item);
  }
  // Roles are the user's own and can't be shared, so the shared and organization filters leave
  // them out.
  if (filter == AssistantFilter::all || filter == AssistantFilter::mine || filter == AssistantFilter::favorites) {
    candidates.insert(candidates.end(), state.roles.begin(), state.roles.end());
  }
  std::vector<AssistantItem> kept;
  for (auto& item : candidates) {
    const bool role = item.kind == ItemKind::role;
    bool passes = true;
    switch (filter) {
      case AssistantFilter::all: break;
      case AssistantFilter::favorites: passes = favorites.contains(item.recordID); break;
      case AssistantFilter::mine: passes = isMine(item.kind, item.data, state.uid); break;
      case AssistantFilter::shared:
        // Shared is what remains after the user's own items and the organization-wide ones. An own
        // item that is flagged organization-wide shows under both of those filters, but not here.
        passes = !role && !isMine(item.kind, item.data, state.uid) && !isOrganizationWide(item.data, state.studentOnly);
        break;
      case AssistantFilter::organization: passes = !role && isOrganizationWide(item.data, state.studentOnly); break;
    }
    // Moving is fine because `candidates` holds copies; `state` stays untouched.
    if (passes && searchMatches(item, search)) kept.push_back(std::move(item));
  }
  return sortItemsByName(std::move(kept), favorites, idList(state.account, fields::kAssistantOrder));
}

std::vector<AssistantItem> draftItems(const LibraryState& state, AssistantFilter filter, std::string_view search) {
  // Drafts have a place under two filters; the others get an empty list.
  if (filter != AssistantFilter::all && filter != AssistantFilter::mine) return {};
  std::vector<AssistantItem> kept;
  for (const auto& item : state.drafts) {
    if (searchMatches(item, search)) kept.push_back(item);
  }
  // Empty favorites and an empty order leave the name as the sole criterion.
  return sortItemsByName(std::move(kept), {}, {});
}

std::vector<AssistantItem> lessonItems(const LibraryState& state, std::string_view search) {
  std::vector<AssistantItem> kept;
  for (const auto& item : state.lessons) {
    if (searchMatches(item, search)) kept.push_back(item);
  }
  // Lessons have their own favorites and order fields, separate from those of the assistants.
  return sortItemsByName(std::move(kept), idSet(state.account, fields::kFavoriteLessons),
                         idList(state.account, fields::kLessonOrder));
}

std::vector<AssistantItem> workflowItems(const LibraryState& state, std::string_view search) {
  std::vector<AssistantItem> kept;
  for (const auto& item : state.workflows) {
    if (searchMatches(item, search)) kept.push_back(item);
  }
  // Workflows sort by manual order and then newest first; being a favorite does not lift one to
  // the top.
  return sortItemsByDate(std::move(kept), idList(state.account, fields::kWorkflowOrder));
}

std::string_view favoriteField(ItemKind kind) noexcept {
  switch (kind) {
    case ItemKind::lesson: return fields::kFavoriteLessons;
    case ItemKind::workflow: return fields::kFavoriteWorkflows;
    // Assistants and roles share one field, as they share one list.
    default: return fields::kFavoriteAssistants;
  }
}

bool isFavorite(const DocumentData& account, const AssistantItem& item) {
  return idSet(account, favoriteField(item.kind)).contains(item.recordID);
}

std::optional<std::string> collectionOf(const DocumentData& account, const AssistantItem& item) {
  const bool lesson = item.kind == ItemKind::lesson;
  const auto map = assignments(account, lesson ? fields::kLessonAssignments : fields::kAssistantAssignments);
  const auto found = map.find(item.recordID);
  if (found == map.end()) return std::nullopt;
  // The assigned id is checked against the existing collections, so an assignment to a collection
  // that is gone reads as none.
  for (const auto& c : collections(account, lesson ? fields::kLessonCollections : fields::kAssistantCollections)) {
    if (c.id == found->second) return c.id;
  }
  return std::nullopt;
}

AccountChange toggledFavorite(const DocumentData& account, const AssistantItem& item) {
  const std::string_view field = favoriteField(item.kind);
  auto ids = idList(account, field);
  if (const auto it = std::find(ids.begin(), ids.end(), item.recordID); it != ids.end()) {
    ids.erase(it);
  } else {
    // A new favorite goes to the end of the stored list.
    ids.push_back(item.recordID);
  }
  return {{std::string(field), textArray(ids)}};
}

AccountChange hiddenWith(const DocumentData& account, const std::string& recordID) {
  auto hidden = idSet(account, fields::kHidden);
  hidden.insert(recordID);
  // Passing through a set leaves the stored list sorted by id and free of duplicates.
  return {{std::string(fields::kHidden), textArray({hidden.begin(), hidden.end()})}};
}

AccountChange savedOrder(const DocumentData& account, const std::vector<std::string>& ids, bool lessons) {
  const std::string_view field = lessons ? fields::kLessonOrder : fields::kAssistantOrder;
  std::vector<std::string> order = ids;
  // `ids` may be just part of the list, so ids stored earlier but not in it follow in their old
  // order. Stored a, b, c, d with the new order c, a gives c, a, b, d.
  for (const auto& id : idList(account, field)) {
    if (!contains(ids, id)) order.push_back(id);
  }
  return {{std::string(field), textArray(order)}};
}

std::string typedCollectionName(std::string_view typed) {
  QString name = app::toQString(std::string(typed));
  // The first 60 characters as the user sees them.
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
  int count = 0;
  // Each step ends one visible character, so an emoji built from several code points counts once.
  while (graphemes.toNextBoundary() != -1) {
    if (++count == static_cast<int>(kCollectionNameLength)) {
      // position() is an index into the UTF-16 text on a character boundary, so the cut can't
      // split a character. A name of exactly the allowed length comes through unchanged.
      name = name.left(graphemes.position());
      break;
    }
  }
  return name.toStdString();
}

// Gives the name to store, or none when it is empty or another collection has it in some letter
// case. `except` names a collection to leave out of that comparison, so a rename may change just
// the case of its own name.
std::optional<std::string> collectionName(const std::vector<AssistantCollection>& existing, std::string_view entered,
                                          std::string_view except) {
  // Trimmed before it is cut, so leading spaces don't use up the allowed length, and cut before
  // the comparison, so that the name compared is the one stored.
  const QString name = app::toQString(typedCollectionName(trimmed(entered)));
  if (name.isEmpty()) return std::nullopt;
  for (const auto& c : existing) {
    if (c.id == except) continue;
    if (app::toQString(c.name).toLower() == name.toLower()) return std::nullopt;
  }
  return name.toStdString();
}

std::optional<AccountChange> newCollection(const DocumentData& account, std::string_view entered, bool lessons,
                                           const std::optional<std::string>& assigning, const std::string& newId) {
  const std::string_view listField = lessons ? fields::kLessonCollections : fields::kAssistantCollections;
  auto list = collections(account, listField);
  const auto name = collectionName(list, entered);
  if (!name) return std::nullopt;
  list.push_back({newId, *name});
  AccountChange change{{std::string(listField), collectionArray(account, listField, list)}};
  // Both fields travel in one change, so the item is not assigned to a collection that the change
  // itself leaves out.
  if (assigning) {
    const std::string_view mapField = lessons ? fields::kLessonAssignments : fields::kAssistantAssignments;
    auto map = assignments(account, mapField);
    // Replaces an earlier assignment: an item is in at most one collection.
    map[*assigning] = newId;
    change.emplace(std::string(mapField), assignmentMap(account, mapField, map));
  }
  return change;
}

AccountChange withoutCollection(const DocumentData& account, const std::string& collectionId, bool lessons) {
  const std::string_view listField = lessons ? fields::kLessonCollections : fields::kAssistantCollections;
  const std::string_view mapField = lessons ? fields::kLessonAssignments : fields::kAssistantAssignments;
  auto list = collections(account, listField);
  std::erase_if(list, [&](const AssistantCollection& c) { return c.id == collectionId; });
  auto map = assignments(account, mapField);
  // The items of the removed collection become unassigned; they are not removed themselves.
  std::erase_if(map, [&](const auto& entry) { return entry.second == collectionId; });
  return {{std::string(listField), collectionArray(account, listField, list)},
          {std::string(mapField), assignmentMap(account, mapField, map)}};
}

AccountChange assigned(const DocumentData& account, const AssistantItem& item,
                       const std::optional<std::string>& collectionId) {
  const std::string_view mapField =
      item.kind == ItemKind::lesson ? fields::kLessonAssignments : fields::kAssistantAssignments;
  auto map = assignments(account, mapField);
  if (collectionId) {
    map[item.recordID] = *collectionId;
  } else {
    // No collection id means the item is taken out of its collection.
    map.erase(item.recordID);
  }
  // Naming the item as dropped also clears a stored value that is not a text. With {r: 5} stored,
  // assignments() skips r, the erase finds nothing, and without this assignmentMap would keep the
  // 5.
  return {{std::string(mapField), assignmentMap(account, mapField, map, {item.recordID})}};
}

DocumentValue::Array rolesWithout(const DocumentData& account, const std::string& recordID) {
  DocumentValue::Array out;
  for (auto& map : roleMaps(account)) {
    const DocumentValue* id = member(map, "id");
    // A role without a text id never matches and stays in the array.
    if (id != nullptr && id->stringValue() != nullptr && *id->stringValue() == recordID) continue;
    out.emplace_back(std::move(map));
  }
  return out;
}

// The order of the checks matters: the tenant and preset checks come before the "super" role, so
// that role does not get past them. Roles and lessons are settled before either.
bool canManage(const AssistantItem& item, const LibraryUser& user) {
  if (item.kind == ItemKind::role) return true;
  const std::string creator = recordCreatedBy(item.data);
  // For a lesson the creator alone counts; no role widens this.
  if (item.kind == ItemKind::lesson) return creator == user.uid;
  const DocumentValue* locale = member(meta(item.data), "locale");
  // A record that names another tenant is out of reach. One without a text here passes on to the
  // next checks.
  if (locale != nullptr && locale->stringValue() != nullptr && *locale->stringValue() != user.tenant) return false;
  if (!text(item.data, "presetId").empty()) return false;
  if (contains(user.roles, "super")) return true;
  const std::string ownership = recordOwnership(item.data);
  if (isStudentOnly(user.roles)) {
    // Students manage the personal assistants they made, and no workflows.
    return item.kind == ItemKind::assistant && ownership == "personal" && creator == user.uid;
  }
  if (ownership == "board") return contains(user.roles, "badmin");
  if (ownership == "school") {
    if (contains(user.roles, "badmin")) return true;
    // A school's record takes a "badmin", or an "admin" who manages that very school. If the
    // record names no school, the admin is refused.
    if (!contains(user.roles, "admin")) return false;
    const auto school = recordSchoolID(item.data);
    return school && contains(user.managedSchoolIDs, *school);
  }
  // Left are personal records and ownership values not handled above, where the creator decides.
  return creator == user.uid;
}

bool canCopy(const AssistantItem& item, const LibraryUser& user) {
  if (item.kind != ItemKind::assistant || isStudentOnly(user.roles)) return false;
  // A draft under review can't be copied, even by its maker.
  if (recordPublishStatus(item.data) == "review") return false;
  return user.canCreate;
}

namespace {

// The document ids of the references in a record's list.
std::vector<std::string> referencedIds(const DocumentData& data, std::string_view key) {
  std::vector<std::string> ids;
  const DocumentValue* value = member(data, key);
  if (value == nullptr || value->arrayValue() == nullptr) return ids;
  for (const auto& entry : *value->arrayValue()) {
    if (entry.referenceValue() == nullptr) continue;
    const std::string& path = entry.referenceValue()->path;
    // As in recordSchoolID, npos + 1 wraps to 0 and a path without a slash is kept whole.
    ids.push_back(path.substr(path.find_last_of('/') + 1));
  }
  return ids;
}

bool hasWorksheet(const DocumentData& data) { return lessonForm(data).worksheet; }

}  // namespace

LessonForm lessonForm(const DocumentData& data) {
  const DocumentValue* form = member(data, "lesvorm");
  if (form == nullptr || form->mapValue() == nullptr) return {};
  const DocumentData& map = *form->mapValue();
  const bool worksheet = flag(map, "werkblad");
  const DocumentValue* digital = member(map, "digitaal");
  // Just an explicit false turns this off: a missing value or one of another type still counts as
  // digital.
  const bool digitalSet = digital == nullptr || digital->boolValue() != false;
  // Keeps at least one form on. Both off gives digital alone; "digitaal" false with "werkblad"
  // true gives worksheet alone, the case startFailure refuses to start.
  return {digitalSet || !worksheet, worksheet};
}

std::size_t fileCount(const DocumentData& data) {
  const DocumentValue* names = member(data, "bestandsNamen");
  if (names == nullptr || names->arrayValue() == nullptr) return 0;
  // Entries that are not texts are not counted.
  return static_cast<std::size_t>(std::count_if(names->arrayValue()->begin(), names->arrayValue()->end(),
                                                [](const DocumentValue& name) { return name.stringValue() != nullptr; }));
}

std::string_view rowSymbol(const AssistantItem& item) {
  switch (item.kind) {
    case ItemKind::workflow: return "point.3.connected.trianglepath.dotted";
    case ItemKind::lesson: return "graduationcap";
    case ItemKind::role: return "person.crop.circle";
    // An assistant's symbol depends on its voice flag, read after the switch.
    case ItemKind::assistant: break;
  }
  return flag(item.data, "isSpraakChatBot") ? "waveform" : "sparkles";
}

std::vector<RowBadge> rowBadges(const AssistantItem& item, bool mine, bool organization) {
  std::vector<RowBadge> badges;
  // A draft under review gets the draft badge in place of the "created by me" one further down.
  const bool review = recordPublishStatus(item.data) == "review";
  if (review) badges.push_back({"ASSISTANTS.DRAFT", "orange"});
  if (item.kind == ItemKind::role) badges.push_back({"ASSISTANTS.PERSONAL_ASSISTANT", "secondary"});
  if (flag(item.data, "isSpraakChatBot")) badges.push_back({"ASSISTANTS.VOICE_CHATBOT", "purple"});
  if (item.kind == ItemKind::assistant && organization)
    badges.push_back({"ASSISTANTS.SHARED_WITH_ORGANIZATION", "blue"});
  if (item.kind == ItemKind::assistant && mine && !review) badges.push_back({"ASSISTANTS.CREATED_BY_ME", "secondary"});
  if (item.kind == ItemKind::workflow) {
    const DocumentValue* version = member(item.data, "activeVersion");
    // Published means a numeric "activeVersion", the same field startFailure looks at.
    if (version != nullptr && version->numberValue().has_value())
      badges.push_back({"SHARED.WORKFLOW.PUBLISHED_STATUS", "green"});
    else
      badges.push_back({"SHARED.WORKFLOW.DRAFT", "orange"});
  }
  if (item.kind == ItemKind::lesson) {
    const LessonForm form = lessonForm(item.data);
    // A lesson that is digital only gets no badge.
    if (form.worksheet) badges.push_back({form.digital ? "LESSONS.WORKSHEET.CHIP_BOTH" : "LESSONS.WORKSHEET.CHIP_ONLY", "teal"});
  }
  return badges;
}

// True when the record names the user's profile or one of the user's groups. Organization-wide
// sharing alone does not count, because it names neither.
bool isSharedWithMe(const AssistantItem& item, const LibraryUser& user) {
  if (item.kind != ItemKind::assistant || recordCreatedBy(item.data) == user.uid) return false;
  // The sharing lists hold profile ids, not the uid the creator is compared with. Without a
  // profile id they can't match anything meaningful, so the groups alone decide.
  if (!user.profileId.empty()) {
    for (const char* list : {"gedeeldMetMedewerkers", "gedeeldMetLeerlingen"}) {
      if (contains(referencedIds(item.data, list), user.profileId)) return true;
    }
  }
  for (const auto& group : referencedIds(item.data, "gedeeldMetGroepen")) {
    if (contains(user.groupIds, group)) return true;
  }
  return false;
}

bool canConvertToWorkflow(const AssistantItem& item, const LibraryUser& user) {
  if (item.kind != ItemKind::assistant || flag(item.data, "isSpraakChatBot")) return false;
  // Just the user's own personal assistant qualifies; an item shared with the user has to be
  // copied first.
  if (recordOwnership(item.data) != "personal" || recordCreatedBy(item.data) != user.uid) return false;
  return user.canCreate && !isStudentOnly(user.roles) && isStaff(user.roles);
}

DocumentData copiedRecord(const AssistantItem& item, std::string_view visibility, const std::string& newId) {
  // Starts from everything in the record, so a field that must not carry over to the copy has to
  // be named below.
  DocumentData copy = item.data;
  for (const char* dropped : {"_fl_meta_", "zichtbaarheid", "activeVersion", "vervaltOp", "attachmentFileIds",
                              "attachmentOwners", "attachmentOwnerUids"}) {
    // Removing "_fl_meta_" takes the creator, dates and status of the source along, and
    // "activeVersion" and the attachment fields go as well. "zichtbaarheid" is set anew right
    // after.
    copy.erase(dropped);
  }
  copy["id"] = DocumentValue(newId);
  copy["zichtbaarheid"] = DocumentValue(std::string(visibility));
  copy["copyFromAssistantId"] = DocumentValue(item.recordID);
  copy["ownership"] = DocumentValue(std::string("personal"));
  for (const char* emptied : {"ownerTenant", "ownerSchoolId", "presetId", "shareCode", "gedeeldBericht"}) {
    // These stay present as empty texts. An empty "presetId" matters to canManage, which refuses
    // records that have one.
    copy[emptied] = DocumentValue(std::string());
  }
  // displayName falls back to the id, so a copy of a nameless record still gets a name.
  copy["naam"] = DocumentValue(displayName(item) + " (kopie)");
  for (const char* list : {"gedeeldMetMedewerkers", "gedeeldMetLeerlingen", "gedeeldMetGroepen", "gedeeldMetNamen"}) {
    // The copy starts out shared with no one: the lists are emptied here and both
    // organization-wide flags are turned off below.
    copy[list] = DocumentValue(DocumentValue::Array{});
  }
  copy["isBestuurBreedGedeeldMetMedewerkers"] = DocumentValue(false);
  copy["isBestuurBreedGedeeldMetLeerlingen"] = DocumentValue(false);
  copy["gedeeldOp"] = DocumentValue(nullptr);
  return copy;
}

// Builds the menu in three groups: start and favorite, then editing and sharing, then hiding and
// deleting. An action the user may not take is left out, while "start" is shown disabled when
// startFailure gives a reason.
std::vector<ItemMenuEntry> itemMenu(const AssistantItem& item, const LibraryUser& user, const DocumentData& account,
                                    bool offline) {
  std::vector<ItemMenuEntry> entries;
  const auto add = [&](std::string action, std::string key, bool enabled = true, bool destructive = false) {
    entries.push_back({std::move(action), std::move(key), enabled, false, destructive});
  };
  // A separator is an entry without action and key, marked by its fourth field.
  const auto separator = [&] { entries.push_back({{}, {}, false, true, false}); };
  const bool inReview = recordPublishStatus(item.data) == "review";
  const bool manage = canManage(item, user);
  add("start", item.kind == ItemKind::lesson ? "LESSONS.TEST_ACTION" : "ASSISTANTS.CHAT",
      !startFailure(item.kind, item.data, offline).has_value());
  // A draft under review can't be made a favorite, and it can't be shared further down.
  if (!inReview) {
    add("favorite", isFavorite(account, item) ? "ASSISTANTS.REMOVE_FAVORITE_TOOLTIP" : "ASSISTANTS.ADD_FAVORITE_TOOLTIP");
  }
  separator();
  if (manage) {
    switch (item.kind) {
      case ItemKind::role: add("edit", "DASHBOARD.ROLLEN.EDIT_TOOLTIP"); break;
      case ItemKind::lesson: add("editLesson", "LESSONS.EDIT_ACTION"); break;
      case ItemKind::workflow:
        // An "n8n" workflow keeps the same label but leads to a different action.
        add(text(item.data, "workflowKind") == "n8n" ? "workflowInfo" : "editWorkflow", "SHARED.WORKFLOW.EDIT");
        break;
      case ItemKind::assistant: add("edit", "ASSISTANTS.EDIT_ASSISTANT_TOOLTIP"); break;
    }
    // Roles live in the user's account and have no sharing.
    if (item.kind != ItemKind::role && !inReview) {
      add("share", item.kind == ItemKind::lesson ? "LESSONS.SHARE" : "ASSISTANTS.SHARE_ASSISTANT_TOOLTIP");
    }
    if (item.kind == ItemKind::lesson && hasWorksheet(item.data)) {
      add("worksheetOpen", "LESSONS.WORKSHEET.OPEN");
      add("worksheetDownload", "LESSONS.WORKSHEET.DOWNLOAD");
      add("worksheetAnswers", "LESSONS.WORKSHEET.DOWNLOAD_ANSWERS");
    }
  }
  if (canCopy(item, user)) add("copy", "ASSISTANTS.COPY_ASSISTANT_TOOLTIP");
  if (canConvertToWorkflow(item, user)) add("convert", "ASSISTANTS.TO_WORKFLOW.ACTION");
  // There are collection fields for lessons and for assistants, and none for workflows.
  if (item.kind != ItemKind::workflow) add("moveTo", "ASSISTANTS.COLLECTIONS.MOVE_TO");
  separator();
  if (isSharedWithMe(item, user)) add("hide", "SHARED.ASSISTANTS.REMOVE_FROM_MY_LIST_TOOLTIP");
  if (manage) {
    switch (item.kind) {
      // The last argument marks the entry as destructive; "delete" is the one action that sets it.
      case ItemKind::role: add("delete", "DASHBOARD.ROLLEN.DELETE_TOOLTIP", true, true); break;
      case ItemKind::lesson: add("delete", "LESSONS.DELETE", true, true); break;
      case ItemKind::workflow: add("delete", "SHARED.WORKFLOW.DELETE", true, true); break;
      case ItemKind::assistant: add("delete", "ASSISTANTS.DELETE_ASSISTANT_TOOLTIP", true, true); break;
    }
  }
  return entries;
}

std::vector<MoveEntry> moveMenu(const AssistantItem& item, const DocumentData& account) {
  const bool lessons = item.kind == ItemKind::lesson;
  const auto current = collectionOf(account, item);
  std::vector<MoveEntry> entries;
  // An empty id after "assign:" stands for no collection. The entry is disabled when the item is
  // in none, just as the item's present collection is disabled below.
  entries.push_back({"assign:", "ASSISTANTS.COLLECTIONS.UNASSIGNED", {}, current.has_value(), false});
  for (const auto& c : collections(account, lessons ? fields::kLessonCollections : fields::kAssistantCollections)) {
    // Compares an optional with an id, so for an unassigned item every collection is enabled.
    entries.push_back({"assign:" + c.id, {}, c.name, current != c.id, false});
  }
  entries.push_back({{}, {}, {}, false, true});
  entries.push_back({"newCollection", "ASSISTANTS.COLLECTIONS.NEW", {}, true, false});
  return entries;
}

std::optional<AccountChange> renamedCollection(const DocumentData& account, const std::string& collectionId,
                                               std::string_view entered, bool lessons) {
  const std::string_view listField = lessons ? fields::kLessonCollections : fields::kAssistantCollections;
  auto list = collections(account, listField);
  const auto it = std::find_if(list.begin(), list.end(), [&](const AssistantCollection& c) { return c.id == collectionId; });
  if (it == list.end()) return std::nullopt;
  // Passing the collection's own id lets "Taal" be renamed to "taal"; the name of another
  // collection is still refused.
  const auto name = collectionName(list, entered, collectionId);
  if (!name) return std::nullopt;
  // `it` is still valid because collectionName reads the list without changing it.
  it->name = *name;
  return AccountChange{{std::string(listField), collectionArray(account, listField, list)}};
}

// Passes a description through when it is itself a worksheet key: the prefix and then at least one
// character, all of them A to Z or an underscore. "LESSONS.WORKSHEET.NOT_FOUND" passes, while
// "timeout" gives the general key. The result can be a view into `description`, which must then
// outlive it.
std::string_view worksheetErrorKey(std::string_view description) {
  constexpr std::string_view prefix = "LESSONS.WORKSHEET.";
  const bool own = description.size() > prefix.size() && description.starts_with(prefix) &&
                   std::all_of(description.begin() + static_cast<std::ptrdiff_t>(prefix.size()), description.end(),
                               [](char c) { return (c >= 'A' && c <= 'Z') || c == '_'; });
  return own ? description : std::string_view("LESSONS.WORKSHEET.ERROR");
}

std::string normalizedShareCode(std::string_view entered) {
  const QString text = QString::fromUtf8(entered.data(), static_cast<qsizetype>(entered.size()));
  QString kept;
  std::size_t count = 0;
  // Works on whole code points, so a letter outside the basic plane counts as one and is not
  // split.
  for (const char32_t c : text.toUcs4()) {
    if (count == kShareCodeLength) break;
    // Skipped characters don't count toward the length, so separators typed in a code do no harm:
    // "AB-C d" becomes "abcd".
    if (!QChar::isLetterOrNumber(c)) continue;
    kept.append(QString::fromUcs4(&c, 1));
    ++count;
  }
  return kept.toLower().toStdString();
}

bool isCompleteShareCode(std::string_view code) {
  // Counts code points, as normalizedShareCode does, and not bytes. It checks the length alone, so
  // the code should be normalized first.
  return QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())).toUcs4().size() ==
         static_cast<qsizetype>(kShareCodeLength);
}

}  // namespace corvane::assistants
