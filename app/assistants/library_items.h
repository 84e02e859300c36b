#pragma once

// The library's items as every screen reads them: the readers of an item's
// stored record, the tabs and filters of the library, the user's
// preferences kept in the account record, the lists each tab shows, and the
// changes to those preferences. Pure functions of their arguments; the
// model (assistants_model.h) holds the state they read.

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assistants/library_chat.h"
#include "corvane/backend/document_value.h"

namespace corvane::assistants {

using AssistantItem = LibraryItem;

std::string_view kindRawValue(ItemKind kind) noexcept;
std::optional<ItemKind> kindFromRawValue(std::string_view raw) noexcept;
// The item's identity everywhere in the library: "lesson:L7".
std::string selectionKey(const AssistantItem& item);

// An item of a "read-list" answer: none without a non-empty "id"; "type"
// "workflow" is a workflow; other records are assistants, except the
// system's own ("systeem-" ids), which are no library items.
std::optional<AssistantItem> itemFromListRecord(backend::DocumentData record);

enum class AssistantFilter { all, favorites, mine, shared, organization };
enum class AssistantTab { assistants, lessons, workflows };
std::string_view filterRawValue(AssistantFilter filter) noexcept;
std::optional<AssistantFilter> filterFromRawValue(std::string_view raw) noexcept;
std::string_view tabRawValue(AssistantTab tab) noexcept;
std::optional<AssistantTab> tabFromRawValue(std::string_view raw) noexcept;

struct AssistantCollection {
  std::string id;
  std::string name;
  friend bool operator==(const AssistantCollection&, const AssistantCollection&) = default;
};

// Record readers: a missing field, or one of another type, gives the default.
std::string recordDisplayName(const backend::DocumentData& data, const std::string& fallback);
std::string displayName(const AssistantItem& item);
std::optional<backend::Timestamp> recordDate(const backend::DocumentValue* value);
std::optional<backend::Timestamp> modifiedDate(const AssistantItem& item);
std::string searchText(const AssistantItem& item);
std::string recordCreatedBy(const backend::DocumentData& data);
std::string recordOwnership(const backend::DocumentData& data);
// The label key of an owner: "ASSISTANTS.OWNERSHIP." and the value in upper
// case; outside the school edition a school's and a board's own words (the
// location, the organisation).
std::string ownershipLabelKey(std::string_view ownership, bool schoolEdition);
// The caption under the owner choice, in the edition's words.
std::string ownershipHintKey(bool schoolEdition);
std::string recordPublishStatus(const backend::DocumentData& data);
std::optional<std::string> recordSchoolID(const backend::DocumentData& data);
bool isMine(ItemKind kind, const backend::DocumentData& data, const std::string& uid);
bool isOrganizationWide(const backend::DocumentData& data, bool forStudents);

// The form of a stored lesson's "lesvorm": digital ("digitaal", true when
// absent, and always when there is no worksheet) and worksheet ("werkblad").
struct LessonForm {
  bool digital = true;
  bool worksheet = false;
};
LessonForm lessonForm(const backend::DocumentData& data);

// The number of texts in a record's "bestandsNamen" (0 when it is no list).
std::size_t fileCount(const backend::DocumentData& data);

// The symbol of a library row: by kind, "waveform" for a voice assistant.
std::string_view rowSymbol(const AssistantItem& item);

// One badge of a library row: its text key and the tone of its colour
// ("orange", "secondary", "purple", "blue", "green", "teal").
struct RowBadge {
  std::string key;
  std::string_view tone;
  bool operator==(const RowBadge&) const = default;
};
// The row's badges in their order: draft (in review), personal assistant
// (a role), voice chatbot, shared with the organisation (an assistant),
// created by me (an own assistant not in review), a workflow's published
// or draft state, a lesson's worksheet chip. The file count is not a badge.
std::vector<RowBadge> rowBadges(const AssistantItem& item, bool mine, bool organization);

// Student-only: "leerling" and none of the staff roles.
bool isStudentOnly(const std::vector<std::string>& roles);
bool isStaff(const std::vector<std::string>& roles);

// The name order of file browsers: digit runs by value, letter case only
// between names that are otherwise equal (a small letter first).
bool nameOrdersBefore(const std::string& a, const std::string& b);

// Stable sorts: favourites first, then manual positions, then the name; and
// manual positions, then the newest date.
std::vector<AssistantItem> sortItemsByName(std::vector<AssistantItem> items, const std::set<std::string>& favorites,
                                           const std::vector<std::string>& order);
std::vector<AssistantItem> sortItemsByDate(std::vector<AssistantItem> items, const std::vector<std::string>& order);

// The account record's library fields.
namespace fields {
inline constexpr std::string_view kFavoriteAssistants = "favorietAssistentIds";
inline constexpr std::string_view kFavoriteLessons = "favorietLesIds";
inline constexpr std::string_view kFavoriteWorkflows = "favorietWorkflowIds";
inline constexpr std::string_view kHidden = "verborgenAssistentIds";
inline constexpr std::string_view kAssistantOrder = "assistentVolgordeIds";
inline constexpr std::string_view kLessonOrder = "lesVolgordeIds";
inline constexpr std::string_view kWorkflowOrder = "workflowVolgordeIds";
inline constexpr std::string_view kAssistantCollections = "assistentCollecties";
inline constexpr std::string_view kLessonCollections = "lesCollecties";
inline constexpr std::string_view kAssistantAssignments = "assistentCollectieToewijzingen";
inline constexpr std::string_view kLessonAssignments = "lesCollectieToewijzingen";
inline constexpr std::string_view kRoles = "rollen";
}  // namespace fields

// Readers of the account record: a field of another type reads as empty.
std::set<std::string> idSet(const backend::DocumentData& account, std::string_view field);
std::vector<std::string> idList(const backend::DocumentData& account, std::string_view field);
std::vector<AssistantCollection> collections(const backend::DocumentData& account, std::string_view field);
std::map<std::string, std::string> assignments(const backend::DocumentData& account, std::string_view field);
// The "rollen" maps, and the roles among them with a non-empty "id".
std::vector<backend::DocumentData> roleMaps(const backend::DocumentData& account);
std::vector<AssistantItem> rolesOf(const backend::DocumentData& account);

// What the library lists are computed from.
struct LibraryState {
  std::vector<AssistantItem> assistants;
  std::vector<AssistantItem> drafts;
  std::vector<AssistantItem> workflows;
  std::vector<AssistantItem> lessons;
  std::vector<AssistantItem> roles;
  backend::DocumentData account;
  std::string uid;
  bool studentOnly = false;
};

bool searchMatches(const AssistantItem& item, std::string_view search);
std::vector<AssistantItem> assistantItems(const LibraryState& state, AssistantFilter filter, std::string_view search);
std::vector<AssistantItem> draftItems(const LibraryState& state, AssistantFilter filter, std::string_view search);
std::vector<AssistantItem> lessonItems(const LibraryState& state, std::string_view search);
std::vector<AssistantItem> workflowItems(const LibraryState& state, std::string_view search);

// The favourite field of an item's kind, and whether it is a favourite.
std::string_view favoriteField(ItemKind kind) noexcept;
bool isFavorite(const backend::DocumentData& account, const AssistantItem& item);
// The collection that holds an item, none when it names no collection of
// the item's group.
std::optional<std::string> collectionOf(const backend::DocumentData& account, const AssistantItem& item);

// Preference changes: whole fields and their new values.
using AccountChange = std::map<std::string, backend::DocumentValue, std::less<>>;
AccountChange toggledFavorite(const backend::DocumentData& account, const AssistantItem& item);
AccountChange hiddenWith(const backend::DocumentData& account, const std::string& recordID);
AccountChange savedOrder(const backend::DocumentData& account, const std::vector<std::string>& ids, bool lessons);
// Trimmed and cut to 60 characters; none when empty or a case-insensitive
// duplicate of another collection of the group (`except` is skipped).
std::optional<std::string> collectionName(const std::vector<AssistantCollection>& existing, std::string_view entered,
                                          std::string_view except = {});
std::optional<AccountChange> newCollection(const backend::DocumentData& account, std::string_view entered,
                                           bool lessons, const std::optional<std::string>& assigning,
                                           const std::string& newId);
AccountChange withoutCollection(const backend::DocumentData& account, const std::string& collectionId, bool lessons);
AccountChange assigned(const backend::DocumentData& account, const AssistantItem& item,
                       const std::optional<std::string>& collectionId);
// The role list without the roles of that record id.
backend::DocumentValue::Array rolesWithout(const backend::DocumentData& account, const std::string& recordID);

// What the user may do with an item.
struct LibraryUser {
  std::string uid;
  std::string tenant;
  std::vector<std::string> roles;
  std::vector<std::string> managedSchoolIDs;
  bool canCreate = false;
  // The user's own person record ("id" of the profile), and the groups and
  // lesson groups they belong to.
  std::string profileId = {};
  std::vector<std::string> groupIds = {};
};
bool canManage(const AssistantItem& item, const LibraryUser& user);
bool canCopy(const AssistantItem& item, const LibraryUser& user);
// Someone else's assistant that reaches the user because it was shared with
// their person record or one of their groups.
bool isSharedWithMe(const AssistantItem& item, const LibraryUser& user);
// The user's own personal assistant, not a voice one, for staff who may create.
bool canConvertToWorkflow(const AssistantItem& item, const LibraryUser& user);

// A personal copy of an assistant's record under a new id: nothing of the
// source's sharing, publication or attachments' owners is kept.
backend::DocumentData copiedRecord(const AssistantItem& item, std::string_view visibility, const std::string& newId);

// One entry of an item's menu: `action` names what choosing it does
// ("start", "favorite", "edit", "editLesson", "editWorkflow",
// "workflowInfo", "share", "worksheetOpen", "worksheetDownload",
// "worksheetAnswers", "copy", "convert", "moveTo", "hide", "delete"), `key`
// its label's text key. A separator has neither.
struct ItemMenuEntry {
  std::string action;
  std::string key;
  bool enabled = true;
  bool separator = false;
  bool destructive = false;
  friend bool operator==(const ItemMenuEntry&, const ItemMenuEntry&) = default;
};
std::vector<ItemMenuEntry> itemMenu(const AssistantItem& item, const LibraryUser& user,
                                    const backend::DocumentData& account, bool offline);
// The move-to submenu: "assign:" (out of every collection), "assign:<id>"
// per collection of the item's group, a separator, "newCollection". The
// collection the item is in is disabled; `key` is the label's text key, or
// empty where `label` is a collection's own name.
struct MoveEntry {
  std::string action;
  std::string key;
  std::string label;
  bool enabled = true;
  bool separator = false;
  friend bool operator==(const MoveEntry&, const MoveEntry&) = default;
};
std::vector<MoveEntry> moveMenu(const AssistantItem& item, const backend::DocumentData& account);
// A collection renamed in place; none when the name is refused (empty, or
// another collection of the group has it in any letter case) or no
// collection has that id.
std::optional<AccountChange> renamedCollection(const backend::DocumentData& account, const std::string& collectionId,
                                               std::string_view entered, bool lessons);

// The user text of a failed worksheet: the backend's own worksheet key
// ("LESSONS.WORKSHEET.<NAME>") when it sent one, else the general key.
std::string_view worksheetErrorKey(std::string_view description);

// A share code as typed or pasted: only its letters and digits (by their
// Unicode properties), the first six of them, lower-cased; "AB-12 3C"
// gives "ab123c". Applied on every change of the code field.
inline constexpr std::size_t kShareCodeLength = 6;
std::string normalizedShareCode(std::string_view entered);
// Whether a normalised code has its six characters.
bool isCompleteShareCode(std::string_view code);

// A collection name as typed: cut to its first 60 characters as the user
// sees them (nothing trimmed; the save trims).
inline constexpr std::size_t kCollectionNameLength = 60;
std::string typedCollectionName(std::string_view typed);

// The server's workflow presets the create menu starts, by id.
namespace presets {
inline constexpr std::string_view kAssistantWithAi = "assistent-maken";
inline constexpr std::string_view kLessonAssistant = "les-assistent";
inline constexpr std::string_view kDeepResearch = "deep-research";
}  // namespace presets

}  // namespace corvane::assistants
