#include <gtest/gtest.h>

#include "assistants/library_items.h"
#include "corvane/core/json_value.h"

namespace corvane::assistants {
namespace {

using backend::DocumentData;
using backend::DocumentValue;

DocumentData json(const char* text) {
  const DocumentValue value = DocumentValue::fromJSON(core::JSONValue::parse(text));
  return value.mapValue() != nullptr ? *value.mapValue() : DocumentData{};
}

AssistantItem make(ItemKind kind, const std::string& id, const char* fields = "{}") {
  return {kind, id, json(fields)};
}

std::vector<std::string> keys(const std::vector<AssistantItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(selectionKey(item));
  return out;
}

std::vector<std::string> texts(const DocumentValue& value) {
  std::vector<std::string> out;
  if (value.arrayValue() == nullptr) return out;
  for (const auto& v : *value.arrayValue()) out.push_back(v.stringValue() != nullptr ? *v.stringValue() : "<?>");
  return out;
}

TEST(LibraryItems, ListRecordsBecomeItemsByTypeAndSystemRecordsAreLeftOut) {
  struct Case {
    const char* record;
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
    EXPECT_EQ(item ? std::optional(selectionKey(*item)) : std::nullopt, c.key);
  }
  EXPECT_EQ(kindFromRawValue("Assistant"), std::nullopt);
  EXPECT_EQ(filterFromRawValue("favourites"), std::nullopt);
  EXPECT_EQ(filterFromRawValue("favorites"), AssistantFilter::favorites);
}

TEST(LibraryItems, ReadersGiveTheirDefaultsForMissingAndMistypedFields) {
  EXPECT_EQ(displayName(make(ItemKind::assistant, "r1", R"({"naam": ""})")), "r1");
  EXPECT_EQ(displayName(make(ItemKind::assistant, "r1", R"({"naam": "   "})")), "   ");
  const AssistantItem textMeta = make(ItemKind::assistant, "r2", R"({"_fl_meta_": "kapot"})");
  EXPECT_EQ(recordCreatedBy(textMeta.data), "");
  EXPECT_EQ(recordPublishStatus(textMeta.data), "publish");
  EXPECT_FALSE(modifiedDate(textMeta));
  struct DateCase {
    const char* modified;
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
    item.data["_fl_meta_"] = DocumentValue(DocumentData{
        {"lastModifiedDate", DocumentValue(std::string(d.modified))},
        {"createdDate", DocumentValue(backend::Timestamp{1000, 0})}});
    ASSERT_TRUE(modifiedDate(item));
    EXPECT_EQ(modifiedDate(item)->seconds == 1000, !d.converts);
  }
  EXPECT_EQ(searchText(make(ItemKind::assistant, "id", R"({"vakNaam": "Klassieke talen"})")), "id    Klassieke talen");
}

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
    EXPECT_EQ(isOrganizationWide(data, true), c.orgForStudent);
    EXPECT_EQ(isOrganizationWide(data, false), c.orgForStaff);
  }
  EXPECT_FALSE(isStudentOnly({"leerling", "medewerker"}));
  EXPECT_TRUE(isStudentOnly({"leerling"}));
  EXPECT_FALSE(isStaff({"ouder"}));
}

