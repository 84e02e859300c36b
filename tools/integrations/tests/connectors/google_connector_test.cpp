/*
 * These tests drive the Google connector end to end against a loopback server and check what it
 * sends and what it returns. A test scripts answers by path, calls a tool through the fixture, and
 * compares the envelope or failure text; where the request matters, it also inspects the query the
 * server recorded. Successful results share one envelope, a security notice followed by the data,
 * which is compared as exact text. The remaining tests need no server: they cover the result
 * limit, the choice of tools and the cut of an overlong envelope.
 */
#include "corvane/integrations/connectors/google_connector.h"

#include <gtest/gtest.h>

#include <map>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/integrations/tools/text_cut.h"
#include "corvane/testing/loopback_http_server.h"
#include "corvane/testing/scripted_answers.h"
#include "../tools/tool_test_support.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;

// Google's REST interfaces as the loopback server plays them: a bearer
// token "good" is accepted, "expired" gets Google's 401 answer.
class GoogleFake : public ::testing::Test {
 protected:
  GoogleFake() {
    server.setFallback([this](const corvane::testing::LoopbackRequest& request,
                              corvane::testing::LoopbackResponseWriter& writer) {
      // Authorization is checked before the scripted answers, so an expired token gives 401 even
      // where an answer exists.
      if (request.header("Authorization") != "Bearer good") {
        writer.sendResponse(401, {{"Content-Type", "application/json"}},
                            R"({"error":{"code":401,"message":"Request had invalid authentication credentials.","status":"UNAUTHENTICATED"}})");
        return;
      }
      // Answers are keyed by path without the query, so a test checks the query separately through
      // the recorded requests.
      const auto found = answers.find(request.path);
      if (!found) {
        writer.sendResponse(404, {{"Content-Type", "text/plain"}}, "Not Found");
        return;
      }
      writer.sendResponse(found->status, {{"Content-Type", found->type}}, found->body);
    });
  }
  std::string run(const std::string& tool, const char* arguments, const std::string& token = "good") {
    return GoogleConnector::execute(tool, JSONValue::parse(arguments), token, client, server.baseUrl());
  }
  std::string failure(const std::string& tool, const char* arguments, const std::string& token = "good") {
    try {
      run(tool, arguments, token);
    } catch (const agent::ToolFailure& error) {
      return error.message();
    }
    return "no failure";
  }
  // The type comes last and has a default, so an answer can leave it out when the body is JSON.
  struct Answer {
    int status;
    std::string body;
    std::string type = "application/json";
  };
  corvane::testing::ScriptedAnswers<Answer> answers;  // before the server, which reads it
  corvane::testing::LoopbackServer server;
  core::HttpClient client;
};

