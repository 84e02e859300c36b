// The content item, the course skill trees and their progress states, the
// personal note rules and the knowledge catalogue: plain values, no Qt.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "corvane/testing/temp_dir.h"
#include "knowledge/model/content_item.h"
#include "knowledge/model/course_skills.h"
#include "knowledge/model/knowledge_catalogue.h"
#include "knowledge/model/knowledge_records.h"

namespace corvane::knowledge {
namespace {

using backend::DocumentData;
using backend::DocumentReference;
using backend::DocumentValue;
using Array = DocumentValue::Array;
using Map = DocumentValue::Map;

// The untranslated "titel" is "Plain", so a test that gets "Plain" back knows that no translation
// was used.
DocumentData translated(Map translations) {
  return {{"titel", "Plain"}, {"translations", DocumentValue(std::move(translations))}};
}

TEST(NativeContentItemTest, AFieldIsShownInTheItemsLanguageWithItsFallbacks) {
  struct Case {
    const char* language;
    Map translations;
    const char* expected;
  };
  // A region is ignored when the translation is looked up ("pt-BR" finds "pt"), and an empty
  // translated text counts as missing. English stands in for Spanish but not for Portuguese or
  // German, which go straight to the plain field. In the "de" case the title is text, yet the
  // number beside it rules out the whole translation.
  const std::vector<Case> cases{
      {"pt-BR", {{"pt", Map{{"titel", "Português"}}}}, "Português"},
      {"pt-BR", {{"en", Map{{"titel", "English"}}}}, "Plain"},
      {"es-MX", {{"en", Map{{"titel", "English"}}}}, "English"},
      {"es", {{"es", Map{{"titel", ""}}}, {"en", Map{{"titel", "English"}}}}, "English"},
      {"es", {{"es", Map{{"titel", ""}}}}, "Plain"},
      {"", {{"nl", Map{{"titel", "Other"}}}}, "Plain"},
      {"--", {{"en", Map{{"titel", "English"}}}}, "Plain"},
      {"de", {{"de", Map{{"titel", "Deutsch"}, {"x", 1}}}}, "Plain"},
      {"NL", {{"NL", Map{{"titel", "Hoofdletters"}}}}, "Hoofdletters"},
      {"de-AT", {{"en", Map{{"titel", "English"}}}}, "Plain"},
  };
  for (const Case& c : cases) {
    NativeContentItem item{"x1", "default", NativeContentItem::Kind::news, translated(c.translations), c.language};
    EXPECT_EQ(item.localizedValue("titel"), c.expected) << c.language;
  }
  // A field that holds a number gives an empty text; it is not converted.
  NativeContentItem number{"x", "default", NativeContentItem::Kind::video, {{"titel", 3}}, "nl"};
  EXPECT_EQ(number.localizedValue("titel"), "");
}

TEST(NativeContentItemTest, IdsImagesTagsAndVideoIdsFollowTheirShapes) {
  NativeContentItem item{"x1", "t9", NativeContentItem::Kind::knowledge, {}, "nl"};
  EXPECT_EQ(item.id(), "t9:knowledge:x1");

  // The same record gives a different image by kind: news reads "beeld", a video "afbeelding". The
  // two fields also cover both shapes of a media value, a reference, whose id is the last part of
  // its path, and a map with an "id".
  const DocumentData images{{"beeld", Array{DocumentValue(DocumentReference{"(default)", "bestanden/b1"})}},
                            {"afbeelding", Array{DocumentValue(Map{{"id", "a1"}})}}};
  EXPECT_EQ((NativeContentItem{"n", "default", NativeContentItem::Kind::news, images, "nl"}.imageID()), "b1");
  EXPECT_EQ((NativeContentItem{"v", "default", NativeContentItem::Kind::video, images, "nl"}.imageID()), "a1");
  EXPECT_EQ((NativeContentItem{"v", "default", NativeContentItem::Kind::video, {}, "nl"}.imageID()), std::nullopt);

  // One element that is not text empties the whole tag list, rather than being skipped.
  EXPECT_TRUE((NativeContentItem{"n", "d", NativeContentItem::Kind::news, {{"tags", Array{"a", 1}}}, "nl"}.tags()).empty());
  EXPECT_EQ((NativeContentItem{"n", "d", NativeContentItem::Kind::news, {{"tags", Array{"a", "b"}}}, "nl"}.tags()),
            (std::vector<std::string>{"a", "b"}));

  // The lengths stand on both sides of each limit: 5 fails and 6 passes, 30 passes and 31 fails. A
  // blank or a slash fails at a length that would otherwise do.
  for (const auto& [id, valid] : std::vector<std::pair<std::string, bool>>{
           {"abcde", false}, {"abcdef", true}, {std::string(30, 'a'), true}, {std::string(31, 'a'), false},
           {" abcdef", false}, {"abc/def", false}}) {
    NativeContentItem video{"v", "default", NativeContentItem::Kind::video, {{"youtubeId", id}}, "nl"};
    EXPECT_EQ(video.youtubeID().has_value(), valid) << id;
  }
  EXPECT_EQ(mediaIDs(nullptr), std::vector<std::string>{});
  // Only a map without an "id" is skipped; an empty id is still an id here, so callers can meet an
  // empty string.
  const DocumentValue maps(Array{DocumentValue(Map{{"id", ""}}), DocumentValue(Map{{"x", 1}}), DocumentValue(Map{{"id", "m2"}})});
  EXPECT_EQ(mediaIDs(&maps), (std::vector<std::string>{"", "m2"}));
  EXPECT_EQ(contentKindFromRaw("Video"), std::nullopt);
  EXPECT_EQ(contentKindFromRaw("video"), NativeContentItem::Kind::video);
}

// A chain of nodes `depth` levels deep (the deepest at depth - 1).
DocumentValue chain(int depth, const std::string& prefix = "n") {
  // Built from the deepest node upwards, because a node is copied into its parent's children and
  // has to be complete by then. chain(3, "a") starts with a2, wraps it in a1 and then in a0.
  DocumentValue node(Map{{"id", prefix + std::to_string(depth - 1)}});
  for (int level = depth - 2; level >= 0; --level)
    node = DocumentValue(Map{{"id", prefix + std::to_string(level)}, {"children", Array{node}}});
  return node;
}

TEST(CourseSkillsTest, TreesAreFlattenedInPreOrderWithinTheirLimits) {
  EXPECT_EQ(courseSkills({{"skilltrees", Array{chain(40)}}}).size(), 40u);  // depths 0 to 39
  // One node too deep empties the whole result; the tree is not cut at the limit.
  EXPECT_TRUE(courseSkills({{"skilltrees", Array{chain(41)}}}).empty());   // a node at depth 40

  Array many;
  // The limit on the number of nodes works the same way: 1000 are accepted, and one more gives
  // none at all.
  for (int i = 0; i < 1000; ++i) many.emplace_back(Map{{"id", "s" + std::to_string(i)}});
  EXPECT_EQ(courseSkills({{"skilltrees", many}}).size(), 1000u);
  many.emplace_back(Map{{"id", "s1000"}});
  EXPECT_TRUE(courseSkills({{"skilltrees", many}}).empty());

  // Both trees hold a0 and a1. Ids must be unique over all the trees of a course, not just within
  // one.
  EXPECT_TRUE(courseSkills({{"skilltrees", Array{chain(2, "a"), chain(2, "a")}}}).empty());
  EXPECT_TRUE(courseSkills({{"skilltrees", Array{DocumentValue(Map{{"title", "no id"}})}}}).empty());
  EXPECT_TRUE(courseSkills({{"skilltrees", Array{DocumentValue(Map{{"id", ""}})}}}).empty());
  EXPECT_TRUE(courseSkills({{"skilltrees", Array{DocumentValue(Map{{"id", std::string(161, 'x')}})}}}).empty());

  const auto skills = courseSkills({{"skilltrees", Array{chain(3, "a"), chain(2, "b")}}});
  std::vector<std::string> ids;
  // Each skill is written as id/root/parent/depth, with "-" for a root's missing parent, so one
  // comparison checks the order and the links. A tree is finished before the next one starts, and
  // depth counts from 0 in each.
  for (const auto& s : skills) ids.push_back(s.id + "/" + s.root + "/" + s.parent.value_or("-") + "/" + std::to_string(s.depth));
  EXPECT_EQ(ids, (std::vector<std::string>{"a0/a0/-/0", "a1/a0/a0/1", "a2/a0/a1/2", "b0/b0/-/0", "b1/b0/b0/1"}));
}

TEST(CourseSkillsTest, TitlesAreTranslatedByTheLanguagesFirstTwoLetters) {
  // The plain tooltip is a map with its text under "content", while the German one is an empty
  // text. The empty translation is passed over, so "de" still shows "Uitleg".
  NativeCourseSkill skill{"s", "s", std::nullopt, 0,
                          {{"title", "Basis"},
                           {"tooltip", Map{{"content", "Uitleg"}}},
                           {"translations", Map{{"de", Map{{"title", "Grundlage"}, {"tooltip", ""}}}}}}};
  EXPECT_EQ(skill.localizedText("title", "de-AT"), "Grundlage");
  EXPECT_EQ(skill.localizedText("tooltip", "de"), "Uitleg");
  EXPECT_EQ(skill.localizedText("title", "fr"), "Basis");
}

// The pointer looks into the progress passed in, so it is good only while that map lives and the
// record is unchanged. A node that is present must have a text "nodeState", since the result of
// textField is used without a check.
const char* stateIn(const CourseProgress& progress, const std::string& id) {
  const auto found = progress.find(id);
  if (found == progress.end()) return "none";
  return textField(found->second, "nodeState")->c_str();
}

TEST(CourseSkillsTest, NodeStatesFollowTheParentsAndTogglingLocksTheSubtree) {
  const auto skills = courseSkills({{"skilltrees", Array{chain(3)}}});
  CourseProgress fresh = courseNodeStates(skills, "c1", {});
  EXPECT_STREQ(stateIn(fresh, "n0"), "unlocked");
  EXPECT_STREQ(stateIn(fresh, "n1"), "locked");

  // Progress is stored under the course and root ids ("c1-n0"), then by node id. The stored states
  // contradict the tree on purpose: n1 is locked below a selected n0, and n2 is selected below an
  // n1 that is not.
  StoredCourseProgress stored{
      {"c1-n0", {{"n0", {{"nodeState", "selected"}}}, {"n1", {{"nodeState", "locked"}}},
                 {"n2", {{"nodeState", "selected"}, {"completedAt", "t"}}}}}};
  CourseProgress read = courseNodeStates(skills, "c1", stored);
  // Reading repairs both: n1 opens because its parent is selected, and n2 is locked because its
  // parent is only unlocked, losing its completion time with its state.
  EXPECT_STREQ(stateIn(read, "n1"), "unlocked");
  EXPECT_STREQ(stateIn(read, "n2"), "locked");
  EXPECT_FALSE(read["n2"].contains("completedAt"));
  // The stored record had no "optional" field; reading fills it in as false.
  EXPECT_EQ(read["n0"]["optional"], DocumentValue(false));

  EXPECT_EQ(toggleCourseNode("n2", skills, read, "now"), std::nullopt);       // locked
  EXPECT_EQ(toggleCourseNode("zz", skills, read, "now"), std::nullopt);       // unknown
  EXPECT_EQ(toggleCourseNode("n1", skills, CourseProgress{}, "now"), std::nullopt);  // no record

  // The time is passed in by the caller, so the stored completion time can be compared exactly.
  // Ticking n1 opens its child n2 but does not select it.
  auto ticked = toggleCourseNode("n1", skills, read, "2026-01-01T00:00:00Z");
  ASSERT_TRUE(ticked);
  EXPECT_STREQ(stateIn(*ticked, "n1"), "selected");
  EXPECT_EQ((*ticked)["n1"]["completedAt"], DocumentValue("2026-01-01T00:00:00Z"));
  EXPECT_STREQ(stateIn(*ticked, "n2"), "unlocked");
  auto deeper = toggleCourseNode("n2", skills, *ticked, "t2");
  ASSERT_TRUE(deeper);
  // Unticking the root leaves it unlocked, as its own parent condition still holds, but locks
  // everything below. n2 had been completed at "t2", and that time must go too.
  auto back = toggleCourseNode("n0", skills, *deeper, "t3");
  ASSERT_TRUE(back);
  EXPECT_STREQ(stateIn(*back, "n0"), "unlocked");
  EXPECT_STREQ(stateIn(*back, "n1"), "locked");
  EXPECT_STREQ(stateIn(*back, "n2"), "locked");
  EXPECT_FALSE((*back)["n2"].contains("completedAt"));
  // An empty "previewOf" means the course is no preview.
  EXPECT_EQ(coursePreviewOf({{"previewOf", ""}}), std::nullopt);
  EXPECT_EQ(coursePreviewOf({{"previewOf", "full"}}), "full");
}

TEST(KnowledgeRecordsTest, NotesAreFilteredSortedAndCheckedBeforeSaving) {
  // The last two fields are the creation and update dates. a and b share an update date, so the
  // sort by update shows whether ties keep their order, while their titles tell number order from
  // text order.
  PersonalKnowledgeNote a{"1", "Note 10", "alpha", {"Plan"}, "manual", "2026-05-01", "2026-05-03"};
  PersonalKnowledgeNote b{"2", "Note 2", "beta", {"planning"}, "manual", "2026-05-02", "2026-05-03"};
  PersonalKnowledgeNote c{"3", "Other", "gamma", {}, "voice", "2026-04-01", "2026-05-04"};
  const std::vector<PersonalKnowledgeNote> notes{a, b, c};
  auto ids = [](const std::vector<PersonalKnowledgeNote>& list) {
    std::string out;
    for (const auto& n : list) out += n.id;
    return out;
  };
  EXPECT_EQ(ids(filteredKnowledgeNotes(notes, "", untaggedNoteFilter, "updated")), "3");
  // The tag has to match as a whole: "plan" finds note 1 ("Plan"), not note 2 ("planning").
  EXPECT_EQ(ids(filteredKnowledgeNotes(notes, "", "plan", "updated")), "1");
  EXPECT_EQ(ids(filteredKnowledgeNotes(notes, "  BETA ", "", "updated")), "2");
  // "Note 2" comes before "Note 10" because digit runs compare by value; compared character by
  // character, 10 would come first.
  EXPECT_EQ(ids(filteredKnowledgeNotes(notes, "", "", "title")), "213");
  // By bytes "Ö" would sort after every ASCII letter and the note would come last. Collated,
  // "Ödön" precedes "Other" at its second letter.
  PersonalKnowledgeNote accented{"4", "Ödön", "delta", {}, "manual", "2026-04-02", "2026-05-01"};
  EXPECT_EQ(ids(filteredKnowledgeNotes({a, b, c, accented}, "", "", "title")), "2143");  // Ö with the O's
  EXPECT_EQ(ids(filteredKnowledgeNotes(notes, "", "", "created")), "213");
  // Note 3 is the newest; 1 and 2 tie on 2026-05-03 and stay in input order.
  EXPECT_EQ(ids(filteredKnowledgeNotes(notes, "", "", "updated")), "312");

  // Exactly 200 units, the longest title allowed; the next step adds one.
  PersonalKnowledgeNote note{"", std::string(200, 't'), "text", {}, "manual", "", ""};
  EXPECT_TRUE(note.isSavable());
  note.title += "t";
  EXPECT_FALSE(note.isSavable());
  // From here on the title is good once trimmed, so each later refusal can only come from the
  // content or the tags.
  note.title = "  ok \n";
  note.content = "   \n";
  EXPECT_FALSE(note.isSavable());
  note.content = "x";
  note.tags = {std::string(61, 'a')};
  EXPECT_FALSE(note.isSavable());
  note.tags = {""};
  EXPECT_FALSE(note.isSavable());
  note.tags = std::vector<std::string>(21, "a");
  EXPECT_FALSE(note.isSavable());

  // " wiskunde " is trimmed and repeats the first piece except for case, so the first spelling
  // stays; the two trailing commas add only empty pieces.
  EXPECT_EQ(commaSeparatedList("Wiskunde, wiskunde ,Taal,,"), (std::vector<std::string>{"Wiskunde", "Taal"}));
  EXPECT_TRUE(commaSeparatedList(" , ,").empty());
  // A blank query matches before any field is looked at, so even an empty list of fields passes.
  EXPECT_TRUE(knowledgeQueryMatches("   ", {}));
  EXPECT_FALSE(knowledgeQueryMatches("x", {}));
  EXPECT_EQ(knowledgeAudienceKey({"medewerker", "leerling"}), "medewerker");
  EXPECT_EQ(knowledgeAudienceKey({"badmin"}), "admin");
  EXPECT_EQ(knowledgeAudienceKey({}), "leerling");
  // Neither user has a school, so the role alone decides: "super" passes, "admin" does not.
  EXPECT_TRUE(knowledgeSchoolVisible(std::string("s1"), std::nullopt, {"super"}));
  EXPECT_FALSE(knowledgeSchoolVisible(std::string("s1"), std::nullopt, {"admin"}));
  EXPECT_EQ(PersonalKnowledgeNote::fromRecord({{"id", "n"}, {"title", 3}}), std::nullopt);
}

TEST(KnowledgeCatalogueTest, ViewsHaveTheirRawValuesSectionsAndTitleKeys) {
  EXPECT_EQ(titleKey(KnowledgeView::schoolDepartments), "KENNISBANK.VIEWS.AFDELINGEN");
  EXPECT_EQ(titleKey(KnowledgeView::newVideos), "KENNISBANK.VIEWS.NIEUW");
  // The bare prefix is no view; the raw value has to match completely.
  EXPECT_EQ(viewFromRaw("bestuur-"), std::nullopt);
  EXPECT_EQ(viewFromRaw("school-links"), KnowledgeView::schoolLinks);
  // The central tenant sees two of the four sections.
  EXPECT_EQ(visibleSections("default").size(), 2u);
  KnowledgeUser both{"u", "t", {"leerling", "admin"}, {}, "nl"};
  // The two questions are independent: a user with both roles is admin and student at once.
  EXPECT_TRUE(both.isAdmin());
  EXPECT_TRUE(both.isStudent());
  KnowledgeUser staff{"u", "t", {"medewerker"}, {}, "nl"};
  EXPECT_FALSE(staff.isAdmin());
  EXPECT_FALSE(staff.isStudent());
  // A user without any roles counts as a student.
  EXPECT_TRUE((KnowledgeUser{"u", "t", {}, {}, "nl"}.isStudent()));
}

// A staff member of school s1 outside the central tenant. The language is German, so the
// translated record below is read through its "de" part.
KnowledgeUser teacher() { return KnowledgeUser{"u1", "lokaal", {"medewerker"}, std::string("s1"), "de"}; }

TEST(KnowledgeCatalogueTest, RecordsBecomeEntriesOnlyWhereTheUserMaySeeThem) {
  const DocumentData course{{"linkType", "e-learning"}, {"medewerker", true}, {"titel", "Cursus"}};
  ASSERT_TRUE(platformEntry("c1", course, teacher()));
  EXPECT_EQ(platformEntry("c1", course, teacher())->view, KnowledgeView::courses);
  // The same user and the same course; only the tenant changes, and in the central one the course
  // is not shown.
  KnowledgeUser central = teacher();
  central.tenant = "default";
  EXPECT_FALSE(platformEntry("c1", course, central));
  DocumentData preview = course;
  // A text in "previewOf" hides the course, while a number there is ignored.
  preview["previewOf"] = "c0";
  EXPECT_FALSE(platformEntry("c1", preview, teacher()));
  preview["previewOf"] = 3;
  EXPECT_TRUE(platformEntry("c1", preview, teacher()));
  EXPECT_FALSE(platformEntry("x", {{"titel", "none"}}, teacher()));  // no audience flag

  KnowledgeUser student{"u2", "lokaal", {"leerling"}, std::string("s1"), "nl"};
  // A flag set to false hides the record just as a missing flag does.
  EXPECT_FALSE(platformEntry("x", {{"leerling", false}}, student));
  EXPECT_TRUE(platformEntry("x", {{"leerling", true}}, student));
  KnowledgeUser admin{"u3", "lokaal", {"admin"}, std::string("s1"), "nl"};
  // The staff flag does not carry over to an admin, who needs the record's own "admin" flag.
  EXPECT_FALSE(platformEntry("x", {{"medewerker", true}}, admin));

  // Flagged for both staff and admins, so that only the school, s2 against the users' s1, can make
  // the difference between the teacher and the board admin.
  const DocumentData otherSchool{{"medewerker", true}, {"admin", true},
                                 {"school", DocumentValue(DocumentReference{"lokaal", "scholen/s2"})}};
  EXPECT_FALSE(linkEntry("l1", otherSchool, teacher()));
  KnowledgeUser board{"u4", "lokaal", {"badmin"}, std::string("s1"), "nl"};
  ASSERT_TRUE(linkEntry("l1", otherSchool, board));
  EXPECT_EQ(linkEntry("l1", otherSchool, board)->key, "school-link:l1");
  // A null school makes the link a board link rather than a school link.
  EXPECT_EQ(linkEntry("l2", {{"medewerker", true}, {"school", nullptr}}, teacher())->view, KnowledgeView::boardLinks);

  // The fallback works field by field: the German title is used, but the empty German description
  // gives way to the plain one.
  const DocumentData german{{"medewerker", true},
                            {"titel", "Titel"},
                            {"beschrijving", "Beschrijving"},
                            {"translations", Map{{"de", Map{{"titel", "Deutsch"}, {"beschrijving", ""}}}}}};
  const auto entry = platformEntry("g", german, teacher());
  EXPECT_EQ(entry->title, "Deutsch");
  EXPECT_EQ(entry->description, "Beschrijving");

  // With nothing but an id, the id becomes the title, and the order is 0 rather than kLastOrder,
  // so such a file does not sort behind the others.
  const auto file = centralKnowledgeEntry({{"id", "f1"}});
  EXPECT_EQ(file->title, "f1");
  EXPECT_EQ(file->order, 0);
  EXPECT_EQ(file->view, KnowledgeView::schoolDocuments);
}

// A null link type leaves the field out of the data, which is not the same as an empty text.
KnowledgeEntry video(const std::string& key, double order, const char* linkType = "video") {
  KnowledgeEntry e;
  e.key = key;
  e.view = KnowledgeView::videos;
  e.order = order;
  e.title = key;
  if (linkType != nullptr) e.data["linkType"] = linkType;
  return e;
}

TEST(KnowledgeCatalogueTest, TheStateListsCountsAndSearchesItsEntries) {
  KnowledgeState state;
  // The orders fall from 10 for v0 to 3 for v7, so the entry added last has the lowest order of
  // the eight and comes first.
  for (int i = 0; i < 8; ++i) state.entries.push_back(video("v" + std::to_string(i), 10 - i));
  // Its order of -1 is lower than that of any "video" entry, so latestVideo would return it if it
  // looked at the order alone and not at the link type.
  state.entries.push_back(video("side", -1, "sidebar"));
  KnowledgeEntry school = video("school-link:x", -5, nullptr);
  school.section = KnowledgeSection::school;
  school.view = KnowledgeView::schoolLinks;
  school.departments = {"A", "B"};
  school.title = "Video van school";
  state.entries.push_back(school);
  state.departments = {"A", "B"};
  state.loaded = true;
  EXPECT_EQ(state.latestVideo()->key, "v7");
  // For this view the list and the count differ: of the eight videos the list holds six, and the
  // count is seven.
  EXPECT_EQ(state.list(KnowledgeView::newVideos).size(), 6u);
  EXPECT_EQ(state.count(KnowledgeView::newVideos), 7u);
  // The link belongs to both A and B but is counted once.
  EXPECT_EQ(state.count(KnowledgeView::schoolDepartments), 1u);
  // "gone" has no entry, so only v3 counts towards the overview.
  state.pins = {"v3", "gone"};
  EXPECT_EQ(state.count(KnowledgeView::overview), 1u);
  // The query is trimmed and matched without regard to case. The school link is found too, but
  // comes last in spite of its order of -5, so results are not sorted by order alone.
  const auto found = state.search("  V", visibleSections("lokaal"));
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().key, "v7");
  EXPECT_EQ(found.back().key, "school-link:x");
  // A blank query finds nothing here, whereas in knowledgeQueryMatches it matches everything.
  EXPECT_TRUE(state.search(" \n", visibleSections("lokaal")).empty());

