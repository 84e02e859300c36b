/*
 * Checks how settings select the universal tools, the quiz tool, the wiki markup and form encoding
 * helpers, and the two searches. The searches make real HTTP requests to a local server, so the
 * tests can compare both the text returned and the request sent. A test fills the answer table
 * first, then runs the search with the fixture's client and endpoints. Search problems are
 * expected back as ordinary text that suggests another attempt, whereas mistyped quiz arguments
 * throw a ToolFailure and emit nothing.
 */
#include "corvane/integrations/tools/universal_tools.h"

#include <gtest/gtest.h>

#include <map>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/integrations/tools/text_cut.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/scripted_answers.h"
#include "tool_test_support.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;

using testing::names;

struct SettingsCase {
  const char* settings;
  // Expected names in the order offered, compared as a whole.
  std::vector<std::string> names;
};

class UniversalSelection : public ::testing::TestWithParam<SettingsCase> {};
TEST_P(UniversalSelection, FollowsTheSwitches) {
  // The client is there because tools() needs one; no case runs a tool, so it sends nothing.
  EXPECT_EQ(names(UniversalTools::tools(JSONValue::parse(GetParam().settings), std::make_shared<core::HttpClient>())),
            GetParam().names);
}
// A tool whose key is absent stays off, so both empty forms offer nothing. A key that is present
// switches it on unless its value is "hidden" or an object whose enabled is false or "disabled";
// even null, 1 and an empty object count as on. The last case names the tools in a different order
// from its settings, so the order is fixed by the tool list.
INSTANTIATE_TEST_SUITE_P(
    Cases, UniversalSelection,
    ::testing::Values(SettingsCase{"[]", {}}, SettingsCase{"{}", {}},
                      SettingsCase{R"({"generate_quiz":"enabled"})", {"generate_quiz"}},
                      SettingsCase{R"({"generate_quiz":"hidden"})", {}},
                      SettingsCase{R"({"generate_quiz":{"enabled":false}})", {}},
                      SettingsCase{R"({"generate_quiz":{"enabled":"disabled"}})", {}},
                      SettingsCase{R"({"generate_quiz":{"enabled":true}})", {"generate_quiz"}},
                      SettingsCase{R"({"generate_quiz":null})", {"generate_quiz"}},
                      SettingsCase{R"({"wikiwijs_search":1,"wikipedia_search":{},"generate_quiz":true})",
                                   {"generate_quiz", "wikipedia_search", "wikiwijs_search"}}));

TEST(QuizTool, EmitsTheQuizWithSortedMembersAndConfirms) {
  testing::ContextFixture fixture;
  const auto output = UniversalTools::generateQuiz(
      JSONValue::parse(R"({"title":"T","pages":[{"title":"P","name":"p1","elements":[{"type":"radiogroup","title":"Q","name":"q","isRequired":true,"choices":["a"]}]}]})"),
      fixture.context());
  EXPECT_EQ(*output.content.stringValue(), UniversalTools::quizConfirmation());
  const auto events = fixture.events();
  ASSERT_EQ(events.size(), 1u);
  // Null when the event is of another kind, hence the assertion before it is dereferenced.
  const auto* quiz = events[0].get<agent::AgentEvent::Quiz>();
  ASSERT_NE(quiz, nullptr);
  // Members inside pages and elements are sorted by name, so title, name, elements becomes
  // elements, name, title. The outermost object is the exception and keeps title before pages.
  EXPECT_EQ(quiz->json,
            R"({"title":"T","pages":[{"elements":[{"choices":["a"],"isRequired":true,"name":"q","title":"Q","type":"radiogroup"}],"name":"p1","title":"P"}]})");
  // Counted in UTF-16 units; a change to the length of the confirmation text needs a new number
  // here.
  EXPECT_EQ(utf16Length(UniversalTools::quizConfirmation()), 308u);
}

