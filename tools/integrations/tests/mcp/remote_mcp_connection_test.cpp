/*
 * Drives an MCP client connection against scripted loopback HTTP servers and checks both what the
 * caller gets and what went over the wire. A typical test sets up a fake server, runs initialize,
 * since the handshake fixes the transport, the session and the version, then lists or calls tools
 * and reads back the requests the server recorded. StreamableServer and VersionServer answer on
 * the POST itself, while LegacyServer accepts POSTs with 202 and sends the answers down a separate
 * event stream. Handlers run while the test is inside a client call, so what both sides touch is
 * atomic or held under a mutex. The last tests need no server and check id matching, endpoint
 * resolution and error texts directly.
 */
#include "corvane/integrations/mcp/remote_mcp_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <future>
#include <set>
#include <thread>

#include "corvane/core/cancellation.h"
#include "corvane/testing/loopback_http_server.h"
#include "returns_without_hanging.h"

namespace corvane::integrations {
namespace {

using corvane::testing::LoopbackRequest;
using corvane::testing::LoopbackResponseWriter;
using corvane::testing::LoopbackServer;
using Seconds = RemoteMCPConnection::Seconds;

OrderedJSON parsed(const std::string& text) { return OrderedJSON::parse(text); }

// Gives an empty string when the message has no "method" or one that is not text, which is how
// tests tell the client's answers from its requests and notifications. The text is returned by
// value because the pointer leads into a message that dies with this function.
std::string method(const LoopbackRequest& request) {
  const OrderedJSON message = parsed(request.body);
  const OrderedJSON* name = message.member("method");
  return name && name->stringValue() ? *name->stringValue() : "";
}

// Falls back to -1 for a missing id or one that is not an integer. The client numbers its requests
// from 1, so -1 never equals an id it handed out.
std::int64_t idOf(const LoopbackRequest& request) {
  const OrderedJSON message = parsed(request.body);
  const OrderedJSON* id = message.member("id");
  return id ? id->integerValue().value_or(-1) : -1;
}

// The result a well-behaved server gives for each method; tools/list pages
// through two pages.
std::string resultFor(const OrderedJSON& message) {
  // The caller must pass a message whose "method" is text; both the member and its string are
  // dereferenced without a check. The handlers get here only after finding "method" in the
  // message.
  const std::string name = *message.member("method")->stringValue();
  if (name == "initialize")
    return R"({"protocolVersion":"2025-03-26","capabilities":{"tools":{}},"serverInfo":{"name":"fake","version":"1"}})";
  if (name == "tools/list") {
    const OrderedJSON* cursor = message.member("params")->member("cursor");
    // The first page holds three entries, one of them without a name, and points to "page2"; the
    // second holds one. A client that drops the nameless entry and follows the cursor once ends up
    // with 2 + 1 = 3 tools, the count several tests expect. The empty nextCursor on the second
    // page has to end the paging.
    if (!cursor)
      return R"({"tools":[{"name":"echo","description":"Echoes","inputSchema":{"type":"object","properties":{"text":{"type":"string"}}},"annotations":{"readOnlyHint":true}},{"description":"no name"},{"name":"nullschema","inputSchema":null,"annotations":[1]}],"nextCursor":"page2"})";
    return R"({"tools":[{"name":"add"}],"nextCursor":""})";
  }
  if (name == "tools/call") {
    // Puts the received params back into the answer as a JSON object, not as quoted text, so a
    // test can compare exactly which name and arguments the client sent.
    return R"({"content":[{"type":"text","text":)" + message.member("params")->compactText() + "}]}";
  }
  return "{}";
}

// Copies the id as compact JSON, so a number comes back as a number and text comes back with its
// quotes. The message needs both "id" and "method".
std::string answerText(const OrderedJSON& message) {
  return R"({"jsonrpc":"2.0","id":)" + message.member("id")->compactText() + R"(,"result":)" + resultFor(message) +
         "}";
}

// A streamable HTTP server: JSON answers (or event streams when asked), a
// session id from the first initialize on, 202 for notifications.
struct StreamableServer {
  // The switches are atomic because a test flips them while handlers may be running. They are
  // declared ahead of the server, so on destruction the server goes first, while the switches its
  // handlers read still exist.
  std::atomic<bool> eventStreams{false};
  std::atomic<bool> sendSession{true};
  std::atomic<int> sessions{0};
  std::atomic<int> expireCalls{0};  // this many tools/call answers are 404
  LoopbackServer server;

  StreamableServer() {
    server.route("POST", "/mcp", [this](const LoopbackRequest& request, LoopbackResponseWriter& writer) {
      const OrderedJSON message = parsed(request.body);
      core::HttpHeaders headers;
      const std::string name = method(request);
      // The method is compared first, so the counter moves only on a handshake: the first session
      // is "s1", and one opened again after a loss is "s2". Other answers carry no session header,
      // so the client has to remember the id itself.
      if (name == "initialize" && sendSession) headers.emplace_back("Mcp-Session-Id", "s" + std::to_string(++sessions));
      // Notifications, and the client's answers to the server's requests.
      if (!message.member("id") || !message.member("method")) {
        writer.sendResponse(202, headers);
        return;
      }
      // Each 404 uses up one count. With a count of 1 the repeated call gets through; with 2 both
      // the call and its repetition are turned away.
      if (name == "tools/call" && expireCalls > 0) {
        --expireCalls;
        writer.sendResponse(404, {}, "session gone");
        return;
      }
      if (eventStreams) {
        headers.emplace_back("Content-Type", "text/event-stream");
        // The server request sent below reuses the id of the client's own request. Only its
        // "method" shows that it is not the answer, so a client matching on the id alone would
        // return the wrong message.
        const std::string id = message.member("id")->compactText();
        writer.startChunked(200, headers);
        writer.writeChunk("event: message\ndata: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/progress\"}\n\n");
        writer.writeChunk("data: {\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"method\":\"sampling/createMessage\"}\n\n");
        // A comment line followed by a blank line yields no event at all, and the text "not json"
        // is an event the client has to pass over. That differs from the broken messages of the
        // BrokenEvent cases, which fail the call.
        writer.writeChunk(": comment\n\ndata: not json\n\n");
        writer.writeChunk("data: " + answerText(message) + "\n\n");
        writer.finishChunked();
        return;
      }
      headers.emplace_back("Content-Type", "application/json");
      writer.sendResponse(200, headers, answerText(message));
    });
    // Closing a connection that has a session sends a DELETE, which is answered here so that it
    // also shows up among the recorded requests.
    server.route("DELETE", "/mcp", LoopbackServer::respond(200, ""));
  }
  std::string url() const { return server.url("/mcp"); }
  // Leaves out GET and DELETE, so the positions in the result count only the messages the client
  // posted, in the order the server recorded them.
  std::vector<LoopbackRequest> posts() const {
    std::vector<LoopbackRequest> out;
    for (auto& request : server.requests())
      if (request.method == "POST") out.push_back(request);
    return out;
  }
};

TEST(RemoteMCPConnectionTest, InitializeListsAndCallsOverJSONAnswersWithSession) {
  StreamableServer fake;
  RemoteMCPConnection connection(fake.url(), {{"Authorization", "Bearer secret"}, {"X-Extra", "1"}});
  const OrderedJSON init = connection.initialize(Seconds(10));
  EXPECT_EQ(init.member("protocolVersion")->asString(), "2025-03-26");
  EXPECT_EQ(connection.sessionID(), "s1");
  EXPECT_EQ(connection.negotiatedVersion(), "2025-03-26");

  const auto tools = connection.listTools(Seconds(10));
  // The two pages hold four entries, and the one without a name is dropped rather than failing the
  // whole list.
  ASSERT_EQ(tools.size(), 3u);
  EXPECT_EQ(tools[0].name, "echo");
  EXPECT_EQ(tools[0].description, "Echoes");
  EXPECT_TRUE(tools[0].readOnly());
  EXPECT_EQ(tools[1].name, "nullschema");
  // A null schema counts as no schema, and annotations that are not an object, here the array [1],
  // count as none. The tool itself is still listed.
  EXPECT_FALSE(tools[1].inputSchema);
  EXPECT_FALSE(tools[1].annotations);
  EXPECT_EQ(tools[2].name, "add");

  // The arguments go in with "z" before "a" and arrive as "a" before "z": the argument object is
  // sent with sorted keys, while the surrounding params keep the order in which they were written,
  // "name" before "arguments".
  const OrderedJSON result = connection.callTool("echo", core::JSONValue::parse(R"({"z":1,"a":"x"})"), Seconds(10));
  EXPECT_EQ(result.compactText(), R"({"content":[{"type":"text","text":{"name":"echo","arguments":{"a":"x","z":1}}}]})");
  // A default-built value stands for "no arguments" and is sent as an empty object, so the server
  // still finds the "arguments" member.
  EXPECT_EQ(connection.callTool("echo", core::JSONValue(), Seconds(10)).compactText(),
            R"({"content":[{"type":"text","text":{"name":"echo","arguments":{}}}]})");
  connection.close();

  const auto posts = fake.posts();
  // The six are initialize, the initialized notification, two tools/list pages and two tool calls.
  // The notification takes no id, so the list requests that follow it have ids 2 and 3.
  ASSERT_EQ(posts.size(), 6u);
  // The first initialize carries neither session nor version; everything
  // after it carries both.
  EXPECT_EQ(posts[0].body,
            R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"velmora-desktop","version":"1.0.0"}}})");
  EXPECT_FALSE(posts[0].header("Mcp-Session-Id"));
  EXPECT_FALSE(posts[0].header("MCP-Protocol-Version"));
  EXPECT_EQ(posts[0].header("Accept"), "application/json, text/event-stream");
  EXPECT_EQ(posts[0].header("Content-Type"), "application/json");
  EXPECT_EQ(posts[0].header("Authorization"), "Bearer secret");
  EXPECT_EQ(posts[1].body, R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  // Starts at 1 because the first POST goes out before any session or version is known. The
  // version sent from then on is the one the server chose, 2025-03-26, not the 2025-06-18 the
  // client asked for.
  for (std::size_t i = 1; i < posts.size(); ++i) {
    EXPECT_EQ(posts[i].header("Mcp-Session-Id"), "s1");
    EXPECT_EQ(posts[i].header("MCP-Protocol-Version"), "2025-03-26");
    EXPECT_EQ(posts[i].header("X-Extra"), "1");
  }
  EXPECT_EQ(posts[2].body, R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{}})");
  EXPECT_EQ(posts[3].body, R"({"jsonrpc":"2.0","id":3,"method":"tools/list","params":{"cursor":"page2"}})");
  const auto all = fake.server.requests();
  // The DELETE has to be the last request: it ends the session that the earlier POSTs depend on,
  // and it needs the caller's own headers as much as they do.
  ASSERT_EQ(all.back().method, "DELETE");
  EXPECT_EQ(all.back().header("Mcp-Session-Id"), "s1");
  EXPECT_EQ(all.back().header("Authorization"), "Bearer secret");
}