  KnowledgeState empty;
  // Until the state is loaded the view of new videos is offered although there are none; once
  // loaded and still empty, it drops out and the videos come first.
  EXPECT_EQ(empty.views(KnowledgeSection::platform).front(), KnowledgeView::newVideos);
  empty.loaded = true;
  EXPECT_EQ(empty.views(KnowledgeSection::platform).front(), KnowledgeView::videos);
  // With no entries and no departments, four of the five school views remain.
  EXPECT_EQ(empty.views(KnowledgeSection::school).size(), 4u);
}

TEST(KnowledgeCatalogueTest, FavouritesToggleInTheirOwnAccountList) {
  // The assistant's id is stored twice; switching it off must remove both copies, or it would
  // still be a favourite afterwards.
  DocumentData account{{"favorietAssistentIds", Array{"a1", "a1"}}, {"kennisbankFavorieten", Array{"kennis:f"}}};
  auto pins = pinsOf(account);
  EXPECT_TRUE(pins.contains("assistent:a1"));
  const auto off = toggledFavourite(account, pins, "assistent:a1");
  EXPECT_EQ(off.field, "favorietAssistentIds");
  EXPECT_TRUE(off.wasFavourite);
  EXPECT_TRUE(off.ids.empty());
  // The key's prefix picks the list: this one goes into "kennisbankFavorieten" with its prefix
  // kept, while assistants are stored by bare id. The account is not changed, so the result holds
  // the old entry followed by the new one.
  const auto on = toggledFavourite(account, pins, "platform:p1");
  EXPECT_EQ(on.ids, (std::vector<std::string>{"kennis:f", "platform:p1"}));
  EXPECT_EQ(savedViewOf({{"kennisbankStaat", Map{{"view", "cursussen"}}}}), KnowledgeView::courses);
  // A view name that is not known gives no saved view instead of some default.
  EXPECT_EQ(savedViewOf({{"kennisbankStaat", Map{{"view", "elders"}}}}), std::nullopt);
}

TEST(KnowledgeCatalogueTest, ABundleAboveSixMebibytesIsRefusedUnread) {
  corvane::testing::TempDir temp;
  // The content is no ZIP, so a bundle that is accepted shows that reading looks at the size and
  // not at the format.
  const auto write = [&](const char* name, std::size_t size) {
    const auto path = temp.path() / name;
    std::ofstream(path, std::ios::binary) << std::string(size, 'z');
    return path;
  };
  // Exactly 6 x 1024 x 1024 = 6291456 bytes still pass; one byte more is refused.
  EXPECT_EQ(readKnowledgeBundle(write("ok.zip", kMaxKnowledgeBundleBytes)).size(), kMaxKnowledgeBundleBytes);
  // Caught by hand because the text of the exception matters as well as its type.
  try {
    (void)readKnowledgeBundle(write("big.zip", kMaxKnowledgeBundleBytes + 1));
    FAIL() << "a bundle above the limit was read";
  } catch (const KnowledgeBundleRefused& refused) {
    EXPECT_STREQ(refused.what(), "FILE.UNAVAILABLE");
  }
  EXPECT_THROW((void)readKnowledgeBundle(temp.path() / "missing.zip"), KnowledgeBundleRefused);
}

TEST(KnowledgeCatalogueTest, ABundleThatIsNoFileOfBytesIsRefused) {
  corvane::testing::TempDir temp;
  const auto empty = temp.path() / "empty.zip";
  // Opening and closing the stream creates a file of zero bytes.
  std::ofstream(empty, std::ios::binary).close();
  const auto folder = temp.path() / "folder.zip";
  std::filesystem::create_directory(folder);
  const auto pipe = temp.path() / "pipe.zip";
  // Opening a pipe for reading normally waits for a writer, and none ever comes here. The file
  // type therefore has to be checked before the file is opened, or this test would hang instead of
  // failing.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const auto& path : {empty, folder, pipe}) {
    EXPECT_THROW((void)readKnowledgeBundle(path), KnowledgeBundleRefused) << path;
  }
}

}  // namespace
}  // namespace corvane::knowledge
