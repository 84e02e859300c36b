/*
 * These tests cover the Gmail message helpers on their own and then the Gmail tools over HTTP. The
 * helper tests feed hand-built MIME trees and HTML to the summary, text and decoding functions.
 * The fixture's loopback server answers the list, message and thread paths, and
 * GoogleConnector::execute is pointed at its base URL. Two fixture helpers unwrap the result: one
 * returns the data member of the envelope, the other the text of the failure. The same message
 * builder supplies both halves, so a summary read through a tool can be predicted from its id.
 */
#include "corvane/integrations/connectors/gmail_messages.h"

#include <gtest/gtest.h>

#include <map>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/base64.h"
#include "corvane/integrations/connectors/google_connector.h"
#include "corvane/testing/loopback_http_server.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;

// Gmail carries body data in the URL-safe alphabet without padding, so the test data is encoded
// the same way.
std::string b64(std::string_view text) {
  return core::base64Encode(text, core::Base64Alphabet::urlSafe, core::Base64Padding::unpadded);
}

// Several traps are built in: header names in mixed case, a second subject header that must lose
// to the first, an HTML alternative next to the plain text, and an attachment nested inside the
// part of another attachment.
JSONValue message(const std::string& id, const std::string& plain) {
  return JSONValue::object(
      {{"id", id},
       {"threadId", "t1"},
       {"snippet", "snip " + id},
       {"labelIds", JSONValue::array({"INBOX"})},
       {"payload",
        JSONValue::object(
            {{"mimeType", "multipart/alternative"},
             {"headers", JSONValue::array({JSONValue::object({{"name", "SUBJECT"}, {"value", "Hi " + id}}),
                                           JSONValue::object({{"name", "From"}, {"value", "a@example.org"}}),
                                           JSONValue::object({{"name", "subject"}, {"value", "second"}})})},
             {"parts", JSONValue::array({JSONValue::object({{"mimeType", "text/plain"},
                                                            {"body", JSONValue::object({{"data", b64(plain)}})}}),
                                         JSONValue::object({{"mimeType", "text/html"},
                                                            {"body", JSONValue::object({{"data", b64("<b>html</b>")}})}}),
                                         JSONValue::object({{"filename", "a.pdf"},
                                                            {"parts", JSONValue::array({JSONValue::object({{"filename", "b.png"}})})}})})}})}});
}

TEST(GmailMessages, SummariseTheMIMETree) {
  const JSONValue summary = gmail::messageSummary(message("m1", "plain body"));
  EXPECT_EQ(summary.jsonString(),
            R"({"attachments":["a.pdf","b.png"],"body":"plain body","cc":"","date":"","from":"a@example.org","id":"m1","labels":["INBOX"],"snippet":"snip m1","subject":"Hi m1","threadId":"t1","to":""})");
  // A message with only an id still gives a full summary: threadId is null, labels is an empty
  // array and body is an empty string.
  const JSONValue bare = gmail::messageSummary(JSONValue::object({{"id", "x"}}));
  EXPECT_TRUE(bare.member("threadId")->isNull());
  EXPECT_EQ(bare.member("labels")->jsonString(), "[]");
  EXPECT_EQ(bare.string("body"), "");
}

TEST(GmailMessages, ConvertHTMLAndDecodeBase64) {
  // Style and script disappear together with their contents, entities are decoded after the tags,
  // two tabs shrink to one space, and four line breaks shrink to two. The space after "end" is
  // trimmed.
  EXPECT_EQ(gmail::htmlToText("<style>p{}</style><p>A&amp;B</p><br/>x&nbsp;&lt;y&gt;\t\t&quot;&#39;\n\n\n\nend <SCRIPT>bad()</SCRIPT>"),
            "A&B\n\nx <y> \"'\n\nend");
  EXPECT_EQ(gmail::base64URLDecoded(b64("ü?>")), "ü?>");
  // A line break inside the data makes the whole decode come back empty; without it, YWJjZA would
  // give "abcd".
  EXPECT_EQ(gmail::base64URLDecoded("YWJj\nZA"), "");
  const JSONValue htmlOnly = JSONValue::object({{"mimeType", "text/html"}, {"body", JSONValue::object({{"data", b64("<p>Hoi</p>")}})}});
  EXPECT_EQ(gmail::bodyText(&htmlOnly), "Hoi");
  // One character over the limit of 16000 is enough to trigger the cut. The marker comes on top of
  // the kept text, after a line break, and its first three bytes are the UTF-8 ellipsis.
  const std::string longText(16001, 'x');
  const JSONValue plain = JSONValue::object({{"mimeType", "text/plain"}, {"body", JSONValue::object({{"data", b64(longText)}})}});
  EXPECT_EQ(gmail::bodyText(&plain), std::string(16000, 'x') + "\n\xE2\x80\xA6[ingekort]");
}

