/*
 * These tests pin down how stored records turn into library items, how those items are filtered,
 * sorted, searched and given menus, and how edits to the account are computed. Most tests run a
 * table of cases: a JSON literal becomes document data, make() wraps it as an item, one library
 * function is called, and its result is flattened to strings for comparison. Functions that edit
 * the account return a change holding complete new values by field name, which some tests lay over
 * a copy of the account before reading it again. No test leaves state behind for another, as each
 * builds its own data.
 */
#include <gtest/gtest.h>

#include "assistants/library_items.h"
#include "assistants/tests/assistant_test_support.h"
#include "corvane/core/json_value.h"

namespace corvane::assistants {
namespace {

using fixtures::json;
using fixtures::refs;

using backend::DocumentData;
using backend::DocumentValue;

// The id goes on the item, not into its data, so a test that needs an "id" field in the record has
// to write it in the JSON as well. The default "{}" gives a record without fields, which makes the
// readers fall back to their defaults.
AssistantItem make(ItemKind kind, const std::string& id, const char* fields = "{}") {
  return {kind, id, json(fields)};
}

// Flattens a list to its selection keys in list order, so one comparison checks content, order and
// duplicates together. The key carries the kind as well as the id, which matters where a role and
// an assistant share an id, as "hidden" does in library().
std::vector<std::string> keys(const std::vector<AssistantItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(selectionKey(item));
  return out;
}

// A value that is not an array gives an empty list, just as an empty array does, so a test that
// must tell these apart has to check arrayValue() itself. An element that is not text becomes
// "<?>" instead of being skipped, which keeps the length and the positions visible in a failure.
std::vector<std::string> texts(const DocumentValue& value) {
  std::vector<std::string> out;
  if (value.arrayValue() == nullptr) return out;
  for (const auto& v : *value.arrayValue()) out.push_back(v.stringValue() != nullptr ? *v.stringValue() : "<?>");
  return out;
}

// A record without a type becomes an assistant. The "systeem-" prefix drops such an assistant but
// not a workflow: "systeem-y" gives nothing while "systeem-x" of type workflow stays. An id that
// is empty, a number or absent gives no item either.
TEST(LibraryItems, ListRecordsBecomeItemsByTypeAndSystemRecordsAreLeftOut) {
  struct Case {
    const char* record;
    // Empty when the record must not yield an item.
    std::optional<std::string> key;
  };
  const Case cases[] = {
      {R"({"id": "a1", "naam": "Rekenhulp"})", "assistant:a1"},
      {R"({"id": "w1", "type": "workflow"})", "workflow:w1"},
      {R"({"id": "systeem-x", "type": "workflow"})", "workflow:systeem-x"},
      {R"({"id": "systeem-y"})", std::nullopt},
      {R"({"id": ""})", std::nullopt},
      {R"({"id": 7})", std::nullopt},
      {R"({"naam": "zonder id"})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    const auto item = itemFromListRecord(json(c.record));
    // The item is dereferenced only when there is one. Comparing optionals lets the same line
    // check both the kept and the dropped records.
    EXPECT_EQ(item ? std::optional(selectionKey(*item)) : std::nullopt, c.key);
  }
  // Raw values are matched exactly: a capital letter or the British spelling gives no value
  // instead of a near match.
  EXPECT_EQ(kindFromRawValue("Assistant"), std::nullopt);
  EXPECT_EQ(filterFromRawValue("favourites"), std::nullopt);
  EXPECT_EQ(filterFromRawValue("favorites"), AssistantFilter::favorites);
}

// An empty name falls back to the record id, but a name of three spaces is returned as it is,
// since displayName does not trim. Metadata that is text instead of a map counts as absent: no
// creator, status "publish" and no date.
TEST(LibraryItems, ReadersGiveTheirDefaultsForMissingAndMistypedFields) {
  EXPECT_EQ(displayName(make(ItemKind::assistant, "r1", R"({"naam": ""})")), "r1");
  EXPECT_EQ(displayName(make(ItemKind::assistant, "r1", R"({"naam": "   "})")), "   ");
  const AssistantItem textMeta = make(ItemKind::assistant, "r2", R"({"_fl_meta_": "kapot"})");
  EXPECT_EQ(recordCreatedBy(textMeta.data), "");
  EXPECT_EQ(recordPublishStatus(textMeta.data), "publish");
  EXPECT_FALSE(modifiedDate(textMeta));
  struct DateCase {
    const char* modified;
    // True when the text must be read as a moment in time. That takes a date, a time and a zone:
    // "Z" and "+02:00" pass, with or without fractions of a second, while a bare date or a time
    // without a zone does not.
    bool converts;
  };
  const DateCase dates[] = {{"2024-05-01T10:15:30Z", true},
                            {"2024-05-01T10:15:30.250Z", true},
                            {"2024-05-01T10:15:30+02:00", true},
                            {"2024-05-01", false},
                            {"2024-05-01T10:15:30", false}};
  for (const auto& d : dates) {
    SCOPED_TRACE(d.modified);
    AssistantItem item = make(ItemKind::workflow, "w");
    // Both dates are present, and the creation date is fixed at 1000 seconds. None of the 2024
    // texts can give that number, so a result of 1000 shows that the modified date was rejected
    // and the creation date was used.
    item.data["_fl_meta_"] = DocumentValue(DocumentData{
        {"lastModifiedDate", DocumentValue(std::string(d.modified))},
        {"createdDate", DocumentValue(backend::Timestamp{1000, 0})}});
    // Stops the test before the next line dereferences an empty optional.
    ASSERT_TRUE(modifiedDate(item));
    // For "2024-05-01" the seconds are 1000 and converts is false, so both sides are true. For a
    // text that converts, the seconds differ from 1000 and both sides are false.
    EXPECT_EQ(modifiedDate(item)->seconds == 1000, !d.converts);
  }
  // The four spaces between the id and the subject are part of the expected text: the gap before
  // the subject is not collapsed when the record lacks other fields.
  EXPECT_EQ(searchText(make(ItemKind::assistant, "id", R"({"vakNaam": "Klassieke talen"})")), "id    Klassieke talen");
}

// A role is the viewer's own whatever its creator says, while an assistant needs a matching
// creator and loses that status once its ownership is "school". School and board ownership count
// as organisation-wide for both audiences, even where the students' flag is false. Without such
// ownership each board-wide flag serves its own audience, and only as a Boolean: the text "ja"
// switches nothing on.
TEST(LibraryItems, OwnershipAndOrganisationFollowTheRecordAndTheViewer) {
  struct Case {
    ItemKind kind;
    const char* fields;
    bool mine;
    bool orgForStudent;
    bool orgForStaff;
  };
  const Case cases[] = {
      {ItemKind::role, R"({"_fl_meta_": {"createdBy": "someone-else"}})", true, false, false},
      {ItemKind::assistant, R"({"_fl_meta_": {"createdBy": "me"}})", true, false, false},
      {ItemKind::assistant, R"({"ownership": "school", "_fl_meta_": {"createdBy": "me"}})", false, true, true},
      {ItemKind::assistant, R"({"ownership": "board", "isBestuurBreedGedeeldMetLeerlingen": false})", false, true, true},
      {ItemKind::assistant, R"({"isBestuurBreedGedeeldMetLeerlingen": true})", false, true, false},
      {ItemKind::assistant, R"({"isBestuurBreedGedeeldMetMedewerkers": true})", false, false, true},
      {ItemKind::assistant, R"({"isBestuurBreedGedeeldMetMedewerkers": "ja"})", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    const DocumentData data = json(c.fields);
    EXPECT_EQ(isMine(c.kind, data, "me"), c.mine);
    // The second argument says whether the viewer is a student, so the same record is judged once
    // for each audience.
    EXPECT_EQ(isOrganizationWide(data, true), c.orgForStudent);
    EXPECT_EQ(isOrganizationWide(data, false), c.orgForStaff);
  }
  // One further role next to "leerling" is enough to stop a user from counting as student only.
  EXPECT_FALSE(isStudentOnly({"leerling", "medewerker"}));
  EXPECT_TRUE(isStudentOnly({"leerling"}));
  EXPECT_FALSE(isStaff({"ouder"}));
}

TEST(LibraryItems, NamesSortLikeFileNamesAndOrdersPutFavouritesAndPositionsFirst) {
  // Runs of digits compare by their number: 2 comes before 10, although as plain text "1" would
  // sort before "2". The capital in "Les" plays no part here.
  EXPECT_TRUE(nameOrdersBefore("les 2", "Les 10"));
  EXPECT_TRUE(nameOrdersBefore("alfa", "Bravo"));
  EXPECT_FALSE(nameOrdersBefore("Bravo", "alfa"));
  // Letter case decides only between names that are otherwise equal.
  EXPECT_TRUE(nameOrdersBefore("alfa", "Alfa"));
  // Together with the line above this fixes the direction of the tie-break: the lower case form
  // comes first, and the reverse call has to be false.
  EXPECT_FALSE(nameOrdersBefore("Alfa", "alfa"));
  // Case would put the lower case name first, but the names also differ in length, and that is
  // decided earlier: the shorter one wins.
  EXPECT_TRUE(nameOrdersBefore("Alfa", "alfa 2"));
  EXPECT_TRUE(nameOrdersBefore("ALFA", "bravo"));
  // A name never orders before itself. Standard sorting needs this of a comparison; one that
  // returned true for equal names would give undefined behaviour.
  EXPECT_FALSE(nameOrdersBefore("Alfa", "Alfa"));

  // Items "a" and "e" share the name Alfa, so the cases also fix the order of equal names: "a"
  // comes before "e". The role takes part in the same sort as the assistants.
  const std::vector<AssistantItem> items{
      make(ItemKind::assistant, "c", R"({"naam": "Charlie"})"), make(ItemKind::assistant, "a", R"({"naam": "Alfa"})"),
      make(ItemKind::assistant, "b", R"({"naam": "Bravo"})"), make(ItemKind::role, "d", R"({"naam": "Delta"})"),
      make(ItemKind::assistant, "e", R"({"naam": "Alfa"})")};
  struct Case {
    // Favourites and positions are bare ids without a kind, so "d" selects the role and "a" an
    // assistant.
    std::set<std::string> favorites;
    std::vector<std::string> order;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{}, {}, {"assistant:a", "assistant:e", "assistant:b", "assistant:c", "role:d"}},
      {{"d"}, {}, {"role:d", "assistant:a", "assistant:e", "assistant:b", "assistant:c"}},
      // b, a, b: b at 0, a at 1, the rest by name after both.
      {{}, {"b", "a", "b"}, {"assistant:b", "assistant:a", "assistant:e", "assistant:c", "role:d"}},
      // A favourite goes first even when the order puts it last.
      {{"c"}, {"b", "a", "c"}, {"assistant:c", "assistant:b", "assistant:a", "assistant:e", "role:d"}},
  };
  // Three levels decide: favourites, then positions in the saved order, then the name. In the last
  // case "c" leads as the favourite, "b" and "a" follow at 0 and 1, and the two without a
  // position, Alfa ("e") and Delta ("d"), close the list by name.
  for (const auto& c : cases) EXPECT_EQ(keys(sortItemsByName(items, c.favorites, c.order)), c.expected);

  // The newest comes first. "new" has only a creation date, which stands in for the missing
  // modification date, and "none" has no date at all and goes last.
  const std::vector<AssistantItem> workflows{
      make(ItemKind::workflow, "old", R"({"_fl_meta_": {"lastModifiedDate": "2024-01-01T00:00:00Z"}})"),
      make(ItemKind::workflow, "none"),
      make(ItemKind::workflow, "new", R"({"_fl_meta_": {"createdDate": "2025-01-01T00:00:00Z"}})")};
  EXPECT_EQ(keys(sortItemsByDate(workflows, {})),
            (std::vector<std::string>{"workflow:new", "workflow:old", "workflow:none"}));
  // A favourite passes newer items: "old" from 2024 now stands before "new" from 2025.
  EXPECT_EQ(keys(sortItemsByDate(workflows, {"old"})),
            (std::vector<std::string>{"workflow:old", "workflow:new", "workflow:none"}));
}

// One library: the user's own, a colleague's, the school's, one shared
// board-wide with students, a hidden one, a role, and a draft.
LibraryState library() {
  LibraryState state;
  // Has to equal the createdBy in the records below, or nothing but the role would count as the
  // user's own.
  state.uid = "me";
  state.assistants = {
      make(ItemKind::assistant, "own", R"({"naam": "Eigen", "_fl_meta_": {"createdBy": "me"}})"),
      make(ItemKind::assistant, "colleague", R"({"naam": "Collega", "systeemPrompt": "Je helpt de KLAS"})"),
      make(ItemKind::assistant, "school",
           R"({"naam": "School", "ownership": "school", "_fl_meta_": {"createdBy": "me"}})"),
      make(ItemKind::assistant, "students", R"({"naam": "Leerlingen", "isBestuurBreedGedeeldMetLeerlingen": true})"),
      make(ItemKind::assistant, "hidden", R"({"naam": "Verborgen"})"),
  };
  // The role carries the same id as the hidden assistant on purpose. Hiding is stored under
  // assistant ids and must not remove this role, so the expected lists contain "role:hidden" but
  // not "assistant:hidden".
  state.roles = {make(ItemKind::role, "hidden", R"({"naam": "Rol"})")};
  state.drafts = {make(ItemKind::assistant, "draft", R"({"naam": "Concept"})")};
  state.account = json(R"({"verborgenAssistentIds": ["hidden"], "favorietAssistentIds": ["students"]})");
  return state;
}

// An item that is neither the user's own nor the organisation's lands under shared, so "students"
// moves between shared and organisation with the viewer. "own" is personal, while "school" has the
// same creator but belongs to the organisation. In the full list the favourite "students" leads
// and the rest follows by name: Collega, Eigen, Rol, School.
TEST(LibraryLists, EachFilterListsItsItemsForStaffAndStudents) {
  struct Case {
    AssistantFilter filter;
    bool student;
    std::vector<std::string> expected;
    // Whether the single draft of library() is expected. It shows under all and mine and is absent
    // under the other filters.
    bool drafts;
  };
  const Case cases[] = {
      {AssistantFilter::all, false,
       {"assistant:students", "assistant:colleague", "assistant:own", "role:hidden", "assistant:school"}, true},
      {AssistantFilter::favorites, false, {"assistant:students"}, false},
      {AssistantFilter::mine, false, {"assistant:own", "role:hidden"}, true},
      {AssistantFilter::shared, false, {"assistant:students", "assistant:colleague"}, false},
      {AssistantFilter::organization, false, {"assistant:school"}, false},
      // For a student the board-wide share with students is the organisation's.
      {AssistantFilter::shared, true, {"assistant:colleague"}, false},
      {AssistantFilter::organization, true, {"assistant:students", "assistant:school"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(filterRawValue(c.filter)) + (c.student ? " student" : " staff"));
    LibraryState state = library();
    state.studentOnly = c.student;
    EXPECT_EQ(keys(assistantItems(state, c.filter, "")), c.expected);
    EXPECT_EQ(draftItems(state, c.filter, "").size(), c.drafts ? 1u : 0u);
  }
  // With an empty account there are no favourite ids, and the favourites filter then lists nothing
  // instead of falling back to the full list.
  LibraryState none = library();
  none.account = {};
  EXPECT_TRUE(assistantItems(none, AssistantFilter::favorites, "").empty());
}

// A search of white space alone acts as no search and gives the full list in its usual order. "
// kla " becomes "kla" and finds the colleague's item through "KLAS" in its prompt, so the search
// reaches beyond names.
TEST(LibraryLists, SearchIsTrimmedAndIgnoresLetterCase) {
  const LibraryState state = library();
  struct Case {
    const char* search;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {" \n\t ", {"assistant:students", "assistant:colleague", "assistant:own", "role:hidden", "assistant:school"}},
      {"  kla ", {"assistant:colleague"}},
      {"ROL", {"role:hidden"}},
      {"niets", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    EXPECT_EQ(keys(assistantItems(state, AssistantFilter::all, c.search)), c.expected);
  }
}

// The account below mixes sound and broken values: order ids the caller does not pass, favourites
// stored as text, a repeated lesson id, a collection without a name and an assignment to a
// collection that does not exist. Each change is computed from it without altering it.
TEST(LibraryPreferences, ChangesNameWholeFieldsComputedFromTheAccount) {
  const DocumentData account = json(R"({
    "assistentVolgordeIds": ["a", "x", "b", "y"],
    "favorietAssistentIds": "a",
    "favorietLesIds": ["l1", "l1"],
    "assistentCollecties": [{"id": "c1", "naam": "Rekenen"}, {"id": "c2"}, {"id": "c3", "naam": "Taal"}],
    "assistentCollectieToewijzingen": {"a": "c1", "b": "c3", "z": "gone"}
  })");
  // The caller passes only "b" and "a". The stored ids it did not pass, "x" and "y", are kept
  // behind them in their old order, so saving a partial list does not lose the places of other
  // items.
  EXPECT_EQ(texts(savedOrder(account, {"b", "a"}, false).at("assistentVolgordeIds")),
            (std::vector<std::string>{"b", "a", "x", "y"}));
  // Text where a list belongs reads as no ids at all, not as one id. The set also folds the
  // repeated "l1" into one.
  EXPECT_TRUE(idSet(account, fields::kFavoriteAssistants).empty());
  EXPECT_EQ(idSet(account, fields::kFavoriteLessons), (std::set<std::string>{"l1"}));

  // A favourite toggled twice is back where it began; a new one is appended.
  DocumentData favorites = json(R"({"favorietAssistentIds": ["q", "r"]})");
  const AssistantItem q = make(ItemKind::assistant, "q");
  // The change is written back by hand, because the second toggle has to start from the result of
  // the first. Here "q" leaves the list; after the next call it returns at the end, behind "r".
  favorites["favorietAssistentIds"] = toggledFavorite(favorites, q).at("favorietAssistentIds");
  EXPECT_EQ(texts(favorites.at("favorietAssistentIds")), (std::vector<std::string>{"r"}));
  favorites["favorietAssistentIds"] = toggledFavorite(favorites, q).at("favorietAssistentIds");
  EXPECT_EQ(texts(favorites.at("favorietAssistentIds")), (std::vector<std::string>{"r", "q"}));
  // The field follows the kind of the item, so a workflow does not end up among the assistants'
  // favourites.
  EXPECT_EQ(toggledFavorite(favorites, make(ItemKind::workflow, "w")).begin()->first, "favorietWorkflowIds");

  // Collections: the invalid entry is not listed; an assignment to a
  // collection that is gone is none.
  EXPECT_EQ(collections(account, fields::kAssistantCollections).size(), 2u);
  EXPECT_EQ(collectionOf(account, make(ItemKind::assistant, "a")), "c1");
  EXPECT_EQ(collectionOf(account, make(ItemKind::assistant, "z")), std::nullopt);

  struct NameCase {
    std::string entered;
    // Empty when the name is refused, either because nothing is left after trimming or because a
    // collection of the group has that name already.
    std::optional<std::string> stored;
  };
  // "rekenen" is refused because the check against "Rekenen" ignores letter case. A name of 61
  // characters is not refused but cut to 60, and the three trailing spaces after sixty characters
  // are dropped.
  const NameCase names[] = {
      {" \n ", std::nullopt},
      {"rekenen", std::nullopt},
      {"  Aardrijkskunde  ", "Aardrijkskunde"},
      {std::string(61, 'x'), std::string(60, 'x')},
      {std::string(60, 'y') + "   ", std::string(60, 'y')},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.entered);
    EXPECT_EQ(collectionName(collections(account, fields::kAssistantCollections), n.entered), n.stored);
  }
  // The same name is free in the lesson group.
  EXPECT_TRUE(newCollection(account, "Rekenen", true, std::nullopt, "n1"));

  // A new collection for an item that had one moves it, in the same write,
  // and keeps the invalid entry as it was stored.
  const auto made = newCollection(account, "Nieuw", false, std::string("a"), "n1");
  ASSERT_TRUE(made);
  // Four is the three stored entries, counting "c2" without a name, plus the new one. Counting
  // just the readable ones would give three and would mean that the write had lost "c2".
  ASSERT_EQ(made->at("assistentCollecties").arrayValue()->size(), 4u);
  EXPECT_EQ(*made->at("assistentCollectieToewijzingen").mapValue()->at("a").stringValue(), "n1");

  // Removing "c1" leaves the nameless "c2" and "c3". The assignment of "a" pointed at "c1" and
  // goes in the same change, while "b" in "c3" stays.
  const auto removed = withoutCollection(account, "c1", false);
  EXPECT_EQ(removed.at("assistentCollecties").arrayValue()->size(), 2u);
  const auto& left = *removed.at("assistentCollectieToewijzingen").mapValue();
  EXPECT_FALSE(left.contains("a"));
  EXPECT_TRUE(left.contains("b"));
  // An empty collection means taking the item out. The entry has to be gone from the map, not
  // stored with an empty value.
  EXPECT_FALSE(assigned(account, make(ItemKind::assistant, "b"), std::nullopt)
                   .at("assistentCollectieToewijzingen")
                   .mapValue()
                   ->contains("b"));
}

// The role of the user does not open everything: "super" gives no right over another's lesson,
// another tenant's record or a preset, even a preset the user created. A student manages an own
// assistant but not an own workflow. Board items need "badmin", where "admin" is not enough, and a
// school's item needs an admin of that same school.
TEST(LibraryActions, RightsToManageFollowTheKindTheRolesAndTheOwner) {
  struct Case {
    const char* name;
    AssistantItem item;
    std::vector<std::string> roles;
    bool manage;
  };
  const Case cases[] = {
      {"role", make(ItemKind::role, "r"), {"leerling"}, true},
      {"own lesson", make(ItemKind::lesson, "l", R"({"_fl_meta_": {"createdBy": "me"}})"), {}, true},
      {"lesson of another, super", make(ItemKind::lesson, "l", R"({"_fl_meta_": {"createdBy": "x"}})"), {"super"}, false},
      {"other tenant, super", make(ItemKind::assistant, "a", R"({"_fl_meta_": {"locale": "other"}})"), {"super"}, false},
      {"preset", make(ItemKind::assistant, "a", R"({"presetId": "p", "_fl_meta_": {"createdBy": "me"}})"), {"super"}, false},
      {"student's own", make(ItemKind::assistant, "a", R"({"_fl_meta_": {"createdBy": "me"}})"), {"leerling"}, true},
      {"student's workflow", make(ItemKind::workflow, "w", R"({"_fl_meta_": {"createdBy": "me"}})"), {"leerling"}, false},
      {"board, admin", make(ItemKind::assistant, "a", R"({"ownership": "board"})"), {"admin"}, false},
      {"board, badmin", make(ItemKind::assistant, "a", R"({"ownership": "board"})"), {"badmin"}, true},
      {"school of admin", make(ItemKind::assistant, "a", R"({"ownership": "school", "ownerSchoolId": "s1"})"), {"admin"}, true},
      {"other school", make(ItemKind::assistant, "a", R"({"ownership": "school", "ownerSchoolId": "s9"})"), {"admin"}, false},
      {"colleague's", make(ItemKind::assistant, "a", R"({"_fl_meta_": {"createdBy": "x"}})"), {"medewerker"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the roles vary between cases. "me" is matched against createdBy, "school-a" against the
    // locale of the record, and "s1" against ownerSchoolId, which is why the item of "s9" is
    // refused. A record without a locale is not taken for another tenant's.
    const LibraryUser user{"me", "school-a", c.roles, {"s1"}, true};
    EXPECT_EQ(canManage(c.item, user), c.manage);
  }
  const LibraryUser staff{"me", "school-a", {"medewerker"}, {}, true};
  EXPECT_TRUE(canCopy(make(ItemKind::assistant, "a"), staff));
  // The status is the one difference from the line above, where the missing metadata reads as
  // "publish". An item still in review cannot be copied.
  EXPECT_FALSE(canCopy(make(ItemKind::assistant, "a", R"({"_fl_meta_": {"status": "review"}})"), staff));
}

// A state can replace a badge instead of adding one: an own item in review shows the draft badge
// and not the one for its creator. A workflow shows just its publication status, even when it is
// both own and shared. Fields of the wrong type do not count, so the version "3" as text leaves a
// workflow a draft.
TEST(LibraryItems, ARowShowsTheBadgesOfItsStateInTheirOrder) {
  struct Case {
    const char* name;
    ItemKind kind;
    const char* data;
    // Ownership and sharing are handed to rowBadges as given here and are not derived from the
    // data, so a case can combine them freely.
    bool mine;
    bool organization;
    std::vector<std::string> badges;
    const char* symbol;
  };
  const Case cases[] = {
      {"an own assistant", ItemKind::assistant, "{}", true, false, {"ASSISTANTS.CREATED_BY_ME"}, "sparkles"},
      {"an own draft", ItemKind::assistant, R"({"_fl_meta_": {"status": "review"}})", true, false,
       {"ASSISTANTS.DRAFT"}, "sparkles"},
      {"a voice assistant of the school", ItemKind::assistant, R"({"isSpraakChatBot": true})", false, true,
       {"ASSISTANTS.VOICE_CHATBOT", "ASSISTANTS.SHARED_WITH_ORGANIZATION"}, "waveform"},
      {"a voice flag that is no Boolean", ItemKind::assistant, R"({"isSpraakChatBot": "ja"})", false, false, {},
       "sparkles"},
      {"a role", ItemKind::role, "{}", true, false, {"ASSISTANTS.PERSONAL_ASSISTANT"}, "person.crop.circle"},
      {"a published workflow", ItemKind::workflow, R"({"activeVersion": 3})", true, true,
       {"SHARED.WORKFLOW.PUBLISHED_STATUS"}, "point.3.connected.trianglepath.dotted"},
      {"a workflow version that is text", ItemKind::workflow, R"({"activeVersion": "3"})", false, false,
       {"SHARED.WORKFLOW.DRAFT"}, "point.3.connected.trianglepath.dotted"},
      {"a lesson on paper only", ItemKind::lesson, R"({"lesvorm": {"digitaal": false, "werkblad": true}})", true, false,
       {"LESSONS.WORKSHEET.CHIP_ONLY"}, "graduationcap"},
      {"a lesson in both forms", ItemKind::lesson, R"({"lesvorm": {"digitaal": true, "werkblad": true}})", true, false,
       {"LESSONS.WORKSHEET.CHIP_BOTH"}, "graduationcap"},
      {"a digital lesson", ItemKind::lesson, R"({"lesvorm": {"digitaal": false, "werkblad": false}})", true, false, {},
       "graduationcap"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AssistantItem item = make(c.kind, "x", c.data);
    std::vector<std::string> shownKeys;
    for (const auto& badge : rowBadges(item, c.mine, c.organization)) shownKeys.push_back(badge.key);
    EXPECT_EQ(shownKeys, c.badges);
    EXPECT_EQ(rowSymbol(item), c.symbol);
  }
  // Only text entries count as files: the number 3 between the two names is passed over, giving 2.
  // A value that is not a list, like an absent one, counts as 0.
  EXPECT_EQ(fileCount(make(ItemKind::assistant, "x", R"({"bestandsNamen": ["a.pdf", 3, "b.docx"]})").data), 2u);
  EXPECT_EQ(fileCount(make(ItemKind::assistant, "x", R"({"bestandsNamen": "a.pdf"})").data), 0u);
  EXPECT_EQ(fileCount(make(ItemKind::assistant, "x", "{}").data), 0u);
}

// Characters that are neither letters nor digits are dropped before the six are counted: "AB-12
// 3C" loses the hyphen and the space and gives "ab123c". The count is in characters, not bytes:
// "äöü٣٤٥" is six characters but twelve bytes in UTF-8.
TEST(LibraryItems, AShareCodeKeepsItsFirstSixLettersAndDigitsInLowerCase) {
  struct Case {
    const char* entered;
    const char* code;
    bool complete;
  };
  const Case cases[] = {
      {"  AB12cD \n", "ab12cd", true},
      {"AB-12 3C", "ab123c", true},
      {"ab123cd", "ab123c", true},      // a seventh character is dropped
      {"ab12c", "ab12c", false},        // five are not a code
      {"a.b,1;2!c?d", "ab12cd", true},  // punctuation goes
      {"ÄÖÜ-٣٤٥", "äöü٣٤٥", true},      // letters and digits of other scripts pass
      {"ΣΩΔ12Ж", "σωδ12ж", true},
      {"", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entered);
    EXPECT_EQ(normalizedShareCode(c.entered), c.code);
    // Completeness is judged on the normalised code, so separators in the entered text do not add
    // to its length.
    EXPECT_EQ(isCompleteShareCode(normalizedShareCode(c.entered)), c.complete);
    // Normalising a second time changes nothing, so a field may feed its own cleaned text back in.
    EXPECT_EQ(normalizedShareCode(normalizedShareCode(c.entered)), c.code);
  }
}

TEST(LibraryItems, ATypedCollectionNameIsCutToSixtyCharactersAsTheUserSeesThem) {
  const std::string sixty(60, 'x');
  EXPECT_EQ(typedCollectionName(std::string(100, 'x')), sixty);
  EXPECT_EQ(typedCollectionName(sixty + "y"), sixty);
  EXPECT_EQ(typedCollectionName("  Vakken  "), "  Vakken  ");  // the save trims, typing does not
  // A letter with its accent as a second code point counts once.
  std::string accented;
  // Each letter is two code points and three bytes in UTF-8. Cutting at sixty code points would
  // keep 30 letters and cutting at sixty bytes 20, so the expected sixty letters prove that whole
  // visible characters are counted.
  for (int i = 0; i < 61; ++i) accented += "e\u0301";
  std::string expected;
  for (int i = 0; i < 60; ++i) expected += "e\u0301";
  EXPECT_EQ(typedCollectionName(accented), expected);
}

// The actions of a menu, "-" for a separator and "!" before a disabled one.
std::vector<std::string> actionsOf(const std::vector<ItemMenuEntry>& entries) {
  std::vector<std::string> out;
  // The separator is tested first, so its enabled flag and action do not show. The inner
  // parentheses are needed: without them the action would be joined to the "!" alone, and enabled
  // entries would come out empty.
  for (const auto& e : entries) out.push_back(e.separator ? "-" : (e.enabled ? "" : "!") + e.action);
  return out;
}

TEST(LibraryItems, TheItemMenuOffersWhatTheUserMayDoWithTheItem) {
  // "p1" is the user's own staff record and "g1" a group of the user. They are what the sharing
  // references "medewerkers/p1" and "groepen/g1" are matched against, while "u1" is matched
  // against createdBy.
  const LibraryUser staff{"u1", "school-a", {"medewerker"}, {}, true, "p1", {"g1"}};
  LibraryUser student = staff;
  // The student and noCreate each differ from staff in one field, so a difference in their menus
  // comes from that field. Both lose "copy" and "convert" on an own assistant.
  student.roles = {"leerling"};
  LibraryUser noCreate = staff;
  noCreate.canCreate = false;
  AssistantItem sharedWithMe = make(ItemKind::assistant, "c1", R"({"_fl_meta_": {"createdBy": "u2"}})");
  sharedWithMe.data["gedeeldMetMedewerkers"] = refs({"medewerkers/p1"});
  AssistantItem sharedWithGroup = make(ItemKind::assistant, "c2", R"({"_fl_meta_": {"createdBy": "u2"}})");
  sharedWithGroup.data["gedeeldMetGroepen"] = refs({"groepen/g1"});
  // Shared with a group and a student that are not the user's, so this item must not offer "hide",
  // which the two items above do.
  AssistantItem sharedElsewhere = make(ItemKind::assistant, "c3", R"({"_fl_meta_": {"createdBy": "u2"}})");
  sharedElsewhere.data["gedeeldMetGroepen"] = refs({"groepen/g9"});
  sharedElsewhere.data["gedeeldMetLeerlingen"] = refs({"leerlingen/p9"});
  struct Case {
    const char* name;
    AssistantItem item;
    LibraryUser user;
    bool offline;
    std::vector<std::string> actions;
  };
  // Some limits remove an entry and others disable it. Being offline, a workflow without an active
  // version and a lesson that is not digital keep "start" in the menu but disabled. A voice
  // assistant loses "convert", and one in review loses "favorite", "share" and "copy". Where the
  // user can neither delete nor hide, the last separator still stands at the end.
  const std::vector<Case> cases = {
      {"own assistant", make(ItemKind::assistant, "a1", R"({"_fl_meta_": {"createdBy": "u1"}})"), staff, false,
       {"start", "favorite", "-", "edit", "share", "copy", "convert", "moveTo", "-", "delete"}},
      {"own voice assistant", make(ItemKind::assistant, "a1", R"({"isSpraakChatBot": true, "_fl_meta_": {"createdBy": "u1"}})"),
       staff, false, {"start", "favorite", "-", "edit", "share", "copy", "moveTo", "-", "delete"}},
      {"own assistant in review",
       make(ItemKind::assistant, "a1", R"({"_fl_meta_": {"createdBy": "u1", "status": "review"}})"), staff, false,
       {"start", "-", "edit", "convert", "moveTo", "-", "delete"}},
      {"without the right to create", make(ItemKind::assistant, "a1", R"({"_fl_meta_": {"createdBy": "u1"}})"),
       noCreate, false, {"start", "favorite", "-", "edit", "share", "moveTo", "-", "delete"}},
      {"a student's own", make(ItemKind::assistant, "a1", R"({"_fl_meta_": {"createdBy": "u1"}})"), student, false,
       {"start", "favorite", "-", "edit", "share", "moveTo", "-", "delete"}},
      {"shared with the user's record", sharedWithMe, staff, false, {"start", "favorite", "-", "copy", "moveTo", "-", "hide"}},
      {"shared with the user's group", sharedWithGroup, staff, false, {"start", "favorite", "-", "copy", "moveTo", "-", "hide"}},
      {"shared with others only", sharedElsewhere, staff, false, {"start", "favorite", "-", "copy", "moveTo", "-"}},
      {"a school's, offline", make(ItemKind::assistant, "s1", R"({"ownership": "school"})"), staff, true,
       {"!start", "favorite", "-", "copy", "moveTo", "-"}},
      {"a role", make(ItemKind::role, "r1"), staff, false, {"start", "favorite", "-", "edit", "moveTo", "-", "delete"}},
      {"an automation", make(ItemKind::workflow, "w1", R"({"workflowKind": "n8n", "_fl_meta_": {"createdBy": "u1"}})"),
       staff, false, {"start", "favorite", "-", "workflowInfo", "share", "-", "delete"}},
      {"a workflow without a version", make(ItemKind::workflow, "w1", R"({"_fl_meta_": {"createdBy": "u1"}})"), staff,
       false, {"!start", "favorite", "-", "editWorkflow", "share", "-", "delete"}},
      {"own lesson with a worksheet", make(ItemKind::lesson, "l1", R"({"lesvorm": {"werkblad": true}, "_fl_meta_": {"createdBy": "u1"}})"),
       staff, false,
       {"start", "favorite", "-", "editLesson", "share", "worksheetOpen", "worksheetDownload", "worksheetAnswers",
        "moveTo", "-", "delete"}},
      {"a worksheet-only lesson of someone else",
       make(ItemKind::lesson, "l1", R"({"lesvorm": {"werkblad": true, "digitaal": false}, "_fl_meta_": {"createdBy": "u2"}})"),
       staff, false, {"!start", "favorite", "-", "moveTo", "-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty account means that no item is a favourite here; the wording for a favourite is
    // checked below.
    EXPECT_EQ(actionsOf(itemMenu(c.item, c.user, {}, c.offline)), c.actions);
  }
  // Labels by kind; a favourite is offered for removal; delete is destructive.
  const auto role = itemMenu(make(ItemKind::role, "r1"), staff, json(R"({"favorietAssistentIds": ["r1"]})"), false);
  // The positions follow the table above: "start" at 0, "favorite" at 1, a separator at 2 and
  // "edit" at 3. The role's id was given among the assistant favourites, so this label also shows
  // that roles share that field.
  EXPECT_EQ(role[1].key, "ASSISTANTS.REMOVE_FAVORITE_TOOLTIP");
  EXPECT_EQ(role[3].key, "DASHBOARD.ROLLEN.EDIT_TOOLTIP");
  EXPECT_EQ(role.back().key, "DASHBOARD.ROLLEN.DELETE_TOOLTIP");
  EXPECT_TRUE(role.back().destructive);
  const auto lesson = itemMenu(make(ItemKind::lesson, "l1", R"({"_fl_meta_": {"createdBy": "u1"}})"), staff, {}, false);
  // Index 4 is "share", after "start", "favorite", the separator and "editLesson". A new entry
  // before it in the menu would shift these numbers.
  EXPECT_EQ(lesson[0].key, "LESSONS.TEST_ACTION");
  EXPECT_EQ(lesson[4].key, "LESSONS.SHARE");
}

// The entry for the place where the item is now is disabled, so it cannot be moved to where it
// already is. "a2" is assigned to "weg", which is not in the list, and is treated as unassigned. A
// lesson sees the lesson collections and none of the assistants'.
TEST(LibraryItems, TheMoveMenuListsTheCollectionsOfTheItemsGroup) {
  const DocumentData account = json(R"({
      "assistentCollecties": [{"id": "k1", "naam": "Rekenen"}, {"id": "k2", "naam": "Taal"}],
      "lesCollecties": [{"id": "l1", "naam": "Groep 5"}],
      "assistentCollectieToewijzingen": {"a1": "k2", "a2": "weg"}})");
  // Writes an entry as action, "=", then key and label joined. Fixed entries are expected to show
  // a translation key and collections the name the user gave, so the joined text shows whichever
  // is filled. The id follows "assign:", and nothing after the colon means no collection.
  const auto shown = [](const std::vector<MoveEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.separator ? "-" : (e.enabled ? "" : "!") + e.action + "=" + e.key + e.label);
    return out;
  };
  struct Case {
    const char* name;
    AssistantItem item;
    std::vector<std::string> entries;
  };
  const std::vector<Case> cases = {
      {"in a collection", make(ItemKind::assistant, "a1"),
       {"assign:=ASSISTANTS.COLLECTIONS.UNASSIGNED", "assign:k1=Rekenen", "!assign:k2=Taal", "-",
        "newCollection=ASSISTANTS.COLLECTIONS.NEW"}},
      {"in a deleted collection", make(ItemKind::assistant, "a2"),
       {"!assign:=ASSISTANTS.COLLECTIONS.UNASSIGNED", "assign:k1=Rekenen", "assign:k2=Taal", "-",
        "newCollection=ASSISTANTS.COLLECTIONS.NEW"}},
      {"a lesson", make(ItemKind::lesson, "x"),
       {"!assign:=ASSISTANTS.COLLECTIONS.UNASSIGNED", "assign:l1=Groep 5", "-", "newCollection=ASSISTANTS.COLLECTIONS.NEW"}},
      {"no collections", make(ItemKind::role, "r1"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty list in the table marks the case that runs against an empty account instead of the
    // shared one. Its menu is not empty: the disabled unassigned entry and the entry for a new
    // collection are still expected.
    if (c.entries.empty()) {
      EXPECT_EQ(shown(moveMenu(c.item, {})), (std::vector<std::string>{"!assign:=ASSISTANTS.COLLECTIONS.UNASSIGNED", "-",
                                                                         "newCollection=ASSISTANTS.COLLECTIONS.NEW"}));
      continue;
    }
    EXPECT_EQ(shown(moveMenu(c.item, account)), c.entries);
  }
}

TEST(LibraryItems, ACollectionIsRenamedUnlessTheNameIsEmptyOrTaken) {
  // "k1" exists in both lists on purpose: the id alone does not say which collection is meant, and
  // the lessons flag has to decide.
  const DocumentData account = json(R"({"assistentCollecties": [{"id": "k1", "naam": "Rekenen"}, {"id": "k2", "naam": "Taal"}],
                                         "lesCollecties": [{"id": "k1", "naam": "Lessen"}]})");
  const std::string seventy(70, 'x');
  struct Case {
    const char* name;
    std::string id;
    std::string entered;
    bool lessons;
    // The names of the list after the rename, or empty when the rename is refused.
    std::optional<std::vector<std::string>> names;
  };
  // A collection does not clash with itself, so "k2" may go from Taal to TAAL, while "k1" may not
  // become "taal". The last case uses Taal again, which is free among the lessons because names
  // are compared within one list.
  const std::vector<Case> cases = {
      {"a new name, trimmed", "k1", "  Sommen\n", false, std::vector<std::string>{"Sommen", "Taal"}},
      {"its own name in capitals", "k2", "TAAL", false, std::vector<std::string>{"Rekenen", "TAAL"}},
      {"another's name in other letters", "k1", "taal", false, std::nullopt},
      {"white space only", "k1", " \t\n", false, std::nullopt},
      {"seventy characters", "k2", seventy, false, std::vector<std::string>{"Rekenen", std::string(60, 'x')}},
      {"no such collection", "k9", "Nieuw", false, std::nullopt},
      {"the lessons' list", "k1", "Taal", true, std::vector<std::string>{"Taal"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto change = renamedCollection(account, c.id, c.entered, c.lessons);
    // Settles that both are present or both absent, so that the dereferences of change and c.names
    // below are valid once the refused cases have been left by the continue.
    ASSERT_EQ(change.has_value(), c.names.has_value());
    if (!change) continue;
    // A rename writes the list of collections and nothing else. Assignments point at ids, not
    // names, and need no change.
    ASSERT_EQ(change->size(), 1u);
    DocumentData after = account;
    // Each value replaces the complete field, so laying the change over a copy gives the account
    // as it would read after the write.
    for (const auto& [key, value] : *change) after[key] = value;
    std::vector<std::string> names;
    for (const auto& col : collections(after, c.lessons ? fields::kLessonCollections : fields::kAssistantCollections))
      names.push_back(col.name);
    EXPECT_EQ(names, *c.names);
  }
}

// One unreadable entry (not a map, a map without a name, an assignment
// that is no text) neither empties the lists nor is lost by the next write.
TEST(LibraryItems, AnUnreadableCollectionEntryIsSkippedAndKeptOnEveryWrite) {
  // Of the four collection entries two are readable, "c1" and "c2". "kleur" is an extra field on a
  // sound entry, there to show that writes do not strip what the library does not read. The
  // assignment of "b" is a number.
  const DocumentData account = json(R"({
    "assistentCollecties": ["kapot", {"id": "c1", "naam": "Rekenen", "kleur": "rood"}, {"id": 7},
                            {"id": "c2", "naam": "Taal"}],
    "assistentCollectieToewijzingen": {"a": "c1", "b": 12, "d": "c2"}
  })");
  const auto listed = [](const DocumentData& data) {
    std::vector<std::string> out;
    for (const auto& c : collections(data, fields::kAssistantCollections)) out.push_back(c.id + "=" + c.name);
    return out;
  };
  ASSERT_EQ(listed(account), (std::vector<std::string>{"c1=Rekenen", "c2=Taal"}));
  EXPECT_EQ(collectionOf(account, make(ItemKind::assistant, "a")), "c1");
  EXPECT_EQ(collectionOf(account, make(ItemKind::assistant, "d")), "c2");

  struct Case {
    const char* name;
    // Optional because newCollection and renamedCollection can refuse; the results of the other
    // two calls are simply wrapped. The changes all start from the same account and do not build
    // on one another.
    std::optional<AccountChange> change;
    std::vector<std::string> listed;
    std::vector<std::string> assignedIds;  // the readable assignments after it
  };
  const std::vector<Case> cases = {
      {"a new collection", newCollection(account, "Nieuw", false, std::string("a"), "n1"),
       {"c1=Rekenen", "c2=Taal", "n1=Nieuw"}, {"a", "d"}},
      {"a rename", renamedCollection(account, "c2", "Talen", false), {"c1=Rekenen", "c2=Talen"}, {"a", "d"}},
      {"a removal", withoutCollection(account, "c1", false), {"c2=Taal"}, {"d"}},
      {"an assignment", assigned(account, make(ItemKind::assistant, "e"), std::string("c2")),
       {"c1=Rekenen", "c2=Taal"}, {"a", "d", "e"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.change.has_value());
    DocumentData after = account;
    // A field the change does not name keeps its old value, so the checks below cover both
    // rewritten and untouched fields.
    for (const auto& [key, value] : *c.change) after[key] = value;
    EXPECT_EQ(listed(after), c.listed);
    // The unreadable entries are stored as they were, in their places.
    const auto& stored = *after.at("assistentCollecties").arrayValue();
    // Three is what the removal of "c1" leaves: the text, the map with id 7 and "c2". The check
    // also guards the access to the first element.
    ASSERT_GE(stored.size(), 3u);
    EXPECT_EQ(*stored[0].stringValue(), "kapot");
    // Counts maps without a name. Exactly one is expected, the entry with id 7, so it may be
    // neither lost nor doubled by the write.
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [](const DocumentValue& v) {
                return v.mapValue() != nullptr && !v.mapValue()->contains("naam");
              }), 1);
    // After the removal of "c1" no entry has this field and the loop checks nothing; in the other
    // cases it shows that "c1" kept it.
    for (const auto& entry : stored) {
      if (entry.mapValue() != nullptr && entry.mapValue()->contains("kleur")) {
        EXPECT_EQ(*entry.mapValue()->at("kleur").stringValue(), "rood");
      }
    }
    const auto& map = *after.at("assistentCollectieToewijzingen").mapValue();
    ASSERT_TRUE(map.contains("b"));
    // The value of "b" must still not be text: it is neither dropped nor turned into a string by
    // writing its neighbours.
    EXPECT_EQ(map.at("b").stringValue(), nullptr);
    std::vector<std::string> ids;
    // assignments() passes over "b", so the expected ids leave it out although the stored map
    // still holds it.
    for (const auto& [id, collection] : assignments(after, fields::kAssistantAssignments)) ids.push_back(id);
    EXPECT_EQ(ids, c.assignedIds);
  }
  // Taking an item out of every collection drops its entry, readable or not.
  const auto out = assigned(account, make(ItemKind::assistant, "b"), std::nullopt);
  EXPECT_FALSE(out.at("assistentCollectieToewijzingen").mapValue()->contains("b"));
}

// The source carries sharing, ownership, attachment and version fields so that each can be seen to
// be reset. What the assistant says, its prompt, has to survive unchanged.
TEST(LibraryItems, ACopyIsPersonalUnsharedAndNamedAsACopy) {
  AssistantItem item = make(ItemKind::assistant, "a1", R"({
      "id": "a1", "naam": "Rekenhulp", "systeemPrompt": "Leg uit.", "zichtbaarheid": "openbaar",
      "activeVersion": 3, "vervaltOp": "2027-01-01", "attachmentFileIds": ["f"], "attachmentOwners": ["o"],
      "attachmentOwnerUids": ["u"], "ownership": "school", "ownerSchoolId": "s1", "presetId": "p",
      "shareCode": "abc123", "gedeeldMetNamen": ["Jan"], "isBestuurBreedGedeeldMetMedewerkers": true,
      "gedeeldBericht": "Hoi", "_fl_meta_": {"createdBy": "u2"}})");
  item.data["gedeeldMetMedewerkers"] = refs({"medewerkers/p1"});
  const DocumentData copy = copiedRecord(item, "persoonlijk", "n-1");
  const auto str = [&](const char* key) {
    const auto it = copy.find(key);
    return it != copy.end() && it->second.stringValue() != nullptr ? *it->second.stringValue() : std::string("<none>");
  };
  EXPECT_EQ(str("id"), "n-1");
  EXPECT_EQ(str("naam"), "Rekenhulp (kopie)");
  EXPECT_EQ(str("zichtbaarheid"), "persoonlijk");
  EXPECT_EQ(str("copyFromAssistantId"), "a1");
  EXPECT_EQ(str("ownership"), "personal");
  EXPECT_EQ(str("systeemPrompt"), "Leg uit.");
  // These stay in the copy as empty text. "ownerTenant" is not in the source, so the copy has to
  // write it itself instead of just clearing what it finds.
  for (const char* emptied : {"ownerTenant", "ownerSchoolId", "presetId", "shareCode", "gedeeldBericht"}) {
    EXPECT_EQ(str(emptied), "") << emptied;
  }
  // These are removed altogether instead of emptied, so that the copy does not start with the
  // source's metadata, version, expiry date or attachments.
  for (const char* gone : {"_fl_meta_", "activeVersion", "vervaltOp", "attachmentFileIds", "attachmentOwners",
                           "attachmentOwnerUids"}) {
    EXPECT_FALSE(copy.contains(gone)) << gone;
  }
  // The source holds just two of these lists, the staff references and the names. The copy must
  // have the others too, as empty lists.
  for (const char* list : {"gedeeldMetMedewerkers", "gedeeldMetLeerlingen", "gedeeldMetGroepen", "gedeeldMetNamen"}) {
    ASSERT_NE(copy.at(list).arrayValue(), nullptr) << list;
    EXPECT_TRUE(copy.at(list).arrayValue()->empty()) << list;
  }
  // Written as an explicit false for both audiences, although the source had only the staff flag,
  // set to true.
  EXPECT_EQ(copy.at("isBestuurBreedGedeeldMetMedewerkers").boolValue(), false);
  EXPECT_EQ(copy.at("isBestuurBreedGedeeldMetLeerlingen").boolValue(), false);
  // The key must exist with a null value: at() throws when it is absent, so leaving the field out
  // would fail the test.
  EXPECT_TRUE(copy.at("gedeeldOp").isNull());
  // Without a name, the record id names the copy.
  EXPECT_EQ(*copiedRecord(make(ItemKind::assistant, "a9"), "openbaar", "n").at("naam").stringValue(), "a9 (kopie)");
}

}  // namespace
}  // namespace corvane::assistants
