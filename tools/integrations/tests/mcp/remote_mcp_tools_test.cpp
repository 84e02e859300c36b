/*
 * Drives RemoteMCPTools over real HTTP against loopback servers that live in the test process, and
 * checks settings decoding, tool names, auth headers, limits and the shape of tool results.
 * Settings JSON goes through serverFrom into RemoteMCPTools::setup, which returns the connections,
 * the offered tools and the lists of what was left out; a tool's run then sends a call to the fake
 * server. The fakes answer a message without an "id" with a bare status and copy the "id" of a
 * request into the reply. In each test the fake is declared before the Setup and close() is called
 * at the end, so the server outlives the connections to it.
 */
#include "corvane/integrations/mcp/remote_mcp_tools.h"

#include <gtest/gtest.h>

#include <future>
#include <set>

#include "corvane/agent/runner/mcp_tool_error.h"
#include "corvane/core/cancellation.h"
#include "corvane/integrations/mcp/mcp_tool_text.h"
#include "corvane/testing/loopback_http_server.h"

namespace corvane::integrations {
namespace {

using core::JSONValue;
using corvane::testing::LoopbackRequest;
using corvane::testing::LoopbackResponseWriter;
using corvane::testing::LoopbackServer;

// EXPECT_TRUE records a failed decode but does not stop the test, so value_or supplies a default
// server rather than reading an absent one.
RemoteMCPServer serverFrom(const std::string& json) {
  auto server = RemoteMCPServer::fromJSON(JSONValue::parse(json));
  EXPECT_TRUE(server) << json;
  return server.value_or(RemoteMCPServer{});
}

TEST(RemoteMCPServerTest, DecodesSettingsEntries) {
  // Without an "id" the connectorId takes its place, and without a "name" the id does, so "docs"
  // appears twice in the expected value. The transport falls back to "http" and the authType to
  // "none".
  const RemoteMCPServer connector = serverFrom(R"({"connectorId":"docs","url":"https://x.example/mcp"})");
  EXPECT_EQ(connector, (RemoteMCPServer{"docs", "docs", "https://x.example/mcp", "http", "none", std::nullopt, {},
                                        std::nullopt, {}}));
  // A member of the wrong type is dropped on its own and does not spoil the entry: the url 5
  // becomes "", the header X-Two with the number 2 disappears, the 3 in enabledTools is skipped
  // and the string in requiredScopes gives an empty list. A name that is present but empty stays
  // empty; only an absent one falls back to the id.
  const RemoteMCPServer full = serverFrom(
      R"({"id":"a","connectorId":"b","name":"","url":5,"transport":"sse","authType":"api-key","apiKeyHeader":"K",)"
      R"("headers":{"X-One":"1","X-Two":2},"enabledTools":[3,"search"],"requiredScopes":"read"})");
  EXPECT_EQ(full.id, "a");
  EXPECT_EQ(full.name, "");
  EXPECT_EQ(full.url, "");
  EXPECT_EQ(full.transport, "sse");
  EXPECT_EQ(full.apiKeyHeader, "K");
  EXPECT_EQ(full.headers, (std::map<std::string, std::string>{{"X-One", "1"}}));
  EXPECT_EQ(full.enabledTools, std::vector<std::string>{"search"});
  EXPECT_TRUE(full.requiredScopes.empty());
  // An id that is present but empty refuses the entry even though a connectorId is there; the
  // fallback above is for an absent id.
  for (const char* unusable : {R"({"id":"","connectorId":"b"})", R"({"id":1})", R"(["id"])", R"({})"})
    EXPECT_FALSE(RemoteMCPServer::fromJSON(JSONValue::parse(unusable))) << unusable;

  EXPECT_EQ(RemoteMCPToken::fromJSON(JSONValue::parse(R"({"accessToken":"t","scope":"a b"})")),
            (RemoteMCPToken{"t", "a b"}));
  // A scope that is not a string costs only the scope, while an empty accessToken, on the next
  // line, means there is no token.
  EXPECT_EQ(RemoteMCPToken::fromJSON(JSONValue::parse(R"({"accessToken":"t","scope":1})")), (RemoteMCPToken{"t", {}}));
  EXPECT_FALSE(RemoteMCPToken::fromJSON(JSONValue::parse(R"({"accessToken":""})")));
}

TEST(RemoteMCPToolsTest, ServerPrefixes) {
  // Characters outside the allowed set turn into underscores, but not byte by byte: the two bytes
  // of an accented letter give one underscore, and so do the four bytes of the emoji. A prefix has
  // to start with a letter or an underscore, so "9 lives" and "-x" get an extra underscore in
  // front, while dots, colons and dashes further on are kept. An empty name becomes "_server".
  const std::pair<const char*, const char*> cases[] = {
      {"Mijn server", "Mijn_server"}, {"9 lives", "_9_lives"}, {"a.b:c-d", "a.b:c-d"}, {"", "_server"},
      {"\xC3\xA9t\xC3\xA9", "_t_"},    {"-x", "_-x"},           {"_ok", "_ok"},         {"\xF0\x9F\x98\x80", "_"},
  };
  for (const auto& [name, prefix] : cases) EXPECT_EQ(RemoteMCPTools::serverPrefix(name), prefix) << name;
  std::set<std::string> taken;
  // The first "Docs" keeps its name and the repeats are numbered from 2. "Docs_2x" merely
  // resembles a numbered name and clashes with nothing, so it passes unchanged.
  EXPECT_EQ(RemoteMCPTools::uniquePrefixes({"Docs", "Docs", "Docs", "Docs_2x"}, taken),
            (std::vector<std::string>{"Docs", "Docs_2", "Docs_3", "Docs_2x"}));
}

// One call of authHeaders with its expected outcome: either the headers, or a non-empty error, in
// which case the headers are not compared.
struct AuthCase {
  const char* label;
  std::string server;  // settings entry
  std::optional<RemoteMCPToken> token;
  std::map<std::string, std::string> headers;
  std::string error;
};

TEST(RemoteMCPToolsTest, AuthHeaders) {
  // Required scopes are looked up in the token's scope string split on whitespace: "b c" lacks
  // "a", so only "a" is reported, and " a\tb " grants "a" despite the stray spaces and the tab.
  // Without a token every required scope is missing, but with no scopes required a missing token
  // just means no header. Headers from the settings win: a configured Authorization stays as it
  // is, and the api-key entry with X-Capital gets no X-API-Key beside it. The authType "Bearer"
  // with a capital matches nothing, so the token is not sent.
  const AuthCase cases[] = {
      {"oauth missing scope", R"({"id":"s","authType":"oauth","requiredScopes":["a","b"]})", RemoteMCPToken{"t", "b c"},
       {}, "MCP OAuth-token mist vereiste scopes: a"},
      {"oauth no token, scopes", R"({"id":"s","authType":"oauth","requiredScopes":["a","b"]})", std::nullopt, {},
       "MCP OAuth-token mist vereiste scopes: a, b"},
      {"oauth no scopes no token", R"({"id":"s","authType":"oauth"})", std::nullopt, {}, ""},
      {"oauth granted", R"({"id":"s","authType":"oauth","requiredScopes":["a"]})", RemoteMCPToken{"t", " a\tb "},
       {{"Authorization", "Bearer t"}}, ""},
      {"bearer configured wins", R"({"id":"s","authType":"bearer","headers":{"Authorization":"Basic x"}})",
       RemoteMCPToken{"t", {}}, {{"Authorization", "Basic x"}}, ""},
      {"api-key default header", R"({"id":"s","authType":"api-key"})", RemoteMCPToken{"t", {}}, {{"X-API-Key", "t"}},
       ""},
      {"api-key named header", R"({"id":"s","authType":"api-key","apiKeyHeader":"Token"})", RemoteMCPToken{"t", {}},
       {{"Token", "t"}}, ""},
      {"api-key configured", R"({"id":"s","authType":"api-key","headers":{"X-Capital":"c"}})", RemoteMCPToken{"t", {}},
       {{"X-Capital", "c"}}, ""},
      {"case-sensitive type", R"({"id":"s","authType":"Bearer"})", RemoteMCPToken{"t", {}}, {}, ""},
  };
  for (const auto& c : cases) {
    // Both mismatches are caught: a return where an error was expected fails on the EXPECT_TRUE,
    // and a throw where none was expected compares its message with the empty string and fails.
    try {
      EXPECT_EQ(RemoteMCPTools::authHeaders(serverFrom(c.server), c.token), c.headers) << c.label;
      EXPECT_TRUE(c.error.empty()) << c.label;
    } catch (const MCPClientError& error) {
      EXPECT_EQ(error.message(), c.error) << c.label;
    }
  }
}

// A small streamable HTTP server that lists the tools "search" and "write"
// and answers "search" calls; "stall" calls wait until the client leaves.
struct ToolServer {
  // Fulfilled when a "stall" call has reached the server. A promise can be set only once, so one
  // ToolServer can take one such call. It is declared before the server and therefore destroyed
  // after it, because the handler uses it.
  std::promise<void> stalled;
  LoopbackServer server;
  ToolServer() {
    // The handler captures this, so a ToolServer must stay at the address where it was built.
    server.setFallback([this](const LoopbackRequest& request, LoopbackResponseWriter& writer) {
      const OrderedJSON message = OrderedJSON::parse(request.body);
      // A JSON-RPC message without an id is a notification and gets no result, only a 202. The
      // comma with void() gives the return statement type void, in line with the handler's other
      // returns.
      if (!message.member("id")) return writer.sendResponse(202), void();
      // Kept as JSON text so that the reply repeats the id exactly, a number as a number and a
      // string with its quotes.
      const std::string id = message.member("id")->compactText();
      const std::string method = message.member("method")->asString();
      // Other requests that carry an id, such as MCP's initialize, are answered with this empty
      // result.
      std::string result = "{}";
      if (method == "tools/list")
        result = R"({"tools":[{"name":"search","description":"Finds","inputSchema":{"type":"object","properties":{"q":{"$ref":"#/$defs/Q"}},"$defs":{"Q":{"type":"string"}}},"annotations":{"readOnlyHint":true}},{"name":"write"},{"name":"stall"}]})";
      if (method == "tools/call") {
        const std::string tool = message.member("params")->member("name")->asString();
        if (tool == "stall") {
          // The response is started before the promise is set, so a test that waits on the promise
          // knows its client has a reply under way. The wait is capped at 60 seconds so that a
          // client that never leaves cannot hold the handler forever.
          writer.startChunked(200, {{"Content-Type", "text/event-stream"}});
          stalled.set_value();
          writer.waitForStop(std::chrono::seconds(60));
          return;
        }
        if (tool == "write") {
          // The status and this body both come back in the error text that the setup test expects,
          // "HTTP 500: broken".
          writer.sendResponse(500, {}, "broken");
          return;
        }
        // The arguments are put inside a JSON string value, so their quotes are escaped on output
        // and the model's text shows them as they were received.
        const OrderedJSON text("found " + message.member("params")->member("arguments")->compactText());
        result = OrderedJSON::object(
                     {{"content", OrderedJSON(OrderedJSON::Array{OrderedJSON::object({{"type", "text"}, {"text", text}})})}})
                     .compactText();
      }
      writer.sendResponse(200, {{"Content-Type", "application/json"}},
                          R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":)" + result + "}");
    });
  }
  // The extra text is pasted in after the url, so it must be empty or begin with a comma, as in
  // ,"enabledTools":[].
  std::string entry(const std::string& id, const std::string& name, const std::string& extra = "") const {
    return R"({"id":")" + id + R"(","name":")" + name + R"(","url":")" + server.url("/mcp") + "\"" + extra + "}";
  }
};

TEST(RemoteMCPToolsTest, SetupConnectsEveryServerAndKeepsServerOrder) {
  ToolServer first;
  ToolServer second;
  LoopbackServer refusing;
  refusing.setFallback(LoopbackServer::respond(401, "no"));
  // Two entries connect and share the name "Docs". The stdio entry is passed over without being
  // reported, the ftp url and the 401 make their servers unavailable, and "Scoped" fails for want
  // of a token with scope "x" although its url leads to a working server.
  std::vector<RemoteMCPServer> servers = {
      serverFrom(first.entry("one", "Docs", R"(,"authType":"bearer")")),
      serverFrom(R"({"id":"local","name":"Local","transport":"stdio"})"),
      serverFrom(R"({"id":"ftp","name":"Old","url":"ftp://example.org/mcp"})"),
      serverFrom(second.entry("two", "Docs", R"(,"enabledTools":["Docs__search"])")),
      serverFrom(R"({"id":"down","name":"Down","url":")" + refusing.url("/mcp") + "\"}"),
      serverFrom(R"({"id":"scoped","name":"Scoped","authType":"oauth","requiredScopes":["x"],"url":")" +
                 first.server.url("/mcp") + "\"}"),
  };
  // Tokens are looked up by the server's id, "one", not by its name.
  const std::map<std::string, RemoteMCPToken> tokens = {{"one", RemoteMCPToken{"secret", {}}}};
  RemoteMCPTools::Setup setup = RemoteMCPTools::setup(servers, tokens);
  // The names follow the order of the settings, and "Local" is not among them.
  EXPECT_EQ(setup.unavailable, (std::vector<std::string>{"Old", "Down", "Scoped"}));
  ASSERT_EQ(setup.connections.size(), 2u);
  std::vector<std::string> names;
  for (const auto& tool : setup.tools) names.push_back(tool->name());
  // The second server's filter says Docs__search while its tool is offered as Docs_2__search, so
  // filter entries are matched with the prefix as it was before numbering.
  EXPECT_EQ(names, (std::vector<std::string>{"Docs__search", "Docs__write", "Docs__stall", "Docs_2__search"}));
  // The kind follows the server's annotations: readOnlyHint true gives readOnly, and "write",
  // which has no annotations, is unknown rather than assumed to write.
  EXPECT_EQ(setup.tools[0]->kind(), agent::ToolKind::readOnly);
  EXPECT_EQ(setup.tools[1]->kind(), agent::ToolKind::unknown);
  EXPECT_EQ(setup.tools[0]->definition().description, "Finds");
  EXPECT_EQ(setup.tools[1]->definition().description, "");
  // The $ref to #/$defs/Q is replaced by the definition it points to and $defs is gone, so the
  // schema stands on its own. The comparison is on text, with the keys in sorted order.
  EXPECT_EQ(setup.tools[0]->definition().parameters.jsonString(),
            R"({"properties":{"q":{"type":"string"}},"type":"object"})");
  // Looking at the first request shows that the token is already sent when the connection is set
  // up, not just with tool calls. The second server has no authType and gets no header.
  EXPECT_EQ(first.server.requests().front().header("Authorization"), "Bearer secret");
  EXPECT_FALSE(second.server.requests().front().header("Authorization"));

