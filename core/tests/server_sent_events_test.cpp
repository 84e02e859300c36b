/*
 * Tests the path from raw bytes to server-sent events. LineSplitter turns chunks into lines
 * without their endings and hands them to a callback, whose result says whether to go on.
 * ServerSentEventParser takes those lines one at a time and returns an event once a blank line
 * completes it. Both have a finish step for input that ends without its last line ending or blank
 * line. The last test runs the parser on lines that HttpClient streams from a loopback server.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/core/http_client.h"
#include "corvane/testing/loopback_http_server.h"

namespace corvane::core {
namespace {

using namespace std::chrono_literals;

std::vector<ServerSentEvent> parseStream(std::string_view body) {
  std::vector<ServerSentEvent> events;
  ServerSentEventParser parser;
  // A cap of 65536, far above the length of the streams in the table, so the limit plays no part
  // in these cases.
  LineSplitter splitter(1u << 16);
  auto onLine = [&](std::string_view line) {
    if (auto event = parser.feedLine(line)) events.push_back(std::move(*event));
    return true;
  };
  splitter.feed(body, onLine);
  // The splitter must finish before the parser. With "data: tail" the line only comes out here,
  // and the parser then holds an event that its own finish returns.
  splitter.finish(onLine);
  if (auto event = parser.finish()) events.push_back(std::move(*event));
  return events;
}

struct SseCase {
  const char* name;
  const char* stream;
  // Each entry reads event name, data, id.
  std::vector<ServerSentEvent> expected;
};

class ServerSentEventParserTest : public ::testing::TestWithParam<SseCase> {};

TEST_P(ServerSentEventParserTest, ParsesTheStream) {
  const SseCase& c = GetParam();
  const auto events = parseStream(c.stream);
  // Ends the test on a different count, since the loop below uses the same index in both lists.
  ASSERT_EQ(events.size(), c.expected.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].event, c.expected[i].event) << "event " << i;
    EXPECT_EQ(events[i].data, c.expected[i].data) << "event " << i;
    EXPECT_EQ(events[i].id, c.expected[i].id) << "event " << i;
  }
}

// The id carries over to later events, while the event name falls back to "message" after a blank
// line, even when nothing was dispatched: "ping" doesn't reach "after". A bare "data" line still
// yields an event, with empty data. The byte order mark stands in a literal of its own because the
// "da" of "data" would otherwise be read as more hex digits of the last escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerSentEventParserTest,
    ::testing::Values(
        SseCase{"OneDataLine", "data: hello\n\n", {{"message", "hello", ""}}},
        SseCase{"DataLinesJoinedWithLineFeed", "data: a\ndata: b\n\n", {{"message", "a\nb", ""}}},
        SseCase{"NamedEventThenNameResets",
                "event: delta\ndata: 1\n\ndata: 2\n\n",
                {{"delta", "1", ""}, {"message", "2", ""}}},
        SseCase{"CommentsIgnored", ": keep-alive\ndata: x\n:another\n\n", {{"message", "x", ""}}},
        SseCase{"NoSpaceAfterColonKeepsWholeValue", "data:x\n\n", {{"message", "x", ""}}},
        SseCase{"OnlyOneLeadingSpaceRemoved", "data:  two\n\n", {{"message", " two", ""}}},
        SseCase{
            "ColonsInValueKept", "data: {\"a\":\"b:c\"}\n\n", {{"message", "{\"a\":\"b:c\"}", ""}}},
        SseCase{"FieldWithoutColonHasEmptyValue", "data\n\n", {{"message", "", ""}}},
        SseCase{"EventWithoutDataIsNotDispatched",
                "event: ping\n\ndata: after\n\n",
                {{"message", "after", ""}}},
        SseCase{"IdCarriesOverToLaterEvents",
                "id: 7\ndata: a\n\ndata: b\n\nid: 8\ndata: c\n\n",
                {{"message", "a", "7"}, {"message", "b", "7"}, {"message", "c", "8"}}},
        SseCase{"RetryAndUnknownFieldsChangeNothing",
                "retry: 1000\nfoo: bar\ndata: z\n\n",
                {{"message", "z", ""}}},
        SseCase{"CrLfLineEndings", "event: e\r\ndata: 1\r\ndata: 2\r\n\r\n", {{"e", "1\n2", ""}}},
        SseCase{"LastEventWithoutBlankLineStillEmitted", "data: tail", {{"message", "tail", ""}}},
        SseCase{"ByteOrderMarkAtStartIgnored",
                "\xEF\xBB\xBF"
                "data: bom\n\n",
                {{"message", "bom", ""}}},
        SseCase{"SeveralBlankLinesDispatchOnce",
                "data: 1\n\n\n\ndata: 2\n\n",
                {{"message", "1", ""}, {"message", "2", ""}}},
        SseCase{"EmptyEventNameMeansMessage", "event:\ndata: d\n\n", {{"message", "d", ""}}}),
    [](const ::testing::TestParamInfo<SseCase>& caseInfo) { return caseInfo.param.name; });

std::vector<std::string> splitChunks(const std::vector<std::string>& chunks, std::size_t cap) {
  std::vector<std::string> lines;
  LineSplitter splitter(cap);
  auto onLine = [&](std::string_view line) {
    // Copies the text, as a string_view doesn't own what it points to.
    lines.emplace_back(line);
    return true;
  };
  for (const auto& chunk : chunks) splitter.feed(chunk, onLine);
  splitter.finish(onLine);
  return lines;
}

// The carriage return and the line feed arrive in separate chunks but must count as one ending,
// without an empty line between "ab" and "cd". "ef" has no ending and comes from finish.
TEST(LineSplitterTest, LinesAcrossOneByteChunksComeOutWhole) {
  std::vector<std::string> chunks;
  for (const char c : std::string("ab\r\ncd\nef")) chunks.emplace_back(1, c);
  EXPECT_EQ(splitChunks(chunks, 16), (std::vector<std::string>{"ab", "cd", "ef"}));
}

// The cap counts the text without its ending. In the first case nine bytes have arrived before the
// line feed does, yet the line is only eight long, so a trailing carriage return mustn't count
// against the cap at once.
TEST(LineSplitterTest, LineOfExactlyTheCapPassesEvenWithCrLfSplitAcrossChunks) {
  const std::string eight(8, 'x');
  EXPECT_EQ(splitChunks({eight + "\r", "\n"}, 8), std::vector<std::string>{eight});
  EXPECT_EQ(splitChunks({eight.substr(0, 3), eight.substr(3) + "\n"}, 8),
            std::vector<std::string>{eight});
  EXPECT_EQ(splitChunks({eight}, 8), std::vector<std::string>{eight});
}

// Nine characters against a cap of eight. The last two inputs have no line ending, so the limit
// must also hold for text still being collected.
TEST(LineSplitterTest, LineOverTheCapFailsWithLineTooLong) {
  const std::vector<std::vector<std::string>> inputs = {
      {"123456789\n"},      // in one chunk
      {"1234", "56789\n"},  // across chunks
      {"12345", "6789"},    // growing without an ending
      {"123456789"},        // as the last line
  };
  for (const auto& chunks : inputs) {
    try {
      splitChunks(chunks, 8);
      // Reached only when nothing was thrown; without it a missing error would pass unnoticed.
      ADD_FAILURE() << "no error for " << chunks.front();
    } catch (const HttpError& error) {
      EXPECT_EQ(error.code(), HttpErrorCode::lineTooLong);
    }
  }
}

// Refusing "b" must stop the feed within the chunk: "b" itself has been delivered, but "c" must
// not be.
TEST(LineSplitterTest, ReturnsFalseAndStopsWhenTheReaderAsksTo) {
  LineSplitter splitter(64);
  std::vector<std::string> lines;
  const bool more = splitter.feed("a\nb\nc\n", [&](std::string_view line) {
    lines.emplace_back(line);
    return line != "b";
  });
  EXPECT_FALSE(more);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
}

TEST(ServerSentEventStreamTest, ScriptedEventStreamArrivesAsEvents) {
  testing::LoopbackServer server;
  // The triples here read data, event name, id, unlike the order in SseCase. An empty name arrives
  // as "message", and "two\nlines" must come back as one value with its line feed.
  server.route(
      "POST", "/fn",
      testing::LoopbackServer::sse(
          {{"{\"n\":1}", "", ""}, {"two\nlines", "chunk", "5"}, {"{\"result\":true}", "", ""}},
          5ms));
  HttpClient client;
  HttpRequest request;
  request.method = "POST";
  request.url = server.url("/fn");
  request.body = "{}";
  ServerSentEventParser parser;
  std::vector<ServerSentEvent> events;
  std::string contentType;
  // The client splits the lines itself, so no LineSplitter is needed. The parser's finish isn't
  // called either, so all three events must be completed by blank lines in the stream.
  client.streamLines(
      request,
      [&](const HttpResponse& head) { contentType = head.header("Content-Type").value_or(""); },
      [&](std::string_view line) {
        if (auto event = parser.feedLine(line)) events.push_back(std::move(*event));
        return true;
      });
  EXPECT_EQ(contentType, "text/event-stream");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].data, "{\"n\":1}");
  EXPECT_EQ(events[1].event, "chunk");
  EXPECT_EQ(events[1].data, "two\nlines");
  EXPECT_EQ(events[1].id, "5");
  EXPECT_EQ(events[2].event, "message");
}

}  // namespace
}  // namespace corvane::core