TEST(RemoteMCPConnectionTest, EventStreamAnswerIsFoundPastNotificationsServerRequestsAndNoise) {
  StreamableServer fake;
  // Set before the handshake, so the answer to initialize also has to be found between the other
  // events of a stream.
  fake.eventStreams = true;
  fake.sendSession = false;
  RemoteMCPConnection connection(fake.url(), {});
  connection.initialize(Seconds(10));
  EXPECT_EQ(connection.listTools(Seconds(10)).size(), 3u);
  EXPECT_EQ(connection.callTool("add", core::JSONValue::parse(R"({"a":1})"), Seconds(10)).member("content")->compactText(),
            R"([{"type":"text","text":{"name":"add","arguments":{"a":1}}}])");
  connection.close();
  // Without a session there is neither a session header nor a DELETE, but
  // the negotiated version travels.
  for (const auto& request : fake.server.requests()) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_FALSE(request.header("Mcp-Session-Id"));
  }
  // Whatever the last POST is, the tool call or an answer to one of the server's requests, it has
  // to name the negotiated version.
  EXPECT_EQ(fake.posts().back().header("MCP-Protocol-Version"), "2025-03-26");
}

TEST(RemoteMCPConnectionTest, ForgottenSessionIsOpenedAgainOnceThenTheCallIsRepeated) {
  StreamableServer fake;
  RemoteMCPConnection connection(fake.url(), {});
  connection.initialize(Seconds(10));
  // The call with id 2 gets the 404. The client then runs a handshake with id 3, receives session
  // "s2" and repeats the call with id 4, which makes six POSTs with the two notifications
  // included.
  fake.expireCalls = 1;
  const OrderedJSON result = connection.callTool("echo", core::JSONValue::parse("{}"), Seconds(10));
  EXPECT_TRUE(result.member("content"));
  EXPECT_EQ(connection.sessionID(), "s2");
  const auto posts = fake.posts();
  ASSERT_EQ(posts.size(), 6u);
  EXPECT_EQ(method(posts[2]), "tools/call");
  EXPECT_EQ(idOf(posts[2]), 2);
  // The new handshake: the earlier version, no session id.
  EXPECT_EQ(method(posts[3]), "initialize");
  EXPECT_EQ(idOf(posts[3]), 3);
  EXPECT_FALSE(posts[3].header("Mcp-Session-Id"));
  EXPECT_EQ(posts[3].header("MCP-Protocol-Version"), "2025-03-26");
  EXPECT_EQ(method(posts[4]), "notifications/initialized");
  EXPECT_EQ(posts[4].header("Mcp-Session-Id"), "s2");
  // The repetition takes a fresh id rather than reusing 2, because ids go up with each request and
  // the new handshake has already used 3.
  EXPECT_EQ(idOf(posts[5]), 4);

  // A second 404 in a row is the caller's failure.
  fake.expireCalls = 2;
  // The first 404 uses up the one reconnect a call is allowed and the repetition runs into the
  // second, so the status and body reach the caller as they came instead of starting another
  // handshake.
  try {
    connection.callTool("echo", core::JSONValue::parse("{}"), Seconds(10));
    FAIL() << "expected HTTP 404";
  } catch (const HTTPStatusError& error) {
    EXPECT_EQ(error.status(), 404);
    EXPECT_EQ(error.body(), "session gone");
    EXPECT_STREQ(error.what(), "The MCP server answered HTTP 404: session gone");
  }
}

// A server that answers initialize with the given "protocolVersion" JSON
// (none when empty) and everything else as the well-behaved server does.
struct VersionServer {
  // Raw JSON pasted into the answer, not a plain version string: text needs its own quotes, "null"
  // is the JSON null, and an empty string leaves the member out altogether.
  std::string answered;
  LoopbackServer server;
  explicit VersionServer(std::string version) : answered(std::move(version)) {
    server.route("POST", "/mcp", [this](const LoopbackRequest& request, LoopbackResponseWriter& writer) {
      const OrderedJSON message = parsed(request.body);
      // The comma with void() gives the return statement no value, whatever sendResponse hands
      // back. The lambda needs that because its other path ends without returning anything.
      if (!message.member("id") || !message.member("method")) return writer.sendResponse(202), void();
      std::string answer = answerText(message);
      if (method(request) == "initialize")
        answer = R"({"jsonrpc":"2.0","id":)" + message.member("id")->compactText() + R"(,"result":{)" +
                 (answered.empty() ? "" : R"("protocolVersion":)" + answered + ",") + R"("capabilities":{}}})";
      writer.sendResponse(200, {{"Content-Type", "application/json"}, {"Mcp-Session-Id", "v1"}}, answer);
    });
    server.route("DELETE", "/mcp", LoopbackServer::respond(200, ""));
  }
};

struct RemoteVersionCase {
  const char* answered;
  std::optional<std::string> negotiated;  // absent: refused
};

// Only a version the client speaks is used and sent back in later headers;
// any other fails the handshake with both versions named, and the session
// it opened is ended.
TEST(RemoteMCPConnectionTest, TheHandshakeRefusesAProtocolVersionTheClientDoesNotSpeak) {
  const RemoteVersionCase cases[] = {
      {R"("2025-06-18")", "2025-06-18"}, {R"("2025-03-26")", "2025-03-26"}, {R"("2024-11-05")", "2024-11-05"},
      {"", std::nullopt},                {R"("garbage")", std::nullopt},     {R"("2099-01-01")", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    VersionServer fake(c.answered);
    RemoteMCPConnection connection(fake.server.url("/mcp"), {});
    // The first character tells whether the server sends a version at all. The case with an empty
    // string has no negotiated version either, but it is not a refusal: the handshake succeeds and
    // later requests simply go without the version header.
    const bool refused = *c.answered && !c.negotiated;
    try {
      connection.initialize(Seconds(10));
      EXPECT_FALSE(refused) << c.answered;
      // A list that works shows the connection can be used after the handshake, also when the
      // server named no version.
      EXPECT_EQ(connection.listTools(Seconds(10)).size(), 3u) << c.answered;
    } catch (const MCPProtocolVersionError& error) {
      EXPECT_TRUE(refused) << c.answered;
      // The error shows a text version without its JSON quotes and any other value as it was
      // written. For the quoted garbage case, 9 characters long, the code takes 7 from index 1 on;
      // null is used unchanged.
      EXPECT_EQ(error.message(), std::string("The MCP server answered with protocol version \"") +
                                     (c.answered[0] == '"' ? std::string(c.answered + 1, std::strlen(c.answered) - 2)
                                                           : std::string(c.answered)) +
                                     "\", which this client does not speak (it asked for 2025-06-18; it speaks "
                                     "2025-06-18, 2025-03-26 and 2024-11-05)");
    }
    EXPECT_EQ(connection.negotiatedVersion(), c.negotiated) << c.answered;
    connection.close();
    const auto requests = fake.server.requests();
    // Request 0 is the initialize itself, sent before a version is known. Of the later ones the
    // DELETE carries no version header in any case, and the others carry exactly what was
    // negotiated, or nothing.
    for (std::size_t i = 1; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].header("MCP-Protocol-Version"), requests[i].method == "DELETE" ? std::nullopt : c.negotiated)
          << c.answered << " " << requests[i].method;
      // After a refusal the client may send nothing but the DELETE. An initialized notification
      // here would tell the server that a version the client cannot speak had been accepted.
      if (refused) {
        EXPECT_EQ(requests[i].method, "DELETE") << c.answered;
      }
    }
  }
}