  agent::ToolContext context{nullptr};
  const agent::ToolOutput output = setup.tools[3]->run(JSONValue::parse(R"({"q":"cats"})"), context);
  EXPECT_EQ(output.content, JSONValue(R"(found {"q":"cats"})"));
  EXPECT_FALSE(output.isError);
  // A failed HTTP call surfaces as an exception, not as an output with isError, and the message
  // uses the offered name with its prefix. FAIL leaves the test if nothing is thrown.
  try {
    setup.tools[1]->run(JSONValue(), context);
    FAIL();
  } catch (const agent::MCPToolError& error) {
    EXPECT_EQ(error.message(), "Error calling tool Docs__write: The MCP server answered HTTP 500: broken");
  }
  setup.close();
}

// A server that speaks another protocol version is not used, and the run is
// told why; other failures still leave only the server's name.
TEST(RemoteMCPToolsTest, AServerOfAnotherProtocolVersionIsUnavailableAndSaidWhy) {
  LoopbackServer future;
  future.setFallback([](const LoopbackRequest& request, LoopbackResponseWriter& writer) {
    // A request without a body, such as the DELETE that ends a streamable HTTP session, is read as
    // an empty object, so it has no id and gets a bare status.
    const OrderedJSON message = OrderedJSON::parse(request.body.empty() ? "{}" : request.body);
    if (!message.member("id")) return writer.sendResponse(request.method == "DELETE" ? 200 : 202), void();
    writer.sendResponse(200, {{"Content-Type", "application/json"}},
                        R"({"jsonrpc":"2.0","id":)" + message.member("id")->compactText() +
                            R"(,"result":{"protocolVersion":"2099-01-01","capabilities":{}}})");
  });
  LoopbackServer refusing;
  refusing.setFallback(LoopbackServer::respond(401, "no"));
  RemoteMCPTools::Setup setup = RemoteMCPTools::setup(
      {serverFrom(R"({"id":"f","name":"Future","url":")" + future.url("/mcp") + "\"}"),
       serverFrom(R"({"id":"d","name":"Down","url":")" + refusing.url("/mcp") + "\"}")},
      {});
  EXPECT_TRUE(setup.tools.empty());
  EXPECT_EQ(setup.unavailable, (std::vector<std::string>{"Future", "Down"}));
  // Both servers are unavailable, yet there is one note: the 401 from "Down" adds none.
  EXPECT_EQ(setup.notes, (std::vector<std::string>{
                             "MCP server Future: The MCP server answered with protocol version \"2099-01-01\", which "
                             "this client does not speak (it asked for 2025-06-18; it speaks 2025-06-18, 2025-03-26 "
                             "and 2024-11-05)"}));
  // The refusal is also available as data, the server's name paired with the version it answered.
  EXPECT_EQ(setup.versionRefusals, (std::vector<std::pair<std::string, std::string>>{{"Future", "2099-01-01"}}));
  setup.close();
}