TEST(QuizTool, RefusesMistypedArgumentsWithoutAnEvent) {
  testing::ContextFixture fixture;
  // Three wrong shapes share one message: pages as an object, title as a number, and both missing.
  for (const char* arguments : {R"({"title":"T","pages":{}})", R"({"title":1,"pages":[]})", "{}"}) {
    try {
      UniversalTools::generateQuiz(JSONValue::parse(arguments), fixture.context());
      FAIL() << arguments;
    } catch (const agent::ToolFailure& failure) {
      EXPECT_EQ(failure.message(), "title en pages zijn verplicht.");
    }
  }
  // Has to come before the valid call below, as the event list keeps growing within one fixture.
  EXPECT_TRUE(fixture.events().empty());
  // An empty title and an empty page list pass, because the check concerns the types and not the
  // content.
  UniversalTools::generateQuiz(JSONValue::parse(R"({"title":"","pages":[]})"), fixture.context());
  const auto events = fixture.events();
  ASSERT_EQ(events.size(), 1u);
  const auto* quiz = events[0].get<agent::AgentEvent::Quiz>();
  ASSERT_NE(quiz, nullptr);
  EXPECT_EQ(quiz->json, R"({"title":"","pages":[]})");
}

TEST(WikiMarkup, StripsLinksQuotesTemplatesAndBlankLines) {
  // A link with a bar keeps the label after it, one without keeps its target. The run of three
  // line breaks shrinks to one.
  EXPECT_EQ(UniversalTools::stripWikiMarkup("[[Amsterdam|de hoofdstad]] en [[Utrecht]] '''vet''' ''schuin''\n\n\nx"),
            "de hoofdstad en Utrecht vet schuin\nx");
  // A template ends at the first closing braces. The text from outer up to the end of inner is
  // removed, and the remainder of outer stays as it is.
  EXPECT_EQ(UniversalTools::stripWikiMarkup("a{{outer {{inner}} rest}}b"), "a rest}}b");
}

TEST(FormEncoding, KeepsWordCharactersAndEncodesTheRest) {
  // A space becomes a plus sign, while = and the quotation mark become %3D and %22. The é, the
  // asterisk and the hyphen in the key are kept.
  EXPECT_EQ(formEncodedQuery({{"query", "a b=\"é*\""}, {"page-size", "10"}}), "query=a+b%3D%22é*%22&page-size=10");
}

// A loopback fake of the encyclopaedia's REST interface and the learning
// material search.
class SearchFakes : public ::testing::Test {
 protected:
  SearchFakes() {
    // Both services share one server and one answer table; their paths differ, so they do not
    // collide.
    endpoints.wikimediaBase = server.baseUrl();
    endpoints.edurepBase = server.baseUrl();
    endpoints.articleScheme = "https://";
    endpoints.encyclopaediaDomain = "example.org";
    server.setFallback([this](const corvane::testing::LoopbackRequest& request,
                              corvane::testing::LoopbackResponseWriter& writer) {
      const std::string key = request.path + (request.query.empty() ? "" : "?" + request.query);
      // The lookup uses the path alone, so a wrong query still gets the answer. Tests that care
      // about the query have to read it from the recorded requests.
      const auto found = answers.find(request.path);
      if (!found) {
        // A path without an entry answers 404, which tests use to imitate a missing page.
        writer.sendResponse(404, {}, "{}");
      } else {
        writer.sendResponse(found->first, {{"Content-Type", "application/json"}}, found->second);
      }
      (void)key;
    });
  }
  // path -> (status, body); before the server, which reads it
  corvane::testing::ScriptedAnswers<std::pair<int, std::string>> answers;
  corvane::testing::LoopbackServer server;
  core::HttpClient client;
  UniversalEndpoints endpoints;
};

