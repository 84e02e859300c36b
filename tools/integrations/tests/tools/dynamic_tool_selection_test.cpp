/*
 * Checks how a long tool list is cut down to what the model sees in one step. Tools with a
 * server-style name are dynamic: above a maximum they are shown only when they score against the
 * conversation text, while the other tools stay and a search tool is added at the end. The tests
 * follow that path from the switch-over point through terms, scores and ranking to the search tool
 * itself. The last test closes the loop: a search result placed in the conversation decides which
 * tools the following selection shows.
 */
#include "corvane/integrations/tools/dynamic_tool_selection.h"

#include <gtest/gtest.h>

#include "corvane/agent/model/function_tool.h"
#include "corvane/agent/model/tool_failure.h"
#include "tool_test_support.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;
using Selection = DynamicToolSelection;

// Selection looks at name and description, so every stub shares one empty schema and a body that
// returns empty text.
std::shared_ptr<const agent::AgentTool> tool(std::string name, std::string description = "") {
  return std::make_shared<agent::FunctionTool>(
      agent::ToolDefinition{std::move(name), std::move(description), JSONValue::object()},
      agent::ToolKind::readOnly, [](const JSONValue&, agent::ToolContext&) { return agent::ToolOutput::text(""); });
}

// Two fixed tools plus `count` dynamic ones. "gmail_search" has a single underscore and so counts
// as fixed, while "srv0__op" has the double one. The total is therefore count + 2.
std::vector<std::shared_ptr<const agent::AgentTool>> serverTools(int count) {
  std::vector<std::shared_ptr<const agent::AgentTool>> out{tool("ls"), tool("gmail_search")};
  for (int i = 0; i < count; ++i) out.push_back(tool("srv" + std::to_string(i) + "__op", "does things"));
  return out;
}

using testing::names;

// 18 dynamic and 2 fixed tools make exactly 20, which still counts as within the maximum. A prompt
// that matches nothing then hides nothing, and no search tool is added.
TEST(DynamicToolSelection, StaysInactiveUpToTheMaximum) {
  const Selection selection(serverTools(18));
  EXPECT_FALSE(selection.isActive());
  EXPECT_EQ(selection.tools().size(), 20u);
  EXPECT_EQ(selection.tools({agent::AgentMessage::human("nothing", "m1")}).size(), 20u);
}

// One tool more than the test above: 19 + 2 = 21. The count covers the dynamic tools only, and the
// search tool comes last, a position the pinning test below relies on when it takes back().
TEST(DynamicToolSelection, BecomesActiveAboveTheMaximum) {
  const Selection selection(serverTools(19));
  ASSERT_TRUE(selection.isActive());
  EXPECT_EQ(selection.dynamicToolCount(), 19);
  EXPECT_EQ(selection.tools().back()->name(), "search_installed_tools");
  // Nothing in the prompt scores: only the fixed tools and the search tool.
  EXPECT_EQ(names(selection.tools({agent::AgentMessage::human("hello there", "m1")})),
            (std::vector<std::string>{"ls", "gmail_search", "search_installed_tools"}));
  // Every dynamic tool scores for "things": at most 18 of them.
  EXPECT_EQ(selection.tools({agent::AgentMessage::human("things", "m1")}).size(), 3u + 18u);
}

struct SelectionNameCase {
  const char* name;
  bool dynamic;
};

class DynamicNames : public ::testing::TestWithParam<SelectionNameCase> {};
// The double underscore between server and tool decides. A single one, as in "a_b", is not enough,
// so the search tool's own name can never be taken for a server tool.
TEST_P(DynamicNames, AreMCPServerNames) { EXPECT_EQ(Selection::isDynamicName(GetParam().name), GetParam().dynamic); }
INSTANTIATE_TEST_SUITE_P(Cases, DynamicNames,
                         ::testing::Values(SelectionNameCase{"search_installed_tools", false}, SelectionNameCase{"a_b", false},
                                           SelectionNameCase{"", false}, SelectionNameCase{"srv__read", true}));

TEST(DynamicToolSelection, TermsNormaliseAndExpandSynonyms) {
  // Accents are removed, case is folded and the underscore separates words. "aB" leaves no term
  // although "v2", just as long, is kept.
  EXPECT_EQ(Selection::terms("Crème brûlée_v2 aB"), (std::set<std::string>{"creme", "brulee", "v2"}));
  // Two words grow to 13 terms through the synonyms, so adding or removing a synonym of either
  // word changes this count.
  EXPECT_EQ(Selection::terms("zoek mail").size(), 13u);
}

// One tool, one query and the exact total expected, so a change to a weight or to the synonyms
// behind a query shows up here.
struct ScoreCase {
  const char* name;
  const char* description;
  const char* query;
  std::int64_t score;
};

class Scores : public ::testing::TestWithParam<ScoreCase> {};
TEST_P(Scores, FollowTheWeights) {
  EXPECT_EQ(Selection::score(GetParam().name, GetParam().description, Selection::terms(GetParam().query)),
            GetParam().score);
}
// In the second case neither "lees" nor "bestand" occurs in the name or the description, so all
// 228 points come from expanded synonyms. A tool without a match scores 0, which the ranking
// treats as not found.
INSTANTIATE_TEST_SUITE_P(Cases, Scores,
                         ::testing::Values(ScoreCase{"gmail__search", "", "zoek mail", 168},
                                           ScoreCase{"files__readFile", "Reads a file from disk", "lees bestand", 228},
                                           ScoreCase{"x__y", "", "nothing", 0}));