TEST(LibraryItems, NamesSortLikeFileNamesAndOrdersPutFavouritesAndPositionsFirst) {
  EXPECT_TRUE(nameOrdersBefore("les 2", "Les 10"));
  EXPECT_TRUE(nameOrdersBefore("alfa", "Bravo"));
  EXPECT_FALSE(nameOrdersBefore("Bravo", "alfa"));
  EXPECT_FALSE(nameOrdersBefore("Alfa", "alfa"));
  EXPECT_FALSE(nameOrdersBefore("alfa", "Alfa"));

  const std::vector<AssistantItem> items{
      make(ItemKind::assistant, "c", R"({"naam": "Charlie"})"), make(ItemKind::assistant, "a", R"({"naam": "Alfa"})"),
      make(ItemKind::assistant, "b", R"({"naam": "Bravo"})"), make(ItemKind::role, "d", R"({"naam": "Delta"})"),
      make(ItemKind::assistant, "e", R"({"naam": "Alfa"})")};
  struct Case {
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
  for (const auto& c : cases) EXPECT_EQ(keys(sortItemsByName(items, c.favorites, c.order)), c.expected);

  const std::vector<AssistantItem> workflows{
      make(ItemKind::workflow, "old", R"({"_fl_meta_": {"lastModifiedDate": "2024-01-01T00:00:00Z"}})"),
      make(ItemKind::workflow, "none"),
      make(ItemKind::workflow, "new", R"({"_fl_meta_": {"createdDate": "2025-01-01T00:00:00Z"}})")};
  EXPECT_EQ(keys(sortItemsByDate(workflows, {})),
            (std::vector<std::string>{"workflow:new", "workflow:old", "workflow:none"}));
  EXPECT_EQ(keys(sortItemsByDate(workflows, {"old"})),
            (std::vector<std::string>{"workflow:old", "workflow:new", "workflow:none"}));
}

// One library: the user's own, a colleague's, the school's, one shared
// board-wide with students, a hidden one, a role, and a draft.
LibraryState library() {
  LibraryState state;
  state.uid = "me";
  state.assistants = {
      make(ItemKind::assistant, "own", R"({"naam": "Eigen", "_fl_meta_": {"createdBy": "me"}})"),
      make(ItemKind::assistant, "colleague", R"({"naam": "Collega", "systeemPrompt": "Je helpt de KLAS"})"),
      make(ItemKind::assistant, "school",
           R"({"naam": "School", "ownership": "school", "_fl_meta_": {"createdBy": "me"}})"),
      make(ItemKind::assistant, "students", R"({"naam": "Leerlingen", "isBestuurBreedGedeeldMetLeerlingen": true})"),
      make(ItemKind::assistant, "hidden", R"({"naam": "Verborgen"})"),
  };
  state.roles = {make(ItemKind::role, "hidden", R"({"naam": "Rol"})")};
  state.drafts = {make(ItemKind::assistant, "draft", R"({"naam": "Concept"})")};
  state.account = json(R"({"verborgenAssistentIds": ["hidden"], "favorietAssistentIds": ["students"]})");
  return state;
}

TEST(LibraryLists, EachFilterListsItsItemsForStaffAndStudents) {
  struct Case {
    AssistantFilter filter;
    bool student;
    std::vector<std::string> expected;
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
  LibraryState none = library();
  none.account = {};
  EXPECT_TRUE(assistantItems(none, AssistantFilter::favorites, "").empty());
}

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

TEST(LibraryPreferences, ChangesNameWholeFieldsComputedFromTheAccount) {
  const DocumentData account = json(R"({
    "assistentVolgordeIds": ["a", "x", "b", "y"],
    "favorietAssistentIds": "a",
    "favorietLesIds": ["l1", "l1"],
    "assistentCollecties": [{"id": "c1", "naam": "Rekenen"}, {"id": "c2"}, {"id": "c3", "naam": "Taal"}],
    "assistentCollectieToewijzingen": {"a": "c1", "b": "c3", "z": "gone"}
  })");
  EXPECT_EQ(texts(savedOrder(account, {"b", "a"}, false).at("assistentVolgordeIds")),
            (std::vector<std::string>{"b", "a", "x", "y"}));
  EXPECT_TRUE(idSet(account, fields::kFavoriteAssistants).empty());
  EXPECT_EQ(idSet(account, fields::kFavoriteLessons), (std::set<std::string>{"l1"}));

  // A favourite toggled twice is back where it began; a new one is appended.
  DocumentData favorites = json(R"({"favorietAssistentIds": ["q", "r"]})");
  const AssistantItem q = make(ItemKind::assistant, "q");
  favorites["favorietAssistentIds"] = toggledFavorite(favorites, q).at("favorietAssistentIds");
  EXPECT_EQ(texts(favorites.at("favorietAssistentIds")), (std::vector<std::string>{"r"}));
  favorites["favorietAssistentIds"] = toggledFavorite(favorites, q).at("favorietAssistentIds");
  EXPECT_EQ(texts(favorites.at("favorietAssistentIds")), (std::vector<std::string>{"r", "q"}));
  EXPECT_EQ(toggledFavorite(favorites, make(ItemKind::workflow, "w")).begin()->first, "favorietWorkflowIds");

  // Collections: the invalid entry is not listed; an assignment to a
  // collection that is gone is none.
  EXPECT_EQ(collections(account, fields::kAssistantCollections).size(), 2u);
  EXPECT_EQ(collectionOf(account, make(ItemKind::assistant, "a")), "c1");
  EXPECT_EQ(collectionOf(account, make(ItemKind::assistant, "z")), std::nullopt);

  struct NameCase {
    std::string entered;
    std::optional<std::string> stored;
  };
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
  // and drops the invalid entry.
  const auto made = newCollection(account, "Nieuw", false, std::string("a"), "n1");
  ASSERT_TRUE(made);
  ASSERT_EQ(made->at("assistentCollecties").arrayValue()->size(), 3u);
  EXPECT_EQ(*made->at("assistentCollectieToewijzingen").mapValue()->at("a").stringValue(), "n1");

  const auto removed = withoutCollection(account, "c1", false);
  EXPECT_EQ(removed.at("assistentCollecties").arrayValue()->size(), 1u);
  const auto& left = *removed.at("assistentCollectieToewijzingen").mapValue();
  EXPECT_FALSE(left.contains("a"));
  EXPECT_TRUE(left.contains("b"));
  EXPECT_FALSE(assigned(account, make(ItemKind::assistant, "b"), std::nullopt)
                   .at("assistentCollectieToewijzingen")
                   .mapValue()
                   ->contains("b"));
}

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
    const LibraryUser user{"me", "school-a", c.roles, {"s1"}, true};
    EXPECT_EQ(canManage(c.item, user), c.manage);
  }
  const LibraryUser staff{"me", "school-a", {"medewerker"}, {}, true};
  EXPECT_TRUE(canCopy(make(ItemKind::assistant, "a"), staff));
  EXPECT_FALSE(canCopy(make(ItemKind::assistant, "a", R"({"_fl_meta_": {"status": "review"}})"), staff));
  EXPECT_EQ(normalizedShareCode("  AB12cD \n"), "ab12cd");
}

}  // namespace
}  // namespace corvane::assistants