TEST_F(SearchFakes, WikipediaSearchReadsThreeHitsOneAfterAnother) {
  // The four hits differ on purpose: one complete, one without a title, one whose page has no
  // answer, and one beyond the limit of three.
  answers["/core/v1/wikipedia/nl/search/title"] = {200, R"({"pages":[
    {"key":"Kaas","title":"Kaas","description":"zuivel"},{"key":"Melk"},{"key":"Gone","title":"Weg"},{"key":"Four"}]})"};
  answers["/core/v1/wikipedia/nl/page/Kaas"] = {200, R"({"source":"'''Kaas''' is [[zuivel|een zuivelproduct]]."})"};
  // One character over the limit of 1000, so the expected text below has 1000 of them followed by
  // three dots. The hit has no title, so its key Melk becomes the heading.
  answers["/core/v1/wikipedia/nl/page/Melk"] = {200, R"({"source":")" + std::string(1001, 'm') + R"("})"};
  const std::string text = UniversalTools::wikipediaSearch(JSONValue::parse(R"({"query":"kaas (zuivel) é"})"), client, endpoints);
  // No language was given, and the nl paths and link show that this is the default.
  EXPECT_EQ(text.rfind("Wikipedia resultaten:\n\n***Kaas***\nzuivel\n\nKaas is een zuivelproduct.\n\nBron: https://nl.example.org/wiki/Kaas", 0), 0u) << text;
  EXPECT_NE(text.find("***Melk***\n\n" + std::string(1000, 'm') + "...\n"), std::string::npos);
  // The page request for Gone gets a 404. The hit is still listed, with a link in place of its
  // content.
  EXPECT_NE(text.find("***Weg***\nGeen inhoud beschikbaar. URL: https://nl.example.org/wiki/Gone"), std::string::npos);
  EXPECT_EQ(text.find("Four"), std::string::npos);
  const auto requests = server.requests();
  // One search and three page requests; the fourth hit is not fetched either.
  ASSERT_EQ(requests.size(), 4u);
  // A space becomes %20 here, unlike the plus sign of the form encoding, and the parentheses and é
  // are left as they are.
  EXPECT_EQ(requests[0].query, "q=kaas%20(zuivel)%20é");
}

struct WikiFailure {
  int status;
  std::string body;
  // The complete text, compared exactly and not by its beginning.
  std::string expected;
};

class WikipediaFailures : public SearchFakes, public ::testing::WithParamInterface<WikiFailure> {};
TEST_P(WikipediaFailures, BecomeOrdinaryAnswers) {
  // The en in the path comes from the language argument.
  answers["/core/v1/wikipedia/en/search/title"] = {GetParam().status, GetParam().body};
  EXPECT_EQ(UniversalTools::wikipediaSearch(JSONValue::parse(R"({"query":"x","language":"en"})"), client, endpoints),
            GetParam().expected);
}
// The inner message is placed between a fixed opening and a closing piece of advice. The 500 case
// has an inner message that starts with the same words, so they appear twice; the empty result
// brings its own full stop, which is followed by that of the surrounding sentence.
INSTANTIATE_TEST_SUITE_P(
    Cases, WikipediaFailures,
    ::testing::Values(
        WikiFailure{500, "{}",
                    "Wikipedia zoekopdracht mislukt: Wikipedia zoekopdracht mislukt: 500 internal server error. Probeer "
                    "een andere zoekopdracht of informeer de gebruiker over de fout."},
        WikiFailure{200, R"({"pages":[]})",
                    "Wikipedia zoekopdracht mislukt: Geen Wikipedia resultaten gevonden voor 'x'.. Probeer een andere "
                    "zoekopdracht of informeer de gebruiker over de fout."}));

TEST_F(SearchFakes, AnUnreachableServerIsReportedNotThrown) {
  // Replaces the fixture's address with a port where no server is expected. The rest of the text
  // depends on the connection error, so the opening alone is compared.
  endpoints.wikimediaBase = "http://127.0.0.1:1";
  const std::string text = UniversalTools::wikipediaSearch(JSONValue::parse(R"({"query":"x"})"), client, endpoints);
  EXPECT_EQ(text.rfind("Wikipedia zoekopdracht mislukt: ", 0), 0u);
  // Text that is not an address gives its own message, distinct from a failed connection.
  endpoints.edurepBase = "not an address";
  EXPECT_EQ(UniversalTools::wikiwijsSearch(JSONValue::parse(R"({"query":"x"})"), client, endpoints).rfind(
                "Wikiwijs zoekopdracht mislukt: Ongeldig adres.. Probeer", 0),
            0u);
}