struct ResumeCase {
  const char* label;
  const char* resumed;  // what the GET with Last-Event-ID gets: "answer", "nothing" or "refused"
  const char* error;    // empty when the call gets its answer
};

// An answer's stream that ends after an event with an id is resumed once
// from there, with the session and the id; a resumption that brings no
// answer either fails the call with what happened.
TEST(RemoteMCPConnectionTest, AStreamThatEndsAfterAnEventWithAnIdIsResumedOnce) {
  const ResumeCase cases[] = {
      {"resumed with the answer", "answer", ""},
      {"resumed without the answer", "nothing",
       "The MCP server's event stream ended before the answer to \"tools/call\", also when resumed once"},
      {"resumption refused", "refused",
       "The MCP server's event stream ended before the answer to \"tools/call\" and could not be resumed: The MCP "
       "server answered HTTP 405: no streams here"},
  };
  for (const auto& c : cases) {
    std::mutex mutex;
    // Keeps the tools/call message so that the GET handler can answer it under the right id. The
    // two requests have handlers of their own, hence the mutex.
    std::optional<OrderedJSON> call;
    LoopbackServer server;
    server.route("POST", "/mcp", [&](const LoopbackRequest& request, LoopbackResponseWriter& writer) {
      const OrderedJSON message = parsed(request.body);
      core::HttpHeaders headers{{"Mcp-Session-Id", "r1"}};
      if (!message.member("id")) return writer.sendResponse(202, headers), void();
      if (method(request) != "tools/call") {
        headers.emplace_back("Content-Type", "application/json");
        return writer.sendResponse(200, headers, answerText(message)), void();
      }
      {
        // The call is stored before the stream begins. The client can only learn "ev-1" from that
        // stream, so its GET with that id cannot arrive before there is a call to answer.
        std::lock_guard lock(mutex);
        call = message;
      }
      headers.emplace_back("Content-Type", "text/event-stream");
      writer.startChunked(200, headers);
      // The event id gives the client a place to resume from, and "retry: 20" sets the
      // reconnection delay to 20 milliseconds. The stream then ends properly with only a
      // notification sent, so the call is still open.
      writer.writeChunk("id: ev-1\nretry: 20\ndata: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/progress\"}\n\n");
      writer.finishChunked();
    });
    server.route("GET", "/mcp", [&](const LoopbackRequest&, LoopbackResponseWriter& writer) {
      // The status and the body of this refusal both appear in the error the call fails with,
      // behind the words "could not be resumed".
      if (std::string(c.resumed) == "refused") return writer.sendResponse(405, {}, "no streams here"), void();
      writer.startChunked(200, {{"Content-Type", "text/event-stream"}});
      std::lock_guard lock(mutex);
      // In the "nothing" case the resumed stream ends without a single event, and the client must
      // not resume a second time.
      if (std::string(c.resumed) == "answer" && call) writer.writeChunk("id: ev-2\ndata: " + answerText(*call) + "\n\n");
      writer.finishChunked();
    });
    RemoteMCPConnection connection(server.url("/mcp"), {{"X-Key", "k"}});
    connection.initialize(Seconds(10));
    // Stays empty when the call succeeds, so the one comparison after the try block covers both
    // the cases with an error and the case without.
    std::string error;
    try {
      EXPECT_TRUE(connection.callTool("echo", core::JSONValue::parse("{}"), Seconds(30)).member("content")) << c.label;
    } catch (const MCPClientError& failure) {
      error = failure.message();
    }
    EXPECT_EQ(error, c.error) << c.label;
    std::vector<LoopbackRequest> gets;
    for (const auto& request : server.requests())
      if (request.method == "GET") gets.push_back(request);
    // Exactly one GET proves both that the stream was resumed and that it was not tried again. No
    // other GET can be among them, as the test never asks the client to listen on the server's own
    // stream.
    ASSERT_EQ(gets.size(), 1u) << c.label;
    EXPECT_EQ(gets[0].header("Last-Event-ID"), "ev-1") << c.label;
    EXPECT_EQ(gets[0].header("Mcp-Session-Id"), "r1") << c.label;
    EXPECT_EQ(gets[0].header("MCP-Protocol-Version"), "2025-03-26") << c.label;
    EXPECT_EQ(gets[0].header("Accept"), "text/event-stream") << c.label;
    EXPECT_EQ(gets[0].header("X-Key"), "k") << c.label;
  }
}

// One POST answer and what the call must make of it.
struct AnswerCase {
  const char* label;
  int status;
  std::string contentType;
  // "$ID" stands for the id of the actual request, which is known only once the handler sees it.
  std::string body;
  std::string expectedError;        // empty: a result is expected
  std::string expectedResult;       // compact text
  std::optional<std::int64_t> code = std::nullopt;  // of an MCPClientError
};

class RemoteAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(RemoteAnswerTest, CallToolAnswer) {
  const AnswerCase& c = GetParam();
  StreamableServer fake;
  // The handshake runs against the ordinary server first. Only then is the POST route replaced, so
  // the case's answer, however broken, meets the tool call and not initialize.
  RemoteMCPConnection connection(fake.url(), {});
  connection.initialize(Seconds(10));
  fake.server.route("POST", "/mcp", [&c](const LoopbackRequest& request, LoopbackResponseWriter& writer) {
    if (method(request) != "tools/call") return writer.sendResponse(202), void();
    std::string body = c.body;
    const std::string id = std::to_string(idOf(request));
    // Replaces each "$ID", which is three characters long, by the decimal id. The digits put in
    // can never form "$ID" again, so the loop comes to an end.
    for (auto at = body.find("$ID"); at != std::string::npos; at = body.find("$ID")) body.replace(at, 3, id);
    core::HttpHeaders headers;
    if (!c.contentType.empty()) headers.emplace_back("Content-Type", c.contentType);
    writer.sendResponse(c.status, headers, body);
  });
  try {
    const OrderedJSON result = connection.callTool("t", core::JSONValue(), Seconds(10));
    // Getting a result where an error was expected fails here. The opposite mistake fails in the
    // handlers below, where the message is compared with an empty string.
    EXPECT_TRUE(c.expectedError.empty()) << c.label;
    EXPECT_EQ(result.compactText(), c.expectedResult) << c.label;
  } catch (const MCPClientError& error) {
    // Client errors are compared by message and by the server's error code, while other exceptions
    // are compared by their what() text alone, since they are caught as std::exception.
    EXPECT_EQ(error.message(), c.expectedError) << c.label;
    EXPECT_EQ(error.code(), c.code) << c.label;
  } catch (const std::exception& error) {
    EXPECT_EQ(error.what(), c.expectedError) << c.label;
  }
}