TEST(DynamicToolSelection, RankingPutsRecentFirstAndReturnsAtLeastOne) {
  // "mail" occurs in the name of the first two, but only b__mail has it in the description too,
  // which puts it ahead. c__other matches nothing.
  const std::vector<Selection::Candidate> candidates = {
      {"a__mail", ""}, {"b__mail", "mail"}, {"c__other", ""}};
  EXPECT_EQ(Selection::rank(candidates, "mail", 5, {}), (std::vector<std::string>{"b__mail", "a__mail"}));
  // A recent name goes in front even though it has no score of its own; the scored ones follow in
  // their usual order.
  EXPECT_EQ(Selection::rank(candidates, "mail", 5, {"c__other"}),
            (std::vector<std::string>{"c__other", "b__mail", "a__mail"}));
  // A limit of 0 is raised to 1, so a match is never lost to the limit.
  EXPECT_EQ(Selection::rank(candidates, "mail", 0, {}).size(), 1u);
}

// `results` is the number of names in the answer, and `message` counts only when the call is
// refused.
struct SearchCase {
  const char* arguments;
  std::optional<std::size_t> results;  // nullopt: refused
  const char* message;
};

class SearchTool : public ::testing::TestWithParam<SearchCase> {};
TEST_P(SearchTool, ReadsQueryAndLimit) {
  std::vector<Selection::Candidate> candidates;
  // All 25 candidates match "mail", so the number of results is set by the limit and not by a lack
  // of matches.
  for (int i = 0; i < 25; ++i) candidates.push_back({"s" + std::to_string(i) + "__mail", "mail"});
  try {
    const auto output = Selection::searchInstalledTools(JSONValue::parse(GetParam().arguments), candidates, 18);
    // An ASSERT leaves the test here when a refusal was expected, before the empty optional is
    // read below.
    ASSERT_TRUE(GetParam().results.has_value());
    const auto answer = JSONValue::parse(*output.content.stringValue());
    EXPECT_EQ(answer.member("availableOnNextStep")->arrayValue()->size(), *GetParam().results);
    // The answer text must begin with the query key, so the order of the keys is part of the
    // format.
    EXPECT_EQ(output.content.stringValue()->rfind("{\"query\":", 0), 0u);
  } catch (const agent::ToolFailure& failure) {
    ASSERT_FALSE(GetParam().results.has_value());
    EXPECT_EQ(failure.message(), GetParam().message);
  }
}
// The query is checked before the limit: "a" with limit 99 gets the query message. " m" passes as
// two characters but finds nothing. Without a limit, or with 0, there are 8 results; 2.7 is cut to
// 2 and the text "5" is read as 5. A limit of 20 is accepted, yet the maximum of 18 passed in
// above caps the answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchTool,
    ::testing::Values(SearchCase{R"({"query":"a"})", std::nullopt, "query must be a text of at least 2 characters."},
                      SearchCase{R"({"query":"a","limit":99})", std::nullopt,
                                 "query must be a text of at least 2 characters."},
                      SearchCase{R"({"query":" m"})", 0u, ""}, SearchCase{R"({"query":"mail"})", 8u, ""},
                      SearchCase{R"({"query":"mail","limit":0})", 8u, ""},
                      SearchCase{R"({"query":"mail","limit":20})", 18u, ""},
                      SearchCase{R"({"query":"mail","limit":2.7})", 2u, ""},
                      SearchCase{R"({"query":"mail","limit":"5"})", 5u, ""},
                      SearchCase{R"({"query":"mail","limit":21})", std::nullopt, "limit must be a whole number from 1 to 20."},
                      SearchCase{R"({"query":"mail","limit":-1})", std::nullopt, "limit must be a whole number from 1 to 20."}));

TEST(DynamicToolSelection, SearchResultsArePinnedForTheNextCall) {
  // One visible slot: the pinned search result takes it although the
  // conversation text ranks the mail tool higher.
  const Selection selection({tool("aa__mail", "mail"), tool("zz__unrelated", "nothing")}, 1);
  ASSERT_TRUE(selection.isActive());
  testing::ContextFixture fixture;
  // The real search output is kept because its text goes into the conversation below. Running the
  // search pins nothing by itself: the selection right after it still shows aa__mail.
  const auto search = selection.tools().back()->run(JSONValue::parse(R"({"query":"unrelated"})"), fixture.context());
  std::vector<agent::AgentMessage> conversation{agent::AgentMessage::human("mail please", "m1")};
  EXPECT_EQ(names(selection.tools(conversation)), (std::vector<std::string>{"aa__mail", "search_installed_tools"}));
  // The call and its result must carry the same id, here "s1", because that link is what makes the
  // result count as an answer to the search.
  conversation.push_back(agent::AgentMessage::ai("", {agent::ToolCall{"s1", "search_installed_tools", JSONValue::object()}}));
  conversation.push_back(agent::AgentMessage::tool(*search.content.stringValue(), "s1", "search_installed_tools", false));
  EXPECT_EQ(names(selection.tools(conversation)), (std::vector<std::string>{"zz__unrelated", "search_installed_tools"}));
  // A result that answers no call of the latest search pins nothing.
  conversation.back().toolCallID = "other";
  EXPECT_EQ(names(selection.tools(conversation)), (std::vector<std::string>{"aa__mail", "search_installed_tools"}));
}

}  // namespace
}  // namespace corvane::integrations