TEST(RemoteMCPToolsTest, StopTokenCancelsARunningToolCall) {
  ToolServer fake;
  RemoteMCPTools::Setup setup = RemoteMCPTools::setup({serverFrom(fake.entry("s", "S"))}, {});
  ASSERT_EQ(setup.tools.size(), 3u);
  std::stop_source stop;
  agent::ToolContext context{nullptr};
  context.setStopToken(stop.get_token());
  // std::launch::async matters: a deferred call would not start until get(), and the wait for
  // stalled below would never end. The lambda borrows setup and context, which stay alive past
  // call.get().
  auto call = std::async(std::launch::async, [&] { return setup.tools[2]->run(JSONValue(), context); });
  // Stopping before the call has reached the server would only test the early refusal further
  // down, not the cancelling of a call that is under way.
  fake.stalled.get_future().wait();
  stop.request_stop();
  EXPECT_THROW(call.get(), core::CancelledError);
  // A call after the stop is refused before anything is sent.
  const std::size_t before = fake.server.requestCount();
  // "search" normally answers at once, so the exception can come only from the token that was
  // already stopped; the unchanged request count confirms that.
  EXPECT_THROW(setup.tools[0]->run(JSONValue(), context), core::CancelledError);
  EXPECT_EQ(fake.server.requestCount(), before);
  setup.close();
}