// Longer than both limits on an error body: 2001 bytes are kept in the exception and 500
// characters are shown in its text.
const std::string kLongBody(10'000, 'x');

// The call has id 2 here, so "$ID" as text is "2", which is accepted, while "$ID.5" becomes 2.5,
// which is not. An error code loses its fraction (-32000.7 gives -32000), and 1e300 does not fit
// an integer, so the code is absent but the message stays. In a batch, the entry with the call's
// id is picked out. The event stream type is recognised whatever its letter case and with
// parameters after it, and a last event without a closing blank line still counts. The 600 nested
// arrays pass the limit of 512 levels.
INSTANTIATE_TEST_SUITE_P(
    Answers, RemoteAnswerTest,
    ::testing::Values(
        AnswerCase{"id as text", 200, "application/json", R"({"jsonrpc":"2.0","id":"$ID","result":{"ok":1}})", "",
                   R"({"ok":1})", std::nullopt},
        AnswerCase{"batch", 200, "application/json",
                   R"([{"jsonrpc":"2.0","method":"x"},{"id":999,"result":1},{"id":$ID,"result":{"b":2}}])", "",
                   R"({"b":2})", std::nullopt},
        AnswerCase{"no result", 200, "application/json", R"({"jsonrpc":"2.0","id":$ID})", "", "{}", std::nullopt},
        AnswerCase{"error without message", 200, "application/json",
                   R"({"jsonrpc":"2.0","id":$ID,"error":{"code":-32601}})", "MCP error", "", -32601},
        AnswerCase{"error with message", 200, "application/json",
                   R"({"id":$ID,"error":{"code":-32000.7,"message":"boom"}})", "boom", "", -32000},
        AnswerCase{"error code out of range", 200, "application/json",
                   R"({"id":$ID,"error":{"code":1e300,"message":"big"}})", "big", "", std::nullopt},
        AnswerCase{"answer for another id", 200, "application/json", R"({"id":12345,"result":{}})",
                   "Unexpected answer from the MCP server", "", std::nullopt},
        AnswerCase{"id with a fraction", 200, "application/json", R"({"id":$ID.5,"result":{}})",
                   "Unexpected answer from the MCP server", "", std::nullopt},
        AnswerCase{"no content type is JSON", 200, "", R"({"id":$ID,"result":7})", "", "7", std::nullopt},
        AnswerCase{"stream without answer", 200, "text/event-stream", "data: {\"id\":999,\"result\":1}\n\n",
                   "The MCP server closed the stream without an answer", "", std::nullopt},
        AnswerCase{"stream closing event without blank line", 200, "Text/Event-Stream; charset=utf-8",
                   "data: {\"id\":$ID,\"result\":3}", "", "3", std::nullopt},
        AnswerCase{"server error keeps 2001 bytes", 500, "text/plain", kLongBody,
                   "The MCP server answered HTTP 500: " + std::string(500, 'x'), "", std::nullopt},
        AnswerCase{"unauthorised", 401, "", "", "The MCP server answered HTTP 401", "", std::nullopt},
        AnswerCase{"answer not UTF-8", 200, "application/json",
                   "{\"id\":$ID,\"result\":{\"t\":\"caf\xe9\"}}",
                   "The MCP server's answer to \"tools/call\" cannot be used: it holds text that is not valid UTF-8 "
                   "(at result.t)",
                   "", std::nullopt},
        AnswerCase{"answer nested too deep", 200, "application/json",
                   R"({"id":$ID,"result":)" + std::string(600, '[') + std::string(600, ']') + "}",
                   "The MCP server's answer to \"tools/call\" cannot be used: it nests deeper than 512 levels "
                   "(at result[0][0][0][0][0][0][0]...)",
                   "", std::nullopt},
        // An event stream is read as UTF-8 with replacement characters.
        AnswerCase{"streamed answer not UTF-8", 200, "text/event-stream",
                   "data: {\"id\":$ID,\"result\":\"caf\xe9\"}\n\n", "", "\"caf\xEF\xBF\xBD\"", std::nullopt}));

using mcp_tests::returnsWithoutHanging;

// What a server sends on an open stream in place of its answer (the
// request's id put in for {id}), and the error the call fails with at once.
struct BrokenEvent {
  const char* data;
  const char* error;
};

// Replaces only the first "{id}", four characters long, and returns text without one unchanged, so
// a case can leave the id out on purpose. For id 3, "{"id":{id}" becomes "{"id":3".
std::string withID(std::string text, std::int64_t id) {
  const auto at = text.find("{id}");
  if (at != std::string::npos) text.replace(at, 4, std::to_string(id));
  return text;
}

// Carries the id of the call even though it nests 600 levels deep against a limit of 512, so the
// failure can be tied to the request it belongs to.
const std::string kTooDeepAnswer = "{\"id\":{id},\"result\":" + std::string(600, '[') + std::string(600, ']') + "}";

// The byte positions count from the start of the event's data. With a one-digit id the cut-off
// message is 45 bytes long, so the parser fails at its end, byte 45; in the other one NaN begins
// at byte 31. A two-digit id would move the first of these to 46.
TEST(RemoteMCPConnectionTest, AnUnusableAnswerOnAnOpenStreamFailsTheCallAtOnce) {
  const BrokenEvent cases[] = {
      {kTooDeepAnswer.c_str(),
       "The MCP server's answer to \"tools/call\" cannot be used: it nests deeper than 512 levels "
       "(at result[0][0][0][0][0][0][0]...)"},
      {"{\"jsonrpc\":\"2.0\",\"id\":{id},\"result\":{\"content\":[",
       "The MCP server's answer to \"tools/call\" cannot be used: it is not valid JSON (at byte 45)"},
      // One that names no request: this stream answers only this one.
      {"{\"jsonrpc\":\"2.0\",\"result\":{\"n\":NaN}}",
       "The MCP server's answer to \"tools/call\" cannot be used: it is not valid JSON (at byte 31)"},
  };
  StreamableServer fake;
  RemoteMCPConnection connection(fake.url(), {});
  connection.initialize(Seconds(10));
  // One connection serves all the cases, so a call that failed on a broken stream must not stop
  // the next one from working.
  for (const auto& c : cases) {
    fake.server.route("POST", "/mcp", [&](const LoopbackRequest& request, LoopbackResponseWriter& writer) {
      if (method(request) != "tools/call") return writer.sendResponse(202), void();
      writer.startChunked(200, {{"Content-Type", "text/event-stream"}});
      writer.writeChunk("data: " + withID(c.data, idOf(request)) + "\n\n");
      // The stream stays open far longer than the test waits.
      writer.waitForStop(std::chrono::seconds(300));
    });
    // The call may take an hour and the server holds its stream open for minutes. An error that
    // arrives promptly can therefore come neither from a timeout nor from the stream ending, only
    // from reading the event.
    returnsWithoutHanging([&] {
      try {
        connection.callTool("t", core::JSONValue(), Seconds(3600));
        ADD_FAILURE() << "no error";
      } catch (const MCPClientError& error) {
        EXPECT_EQ(error.message(), c.error);
      }
    });
  }
}

TEST(RemoteMCPConnectionTest, StatusErrorKeepsAtMost2001BytesOfBody) {
  LoopbackServer server;
  // The fallback answers whatever method and path the client tries, so a switch to the legacy
  // transport would be seen as a recorded GET.
  server.setFallback(LoopbackServer::respond(503, kLongBody));
  RemoteMCPConnection connection(server.url("/mcp"), {});
  try {
    connection.initialize(Seconds(10));
    FAIL();
  } catch (const HTTPStatusError& error) {
    EXPECT_EQ(error.status(), 503);
    // Of the 10,000 bytes sent, only the first 2001 are kept, so a large error page cannot fill
    // the exception.
    EXPECT_EQ(error.body(), std::string(2001, 'x'));
  }
  // 503 selects no fallback: no GET was made.
  for (const auto& request : server.requests()) EXPECT_EQ(request.method, "POST");
}

TEST(RemoteMCPConnectionTest, AnAnswerThatIsNotJSONFailsWithItsPlaceNotAsAResult) {
  LoopbackServer server;
  // The type is neither JSON nor an event stream, yet the body is still read as JSON and fails at
  // its first byte, "<". A status of 200 also means there is no switch to the legacy transport.
  server.setFallback(LoopbackServer::respond(200, "<html>hello</html>", {{"Content-Type", "text/html"}}));
  RemoteMCPConnection connection(server.url("/mcp"), {});
  try {
    connection.initialize(Seconds(10));
    FAIL();
  } catch (const MCPClientError& error) {
    EXPECT_EQ(error.message(), "The MCP server's answer to \"initialize\" cannot be used: it is not valid JSON (at byte 0)");
  }
  // The object is complete after 36 bytes, numbered 0 to 35, so the stray "x" sits at byte 36.
  // Text left over after the value makes the whole answer unusable, and this shows before the id,
  // which is not the request's either, is looked at.
  server.setFallback(LoopbackServer::respond(200, "{\"jsonrpc\":\"2.0\",\"id\":0,\"result\":{}}x",
                                             {{"Content-Type", "application/json"}}));
  try {
    connection.initialize(Seconds(10));
    FAIL();
  } catch (const MCPClientError& error) {
    EXPECT_EQ(error.message(), "The MCP server's answer to \"initialize\" cannot be used: it is not valid JSON (at byte 36)");
  }
}

// A server that keeps an event stream going without ever answering, or
// sends more than the client keeps, ends the call instead of holding it or
// growing memory.
TEST(RemoteMCPConnectionTest, HostileStreamsAreBounded) {
  LoopbackServer server;
  std::atomic<bool> huge{false};
  std::atomic<bool> hugeJSON{false};
  server.setFallback([&](const LoopbackRequest&, LoopbackResponseWriter& writer) {
    // Checked before the other switch, which is still on when the last part of the test runs.
    if (hugeJSON) {
      writer.startChunked(200, {{"Content-Type", "application/json"}});
      // Blanks are valid in front of a JSON value, so eight blocks of 1 MiB break no syntax rule
      // while they arrive, and it has to be the size that ends the call.
      const std::string block(1 << 20, ' ');
      for (int i = 0; i < 8; ++i)
        if (!writer.writeChunk(block)) return;
      writer.finishChunked();
      return;
    }
    writer.startChunked(200, {{"Content-Type", "text/event-stream"}});
    if (huge) {
      // The data line is never closed by a newline, so no event is ever complete and the client
      // would have to hold all 8 MiB of it. The loop stops as soon as a chunk can no longer be
      // written, which happens when the client gives up early.
      const std::string block(1 << 20, 'a');
      writer.writeChunk("data: ");
      for (int i = 0; i < 8; ++i)
        if (!writer.writeChunk(block)) return;
      writer.finishChunked();
      return;
    }
    // Endless notifications until the client leaves.
    while (writer.writeChunk("data: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/message\"}\n\n"))
      if (writer.waitForStop(std::chrono::milliseconds(5))) return;
  });
  RemoteMCPConnection connection(server.url("/mcp"), {});
  try {
    // A notification arrives about every 5 milliseconds, far more often than the timeout of 0.3
    // seconds. The time limit must therefore cover the whole request and must not start again with
    // each event.
    connection.initialize(Seconds(0.3));
    FAIL();
  } catch (const MCPClientError& error) {
    EXPECT_EQ(error.message(), "Request timed out");
  }
  // The same connection is used again after the failed handshake, so a timeout must leave it able
  // to try once more.
  huge = true;
  try {
    connection.initialize(Seconds(30));
    FAIL();
  } catch (const MCPClientError& error) {
    EXPECT_EQ(error.message(), "The MCP server's event exceeded the safety limit");
  }
  hugeJSON = true;
  try {
    connection.initialize(Seconds(30));
    FAIL();
  } catch (const MCPClientError& error) {
    EXPECT_EQ(error.message(), "The MCP server's answer exceeded the safety limit");
  }
}

TEST(RemoteMCPConnectionTest, HeadThatNeverComesTimesOut) {
  LoopbackServer server;
  // Sends not even a status line, so the timeout has to cover the wait for the response head as
  // well as the reading of a body.
  server.setFallback([](const LoopbackRequest&, LoopbackResponseWriter& writer) {
    writer.waitForStop(std::chrono::seconds(30));
  });
  RemoteMCPConnection connection(server.url("/mcp"), {});
  try {
    connection.initialize(Seconds(0.2));
    FAIL();
  } catch (const MCPClientError& error) {
    EXPECT_EQ(error.message(), "Request timed out");
  }
}

TEST(RemoteMCPConnectionTest, StopTokenCancelsACallMidStream) {
  StreamableServer fake;
  RemoteMCPConnection connection(fake.url(), {});
  connection.initialize(Seconds(10));
  // Lets the test stop the call only once the server has begun to stream. Without it the stop
  // could come before the request was sent, and the case of a running call would go untested.
  std::promise<void> stalled;
  fake.server.route("POST", "/mcp", [&](const LoopbackRequest& request, LoopbackResponseWriter& writer) {
    if (method(request) != "tools/call") return writer.sendResponse(202), void();
    writer.startChunked(200, {{"Content-Type", "text/event-stream"}});
    // A comment line is data on the wire but no event, so the client is left waiting in the middle
    // of a stream with nothing to handle.
    writer.writeChunk(": working\n\n");
    stalled.set_value();
    writer.waitForStop(std::chrono::seconds(60));
  });
  std::stop_source stop;
  // The async policy forces a thread of its own. A deferred call would run only in get(), and the
  // wait for the stalled stream below would never end.
  auto call = std::async(std::launch::async, [&] {
    return connection.callTool("slow", core::JSONValue(), Seconds(600), stop.get_token());
  });
  stalled.get_future().wait();
  stop.request_stop();
  EXPECT_THROW(call.get(), core::CancelledError);
  // The server is told, so it stops working on the call.
  std::optional<std::int64_t> callId;
  std::optional<OrderedJSON> cancel;
  // The requests are read right after the call has thrown, without waiting, so the notice must
  // have reached the server before callTool returns to its caller.
  for (const auto& request : fake.server.requests()) {
    if (method(request) == "tools/call") callId = idOf(request);
    if (method(request) == "notifications/cancelled") cancel = parsed(request.body);
  }
  ASSERT_TRUE(callId && cancel);
  // The notice is a notification and has no id of its own; the call it means is named by
  // requestId, with the same number that was sent as the call's id.
  EXPECT_EQ(cancel->member("id"), nullptr);
  EXPECT_EQ(cancel->member("params")->compactText(),
            R"({"requestId":)" + std::to_string(*callId) + R"(,"reason":"Task stopped"})");
}

// Running out of time and being stopped are different to the client: only a stop request leads to
// a cancelled notification, while a call that timed out just fails on the caller's side.
TEST(RemoteMCPConnectionTest, ATimedOutCallIsNotCancelledAtTheServer) {
  StreamableServer fake;
  RemoteMCPConnection connection(fake.url(), {});
  connection.initialize(Seconds(10));
  fake.server.route("POST", "/mcp", [&](const LoopbackRequest& request, LoopbackResponseWriter& writer) {
    if (method(request) != "tools/call") return writer.sendResponse(202), void();
    writer.waitForStop(std::chrono::seconds(30));
  });
  EXPECT_THROW(connection.callTool("slow", core::JSONValue(), Seconds(0.2)), MCPClientError);
  for (const auto& request : fake.server.requests()) EXPECT_NE(method(request), "notifications/cancelled");
}

TEST(RemoteMCPConnectionTest, ConcurrentCallsGetTheirOwnAnswersAndUniqueIds) {
  StreamableServer fake;
  fake.eventStreams = true;
  RemoteMCPConnection connection(fake.url(), {});
  connection.initialize(Seconds(10));
  std::vector<std::future<std::string>> calls;
  for (int i = 0; i < 8; ++i)
    calls.push_back(std::async(std::launch::async, [&, i] {
      core::JSONValue::Object arguments;
      // Each call sends its own number and the server echoes it, so an answer handed to the wrong
      // caller shows up as a different "n".
      arguments.set("n", i);
      return connection.callTool("echo", core::JSONValue(std::move(arguments)), Seconds(30)).compactText();
    }));
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(calls[static_cast<std::size_t>(i)].get(),
              R"({"content":[{"type":"text","text":{"name":"echo","arguments":{"n":)" + std::to_string(i) + "}}}]}");
  // A set drops repeated ids, so eight entries for eight calls mean that no two shared one. Only
  // tools/call is counted because the client also posts answers to the requests the server put on
  // the streams.
  std::set<std::int64_t> ids;
  for (const auto& post : fake.posts())
    if (method(post) == "tools/call") ids.insert(idOf(post));
  EXPECT_EQ(ids.size(), 8u);
}

TEST(RemoteMCPConnectionTest, EveryPageIsAskedForUpToFifty) {
  LoopbackServer server;
  server.setFallback([](const LoopbackRequest& request, LoopbackResponseWriter& writer) {
    const OrderedJSON message = parsed(request.body);
    if (!message.member("id")) return writer.sendResponse(202), void();
    const std::string id = message.member("id")->compactText();
    // Each page holds one tool and always names a further page, so the listing would never end by
    // itself. With one tool per page, the 50 tools at the end stand for 50 pages asked for, after
    // which the client stops and returns what it has.
    const std::string result = method(request) == "initialize"
                                   ? "{}"
                                   : R"({"tools":[{"name":"t)" + id + R"("}],"nextCursor":"more"})";
    writer.sendResponse(200, {{"Content-Type", "application/json"}},
                        R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":)" + result + "}");
  });
  RemoteMCPConnection connection(server.url("/mcp"), {});
  connection.initialize(Seconds(10));
  EXPECT_EQ(connection.listTools(Seconds(10)).size(), 50u);
}

// A legacy HTTP-plus-SSE server: the event stream at /sse announces
// /messages; answers to POSTed requests come back on the stream.
struct LegacyServer {
  std::mutex mutex;
  // Finished event texts waiting for the stream. POST handlers add to it and the GET handler
  // empties it, so it is touched only under the mutex, as are closeStream, endpointData,
  // pendingCall and clientAnswers.
  std::deque<std::string> events;
  bool closeStream = false;
  // When off, a request is still accepted with 202 but nothing is queued for it, which leaves the
  // call waiting. Tests turn it off after the handshake, since the handshake needs an answer too.
  std::atomic<bool> answer{true};
  std::string endpointData = "/messages";
  std::atomic<bool> askFirst{false};
  std::atomic<bool> pingFirst{false};
  std::atomic<int> expireCalls{0};  // this many tools/call POSTs are answered 404
  std::optional<OrderedJSON> pendingCall;
  std::vector<std::string> clientAnswers;
  LoopbackServer server;

  LegacyServer() {
    // The client tries the streamable transport first by posting to the same address. This refusal
    // is what makes it open the event stream instead.
    server.route("POST", "/sse", LoopbackServer::respond(405, "use the event stream"));
    server.route("GET", "/sse", [this](const LoopbackRequest&, LoopbackResponseWriter& writer) {
      if (!writer.startChunked(200, {{"Content-Type", "text/event-stream"}})) return;
      std::string endpoint;
      {
        std::lock_guard lock(mutex);
        endpoint = endpointData;
      }
      // The first endpoint announced lies on another origin and must be ignored, or the caller's
      // headers would go to a different host. The second has blanks around it that have to be
      // trimmed before it is resolved against the stream's address.
      writer.writeChunk("event: endpoint\ndata: http://elsewhere.invalid/messages\n\n");
      writer.writeChunk("event: endpoint\ndata:  " + endpoint + " \n\n");
      for (;;) {
        std::deque<std::string> out;
        bool close = false;
        {
          std::lock_guard lock(mutex);
          // Takes the whole queue in one swap and writes it after the lock is released, so a slow
          // write does not hold up the POST handlers. The close flag is read under the same lock,
          // so events queued before close() are written before the stream ends.
          out.swap(events);
          close = closeStream;
        }
        for (const auto& event : out)
          if (!writer.writeChunk(event)) return;
        if (close) return writer.finishChunked(), void();
        if (writer.waitForStop(std::chrono::milliseconds(5))) return;
      }
    });
    server.route("POST", "/messages", [this](const LoopbackRequest& request, LoopbackResponseWriter& writer) {
      const OrderedJSON message = parsed(request.body);
      // The 404 is given before anything is queued, so a call lost this way leaves no late answer
      // on the stream.
      if (method(request) == "tools/call" && expireCalls > 0) {
        --expireCalls;
        return writer.sendResponse(404, {}, "Session not found"), void();
      }
      if (askFirst && message.member("id")) {
        std::lock_guard lock(mutex);
        if (method(request) == "tools/call") {
          // Asks the client first and answers the call only once both
          // questions are answered.
          pendingCall = message;
          events.push_back("data: {\"jsonrpc\":\"2.0\",\"id\":\"p1\",\"method\":\"ping\"}\n\n");
          events.push_back("data: {\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"elicitation/create\",\"params\":{}}\n\n");
          return writer.sendResponse(202, {}, "Accepted"), void();
        }
        if (!message.member("method")) {
          clientAnswers.push_back(request.body);
          // Compares with exactly 2, so the held-back answer is queued once, at the moment the
          // second of the client's answers comes in.
          if (clientAnswers.size() == 2 && pendingCall)
            events.push_back("event: message\ndata: " + answerText(*pendingCall) + "\n\n");
          return writer.sendResponse(202, {}, "Accepted"), void();
        }
      }
      if (message.member("id") && message.member("method") && answer) {
        // The lock taken for askFirst ended with its block. That matters because a std::mutex must
        // not be locked twice by the same thread, and a request other than tools/call can pass
        // through both blocks.
        std::lock_guard lock(mutex);
        // A notification and (when asked) a server request with the same id
        // come first.
        events.push_back("data: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/message\"}\n\n");
        // The ping carries the id of the client's own request, so it can be told from the answer
        // only by its "method".
        if (pingFirst)
          events.push_back("data: {\"id\":" + message.member("id")->compactText() + ",\"method\":\"ping\"}\n\n");
        events.push_back("event: message\ndata: " + answerText(message) + "\n\n");
      }
      // Sent after the events are queued, so the answer may reach the client on the stream before
      // the POST it belongs to has finished. The client has to be waiting for the id before it
      // posts.
      writer.sendResponse(202, {}, "Accepted");
    });
  }
  // Only sets the flag; the GET handler sees it on its next round, within about 5 milliseconds,
  // and ends the stream after writing what was queued.
  void close() {
    std::lock_guard lock(mutex);
    closeStream = true;
  }
};

TEST(RemoteMCPConnectionTest, RefusedHandshakeFallsBackToTheLegacyTransport) {
  LegacyServer fake;
  fake.pingFirst = true;
  RemoteMCPConnection connection(fake.server.url("/sse"), {{"Authorization", "Bearer k"}});
  const OrderedJSON init = connection.initialize(Seconds(10));
  EXPECT_TRUE(connection.usesLegacyTransport());
  EXPECT_EQ(init.member("protocolVersion")->asString(), "2025-03-26");
  EXPECT_EQ(connection.listTools(Seconds(10)).size(), 3u);
  EXPECT_TRUE(connection.callTool("echo", core::JSONValue::parse(R"({"q":1})"), Seconds(10)).member("content"));

  // The server's pings (one before each answer) were answered with an empty
  // result on POSTs of their own, in their own time.
  std::vector<LoopbackRequest> requests;
  std::vector<std::string> pingAnswers;
  for (const auto& request : fake.server.requests()) {
    // An empty method marks one of the client's ping answers. These arrive at no fixed place
    // between the other requests, so they are set aside to keep the positions checked below
    // stable. The verb is tested first because only a POST carries a message to parse.
    if (request.method == "POST" && request.path == "/messages" && method(request).empty()) {
      pingAnswers.push_back(request.body);
      continue;
    }
    requests.push_back(request);
  }
  ASSERT_GE(requests.size(), 4u);
  // Compares only from the "result" member on, because the id in front of it differs from one ping
  // to the next.
  for (const auto& body : pingAnswers)
    EXPECT_EQ(body.substr(body.find(",\"result\"")), R"(,"result":{}})") << body;
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/sse");
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].header("Accept"), "text/event-stream");
  EXPECT_EQ(requests[1].header("Authorization"), "Bearer k");
  // The repeated handshake takes the next id and travels to the endpoint.
  EXPECT_EQ(requests[2].path, "/messages");
  // Id 1 went to the initialize that was refused, and the number is not used again for the
  // repetition on the new transport.
  EXPECT_EQ(idOf(requests[2]), 2);
  EXPECT_EQ(requests[2].header("Authorization"), "Bearer k");
  EXPECT_NE(requests[2].header("Accept"), "application/json, text/event-stream");
  EXPECT_EQ(method(requests[3]), "notifications/initialized");

  connection.close();
  try {
    connection.listTools(Seconds(10));
    FAIL();
  } catch (const MCPClientError& error) {
    EXPECT_EQ(error.message(), "The MCP connection was closed");
  }
  // The legacy server never gave out a session id, so closing only drops the stream and there is
  // nothing to delete.
  for (const auto& request : fake.server.requests()) EXPECT_NE(request.method, "DELETE");
}