TEST_F(SearchFakes, WikiwijsSearchBuildsTheExpressionAndReadsRecords) {
  // The first record tests the full form: the name is a list whose first entry is used, the
  // description is one character over its limit of 300, and the resource type without a term code
  // is skipped, leaving "les, toets". The second has nothing but a link.
  answers["/jsonsearch"] = {200, R"({"error":null,"response":{"total":57,"items":[
    {"schema:name":["Breuken","x"],"schema:description":")" + std::string(301, 'd') + R"(","@id":"https://id/1",
     "dcterms:publisher":{"schema:name":"VO-content"},
     "schema:learningResourceType":[{"schema:termCode":"les"},{"other":1},{"schema:termCode":"toets"}]},
    {"schema:url":"https://u/2"}]}})"};
  // The page size 12.9 is cut to 12 in the request.
  const std::string text = UniversalTools::wikiwijsSearch(
      JSONValue::parse(R"({"query":"breuken","subject":"Wiskunde","educationalLevel":"VO","pageSize":12.9})"), client,
      endpoints);
  // The header sets the two records received against the total of 57 the service reports. The star
  // collections are named although starCollections was not passed, so that filter is on by
  // default.
  EXPECT_EQ(text.rfind("Wikiwijs/Edurep resultaten (2 van 57) (Bron: VO-Content Stercollecties):\n[System Note:", 0), 0u) << text;
  EXPECT_NE(text.find("***Breuken***\n" + std::string(300, 'd') + "...\nType: les, toets\nUitgever: VO-content\n\nBron: https://id/1"),
            std::string::npos) << text;
  // A record without a name gets a fixed title, and the lines for description, type and publisher
  // disappear. The link falls back to schema:url when @id is missing.
  EXPECT_NE(text.find("***Geen titel***\n\nBron: https://u/2"), std::string::npos);
  const auto request = server.requests().at(0);
  EXPECT_EQ(request.header("Accept"), "application/json");
  // The search word is followed by four filters joined with AND: the format and publisher of the
  // star collections, then the subject and the level. The whole expression is form encoded as one
  // value, with the page size as a separate parameter.
  EXPECT_EQ(request.query,
            "query=breuken+AND+schema%3AencodingFormat%3D%22application%2Fx-Wikiwijs-Arrangement%22+AND+dcterms%3Apublisher%3D%22VO-content%22"
            "+AND+schema%3AeducationalAlignment.schema%3Aname%3D%22Wiskunde%22+AND+schema%3AeducationalLevel.schema%3Aname%3D%22VO%22&page-size=12");
}

TEST_F(SearchFakes, WikiwijsReportsProviderErrorsAndEmptyResults) {
  // The service reports this error with status 200, so the body has to be inspected. The error's
  // type follows its message in parentheses.
  answers["/jsonsearch"] = {200, R"({"error":{"message":"bad cql","type":"query"}})"};
  EXPECT_EQ(UniversalTools::wikiwijsSearch(JSONValue::parse(R"({"query":"x"})"), client, endpoints),
            "Wikiwijs zoekopdracht mislukt: Edurep API fout: bad cql (query). Probeer een andere zoekopdracht of "
            "informeer de gebruiker dat Wikiwijs momenteel niet beschikbaar is.");
  answers["/jsonsearch"] = {200, R"({"response":{"items":[]}})"};
  // A page size given as text is not converted: the request below carries the default of 10 and
  // not 7. Switching off starCollections removes the arrangement filter.
  EXPECT_EQ(UniversalTools::wikiwijsSearch(JSONValue::parse(R"({"query":"x","starCollections":false,"pageSize":"7"})"), client,
                                           endpoints),
            "Geen Wikiwijs resultaten gevonden voor 'x'. Probeer een andere zoekopdracht met andere zoektermen.");
  EXPECT_NE(server.requests().back().query.find("&page-size=10"), std::string::npos);
  EXPECT_EQ(server.requests().back().query.find("Arrangement"), std::string::npos);
  // The body is not JSON, and the report is built on the status code instead.
  answers["/jsonsearch"] = {503, "down"};
  EXPECT_EQ(UniversalTools::wikiwijsSearch(JSONValue::parse(R"({"query":"x"})"), client, endpoints).rfind(
                "Wikiwijs zoekopdracht mislukt: Wikiwijs/Edurep zoekopdracht mislukt: 503 ", 0),
            0u);
}

}  // namespace
}  // namespace corvane::integrations