TEST(RemoteMCPToolsTest, LearningMaterialHostGetsAConnectionButNoSession) {
  ToolServer fake;
  RemoteMCPTools::Options options;
  // This is the host in the fake server's url; the port plays no part in the match.
  options.learningMaterialHosts = {"127.0.0.1"};
  RemoteMCPTools::Setup setup =
      RemoteMCPTools::setup({serverFrom(fake.entry("edu", "Edu", R"(,"authType":"bearer")"))},
                            {{"edu", RemoteMCPToken{"t", {}}}}, options);
  // The server yields no tools and is not reported as unavailable either; its single connection is
  // the only trace of it in the Setup.
  EXPECT_TRUE(setup.tools.empty());
  EXPECT_TRUE(setup.unavailable.empty());
  EXPECT_EQ(setup.connections.size(), 1u);
  setup.close();
  // Counted after close(), so a request sent while closing would be noticed too.
  EXPECT_EQ(fake.server.requestCount(), 0u);
}

TEST(RemoteMCPToolsTest, EnabledToolsFilter) {
  ToolServer fake;
  // An empty list offers nothing, unlike an absent one, which in the stop test above lets all
  // three tools through. "*" admits everything, and an entry may be the server's own name,
  // "write", or the offered one, "S__stall". The number 1 is skipped.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {R"(,"enabledTools":[])", {}},
      {R"(,"enabledTools":["*"])", {"S__search", "S__write", "S__stall"}},
      {R"(,"enabledTools":[1,"write"])", {"S__write"}},
      {R"(,"enabledTools":["S__stall"])", {"S__stall"}},
  };
  for (const auto& [extra, expected] : cases) {
    RemoteMCPTools::Setup setup = RemoteMCPTools::setup({serverFrom(fake.entry("s", "S", extra))}, {});
    std::vector<std::string> names;
    for (const auto& tool : setup.tools) names.push_back(tool->name());
    EXPECT_EQ(names, expected) << extra;
    setup.close();
  }
}