// The answers a client owes the server's two questions of the tests below.
constexpr const char* kPingAnswer = R"({"jsonrpc":"2.0","id":"p1","result":{}})";
constexpr const char* kElicitationAnswer =
    R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"Method not found"}})";

// A server that asks the client something in the middle of a tool call gets
// its answer at once (ping: an empty result; anything else: "Method not
// found"), and the call goes on.
TEST(RemoteMCPConnectionTest, ServerRequestsOnACallsStreamAreAnsweredAtOnce) {
  std::mutex mutex;
  std::vector<LoopbackRequest> answers;  // the client's answers, as POSTed
  LoopbackServer server;
  server.route("POST", "/mcp", [&](const LoopbackRequest& request, LoopbackResponseWriter& writer) {
    const OrderedJSON message = parsed(request.body);
    core::HttpHeaders headers{{"Mcp-Session-Id", "q1"}};
    // The client's answers are the messages without a "method". They are kept as whole requests so
    // their headers can be checked as well as their bodies.
    if (!message.member("method")) {
      std::lock_guard lock(mutex);
      answers.push_back(request);
    }
    if (!message.member("id") || !message.member("method")) return writer.sendResponse(202, headers), void();
    if (method(request) != "tools/call") {
      headers.emplace_back("Content-Type", "application/json");
      return writer.sendResponse(200, headers, answerText(message)), void();
    }
    headers.emplace_back("Content-Type", "text/event-stream");
    writer.startChunked(200, headers);
    writer.writeChunk("data: {\"jsonrpc\":\"2.0\",\"id\":\"p1\",\"method\":\"ping\"}\n\n");
    writer.writeChunk("data: {\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"elicitation/create\",\"params\":{}}\n\n");
    // The call's answer only once both questions are answered.
    for (;;) {
      {
        // The lock is held only for the look at the size. Keeping it through the wait would block
        // the handler that records the answers, and the loop would never see two of them.
        std::lock_guard lock(mutex);
        if (answers.size() >= 2) break;
      }
      if (writer.waitForStop(std::chrono::milliseconds(5))) return;
    }
    writer.writeChunk("data: " + answerText(message) + "\n\n");
    writer.finishChunked();
  });
  RemoteMCPConnection connection(server.url("/mcp"), {});
  connection.initialize(Seconds(10));
  // Success alone already shows that the client answers while the call is still open, since the
  // server gives no result before it has both answers.
  EXPECT_TRUE(connection.callTool("echo", core::JSONValue::parse("{}"), Seconds(30)).member("content"));
  std::lock_guard lock(mutex);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].body, kPingAnswer);
  EXPECT_EQ(answers[1].body, kElicitationAnswer);
  for (const auto& answer : answers) {
    EXPECT_EQ(answer.header("Mcp-Session-Id"), "q1");
    EXPECT_EQ(answer.header("MCP-Protocol-Version"), "2025-03-26");
  }
}

