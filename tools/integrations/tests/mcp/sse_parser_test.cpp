/*
 * Feeds server-sent event text to SSEParser and checks the events, the size limit and the fields
 * used to resume a stream. The parameterized cases go through parseAll, which joins the events
 * from each feed with those from finish, once with the whole body and once byte by byte.
 */
#include <gtest/gtest.h>

#include "corvane/integrations/mcp/mcp_stdio_connection.h"
#include "corvane/integrations/mcp/sse_parser.h"

namespace corvane::integrations {
namespace {

using Event = SSEParser::Event;

// The label becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct ParseCase {
  std::string label;
  std::string body;
  std::vector<Event> events;
};

class SSEParserTest : public ::testing::TestWithParam<ParseCase> {};

// The chunk must be above zero, or the loop would not advance. finish delivers an event that no
// blank line closed, as in "Unclosed".
std::vector<Event> parseAll(const std::string& body, std::size_t chunk) {
  SSEParser parser;
  std::vector<Event> out;
  for (std::size_t i = 0; i < body.size(); i += chunk) {
    auto part = parser.feed(std::string_view(body).substr(i, chunk));
    out.insert(out.end(), part.begin(), part.end());
  }
  auto last = parser.finish();
  out.insert(out.end(), last.begin(), last.end());
  return out;
}

TEST_P(SSEParserTest, ParsesWholeAndByteByByte) {
  // The added 1 keeps the chunk above zero even for an empty body.
  EXPECT_EQ(parseAll(GetParam().body, GetParam().body.size() + 1), GetParam().events);
  EXPECT_EQ(parseAll(GetParam().body, 1), GetParam().events);
}

// Only one space after the colon is removed, so "data:  y" gives " y". A lone CR does not end a
// line, and the name of an event without data does not carry over to the next.
INSTANTIATE_TEST_SUITE_P(
    Cases, SSEParserTest,
    ::testing::Values(
        ParseCase{"TwoDataLines", "data: a\ndata: b\n\n", {{"message", "a\nb"}}},
        ParseCase{"Spaces", "data:x\ndata:  y\n\n", {{"message", "x\n y"}}},
        ParseCase{"Named", "event: endpoint\ndata: /messages\n\n", {{"endpoint", "/messages"}}},
        ParseCase{"CRLF", "event: e\r\ndata: 1\r\n\r\n", {{"e", "1"}}},
        ParseCase{"LoneCR", "data: a\rb\n\n", {{"message", "a\rb"}}},
        ParseCase{"Ignored", ": comment\nid: 7\nretry: 10\nfoo: bar\ndata: z\n\n", {{"message", "z"}}},
        ParseCase{"NoDataNoEvent", "event: x\n\ndata: after\n\n", {{"message", "after"}}},
        ParseCase{"Unclosed", "data: tail", {{"message", "tail"}}},
        ParseCase{"FieldOnly", "data\n\n", {{"message", ""}}},
        ParseCase{"EmptyName", "event:\ndata: q\n\n", {{"", "q"}}},
        ParseCase{"Invalid", "data: \xFF\n\n", {{"message", "\xEF\xBF\xBD"}}}),
    [](const auto& param) { return param.param.label; });

TEST(SSEParser, AnEventWithoutEndIsBounded) {
  SSEParser parser(1024);
  EXPECT_THROW(parser.feed(std::string(2000, 'x')), MCPClientError);
  std::string lines;
  // Every line ends here but the event does not: 200 lines of 17 bytes make 3400, past the limit
  // of 1024.
  for (int i = 0; i < 200; ++i) lines += "data: 0123456789\n";
  SSEParser lines1024(1024);
  EXPECT_THROW(lines1024.feed(lines), MCPClientError);
  // Events that end in time pass however long the stream runs.
  SSEParser steady(1024);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(steady.feed("data: 0123456789\n\n").size(), 1u);
}

struct ResumeFieldCase {
  const char* label;
  std::string body;
  std::string lastEventID;
  std::optional<long> retry;
};

// What a stream is resumed from: the last id and retry read, whatever the
// events; an id with NUL, an over-long id and a retry that is not digits
// are ignored.
TEST(SSEParserResumeFields, KeepsTheLastIdAndRetry) {
  // The NUL case passes its length, 16, because the string would otherwise end at the NUL. The
  // retry of 700 counts although no blank line follows it.
  const ResumeFieldCase cases[] = {
      {"none", "data: a\n\n", "", std::nullopt},
      {"last wins", "id: 1\ndata: a\n\nid: 2\nretry: 500\ndata: b\n\nretry: 700\n", "2", 700},
      {"id without data", "id: x\n\n", "x", std::nullopt},
      {"empty id resets", "id: 1\n\nid\n\n", "", std::nullopt},
      {"id with NUL", std::string("id: 1\n\nid: a\0b\n\n", 16), "1", std::nullopt},
      {"over-long id", "id: 1\n\nid: " + std::string(SSEParser::kMaxEventIDBytes + 1, 'x') + "\n\n", "1", std::nullopt},
      {"retry not digits", "retry: 5s\n\nretry: -1\n\n", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SSEParser parser;
    parser.feed(c.body);
    parser.finish();
    EXPECT_EQ(parser.lastEventID(), c.lastEventID) << c.label;
    EXPECT_EQ(parser.retryMillis(), c.retry) << c.label;
  }
}

}  // namespace
}  // namespace corvane::integrations