// A streamable HTTP server that lists the given tools and answers a call
// with the name of the tool it reached.
struct ListingServer {
  LoopbackServer server;
  // The tools text goes into the reply without being parsed, so a test can list entries that are
  // broken on purpose. The handler keeps its own copy of it.
  explicit ListingServer(std::string tools) {
    server.setFallback([tools](const LoopbackRequest& request, LoopbackResponseWriter& writer) {
      const OrderedJSON message = OrderedJSON::parse(request.body);
      if (!message.member("id")) return writer.sendResponse(202), void();
      const std::string method = message.member("method")->asString();
      std::string result = "{}";
      if (method == "tools/list") result = R"({"tools":)" + tools + "}";
      if (method == "tools/call")
        result = R"({"content":[{"type":"text","text":)" +
                 OrderedJSON("called " + message.member("params")->member("name")->asString()).compactText() + "}]}";
      writer.sendResponse(200, {{"Content-Type", "application/json"}},
                          R"({"jsonrpc":"2.0","id":)" + message.member("id")->compactText() + R"(,"result":)" + result +
                              "}");
    });
  }
  // The name also serves as the id, so two entries made with one name agree in both.
  std::string entry(const std::string& name) const {
    return R"({"id":")" + name + R"(","name":")" + name + R"(","url":")" + server.url("/mcp") + "\"}";
  }
};