// The server's own stream (GET, opened after the handshake) carries requests
// that belong to no call; each is answered at once, and closing ends it.
TEST(RemoteMCPConnectionTest, RequestsOnTheServersOwnStreamAreAnsweredAtOnce) {
  std::mutex mutex;
  std::vector<LoopbackRequest> answers;
  LoopbackServer server;
  server.route("POST", "/mcp", [&](const LoopbackRequest& request, LoopbackResponseWriter& writer) {
    const OrderedJSON message = parsed(request.body);
    core::HttpHeaders headers{{"Mcp-Session-Id", "g1"}};
    if (!message.member("method")) {
      std::lock_guard lock(mutex);
      answers.push_back(request);
    }
    if (!message.member("id") || !message.member("method")) return writer.sendResponse(202, headers), void();
    headers.emplace_back("Content-Type", "application/json");
    writer.sendResponse(200, headers, answerText(message));
  });
  server.route("GET", "/mcp", [&](const LoopbackRequest&, LoopbackResponseWriter& writer) {
    writer.startChunked(200, {{"Content-Type", "text/event-stream"}});
    writer.writeChunk("data: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/message\"}\n\n");
    writer.writeChunk("data: {\"jsonrpc\":\"2.0\",\"id\":\"p1\",\"method\":\"ping\"}\n\n");
    writer.writeChunk("data: {\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"elicitation/create\",\"params\":{}}\n\n");
    // Keeps the stream open after the three events, so it is the client's close() that ends it and
    // not the server.
    while (!writer.waitForStop(std::chrono::milliseconds(5))) {
    }
  });
  RemoteMCPConnection connection(server.url("/mcp"), {{"X-Key", "k"}});
  connection.initialize(Seconds(10));
  connection.listenForServerRequests();
  ASSERT_TRUE(server.waitForRequests(5));  // POST initialize, initialized, GET and the two answers
  // Closed before the lock is taken, because the POST handler needs the same mutex to record an
  // answer.
  connection.close();
  std::lock_guard lock(mutex);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].body, kPingAnswer);
  EXPECT_EQ(answers[1].body, kElicitationAnswer);
  for (const auto& request : server.requests()) {
    if (request.method != "GET") continue;
    EXPECT_EQ(request.header("Accept"), "text/event-stream");
    EXPECT_EQ(request.header("Mcp-Session-Id"), "g1");
    EXPECT_EQ(request.header("X-Key"), "k");
  }
  EXPECT_EQ(server.requests().back().method, "DELETE");
}