// Gmail's REST interface on a loopback server; message m2 does not exist
// and the token "expired" is refused as Google refuses it.
class GmailFake : public ::testing::Test {
 protected:
  GmailFake() {
    server.setFallback([](const corvane::testing::LoopbackRequest& request, corvane::testing::LoopbackResponseWriter& writer) {
      // The token is checked before the path, so a bad one gives 401 even for a message that
      // exists.
      if (request.header("Authorization") != "Bearer good") {
        writer.sendResponse(401, {{"Content-Type", "application/json"}}, R"({"error":{"code":401,"status":"UNAUTHENTICATED"}})");
      } else if (request.path == "/gmail/v1/users/me/messages") {
        // The list holds a numeric id, 7, which the search has to skip, and q=none gives an object
        // without a messages member.
        writer.sendResponse(200, {{"Content-Type", "application/json"}},
                            request.query.find("q=none") != std::string::npos
                                ? "{}"
                                : R"({"messages":[{"id":"m3"},{"id":7},{"id":"m1"}],"resultSizeEstimate":2})");
      } else if (request.path.rfind("/gmail/v1/users/me/messages/m", 0) == 0 && request.path != "/gmail/v1/users/me/messages/m2") {
        const std::string id = request.path.substr(request.path.rfind('/') + 1);
        // The first message answers last, so the order comes from the ids.
        if (id == "m3") writer.waitForStop(std::chrono::milliseconds(100));
        writer.sendResponse(200, {{"Content-Type", "application/json"}}, message(id, "body " + id).jsonString());
      } else if (request.path == "/gmail/v1/users/me/threads/t1") {
        writer.sendResponse(200, {{"Content-Type", "application/json"}},
                            JSONValue::object({{"id", "t1"}, {"messages", JSONValue::array({message("m1", "one")})}}).jsonString());
      } else {
        writer.sendResponse(404, {{"Content-Type", "application/json"}}, R"({"error":{"code":404,"message":"Requested entity was not found."}})");
      }
    });
  }
  JSONValue data(const std::string& tool, const char* arguments, const std::string& token = "good") {
    const std::string envelope = GoogleConnector::execute(tool, JSONValue::parse(arguments), token, client, server.baseUrl());
    // The data value is copied into the result before the parsed envelope, a temporary, is
    // destroyed.
    return *JSONValue::parse(envelope).member("data");
  }
  std::string failure(const std::string& tool, const char* arguments, const std::string& token = "good") {
    try {
      data(tool, arguments, token);
    } catch (const agent::ToolFailure& error) {
      return error.message();
    }
    // A call that succeeds returns this text, so the comparison in the test fails and shows why.
    return "no failure";
  }
  corvane::testing::LoopbackServer server;
  core::HttpClient client;
};

TEST_F(GmailFake, SearchReturnsSummariesInListOrder) {
  const JSONValue found = data("gmail_search_emails", R"({"query":"from:a factuur","maxResults":2})");
  ASSERT_EQ(found.arrayValue()->size(), 2u);
  EXPECT_EQ(found.element(0)->string("id"), "m3");
  EXPECT_EQ(found.element(0)->string("body"), "body m3");
  EXPECT_EQ(found.element(1)->string("id"), "m1");
  // The list request comes first and the message reads follow, hence front. The colon is
  // percent-encoded and the space becomes a plus.
  EXPECT_EQ(server.requests().front().query, "q=from%3Aa+factuur&maxResults=2");
  EXPECT_EQ(data("gmail_search_emails", R"({"query":"none"})").jsonString(), "[]");
}

TEST_F(GmailFake, BatchReadKeepsUsableIdsAndFailsAsAWhole) {
  // The empty string and the number 5 are dropped, which leaves m1 as the one usable id.
  EXPECT_EQ(data("gmail_batch_read_emails", R"({"messageIds":["",  "m1", 5]})").arrayValue()->size(), 1u);
  EXPECT_EQ(failure("gmail_batch_read_emails", R"({"messageIds":[]})"), "messageIds is verplicht.");
  // m1 could be read, but the 404 for m2 fails the whole batch, so no partial result is returned.
  EXPECT_EQ(failure("gmail_batch_read_emails", R"({"messageIds":["m1","m2"]})"),
            R"(Werkruimtekoppeling gaf HTTP 404: {"error":{"code":404,"message":"Requested entity was not found."}})");
  std::string many = R"({"messageIds":[)";
  // Thirty copies of one id give 25 results: the batch is capped at 25 and repeated ids are not
  // merged.
  for (int i = 0; i < 30; ++i) many += std::string(i ? "," : "") + "\"m1\"";
  many += "]}";
  EXPECT_EQ(data("gmail_batch_read_emails", many.c_str()).arrayValue()->size(), 25u);
}

TEST_F(GmailFake, ThreadAndSingleReadsAndAnExpiredToken) {
  // A thread comes back as an array of message summaries, unlike a single read, which gives one
  // object.
  EXPECT_EQ(data("gmail_read_thread", R"({"threadId":"t1"})").element(0)->string("body"), "one");
  EXPECT_EQ(data("gmail_read_email", R"({"messageId":"m1"})").string("subject"), "Hi m1");
  EXPECT_EQ(failure("gmail_read_email", R"({"messageId":""})"), "messageId is verplicht.");
  EXPECT_EQ(failure("gmail_read_email", R"({"messageId":"m1"})", "expired"),
            R"(Werkruimtekoppeling gaf HTTP 401: {"error":{"code":401,"status":"UNAUTHENTICATED"}})");
}

}  // namespace
}  // namespace corvane::integrations