TEST(RemoteMCPToolsTest, ToolsOfOneNameOrCutAlikeAreOfferedApart) {
  // The two long names differ only in their 71st character, which is lost once they are cut to the
  // offered length.
  const std::string longName(70, 'x');
  ListingServer fake(R"([{"name":"search"},{"name":"search"},{"name":")" + longName + R"(a"},{"name":")" + longName +
                     R"(b"}])");
  RemoteMCPTools::Setup setup = RemoteMCPTools::setup({serverFrom(fake.entry("S")), serverFrom(fake.entry("S"))}, {});
  ASSERT_EQ(setup.tools.size(), 8u);
  std::set<std::string> names;
  agent::ToolContext context{nullptr};
  for (const auto& tool : setup.tools) {
    names.insert(tool->name());
    EXPECT_LE(tool->name().size(), kMaxOfferedToolNameLength) << tool->name();
    // The server's own name stays whole on the tool, and the call has to use it: the fake echoes
    // the name it received, so sending the cut or numbered name would show up here.
    const std::string own = static_cast<const RemoteMCPTool&>(*tool).tool().name;
    EXPECT_EQ(tool->run(JSONValue(), context).content, JSONValue("called " + own));
  }
  // Two servers with four tools each give eight names, and the set would be smaller if any two
  // were equal.
  EXPECT_EQ(names.size(), 8u);
  // The first of two equal tools keeps the plain name. Index 4 is the first tool of the second
  // server, whose prefix is numbered. Renaming is not reported in the notes.
  EXPECT_EQ(setup.tools[0]->name(), "S__search");
  EXPECT_EQ(setup.tools[4]->name(), "S_2__search");
  EXPECT_TRUE(setup.notes.empty());
  setup.close();
}

TEST(RemoteMCPToolsTest, AToolThatCannotBeReadIsLeftOutAndSaidWhileTheOthersAreOffered) {
  // The schema nests 600 arrays, past the limit of 512 named in the note. The byte 0xFF cannot
  // occur in UTF-8; it sits in an ordinary literal between the raw ones because a raw string would
  // keep the backslash as text.
  ListingServer fake(R"([{"name":"fine"},{"name":"deep","inputSchema":)" + std::string(600, '[') + std::string(600, ']') +
                     R"(},{"name":"garbled","description":"bad )" "\xff" R"( byte"},{"name":"other"}])");
  RemoteMCPTools::Setup setup = RemoteMCPTools::setup({serverFrom(fake.entry("S"))}, {});
  EXPECT_TRUE(setup.unavailable.empty());
  std::vector<std::string> names;
  for (const auto& tool : setup.tools) names.push_back(tool->name());
  EXPECT_EQ(names, (std::vector<std::string>{"S__fine", "S__other"}));
  EXPECT_EQ(setup.notes, (std::vector<std::string>{
                             "MCP server S: Tool 'deep' was left out: its inputSchema nests deeper than 512 levels.",
                             "MCP server S: Tool 'garbled' was left out: its description holds text that is not "
                             "valid UTF-8.",
                         }));
  setup.close();
}

TEST(RemoteMCPToolsTest, AServerWithThousandsOfToolsOffersABoundedNumberAndSaysSo) {
  std::string tools = "[";
  for (int i = 0; i < 20000; ++i) tools += (i ? "," : "") + std::string(R"({"name":"t)") + std::to_string(i) + "\"}";
  tools += "]";
  ListingServer fake(tools);
  std::vector<RemoteMCPServer> servers;
  // The five entries point to the same server, but each counts as a server of its own with its own
  // allowance.
  for (int i = 0; i < 5; ++i) servers.push_back(serverFrom(fake.entry("Big")));
  RemoteMCPTools::Setup setup = RemoteMCPTools::setup(servers, {});
  // Each server may offer 128 tools, so five would bring 640; the run stops at 512, which the
  // first four fill exactly.
  ASSERT_EQ(setup.tools.size(), kMaxOfferedTools);
  EXPECT_EQ(setup.tools[0]->name(), "Big__t0");
  EXPECT_EQ(setup.tools[kMaxOfferedToolsPerServer]->name(), "Big_2__t0");
  // One note for each server that was cut from 20000 to 128, leaving out 19872, and a last one for
  // the fifth server, whose 128 remaining tools no longer fit.
  ASSERT_EQ(setup.notes.size(), 6u);
  EXPECT_EQ(setup.notes[0], "MCP server Big offers 20000 tools; only the first 128 are offered, the other 19872 were left out.");
  EXPECT_EQ(setup.notes[5], "MCP server Big: 128 tools were not offered, the run takes at most 512 MCP tools.");
  setup.close();
}