// A server without a stream of its own (405) is left alone.
TEST(RemoteMCPConnectionTest, AServerWithoutItsOwnStreamIsLeftAlone) {
  StreamableServer fake;
  fake.server.route("GET", "/mcp", LoopbackServer::respond(405, "no"));
  RemoteMCPConnection connection(fake.url(), {});
  connection.initialize(Seconds(10));
  connection.listenForServerRequests();
  EXPECT_EQ(connection.listTools(Seconds(10)).size(), 3u);
  connection.close();
  int gets = 0;
  // The comparison adds 1 for a GET and 0 otherwise. A single GET means that the 405 was taken as
  // final and the stream was not asked for again.
  for (const auto& request : fake.server.requests()) gets += request.method == "GET";
  EXPECT_EQ(gets, 1);
}

TEST(RemoteMCPConnectionTest, LegacyServerRequestsDuringACallAreAnsweredAtOnce) {
  LegacyServer fake;
  RemoteMCPConnection connection(fake.server.url("/sse"), {{"Authorization", "Bearer k"}});
  connection.initialize(Seconds(10));
  fake.askFirst = true;
  // The fake holds the call back until it has both answers, so the call can only succeed if the
  // client replies while it waits.
  EXPECT_TRUE(connection.callTool("echo", core::JSONValue::parse("{}"), Seconds(30)).member("content"));
  std::lock_guard lock(fake.mutex);
  EXPECT_EQ(fake.clientAnswers, (std::vector<std::string>{kPingAnswer, kElicitationAnswer}));
}

// A legacy server that forgets the session gets a new event stream and
// handshake, and the call is sent once more; a second loss fails the call.
TEST(RemoteMCPConnectionTest, LegacyForgottenSessionOpensANewStreamOnceThenTheCallIsRepeated) {
  LegacyServer fake;
  RemoteMCPConnection connection(fake.server.url("/sse"), {});
  connection.initialize(Seconds(10));
  fake.expireCalls = 1;
  EXPECT_TRUE(connection.callTool("echo", core::JSONValue::parse("{}"), Seconds(30)).member("content"));
  // An empty name counts all requests with the verb. It is tested before the method is read, so
  // the GETs, which carry no message, are not parsed.
  const auto count = [&](const std::string& verb, const std::string& name) {
    int n = 0;
    for (const auto& request : fake.server.requests())
      if (request.method == verb && (name.empty() || method(request) == name)) ++n;
    return n;
  };
  EXPECT_EQ(count("GET", ""), 2);
  EXPECT_EQ(count("POST", "initialize"), 3);  // the refused first, on the first stream, on the second
  EXPECT_EQ(count("POST", "tools/call"), 2);

  fake.expireCalls = 2;
  try {
    connection.callTool("echo", core::JSONValue::parse("{}"), Seconds(30));
    FAIL() << "no error";
  } catch (const MCPClientError& error) {
    EXPECT_EQ(error.message(),
              "The MCP server lost the session again after one reconnect: The MCP server answered HTTP 404: Session "
              "not found");
  }
  // Just one more stream than before: the first 404 opens it, and the second, on the repeated
  // call, fails the call instead of opening a fourth.
  EXPECT_EQ(count("GET", ""), 3);
}

TEST(RemoteMCPConnectionTest, LegacyStreamEndFailsWaitingAndLaterRequests) {
  LegacyServer fake;
  RemoteMCPConnection connection(fake.server.url("/sse"), {});
  connection.initialize(Seconds(10));
  fake.answer = false;
  std::vector<std::future<void>> waiting;
  for (int i = 0; i < 2; ++i)
    waiting.push_back(std::async(std::launch::async, [&] { connection.callTool("echo", core::JSONValue(), Seconds(30)); }));
  // Six requests are the refused POST, the GET, initialize, the initialized notification and the
  // two calls. Closing the stream any earlier could catch a call before it was sent, which is the
  // later case tested below.
  ASSERT_TRUE(fake.server.waitForRequests(6));  // both POSTs arrived
  fake.close();
  for (auto& call : waiting) {
    try {
      call.get();
      FAIL();
    } catch (const MCPClientError& error) {
      EXPECT_EQ(error.message(), "The MCP server closed the event stream");
    }
  }
  // A call made after the stream has ended fails with the same message straight away. It has no
  // stream on which an answer could come, so waiting out its 30 seconds would be pointless.
  try {
    connection.callTool("echo", core::JSONValue(), Seconds(30));
    FAIL();
  } catch (const MCPClientError& error) {
    EXPECT_EQ(error.message(), "The MCP server closed the event stream");
  }
}

TEST(RemoteMCPConnectionTest, LegacyAnswerThatNeverComesTimesOutAndCancels) {
  LegacyServer fake;
  RemoteMCPConnection connection(fake.server.url("/sse"), {});
  connection.initialize(Seconds(10));
  fake.answer = false;
  try {
    connection.callTool("echo", core::JSONValue(), Seconds(0.2));
    FAIL();
  } catch (const MCPClientError& error) {
    EXPECT_EQ(error.message(), "Request timed out");
  }
  std::stop_source stop;
  auto call = std::async(std::launch::async,
                         [&] { connection.callTool("echo", core::JSONValue(), Seconds(600), stop.get_token()); });
  // Four requests belong to the handshake, the fifth is the call that timed out and the sixth is
  // this one. The count works only because the timed-out call sent no cancelled notification; the
  // stop below adds the seventh.
  ASSERT_TRUE(fake.server.waitForRequests(6));
  stop.request_stop();
  EXPECT_THROW(call.get(), core::CancelledError);
  ASSERT_TRUE(fake.server.waitForRequests(7));
  EXPECT_EQ(method(fake.server.requests().back()), "notifications/cancelled");
  fake.answer = true;
  // Neither the timeout nor the stop may damage the shared stream, so a later call on the same
  // connection still gets its answer.
  EXPECT_TRUE(connection.callTool("echo", core::JSONValue(), Seconds(10)).member("content"));
}