// Expected envelopes start with this text. A test appends the data and then the closing brace of
// the outer object, which explains the extra brace at the end of the expected strings.
const std::string kNotice = std::string(R"({"securityNotice":")") + std::string(GoogleConnector::securityNotice) + R"(","data":)";

TEST_F(GoogleFake, ProfileComesBackInTheEnvelope) {
  answers["/oauth2/v2/userinfo"] = {200, R"({"name":"Ann","email":"ann@example.org"})"};
  // The members come back in alphabetical order, email before name, although the server sent them
  // the other way round.
  EXPECT_EQ(run("google_account_profile", "{}"), kNotice + R"({"email":"ann@example.org","name":"Ann"}})");
}

TEST_F(GoogleFake, ExpiredTokenAndProviderErrorsBecomeClearFailures) {
  answers["/oauth2/v2/userinfo"] = {200, "{}"};
  EXPECT_EQ(failure("google_account_profile", "{}", "expired").rfind("Werkruimtekoppeling gaf HTTP 401: {\"error\"", 0), 0u);
  EXPECT_EQ(failure("google_calendar_get_event", R"({"eventId":"nope"})"), "Werkruimtekoppeling gaf HTTP 404: Not Found");
  // With an empty body the failure text ends after the status, without a colon.
  answers["/calendar/v3/calendars/primary/events/x"] = {500, ""};
  EXPECT_EQ(failure("google_calendar_get_event", R"({"eventId":"x"})"), "Werkruimtekoppeling gaf HTTP 500");
  EXPECT_EQ(failure("google_drive_delete", "{}"), "Onbekende Google-tool google_drive_delete.");
  EXPECT_EQ(failure("google_drive_read_file", R"({"fileId":""})"), "fileId is verplicht.");
  // A fileId of the wrong type is treated like a missing one and is not converted to text.
  EXPECT_EQ(failure("google_drive_read_file", R"({"fileId":3})"), "fileId is verplicht.");
}

TEST_F(GoogleFake, CalendarListSendsTheFixedQueryAndReadsItems) {
  answers["/calendar/v3/calendars/primary/events"] = {200, R"({"items":[{"id":"e1"}]})"};
  EXPECT_EQ(run("google_calendar_list_events", R"({"timeMin":"","maxResults":100})"), kNotice + R"([{"id":"e1"}]})");
  // The empty timeMin is left out of the query and maxResults is lowered from 100 to 25.
  EXPECT_EQ(server.requests().back().query, "singleEvents=true&orderBy=startTime&maxResults=25");
  // The event id is encoded as a single path segment. Its slash becomes %2F, since a bare one
  // would address a different path, and the space becomes %20 rather than a plus. Status 204 gives
  // null data even though this answer carries a body.
  answers["/calendar/v3/calendars/primary/events/a%2Fb%2Bc%20"] = {204, "ignored"};
  EXPECT_EQ(run("google_calendar_get_event", R"({"eventId":"a/b+c "})"), kNotice + "null}");
}

TEST_F(GoogleFake, DriveSearchEscapesTheQuery) {
  answers["/drive/v3/files"] = {200, R"({"files":[]})"};
  // After JSON parsing the search text is it's a\b. Quote and backslash each get a backslash for
  // Drive's query language, giving it\'s a\\b, and only then is the whole query URL-encoded, so
  // the backslashes show up as %5C.
  run("google_drive_search_files", R"({"query":"it's a\\b","maxResults":3.7})");
  const std::string query = server.requests().back().query;
  EXPECT_EQ(query.rfind("q=trashed+%3D+false+and+%28name+contains+%27it%5C%27s+a%5C%5Cb%27", 0), 0u) << query;
  EXPECT_NE(query.find("&pageSize=3&"), std::string::npos);
  answers["/drive/v3/files"] = {204, ""};
  // For a file list, 204 means an empty array, where a single event gave null.
  EXPECT_EQ(run("google_drive_recent_files", "{}"), kNotice + "[]}");
}

TEST_F(GoogleFake, DriveFilesAreReadAsTextExportedOrRefusedWhenBinary) {
  answers["/drive/v3/files/f1"] = {200, std::string(500000, 'a'), "text/plain; charset=utf-8"};
  const std::string text = run("google_drive_read_file", R"({"fileId":"f1"})");
  // The file text is cut at 80000 characters before it enters the envelope, so the line break
  // ahead of the marker appears as a JSON escape and the closing quote follows the marker.
  EXPECT_NE(text.find(std::string(80000, 'a') + "\\n\xE2\x80\xA6[ingekort]\""), std::string::npos);
  EXPECT_EQ(server.requests().back().query, "alt=media");
  answers["/drive/v3/files/doc/export"] = {200, "exported", "text/plain"};
  // A Google spreadsheet is fetched through the export path as CSV instead of through alt=media.
  // The reported contentType is the one the server answered with, here text/plain.
  EXPECT_EQ(run("google_drive_read_file", R"({"fileId":"doc","mimeType":"application/vnd.google-apps.spreadsheet"})"),
            kNotice + R"({"contentType":"text/plain","text":"exported"}})");
  EXPECT_EQ(server.requests().back().query, "mimeType=text%2Fcsv");
  answers["/drive/v3/files/pdf"] = {200, "%PDF-1.4", "application/pdf"};
  // For a PDF the bytes are replaced by a fixed sentence while the content type is still reported.
  EXPECT_EQ(run("google_drive_read_file", R"({"fileId":"pdf","mimeType":"application/pdf"})"),
            kNotice + R"({"contentType":"application/pdf","text":"Dit binaire bestand kan niet rechtstreeks als tekst worden gelezen."}})");
}

struct ClampCase {
  const char* arguments;
  std::int64_t value;
};
class ClampedMaxResults : public ::testing::TestWithParam<ClampCase> {};
TEST_P(ClampedMaxResults, StaysWithinOneToTwentyFive) {
  EXPECT_EQ(GoogleConnector::clampedMaxResults(JSONValue::parse(GetParam().arguments)), GetParam().value);
}
// Numbers are truncated and clamped: 3.7 becomes 3, 0 and -2 become 1, and 100 becomes 25. The
// string "5" is not read as a number, so it gets the default of 10, just like a missing value.
INSTANTIATE_TEST_SUITE_P(Cases, ClampedMaxResults,
                         ::testing::Values(ClampCase{R"({"maxResults":0})", 1}, ClampCase{R"({"maxResults":100})", 25},
                                           ClampCase{R"({"maxResults":3.7})", 3}, ClampCase{R"({"maxResults":-2})", 1},
                                           ClampCase{R"({"maxResults":"5"})", 10}, ClampCase{"{}", 10}));

TEST(GoogleTools, NeedATokenAndAConnectedType) {
  auto client = std::make_shared<core::HttpClient>();
  std::vector<std::string> names;
  // The Outlook connector adds nothing here, while one connected Google type also brings the
  // account profile tool. Without a Google type, or with an empty token, there are no tools at
  // all.
  for (const auto& tool : GoogleConnector::tools({"google_drive", "outlook_email"}, "t", client)) names.push_back(tool->name());
  EXPECT_EQ(names, (std::vector<std::string>{"google_account_profile", "google_drive_read_file", "google_drive_recent_files",
                                             "google_drive_search_files"}));
  EXPECT_TRUE(GoogleConnector::tools({"google_drive"}, "", client).empty());
  EXPECT_TRUE(GoogleConnector::tools({"outlook_email"}, "t", client).empty());
}

TEST(GoogleTools, CutAnOverlongEnvelope) {
  const std::string envelope = GoogleConnector::untrustedResult(JSONValue(std::string(130000, 'x')));
  // The limit of 120000 counts UTF-16 units and the marker is added on top: one line break, one
  // ellipsis and the ten characters of [ingekort] make 12. In UTF-8 the ellipsis takes three
  // bytes, so the same marker is 14 bytes long in the next check.
  EXPECT_EQ(utf16Length(envelope), 120000u + 12u);
  EXPECT_EQ(envelope.substr(envelope.size() - 14), "\n\xE2\x80\xA6[ingekort]");
}

}  // namespace
}  // namespace corvane::integrations