// A streamable HTTP server with one tool, "answer", whose result is the
// call's "raw" argument (JSON text, sent as written), or, with "pad": N, one text of N
// characters.
struct AnswerServer {
  LoopbackServer server;
  AnswerServer() {
    server.setFallback([](const LoopbackRequest& request, LoopbackResponseWriter& writer) {
      const OrderedJSON message = OrderedJSON::parse(request.body);
      if (!message.member("id")) return writer.sendResponse(202), void();
      const std::string method = message.member("method")->asString();
      std::string result = "{}";
      if (method == "tools/list") result = R"({"tools":[{"name":"answer"}]})";
      if (method == "tools/call") {
        // Calls to this server must pass an object with "pad" or "raw", since the lookups are
        // dereferenced directly. When both are given, "pad" wins.
        const OrderedJSON* arguments = message.member("params")->member("arguments");
        if (const OrderedJSON* pad = arguments->member("pad"))
          result = R"({"content":[{"type":"text","text":")" +
                   std::string(static_cast<std::size_t>(*pad->integerValue()), 'y') + "\"}]}";
        else
          result = arguments->member("raw")->asString();
      }
      writer.sendResponse(200, {{"Content-Type", "application/json"}},
                          R"({"jsonrpc":"2.0","id":)" + message.member("id")->compactText() + R"(,"result":)" + result +
                              "}");
    });
  }
};

// The content is compared as JSON text, so a plain string is written with its quotes and an array
// of parts with its keys sorted.
struct ResultCase {
  const char* label;
  const char* result;   // what the server answers
  const char* content;  // compact JSON of the model's content
  bool isError = false;
};

