/*
 * Turns hand-built item records into what a detail view shows and compares the results: creator
 * and owner labels, lesson facts, attachment rows, enabled tools, sharing counts, chat order and
 * workflow steps. The tests pass DocumentData literals straight to free functions, so no backend,
 * signed-in user or event loop is involved. Labels are compared as translation keys, which keeps
 * the expectations independent of the language. Where a test loops over a table, a trace with the
 * row's name or inputs tells which one failed.
 */
#include <gtest/gtest.h>

#include "assistants/assistant_detail.h"
#include "assistants/tests/assistant_test_support.h"

namespace corvane::assistants {
namespace {

using fixtures::refs;

using backend::DocumentData;
using backend::DocumentReference;
using backend::DocumentValue;

// Stands for the value under "_fl_meta_", where createdBy holds a user id rather than a name.
DocumentValue meta(const char* createdBy) {
  return DocumentValue(DocumentValue::Map{{"createdBy", DocumentValue(createdBy)}});
}

TEST(AssistantDetail, CreatedByIsTheUserTheOwnerOrTheCreatorsName) {
  // A null ownership leaves the key out of the record altogether, which is how a record without an
  // owner looks; an empty text would be a different input.
  const auto item = [](ItemKind kind, const char* by, const char* ownership) {
    DocumentData data{{"_fl_meta_", meta(by)}};
    if (ownership != nullptr) data["ownership"] = ownership;
    return AssistantItem{kind, "a-1", data};
  };
  // A result is either a translation key or a literal name, so in each row one of key and shown is
  // empty. The edition defaults to school, and rows that leave it out rely on that.
  struct Case {
    const char* name;
    AssistantItem item;
    std::optional<std::string> creator;
    std::string key;
    std::string shown;
    bool schoolEdition = true;
  };
  // The rows fix the precedence: the viewer's own item first, then the owner, then the creator's
  // name, then a dash. With viewer "u-1", an item by "u-1" owned by "school" still says YOU, while
  // the same item by "u-2" names the school even though the creator "Bram" is known. A role says
  // YOU with an empty creator id.
  const Case cases[] = {
      {"own, whatever the owner", item(ItemKind::assistant, "u-1", "school"), "Bram", "ASSISTANTS.DETAILS.YOU", ""},
      {"a role", item(ItemKind::role, "", nullptr), std::nullopt, "ASSISTANTS.DETAILS.YOU", ""},
      {"a school's", item(ItemKind::assistant, "u-2", "school"), "Bram", "ASSISTANTS.OWNERSHIP.SCHOOL", ""},
      {"a board's", item(ItemKind::lesson, "u-2", "board"), std::nullopt, "ASSISTANTS.OWNERSHIP.BOARD", ""},
      {"another's, name known", item(ItemKind::assistant, "u-2", nullptr), "Bram", "", "Bram"},
      {"another's, name unknown", item(ItemKind::assistant, "u-2", nullptr), std::nullopt, "", "\u2014"},
      {"a location's, outside the school edition", item(ItemKind::assistant, "u-2", "school"), "Bram",
       "ASSISTANTS.OWNERSHIP.SCHOOL_ORGANISATIE", "", false},
      {"the organisation's", item(ItemKind::assistant, "u-2", "board"), std::nullopt,
       "ASSISTANTS.OWNERSHIP.BOARD_ORGANISATIE", "", false},
      {"own, outside the school edition", item(ItemKind::assistant, "u-1", "board"), std::nullopt,
       "ASSISTANTS.DETAILS.YOU", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // "u-1" is the viewer; the third argument is the creator's name as far as it is known, and it
    // counts here only when the record has no owner.
    const CreatedBy by = createdBy(c.item, "u-1", c.creator, c.schoolEdition);
    EXPECT_EQ(by.key, c.key);
    EXPECT_EQ(by.name, c.shown);
  }
  // A "gemaaktDoor" that equals the id in the metadata is an id and not a name, so nothing is
  // returned and no raw id reaches the screen. "Bram" differs from "u-2" and passes.
  EXPECT_EQ(recordedCreatorName({{"gemaaktDoor", DocumentValue("u-2")}, {"_fl_meta_", meta("u-2")}}), std::nullopt);
  EXPECT_EQ(recordedCreatorName({{"gemaaktDoor", DocumentValue("Bram")}, {"_fl_meta_", meta("u-2")}}), "Bram");
  // An empty displayName is passed over for "naam". With nothing to fall back on the result is
  // nullopt, not an empty text, so callers can tell that no name is known.
  EXPECT_EQ(accountName({{"displayName", DocumentValue("")}, {"naam", DocumentValue("B. Jansen")}}), "B. Jansen");
  EXPECT_EQ(accountName({{"displayName", DocumentValue("")}}), std::nullopt);
}

TEST(AssistantDetail, OwnersAreNamedInTheEditionsWords) {
  struct Case {
    const char* ownership;
    bool schoolEdition;
    const char* key;
  };
  // The organisation wording exists for school and board. "personal" reads the same in both
  // editions, and "team" keeps its plain key even outside the school edition, so the suffix must
  // not be added to every owner.
  for (const Case& c : {Case{"personal", true, "ASSISTANTS.OWNERSHIP.PERSONAL"},
                        Case{"personal", false, "ASSISTANTS.OWNERSHIP.PERSONAL"},
                        Case{"school", true, "ASSISTANTS.OWNERSHIP.SCHOOL"},
                        Case{"school", false, "ASSISTANTS.OWNERSHIP.SCHOOL_ORGANISATIE"},
                        Case{"board", true, "ASSISTANTS.OWNERSHIP.BOARD"},
                        Case{"board", false, "ASSISTANTS.OWNERSHIP.BOARD_ORGANISATIE"},
                        Case{"team", false, "ASSISTANTS.OWNERSHIP.TEAM"}}) {
    SCOPED_TRACE(std::string(c.ownership) + (c.schoolEdition ? " (school)" : " (organisation)"));
    EXPECT_EQ(ownershipLabelKey(c.ownership, c.schoolEdition), c.key);
  }
  EXPECT_EQ(ownershipHintKey(true), "ASSISTANTS.OWNERSHIP.HINT");
  EXPECT_EQ(ownershipHintKey(false), "ASSISTANTS.OWNERSHIP.HINT_ORGANISATIE");
}

TEST(AssistantDetail, LessonFactsShowWhatIsStoredAndTheFormat) {
  // The format is the last fact, also for an empty record, so back() has an element to read.
  // Adding a fact after it would break this helper.
  const auto format = [](const DocumentData& data) { return lessonFacts(data).back().value; };
  const auto form = [](bool digital, bool worksheet) {
    return DocumentData{{"lesvorm", DocumentValue(DocumentValue::Map{{"digitaal", DocumentValue(digital)},
                                                                      {"werkblad", DocumentValue(worksheet)}})}};
  };
  EXPECT_EQ(format(form(false, true)), "LESSONS.WORKSHEET.CHIP_ONLY");
  EXPECT_EQ(format(form(true, true)), "LESSONS.WORKSHEET.CHIP_BOTH");
  // A record without "lesvorm" counts as digital, and that format row is then the one fact left.
  EXPECT_EQ(format({}), "LESSONS.BUILDER.FORMAT_DIGITAL");
  EXPECT_EQ(lessonFacts({}).size(), 1u);
  // Zero minutes is a stored value and is shown as "0", not dropped. Fractions are cut off rather
  // than rounded: 45.9 gives "45", not "46".
  for (const auto& [minutes, shown] : std::vector<std::pair<DocumentValue, std::string>>{
           {DocumentValue(45), "45"}, {DocumentValue(0), "0"}, {DocumentValue(45.9), "45"}}) {
    const auto facts = lessonFacts({{"lesduurMinuten", minutes}, {"vakNaam", DocumentValue("Rekenen")}});
    // Subject, duration and format, in that order. This asserts rather than expects, because the
    // lines below index into the list.
    ASSERT_EQ(facts.size(), 3u);
    EXPECT_EQ(facts[0], (LessonFact{"LESSONS.BUILDER.SUBJECT", "Rekenen", false}));
    EXPECT_EQ(facts[1].value, shown);
  }
  // A duration stored as text is not converted; its row is left out and the format alone remains.
  EXPECT_EQ(lessonFacts({{"lesduurMinuten", DocumentValue("45")}}).size(), 1u);
}

TEST(AssistantDetail, FilesAndImagesByTheirShownNames) {
  // Stored names carry a 36-character id in front, joined by either "_" or "-". Both joiners
  // appear below because both have to be stripped.
  const std::string id = "3f2a9c1e-7b4d-4e8a-9c2f-1a2b3c4d5e6f";
  DocumentData data{{"bestandsNamen", DocumentValue(DocumentValue::Array{DocumentValue(id + "_report.pdf"),
                                                                         DocumentValue(id + "-plan.pdf")})},
                    {"afbeeldingNamen", DocumentValue(DocumentValue::Array{DocumentValue("x.png")})},
                    {"attachmentDisplayNames",
                     DocumentValue(DocumentValue::Map{{id + "-plan.pdf", DocumentValue("Jaarplan.pdf")}})}};
  // Files come before images, each in stored order. The display-name map is looked up by the full
  // stored name, id included, and wins over stripping: the second file would otherwise read
  // "plan.pdf". "x.png" has no id in front and stays whole.
  EXPECT_EQ(attachmentRows(data), (std::vector<AttachmentRow>{{"doc.text", "report.pdf"}, {"doc.text", "Jaarplan.pdf"},
                                                              {"photo", "x.png"}}));
  // A display-name map holding anything but texts is ignored whole.
  data["attachmentDisplayNames"] =
      DocumentValue(DocumentValue::Map{{id + "-plan.pdf", DocumentValue("Jaarplan.pdf")}, {"y", DocumentValue(1)}});
  // The good entry for this file is dropped along with the bad one, so the name falls back to the
  // stored one without its id.
  EXPECT_EQ(attachmentRows(data)[1].name, "plan.pdf");
}

TEST(AssistantDetail, EnabledToolsAreTheOnesOnSorted) {
  // Both "enabled" and "auto" count as on. A boolean true does not, since a setting has to be a
  // text. The two tools that are on are written here in reverse of the expected order, to show the
  // sorting.
  const DocumentData data{{"toolSettings", DocumentValue(DocumentValue::Map{
                                               {"internet_search", DocumentValue("enabled")},
                                               {"generate_images", DocumentValue("auto")},
                                               {"get_weather", DocumentValue("disabled")},
                                               {"wolfram_alpha", DocumentValue(true)}})}};
  EXPECT_EQ(enabledToolIds(data), (std::vector<std::string>{"generate_images", "internet_search"}));
  // A settings value that is no map gives an empty list instead of an error.
  EXPECT_TRUE(enabledToolIds({{"toolSettings", DocumentValue("auto")}}).empty());
}

TEST(AssistantDetail, SharingCountsPeopleGroupsAndTheOrganisation) {
  struct Case {
    const char* name;
    DocumentData data;
    int people;
    int groups;
    bool organisation;
    std::size_t names;
  };
  // The user's own staff record is not a share: three staff references less "m-7", plus one
  // student, make 3 people. One text among the references voids that whole list, so "m-1" is not
  // counted either, while the separate group list still gives 1. Names without a reference or the
  // organisation flag show nothing, not even the names.
  const Case cases[] = {
      {"only the user's own record", {{"gedeeldMetMedewerkers", refs({"medewerkers/m-7"})}}, 0, 0, false, 0},
      {"two colleagues and a student",
       {{"gedeeldMetMedewerkers", refs({"medewerkers/m-1", "medewerkers/m-2", "medewerkers/m-7"})},
        {"gedeeldMetLeerlingen", refs({"leerlingen/l-1"})}},
       3, 0, false, 0},
      {"the organisation, with names",
       {{"isBestuurBreedGedeeldMetLeerlingen", DocumentValue(true)},
        {"gedeeldMetNamen", DocumentValue(DocumentValue::Array{DocumentValue("Groep 7")})}},
       0, 0, true, 1},
      {"names alone are no sharing", {{"gedeeldMetNamen", DocumentValue(DocumentValue::Array{DocumentValue("Bram")})}},
       0, 0, false, 0},
      {"a list mixing references and texts",
       {{"gedeeldMetMedewerkers", DocumentValue(DocumentValue::Array{
                                      DocumentValue(DocumentReference{"school-a", "medewerkers/m-1"}), DocumentValue("m-2")})},
        {"gedeeldMetGroepen", refs({"groepen/g-1"})}},
       0, 1, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The id of the user's own staff record, matched against references such as "medewerkers/m-7".
    const SharingSummary summary = sharingSummary(c.data, std::string("m-7"));
    EXPECT_EQ(summary.people, c.people);
    EXPECT_EQ(summary.groups, c.groups);
    EXPECT_EQ(summary.organisation, c.organisation);
    EXPECT_EQ(summary.names.size(), c.names);
  }
}

TEST(AssistantDetail, ChatsAreNewestFirstWithUndatedOnesLast) {
  // An absent date or a null title leaves its key out of the record, so the cases can tell a key
  // that is not there from an empty text.
  const auto chat = [](const char* id, const char* title, std::optional<const char*> modified,
                       std::optional<const char*> created) {
    DocumentValue::Map m;
    if (modified) m.emplace("lastModifiedDate", DocumentValue(*modified));
    if (created) m.emplace("createdDate", DocumentValue(*created));
    DocumentData data{{"_fl_meta_", DocumentValue(std::move(m))}};
    if (title != nullptr) data["titel"] = title;
    return itemChat(id, data);
  };
  // "c" leads through its modified date; going by its created date it would tie with "b" and "e".
  // "b" has no modified date and is placed by its created one, the same instant as "e", so the two
  // keep their input order. The undated "a" and "d" keep theirs as well, which means the sort has
  // to be stable.
  std::vector<ItemChat> chats{chat("a", nullptr, std::nullopt, std::nullopt),
                              chat("b", "Oud", std::nullopt, "2025-01-01T10:00:00Z"),
                              chat("c", "Nieuw", "2025-03-01T10:00:00Z", "2025-01-01T10:00:00Z"),
                              chat("d", "", std::nullopt, std::nullopt),
                              chat("e", "Ook oud", "2025-01-01T10:00:00Z", std::nullopt)};
  sortChats(chats);
  std::vector<std::string> order;
  for (const auto& c : chats) order.push_back(c.id);
  EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "e", "a", "d"}));
  // Position 3 is "a", the chat without a title key; it reads as an empty text.
  EXPECT_EQ(chats[3].title, "");

