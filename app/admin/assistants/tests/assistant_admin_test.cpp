// The assistant administration values: the request every action sends,
// the checks before a save or delete, and the management list's pages and
// search.
#include "admin/assistants/assistant_admin_operations.h"

#include <gtest/gtest.h>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// The payload brings its own tenant, school and environment, and all three are overwritten:
// "ander" becomes "lokaal", "x" becomes "school-1" and "test" becomes "production". The cursor,
// which the request does not set itself, passes through unchanged.
TEST(AssistantAdminTest, TheModelsTenantAndSchoolReplaceThePayloads) {
  const auto request = assistantRequest(
      "management-list", JSONValue::parse(R"({"cursor": "c1", "tenant": "ander", "schoolId": "x", "env": "test"})"), "lokaal",
      "school-1");
  EXPECT_EQ(request, JSONValue::parse(R"({"cursor": "c1", "action": "management-list", "tenant": "lokaal",
                                          "env": "production", "schoolId": "school-1"})"));
}

// An empty problem text means the save may go ahead. An id may have 128 characters but not 129,
// and a slash in it is refused; "archived" is not a status that can be saved.
TEST(AssistantAdminTest, ASaveNeedsAValidIdStatusAndABoundedRecord) {
  const JSONValue record = JSONValue::object({{"naam", "Rekenhulp"}});
  struct Case {
    std::string id;
    std::string status;
    bool ok;
  };
  for (const auto& c : std::vector<Case>{{"a1", "publish", true},
                                          {"a1", "review", true},
                                          {"a1", "draft", true},
                                          {"a1", "archived", false},
                                          {"", "draft", false},
                                          {"a/b", "draft", false},
                                          {std::string(128, 'x'), "draft", true},
                                          {std::string(129, 'x'), "draft", false}})
    EXPECT_EQ(assistantSaveProblem(c.id, c.status, record).empty(), c.ok) << c.id << " " << c.status;
  // A record has to be an object; an array is refused even with a good id and status.
  EXPECT_FALSE(assistantSaveProblem("a1", "draft", JSONValue::array()).empty());
  // Exactly 1 MiB as JSON is accepted, one byte more is not.
  const std::size_t overhead = JSONValue::object({{"t", ""}}).jsonString().size();
  const JSONValue exact = JSONValue::object({{"t", std::string(kMaxAssistantRecordBytes - overhead, 'a')}});
  ASSERT_EQ(exact.jsonString().size(), kMaxAssistantRecordBytes);
  EXPECT_TRUE(assistantSaveProblem("a1", "draft", exact).empty());
  const JSONValue over = JSONValue::object({{"t", std::string(kMaxAssistantRecordBytes - overhead + 1, 'a')}});
  EXPECT_FALSE(assistantSaveProblem("a1", "draft", over).empty());
}

TEST(AssistantAdminTest, PagesKeepValidRecordsAndAppendOnlyNewOnes) {
  const auto page = readAssistantPage(JSONValue::parse(
      R"({"records": [{"id": "a1", "naam": "Rekenhulp"}, {"id": "a/b"}, {"naam": "zonder id"}, {"id": "a2", "naam": "Taalmaatje"}],
          "cursor": ""})"));
  // Two of the four entries remain: "a/b" is no valid id and the third has none.
  ASSERT_EQ(page.records.size(), 2u);
  EXPECT_EQ(page.records[1].id, "a2");
  // An empty cursor is kept as an empty text, which differs from the absent cursor that a number
  // gives below.
  EXPECT_EQ(page.cursor, std::optional<std::string>(""));
  // With a number among its entries this list yields no records at all, not even a1.
  EXPECT_TRUE(readAssistantPage(JSONValue::parse(R"({"records": [{"id": "a1"}, 3], "cursor": 5})")).records.empty());
  EXPECT_EQ(readAssistantPage(JSONValue::parse(R"({"cursor": 5})")).cursor, std::nullopt);

  std::vector<AdminManagedRecord> records = page.records;
  // This page repeats a2 and adds a3, so two records become three and the a2 loaded first keeps
  // its name.
  appendAssistantPage(records, readAssistantPage(JSONValue::parse(
                                   R"({"records": [{"id": "a2", "naam": "Nieuw"}, {"id": "a3", "naam": "Schrijfcoach"}]})")));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(*records[1].data.at("naam").stringValue(), "Taalmaatje");  // a loaded record is not updated
  // Blanks around the search text are dropped and case is ignored, so this finds "Taalmaatje"; an
  // empty search shows every record.
  const auto shown = visibleAssistantRecords(records, "  taal \n");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->id, "a2");
  EXPECT_EQ(visibleAssistantRecords(records, "").size(), 3u);
}

// The revision has to be a text equal to the editor's. The number 1 does not match "1", and a
// missing revision or an answer that is no object gives nothing.
TEST(AssistantAdminTest, AProposalIsTakenOnlyForTheEditorsRevision) {
  const JSONValue proposal = JSONValue::parse(R"({"revision": "r1", "changes": {"naam": "Nieuw"}})");
  EXPECT_EQ(acceptedProposal(proposal, "r1"), std::optional<JSONValue>(proposal));
  EXPECT_EQ(acceptedProposal(proposal, "r2"), std::nullopt);
  EXPECT_EQ(acceptedProposal(JSONValue::parse(R"({"revision": 1})"), "1"), std::nullopt);
  EXPECT_EQ(acceptedProposal(JSONValue::parse(R"({"changes": {}})"), "r1"), std::nullopt);
  EXPECT_EQ(acceptedProposal(JSONValue::array(), "r1"), std::nullopt);
}

}  // namespace
}  // namespace corvane::app::admin