TEST(RemoteMCPConnectionTest, LegacyAnswerThatCannotBeReadFailsTheCallAtOnce) {
  // On the shared stream an unreadable message fails a call only if its id can still be made out.
  // The third case has two ids, the call's own and 777, and is refused rather than matched to
  // either. The texts do not name the method, unlike those of the streamable transport.
  const BrokenEvent cases[] = {
      {kTooDeepAnswer.c_str(),
       "The MCP server's answer cannot be used: it nests deeper than 512 levels (at result[0][0][0][0][0][0][0]...)"},
      {"{\"jsonrpc\":\"2.0\",\"id\":{id},\"result\":{\"content\":[",
       "The MCP server's answer cannot be used: it is not valid JSON (at byte 45)"},
      {"{\"jsonrpc\":\"2.0\",\"id\":{id},\"id\":777,\"result\":{}}",
       "The MCP server's answer cannot be used: it names its id more than once"},
  };
  LegacyServer fake;
  RemoteMCPConnection connection(fake.server.url("/sse"), {});
  connection.initialize(Seconds(10));
  fake.answer = false;
  for (const auto& c : cases) {
    returnsWithoutHanging([&] {
      // Taken before the call starts, so that one request more means the call's POST has arrived.
      // The same connection goes through all the cases, so the count grows and cannot be a fixed
      // number.
      const std::size_t before = fake.server.requests().size();
      auto call = std::async(std::launch::async, [&] { connection.callTool("echo", core::JSONValue(), Seconds(3600)); });
      EXPECT_TRUE(fake.server.waitForRequests(before + 1));  // the call's POST arrived
      // Nothing else is posted while the call waits, so the last request is the call and its id is
      // the one the broken event has to name.
      const std::int64_t id = idOf(fake.server.requests().back());
      {
        std::lock_guard lock(fake.mutex);
        fake.events.push_back("data: " + withID(c.data, id) + "\n\n");
      }
      try {
        call.get();
        ADD_FAILURE() << "no error";
      } catch (const MCPClientError& error) {
        EXPECT_EQ(error.message(), c.error);
      }
    });
  }
}

TEST(RemoteMCPConnectionTest, LegacyMessageThatNamesNoRequestFailsEveryCallAndTheConnection) {
  LegacyServer fake;
  RemoteMCPConnection connection(fake.server.url("/sse"), {});
  connection.initialize(Seconds(10));
  fake.answer = false;
  // Without an id the client cannot tell which call the message was for, so no waiting call can be
  // trusted to get its answer any more. The error therefore goes to the waiting call and stays
  // with the connection: the second call below gets the same text. The message is 38 bytes long
  // and breaks off at its end, hence byte 38.
  returnsWithoutHanging([&] {
    const std::size_t before = fake.server.requests().size();
    auto call = std::async(std::launch::async, [&] { connection.callTool("echo", core::JSONValue(), Seconds(3600)); });
    EXPECT_TRUE(fake.server.waitForRequests(before + 1));
    {
      std::lock_guard lock(fake.mutex);
      fake.events.push_back("data: {\"jsonrpc\":\"2.0\",\"result\":{\"content\":[\n\n");
    }
    const std::string expected = "The MCP server sent a message that cannot be read: it is not valid JSON (at byte 38)";
    try {
      call.get();
      ADD_FAILURE() << "no error";
    } catch (const MCPClientError& error) {
      EXPECT_EQ(error.message(), expected);
    }
    try {
      connection.callTool("echo", core::JSONValue(), Seconds(3600));
      ADD_FAILURE() << "no error";
    } catch (const MCPClientError& error) {
      EXPECT_EQ(error.message(), expected);
    }
  });
}

TEST(RemoteMCPConnectionTest, LegacyStreamWithoutEndpointFailsTheHandshake) {
  LoopbackServer server;
  server.route("POST", "/sse", LoopbackServer::respond(404, ""));
  // The first event is not an endpoint event, and the second names another origin. Neither counts,
  // so the stream ends with no usable endpoint announced.
  server.route("GET", "/sse", LoopbackServer::sse({{"hello", "", ""}, {"http://other.invalid/m", "endpoint", ""}}));
  RemoteMCPConnection connection(server.url("/sse"), {});
  try {
    connection.initialize(Seconds(10));
    FAIL();
  } catch (const MCPClientError& error) {
    EXPECT_EQ(error.message(), "The MCP server did not announce its message endpoint");
  }
  // A stream that stays open without announcing anything.
  server.route("GET", "/sse", LoopbackServer::stall(std::chrono::seconds(30)));
  try {
    // The limit of 0.3 seconds also covers the wait for the endpoint, although no request has been
    // posted to one yet.
    connection.initialize(Seconds(0.3));
    FAIL();
  } catch (const MCPClientError& error) {
    EXPECT_EQ(error.message(), "Request timed out");
  }
  // A legacy attempt that failed does not leave the connection marked as legacy, so the next
  // initialize starts from the beginning.
  EXPECT_FALSE(connection.usesLegacyTransport());
  server.route("GET", "/sse", LoopbackServer::respond(403, "no"));
  try {
    connection.initialize(Seconds(10));
    FAIL();
  } catch (const HTTPStatusError& error) {
    EXPECT_EQ(error.status(), 403);
    // The server did send "no", but an event stream refused at this point is reported by its
    // status alone, with an empty body.
    EXPECT_EQ(error.body(), "");
  }
}

TEST(RemoteMCPConnectionTest, InitializedNotificationRefusedSelectsTheLegacyTransport) {
  LegacyServer fake;
  // Replaces the 405 of the fake: initialize is now answered in the streamable way and only the
  // notification after it is refused with 400. The handshake counts as done only when both have
  // been accepted, so the client still changes over.
  fake.server.route("POST", "/sse", [](const LoopbackRequest& request, LoopbackResponseWriter& writer) {
    const OrderedJSON message = parsed(request.body);
    if (!message.member("id")) return writer.sendResponse(400), void();
    writer.sendResponse(200, {{"Content-Type", "application/json"}}, answerText(message));
  });
  RemoteMCPConnection connection(fake.server.url("/sse"), {});
  connection.initialize(Seconds(10));
  EXPECT_TRUE(connection.usesLegacyTransport());
}

struct AnswerTestCase {
  const char* message;
  std::int64_t id;
  bool answers;
};

TEST(RemoteMCPConnectionTest, AnswerTest) {
  // An answer needs an id equal to the number asked for and no "method". Text counts only in its
  // plain decimal form, so "7" matches while "07" and "+7" do not. 7.0 equals 7, but 7.5 is not
  // cut down to it. An array is not searched here, even when an entry in it would match.
  const AnswerTestCase cases[] = {
      {R"({"id":7,"result":1})", 7, true},       {R"({"id":"7","result":1})", 7, true},
      {R"({"id":"07","result":1})", 7, false},   {R"({"id":7.5,"result":1})", 7, false},
      {R"({"id":7,"method":"x"})", 7, false},    {R"({"id":"+7"})", 7, false},
      {R"([{"id":7}])", 7, false},               {R"({"result":1})", 7, false},
      {R"({"id":7.0,"error":{}})", 7, true},     {R"({"id":null})", 7, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isAnswerTo(parsed(c.message), c.id), c.answers) << c.message;
}

struct EndpointCase {
  const char* base;
  const char* data;
  // Without a value the announced endpoint must be refused.
  std::optional<std::string> endpoint;
};

TEST(LegacySSETest, EndpointMustShareTheStreamsOrigin) {
  // Relative data is resolved against the stream's address, so "messages" under /a/sse gives
  // /a/messages. Scheme, host and port must all agree: hosts are compared without regard to letter
  // case, and a missing port equals the default, 443 for https and 80 for http. An accepted
  // absolute address is returned as it was written, with its capitals and port. Empty data gives
  // no endpoint rather than the stream's own address.
  const EndpointCase cases[] = {
      {"http://127.0.0.1:8080/sse", "/messages", "http://127.0.0.1:8080/messages"},
      {"http://127.0.0.1:8080/sse", " \t/messages?sessionId=1\t", "http://127.0.0.1:8080/messages?sessionId=1"},
      {"http://127.0.0.1:8080/a/sse", "messages", "http://127.0.0.1:8080/a/messages"},
      {"http://127.0.0.1:8080/sse", "http://127.0.0.1:9090/messages", std::nullopt},
      {"http://127.0.0.1:8080/sse", "http://other.example/messages", std::nullopt},
      {"https://Example.org/sse", "https://example.ORG:443/m", "https://example.ORG:443/m"},
      {"http://example.org/sse", "http://example.org:80/m", "http://example.org:80/m"},
      {"https://example.org/sse", "http://example.org/m", std::nullopt},
      {"http://example.org/sse", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LegacySSE::sameOriginEndpoint(c.base, c.data), c.endpoint) << c.data;
}

TEST(LegacySSETest, StatusErrorDescription) {
  // Without a body the text ends after the status, with no colon left hanging.
  EXPECT_STREQ(HTTPStatusError(404, "").what(), "The MCP server answered HTTP 404");
  const std::string body(600, 'b');
  EXPECT_EQ(std::string(HTTPStatusError(500, body).what()), "The MCP server answered HTTP 500: " + std::string(500, 'b'));
  // Characters, not bytes: a two-byte letter counts once.
  std::string letters;
  // Each letter takes two bytes, so the 500 characters shown are the first 1000 of 1200 bytes.
  // Cutting at 500 bytes would show only 250 letters.
  for (int i = 0; i < 600; ++i) letters += "\xC3\xA9";
  EXPECT_EQ(std::string(HTTPStatusError(500, letters).what()), "The MCP server answered HTTP 500: " + letters.substr(0, 1000));
}

}  // namespace
}  // namespace corvane::integrations