  EXPECT_EQ(chatLinkField({ItemKind::assistant, "x", {}}), "assistentId");
  // A voice assistant has the same kind as a text one; the flag in its record decides which field
  // links its chats.
  EXPECT_EQ(chatLinkField({ItemKind::assistant, "x", {{"isSpraakChatBot", DocumentValue(true)}}}), "spraakId");
  EXPECT_EQ(chatLinkField({ItemKind::role, "x", {}}), "rolId");
  EXPECT_EQ(chatLinkField({ItemKind::lesson, "x", {}}), "lesId");
  EXPECT_EQ(chatLinkField({ItemKind::workflow, "x", {}}), "workflowId");
}

TEST(AssistantDetail, WorkflowStepsComeFromTheLastVersion) {
  // The steps are empty maps because their number is what is tested.
  const auto nodes = [](int n) {
    DocumentValue::Array list(static_cast<std::size_t>(n), DocumentValue(DocumentValue::Map{}));
    return DocumentValue(std::move(list));
  };
  // Three different counts show where the answer comes from: 4 is the last version, 2 would be the
  // first and 9 the list at the top of the record.
  EXPECT_EQ(workflowStepCount({{"workflowVersions", DocumentValue(DocumentValue::Array{
                                                        DocumentValue(DocumentValue::Map{{"nodes", nodes(2)}}),
                                                        DocumentValue(DocumentValue::Map{{"nodes", nodes(4)}})})},
                               {"nodes", nodes(9)}}),
            4);
  // Without versions the top-level list is counted, and without that the count is 0.
  EXPECT_EQ(workflowStepCount({{"nodes", nodes(3)}}), 3);
  EXPECT_EQ(workflowStepCount({}), 0);
}

}  // namespace
}  // namespace corvane::assistants