// The server's answer as the model gets it, over the wire: every content
// part in order, texts apart by a blank line (one string without images),
// images as data addresses beside them, structured content as its text when
// nothing else is there; a result marked "isError" is an error output with
// the server's own text.
TEST(RemoteMCPToolsTest, ResultsReachTheModelAsContent) {
  AnswerServer fake;
  RemoteMCPServer server = serverFrom(R"({"id":"a","name":"Answers","url":")" + fake.server.url("/mcp") + "\"}");
  RemoteMCPTools::Setup setup = RemoteMCPTools::setup({server}, {});
  ASSERT_EQ(setup.tools.size(), 1u);
  const auto& tool = *setup.tools.front();
  // In "every kind in order" the text, link and resource merge into one part, the 7 is skipped,
  // and the text after the image starts with "\n\n" because the blank line between texts is kept
  // across an image. Structured content keeps the server's key order, "z" before "a". An image
  // without a mimeType is dropped, while audio and binary resources leave a short placeholder. An
  // error without content gets a fixed sentence, so the model is still told something. Of two
  // "content" members the last one counts.
  const ResultCase cases[] = {
      {"one text", R"({"content":[{"type":"text","text":"hallo \u00e9"}]})", "\"hallo \u00e9\""},
      {"two texts", R"({"content":[{"type":"text","text":"a"},{"type":"text","text":"b"}]})", R"("a\n\nb")"},
      {"text and image",
       R"({"content":[{"type":"text","text":"a"},{"type":"image","data":"iVBO","mimeType":"image/png"}]})",
       R"([{"text":"a","type":"text"},{"image_url":{"url":"data:image/png;base64,iVBO"},"type":"image_url"}])"},
      {"lone image", R"({"content":[{"type":"image","data":"R0lG","mimeType":"image/gif"}]})",
       R"([{"image_url":{"url":"data:image/gif;base64,R0lG"},"type":"image_url"}])"},
      {"every kind in order",
       R"({"content":[{"type":"text","text":"here it comes"},)"
       R"({"type":"resource_link","uri":"file:///notes/a.md","name":"a.md","mimeType":"text/markdown"},)"
       R"({"type":"resource","resource":{"uri":"note://1","text":"embedded note"}},)"
       R"({"type":"image","data":"iVBO","mimeType":"image/png"},7,)"
       R"({"type":"text","text":"{\"answer\":42,\"unit\":\"m\"}"}]})",
       R"([{"text":"here it comes\n\nResource link: a.md\nURI: file:///notes/a.md\nType: text/markdown\n\nembedded note","type":"text"},)"
       R"({"image_url":{"url":"data:image/png;base64,iVBO"},"type":"image_url"},)"
       R"({"text":"\n\n{\"answer\":42,\"unit\":\"m\"}","type":"text"}])"},
      {"resource link without name or type", R"({"content":[{"type":"resource_link","uri":"https://x.example/r"}]})",
       R"("Resource link: https://x.example/r\nURI: https://x.example/r")"},
      {"resource text", R"({"content":[{"type":"resource","resource":{"uri":"file:///x","text":"inhoud"}}]})",
       R"("inhoud")"},
      {"resource without text",
       R"({"content":[{"type":"resource","resource":{"uri":"file:///x","blob":"AA==","mimeType":"application/pdf"}}]})",
       R"("[Embedded resource file:///x (application/pdf): binary content, not shown]")"},
      {"audio and unreadable items", R"({"content":[{"type":"audio","data":"AA","mimeType":"audio/wav"},"text",{"type":"text","text":5}]})",
       R"("[Audio (audio/wav): not shown]")"},
      {"image without mime type", R"({"content":[{"type":"image","data":"AAA"}]})", R"("")"},
      {"structured beside nothing usable", R"({"content":[{"type":"image","data":"x"}],"structuredContent":{"z":1,"a":[true]}})",
       R"("{\"z\":1,\"a\":[true]}")"},
      {"text wins over structured", R"({"content":[{"type":"text","text":"t"}],"structuredContent":{"a":1}})", R"("t")"},
      {"null structured", R"({"content":[],"structuredContent":null})", R"("")"},
      {"empty result", R"({})", R"("")"},
      {"not an object", R"([1])", R"("")"},
      {"is error with texts", R"({"isError":true,"content":[{"type":"text","text":"nope"},{"type":"text","text":"really"}]})",
       R"("nope\n\nreally")", true},
      {"is error with an image", R"({"isError":true,"content":[{"type":"image","data":"x","mimeType":"image/png"}]})",
       R"([{"image_url":{"url":"data:image/png;base64,x"},"type":"image_url"}])", true},
      {"is error without content", R"({"isError":true})", R"("The MCP tool reported an error without a message.")", true},
      {"last member counts", R"({"content":[{"type":"text","text":"old"}],"content":[{"type":"text","text":"new"}]})",
       R"("new")"},
      {"is error false", R"({"isError":false,"content":[{"type":"text","text":"fine"}]})", R"("fine")"},
  };
  agent::ToolContext context{nullptr};
  for (const auto& c : cases) {
    // The wanted result travels as a string inside the arguments and the server unpacks it, so odd
    // shapes such as [1] or a repeated member arrive as written.
    const JSONValue arguments = JSONValue::object({{"raw", JSONValue(c.result)}});
    const agent::ToolOutput output = tool.run(arguments, context);
    EXPECT_EQ(output.isError, c.isError) << c.label;
    EXPECT_FALSE(output.endsRun) << c.label;
    EXPECT_EQ(output.content.jsonString(), c.content) << c.label;
  }
  setup.close();
}

// Texts are cut to the model's limit; an answer past the connection's
// safety limit is a tool error, not a partial result.
TEST(RemoteMCPToolsTest, ResultSizesAreBounded) {
  AnswerServer fake;
  RemoteMCPTools::Setup setup =
      RemoteMCPTools::setup({serverFrom(R"({"id":"a","name":"Answers","url":")" + fake.server.url("/mcp") + "\"}")}, {});
  ASSERT_EQ(setup.tools.size(), 1u);
  agent::ToolContext context{nullptr};
  // The content is read as a string, which holds because a lone text without images is delivered
  // as one string and not as parts.
  const auto text = [&](int length) {
    return *setup.tools.front()->run(JSONValue::object({{"pad", JSONValue(length)}}), context).content.stringValue();
  };
  // Exactly 32000 characters still pass uncut.
  EXPECT_EQ(text(32000), std::string(32000, 'y'));
  // Of 250000 characters the first 28000 and the last 4000 remain, with the notice between them:
  // 250000 - 32000 = 218000 omitted. The size check proves that nothing else was added.
  const std::string cut = text(250000);
  EXPECT_EQ(cut.substr(0, 28000), std::string(28000, 'y'));
  EXPECT_NE(cut.find("\n\n[Tool output truncated: 218000 characters omitted. Narrow the query.]\n\n"), std::string::npos);
  EXPECT_EQ(cut.size(), 28000 + 4000 + std::string("\n\n[Tool output truncated: 218000 characters omitted. Narrow the query.]\n\n").size());
  try {
    // Seven MiB of text is refused by the connection before any cutting to the model's limit, so
    // the call throws instead of returning a shortened text.
    text(7 * 1024 * 1024);
    FAIL() << "no error";
  } catch (const agent::MCPToolError& error) {
    EXPECT_EQ(error.message(), "Error calling tool Answers__answer: The MCP server's answer exceeded the safety limit");
  }
  setup.close();
}

}  // namespace
}  // namespace corvane::integrations
