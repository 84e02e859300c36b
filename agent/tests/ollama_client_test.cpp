/*
 * Runs OllamaClient against a loopback HTTP server and checks addresses and names, single JSON
 * answers, cached model details, the model list, the streamed chat and the download. A test first
 * changes the options and registers routes, then calls client(), which builds the client on first
 * use. Cache age follows a manual clock, while the time-out tests let real time pass. Failures
 * surface in different ways: status() describes them in its result, modelInfo() falls back to what
 * the name tells, and the list, chat and download calls throw. What the server reports arrives as
 * an AgentError, trouble with the transfer as a core::HttpError.
 */
#include "corvane/agent/model/ollama_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "corvane/agent/model/agent_error.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/clock.h"
#include "corvane/testing/loopback_http_server.h"
#include "model_test_support.h"

namespace corvane::agent {
namespace {

using core::JSONValue;
using testing::LoopbackRequest;
using testing::LoopbackResponseWriter;
using testing::LoopbackServer;
using namespace std::chrono_literals;

using test::agentErrorOf;

const core::HttpHeaders kJSON = {{"Content-Type", "application/json"}};
const core::HttpHeaders kHTML = {{"Content-Type", "text/html"}};
// Its title says 502, but tests also send it with 404 and 500. The number in the expected message
// must therefore come from the HTTP status and not from the page.
const std::string kErrorPage =
    "<!DOCTYPE html><html><head><title>502 Bad Gateway</title></head>"
    "<body><h1>Bad Gateway</h1><p>The proxy could not reach the upstream.</p></body></html>";

class OllamaClientTest : public ::testing::Test {
 protected:
  // The options hold a pointer to the fixture's clock, so advancing that clock moves the client's
  // time.
  OllamaClientTest() { options.clock = &clock; }

  // Built on first use, so a test can still change the options in its body. Such changes have to
  // come before the first call of client(), which passes the options to the constructor. Later
  // calls return the same client, and the cache tests rely on that.
  OllamaClient& client() {
    if (!client_) client_ = std::make_unique<OllamaClient>(server.baseUrl(), options);
    return *client_;
  }

  // Returns lines only when the stream ends without an exception; a throw loses them. Tests that
  // need the lines before a failure collect them in their own vector.
  std::vector<JSONValue> chatLines(const JSONValue& body = JSONValue::object({{"model", "m"}})) {
    std::vector<JSONValue> lines;
    client().chatStream(body, [&](const JSONValue& v) { lines.push_back(v); });
    return lines;
  }

  // Counts by path because the list tests mix one /api/tags request with requests for details, and
  // the server's total would add them up.
  std::size_t requestsTo(const std::string& path) const {
    auto all = server.requests();
    return static_cast<std::size_t>(std::count_if(
        all.begin(), all.end(), [&](const LoopbackRequest& r) { return r.path == path; }));
  }

  // Stands above the private client, so it is destroyed after it and the clock pointer stays valid
  // for the client's whole life.
  core::ManualClock clock;
  OllamaClient::Options options;
  LoopbackServer server;

 private:
  std::unique_ptr<OllamaClient> client_;
};

// --- addresses and names ---------------------------------------------------

TEST(OllamaClientAddress, IsLocalOnlyForLoopbackNames) {
  struct Case {
    const char* url;
    bool local;
  } cases[] = {
      {"http://127.0.0.1:11434", true},
      {"http://LOCALHOST:11434", true},
      {"http://localhost", true},
      {"http://[::1]:11434", true},
      {"http://user@localhost:11434/base", true},
      {"http://192.168.1.20:11434", false},
      {"http://my-workstation:11434", false},
      {"http://127.0.0.2:11434", false},
      {"http://localhost.example.com", false},
      {"not a url", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OllamaClient(c.url).isLocal(), c.local) << c.url;
  }
  EXPECT_TRUE(OllamaClient().isLocal());
  EXPECT_EQ(OllamaClient::defaultBaseURL(), "http://127.0.0.1:11434");
}

TEST(OllamaClientAddress, CloudNamesEndInCloudAfterHyphenOrColon) {
  // "cloud" must be the last part of the name and, unless it is the whole name, follow a hyphen or
  // colon: "mycloud" lacks the separator and "cloud-x" goes on after it. Case does not matter.
  struct Case {
    const char* name;
    bool cloud;
  } cases[] = {
      {"model:7b-cloud", true}, {"MODEL-CLOUD", true}, {"cloud", true},
      {"gpt-oss:120b-cloud", true}, {"qwen:Cloud", true}, {"mycloud", false},
      {"cloud-x", false},       {"llama3", false},     {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(OllamaClient::isCloudName(c.name), c.cloud) << c.name;
  EXPECT_EQ(OllamaClient::bareName("ollama:llama3"), "llama3");
  // Unlike the cloud check, the prefix is matched with case, so this name stays whole.
  EXPECT_EQ(OllamaClient::bareName("Ollama:llama3"), "Ollama:llama3");
}

// --- status and single answers ------------------------------------------------

TEST_F(OllamaClientTest, StatusReportsTheVersion) {
  server.route("GET", "/api/version", LoopbackServer::respond(200, R"({"version":"0.6.2"})", kJSON));
  OllamaStatus status = client().status();
  EXPECT_EQ(status, (OllamaStatus{true, "0.6.2", std::nullopt}));
  auto request = server.requests().at(0);
  EXPECT_EQ(request.method, "GET");
  // A GET without a body must not announce a content type.
  EXPECT_FALSE(request.header("Content-Type"));
}

TEST_F(OllamaClientTest, StatusDescribesEveryFailureInsteadOfThrowing) {
  // The message is taken from the "error" field if the body is JSON, or from a short plain body.
  // An HTML page or an empty body leaves just the status number.
  struct Case {
    int status;
    std::string body;
    core::HttpHeaders headers;
    std::string error;
  } cases[] = {
      {500, R"({"error":"model runner crashed"})", kJSON, "Ollama error: model runner crashed"},
      {404, kErrorPage, kHTML, "Ollama error: HTTP 404"},
      {503, "upstream busy", {}, "Ollama error: upstream busy"},
      {502, "", {}, "Ollama error: HTTP 502"},
  };
  for (const auto& c : cases) {
    // Each case has its own server and client, because the fixture's client stays bound to one
    // address.
    LoopbackServer local;
    local.route("GET", "/api/version", LoopbackServer::respond(c.status, c.body, c.headers));
    OllamaStatus status = OllamaClient(local.baseUrl(), options).status();
    EXPECT_FALSE(status.connected);
    EXPECT_FALSE(status.version);
    EXPECT_EQ(status.error, c.error) << c.status;
  }
}

TEST_F(OllamaClientTest, ShortCallsAreBoundedAsAWholeNotOnlyBetweenBytes) {
  // Has to be set before client() is first called below.
  options.shortTimeout = 500ms;
  // A byte every 100 ms never trips a 500 ms idle timer; the whole answer
  // takes 3 s.
  auto trickle = [](const LoopbackRequest&, LoopbackResponseWriter& out) {
    out.startChunked(200, {{"Content-Type", "application/json"}});
    // The body has both a version and a model list, so the same handler would give a valid answer
    // on either route if it were allowed to finish. The spaces only make it longer.
    for (const char c : std::string(R"({"version":"0.6.2","models":[]              })")) {
      // Stops as soon as a write fails or the server is ending, so the handler does not run on
      // through the remaining bytes.
      if (!out.writeChunk(std::string(1, c)) || out.waitForStop(100ms)) return;
    }
    out.finishChunked();
  };
  server.route("GET", "/api/version", trickle);
  server.route("GET", "/api/tags", trickle);
  // The same time-out shows in two ways: status() turns it into "not connected", while
  // listModels() lets the exception out.
  const OllamaStatus status = client().status();
  EXPECT_FALSE(status.connected);
  try {
    client().listModels();
    FAIL() << "a trickling list answer outlived its time-out";
  } catch (const core::HttpError& e) {
    // A limit on the whole call gives timedOut; silence between bytes, as in the stalled chat
    // test, gives idleTimeout.
    EXPECT_EQ(e.code(), core::HttpErrorCode::timedOut);
  }
}

TEST_F(OllamaClientTest, StatusOfAnUnreachableServerIsNotConnected) {
  std::string url;
  {
    // The server ends with this block, which leaves a well-formed address where it no longer
    // listens.
    LoopbackServer gone;
    url = gone.baseUrl();
  }
  OllamaStatus status = OllamaClient(url, options).status();
  EXPECT_FALSE(status.connected);
  ASSERT_TRUE(status.error);
  // The wording comes from the connection failure and may differ by platform, so the test asks
  // only that there is some.
  EXPECT_FALSE(status.error->empty());
}

TEST_F(OllamaClientTest, SingleAnswerThatIsNotJSONFailsWithTheParseError) {
  server.route("GET", "/api/tags", LoopbackServer::respond(200, "<html>ok</html>", kHTML));
  // The status is 200, so the body goes on to the parser and its own exception comes through, not
  // an AgentError.
  EXPECT_THROW(client().listModels(), core::JSONError);
}

TEST_F(OllamaClientTest, PathsAreAppendedAsOneComponent) {
  // With only this route registered, a doubled slash from "/base/" would miss it and the second
  // check would fail.
  server.route("GET", "/base/api/version", LoopbackServer::respond(200, R"({"version":"1"})"));
  EXPECT_TRUE(OllamaClient(server.baseUrl() + "/base", options).status().connected);
  EXPECT_TRUE(OllamaClient(server.baseUrl() + "/base/", options).status().connected);
}

// --- model details ----------------------------------------------------------------

TEST_F(OllamaClientTest, ModelInfoReadsCapabilitiesContextAndRemote) {
  // One handler plays several models by reading the name from the request body. Names it does not
  // know get details without capabilities or a context length.
  server.route("POST", "/api/show", [](const LoopbackRequest& request, LoopbackResponseWriter& out) {
    auto name = JSONValue::parse(request.body).string("name").value_or("");
    std::string body;
    if (name == "vision") {
      // The 7 in the capabilities is skipped without losing the others. The length sits under a
      // key that starts with the architecture, here "gemma3.context_length", and 131072.9 is cut
      // to 131072.
      body = R"({"capabilities":["completion","vision",7],
                 "model_info":{"general.architecture":"gemma3","gemma3.context_length":131072.9}})";
    } else if (name == "all") {
      body = R"({"capabilities":["tools","vision","thinking"],"remote_host":null})";
    } else if (name == "odd") {
      // Both values have the wrong type, a string for the list and text for the number. They are
      // ignored instead of failing the call.
      body = R"({"capabilities":"tools","model_info":{"llama.context_length":"4096"}})";
    } else {
      body = R"({"model_info":{"general.parameter_count":8000000000}})";
    }
    out.sendResponse(200, kJSON, body);
  });

  OllamaModelInfo vision = client().modelInfo("vision");
  EXPECT_EQ(vision, (OllamaModelInfo{"vision", std::nullopt, std::nullopt, false, true, false,
                                     131072, false}));
  OllamaModelInfo all = client().modelInfo("all");
  EXPECT_TRUE(all.supportsTools && all.supportsVision && all.supportsThinking);
  EXPECT_TRUE(all.remote) << "a remote_host key, even null, means remote";
  OllamaModelInfo odd = client().modelInfo("odd");
  EXPECT_FALSE(odd.supportsTools);
  EXPECT_FALSE(odd.contextLength);
  OllamaModelInfo bare = client().modelInfo("bare");
  EXPECT_EQ(bare, (OllamaModelInfo{"bare", std::nullopt, std::nullopt, false, false, false,
                                   std::nullopt, false}));

  auto request = server.requests().at(0);
  EXPECT_EQ(request.body, R"({"name":"vision"})");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
}

TEST_F(OllamaClientTest, ModelInfoIsCachedUnderTheBareNameFor300Seconds) {
  server.route("POST", "/api/show",
               LoopbackServer::respond(200, R"({"capabilities":["tools"]})", kJSON));
  EXPECT_TRUE(client().modelInfo("ollama:llama3").supportsTools);
  EXPECT_EQ(client().modelInfo("llama3").name, "llama3");
  // Both spellings lead to one cache entry, so the second call sends nothing, and the request
  // carried the name without the prefix.
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(server.requests().at(0).body, R"({"name":"llama3"})");

  // The limit is exact: at 299 s the entry still serves, and one second more makes it 300 s old
  // and causes a new request.
  clock.advance(299s);
  client().modelInfo("llama3");
  EXPECT_EQ(server.requestCount(), 1u);
  clock.advance(1s);
  client().modelInfo("llama3");
  EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(OllamaClientTest, FailedDetailsFallBackByNameAndAreNotCached) {
  server.route("POST", "/api/show", LoopbackServer::respond(404, R"({"error":"not found"})", kJSON));
  OllamaModelInfo cloud = client().modelInfo("ollama:model:7b-cloud");
  // With no details to go by, the name decides: "-cloud" at the end makes the model remote, and
  // the other flags stay false.
  EXPECT_EQ(cloud, (OllamaModelInfo{"model:7b-cloud", std::nullopt, std::nullopt, false, false,
                                    false, std::nullopt, true}));
  EXPECT_FALSE(client().modelInfo("mycloud").remote);
  client().modelInfo("model:7b-cloud");
  // Three calls give three requests although the first and the last ask for the same bare name,
  // because a failed answer is not kept.
  EXPECT_EQ(server.requestCount(), 3u);
}

TEST(OllamaModelInfoJSON, RoundTripsAndRequiresNameAndFlags) {
  // The size is larger than a 32-bit integer can hold, and the date must come back as the same
  // text, with its fraction and offset.
  OllamaModelInfo info{"llama3", 4'700'000'000, "2024-05-01T10:00:00.123+02:00", true, false, true,
                       8192, false};
  EXPECT_EQ(OllamaModelInfo::fromJSONValue(info.jsonValue()), info);
  OllamaModelInfo minimal;
  minimal.name = "m";
  // Missing optional values are left out of the JSON, while the four flags are written even when
  // false.
  EXPECT_EQ(minimal.jsonValue().jsonString(),
            R"({"name":"m","remote":false,"supportsThinking":false,"supportsTools":false,"supportsVision":false})");
  // supportsThinking is missing here, and a missing flag makes the whole value unreadable instead
  // of counting as false.
  EXPECT_FALSE(OllamaModelInfo::fromJSONValue(JSONValue::parse(
      R"({"name":"m","supportsTools":true,"supportsVision":true,"remote":false})")));
  OllamaStatus status{false, std::nullopt, "down"};
  EXPECT_EQ(status.jsonValue().jsonString(), R"({"connected":false,"error":"down"})");
  EXPECT_EQ(OllamaStatus::fromJSONValue(status.jsonValue()), status);
  // A status without "connected" cannot be read either, even if it has a version.
  EXPECT_FALSE(OllamaStatus::fromJSONValue(JSONValue::parse(R"({"version":"1"})")));
}

// --- model list ---------------------------------------------------------------------

TEST_F(OllamaClientTest, ListModelsFetchesAtMostFourDetailsAtOnceInServerOrder) {
  std::string tags = R"({"models":[)";
  for (int i = 0; i < 9; ++i) {
    if (i) tags += ",";
    // Sizes are sent with a fraction, such as 1000.7, and must come back as whole numbers cut
    // down, here 1000.
    tags += R"({"name":"m)" + std::to_string(i) + R"(","size":)" + std::to_string(1000 + i) +
            R"(.7,"modified_at":"2024-01-0)" + std::to_string(i + 1) + R"(T00:00:00Z"})";
  }
  tags += "]}";
  server.route("GET", "/api/tags", LoopbackServer::respond(200, tags, kJSON));

  std::mutex mutex;
  std::condition_variable changed;
  int inFlight = 0;
  int maxInFlight = 0;
  bool released = false;
  // Runs for several requests at the same time, so the counters are touched only under the mutex.
  // Every request counts itself in, and the highest count seen is what the test checks at the end.
  server.route("POST", "/api/show", [&](const LoopbackRequest&, LoopbackResponseWriter& out) {
    {
      std::unique_lock lock(mutex);
      maxInFlight = std::max(maxInFlight, ++inFlight);
      // Stays true once set, so the requests after the first four pass without waiting. If four
      // never meet, the 2 s limit lets the handlers go on, and the check on maxInFlight fails
      // instead of the test hanging.
      if (inFlight == 4) released = true;
      changed.notify_all();
      // Hold the first requests until four run at once, so the limit is
      // actually reached; a fifth would have to arrive while they wait.
      changed.wait_for(lock, 2s, [&] { return released; });
      // Counted out before the answer goes: once it is sent the client may
      // start its next request at once, before this handler runs on.
      --inFlight;
    }
    out.sendResponse(200, kJSON, R"({"capabilities":["tools"]})");
  });

  auto models = client().listModels();
  ASSERT_EQ(models.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    // Details may come in any order, but the result must follow the order of the tags.
    EXPECT_EQ(models[i].name, "m" + std::to_string(i));
    EXPECT_EQ(models[i].size, 1000 + i);
    EXPECT_EQ(models[i].modifiedAt, "2024-01-0" + std::to_string(i + 1) + "T00:00:00Z");
    EXPECT_TRUE(models[i].supportsTools);
  }
  // Equality checks both sides: not more than four at once, and the four really reached.
  EXPECT_EQ(maxInFlight, 4);
  EXPECT_EQ(requestsTo("/api/show"), 9u);
}

TEST_F(OllamaClientTest, ListModelsAfterTheDeadlineJudgesRemoteByName) {
  // The time for details is over at once, so the list has to be made from the tags alone.
  options.listDeadline = 0ms;
  server.route("GET", "/api/tags",
               LoopbackServer::respond(
                   200, R"({"models":[{"name":"gpt-oss:120b-cloud","size":1},{"name":"llama3"},{"size":"x"}]})",
                   kJSON));
  // This route would answer with tools, so a details request would show in the flags as well as in
  // the count checked at the end.
  server.route("POST", "/api/show",
               LoopbackServer::respond(200, R"({"capabilities":["tools"]})", kJSON));
  auto models = client().listModels();
  ASSERT_EQ(models.size(), 3u);
  EXPECT_EQ(models[0], (OllamaModelInfo{"gpt-oss:120b-cloud", 1, std::nullopt, false, false, false,
                                        std::nullopt, true}));
  EXPECT_FALSE(models[1].remote);
  // An entry without a name is kept with an empty one, and its size, sent as text, is dropped.
  EXPECT_EQ(models[2].name, "");
  EXPECT_FALSE(models[2].size);
  EXPECT_EQ(requestsTo("/api/show"), 0u);
}

TEST_F(OllamaClientTest, ListModelsToleratesANonArrayButFailsWithTheTagsRequest) {
  server.route("GET", "/api/tags", LoopbackServer::respond(200, R"({"models":{}})", kJSON));
  // An object where the list should be counts as no models, not as a failure.
  EXPECT_TRUE(client().listModels().empty());

  LoopbackServer failing;
  // A failure of the tags request itself is thrown, unlike failures of details, since there is no
  // list to fall back on.
  failing.route("GET", "/api/tags", LoopbackServer::respond(500, R"({"error":"disk"})", kJSON));
  auto error = agentErrorOf([&] { OllamaClient(failing.baseUrl(), options).listModels(); });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, AgentError::model("Ollama error: disk"));
}

// --- streamed chat ------------------------------------------------------------------

TEST_F(OllamaClientTest, ChatStreamJoinsLinesSplitAcrossChunksAndSkipsJunk) {
  server.route("POST", "/api/chat", [](const LoopbackRequest&, LoopbackResponseWriter& out) {
    out.startChunked(200, {{"Content-Type", "application/x-ndjson"}});
    // The first line is cut in the middle of a string and must be held back until the next chunk
    // completes it.
    out.writeChunk(R"({"message":{"content":"He)");
    // Ends the first line, then sends an empty line and a broken one. Both are skipped without
    // ending the stream.
    out.writeChunk("llo\"}}\n\n{broken\n{\"message\":");
    // Here lines end in a carriage return with a line feed and in a carriage return alone. The
    // lone one is the last byte of its chunk, so what follows it comes only with the next write.
    out.writeChunk("{\"content\":\" there\"}}\r\n{\"message\":{\"content\":\"!\"}}\r");
    out.writeChunk(R"({"done":true,"eval_count":12})" "\n");
    // Comes after the "done" line and must not be delivered, which is why four lines are expected.
    out.writeChunk(R"({"message":{"content":"after done"}})" "\n");
    out.finishChunked();
  });
  auto lines = chatLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].jsonString(), R"({"message":{"content":"Hello"}})");
  EXPECT_EQ(lines[1].jsonString(), R"({"message":{"content":" there"}})");
  EXPECT_EQ(lines[2].jsonString(), R"({"message":{"content":"!"}})");
  EXPECT_EQ(lines[3].integer("eval_count"), 12);
}

TEST_F(OllamaClientTest, ChatStreamSendsTheBodyUnchanged) {
  server.route("POST", "/api/chat", LoopbackServer::ndjson({R"({"done":true})"}));
  chatLines(JSONValue::parse(R"({"stream":true,"model":"a/b","messages":[]})"));
  auto request = server.requests().at(0);
  // The same members as in the input, with the keys in sorted order; nothing is added, and the
  // slash in "a/b" is not escaped.
  EXPECT_EQ(request.body, R"({"messages":[],"model":"a/b","stream":true})");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
}

TEST_F(OllamaClientTest, ChatStreamEndsNormallyWithoutADoneLine) {
  server.route("POST", "/api/chat", LoopbackServer::ndjson({R"({"message":{"content":"a"}})"}));
  // The response itself is complete, so a missing "done" line is no error. A connection that
  // breaks off is one, as the early close test shows.
  EXPECT_EQ(chatLines().size(), 1u);
}

TEST_F(OllamaClientTest, ChatStreamErrorLineFailsAfterTheEarlierLines) {
  server.route("POST", "/api/chat",
               LoopbackServer::ndjson({R"({"message":{"content":"a"}})",
                                       R"({"message":{"content":"b"}})",
                                       R"({"error":"out of memory"})",
                                       R"({"message":{"content":"c"}})"}));
  std::vector<JSONValue> lines;
  auto error = agentErrorOf([&] {
    client().chatStream(JSONValue::object(), [&](const JSONValue& v) { lines.push_back(v); });
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, AgentError::model("Ollama error: out of memory"));
  // "a" and "b" had been delivered before the error line; "c" after it is not.
  EXPECT_EQ(lines.size(), 2u);
}

TEST_F(OllamaClientTest, ChatStreamFailedStatusIsAClearError) {
  struct Case {
    int status;
    std::string body;
    core::HttpHeaders headers;
    std::string message;
  } cases[] = {
      {500, "{\"error\":\n\"model 'x' not found\"}", kJSON, "Ollama error: model 'x' not found"},
      {502, kErrorPage, kHTML, "Ollama error: HTTP 502"},
      {404, "404 page not found", {{"Content-Type", "text/plain"}}, "Ollama error: HTTP 404"},
  };
  for (const auto& c : cases) {
    LoopbackServer local;
    local.route("POST", "/api/chat", LoopbackServer::respond(c.status, c.body, c.headers));
    OllamaClient failing(local.baseUrl(), options);
    bool delivered = false;
    auto error = agentErrorOf([&] {
      failing.chatStream(JSONValue::object(), [&](const JSONValue&) { delivered = true; });
    });
    ASSERT_TRUE(error) << c.status;
    EXPECT_EQ(error->what(), c.message);
    // The body of a failed answer must not reach the line callback, even when it is valid JSON.
    EXPECT_FALSE(delivered);
  }
}

TEST_F(OllamaClientTest, ChatStreamOfAStalledServerTimesOut) {
  // Limits the silence between bytes, so the first line still arrives before the wait runs out.
  options.longTimeout = 200ms;
  server.route("POST", "/api/chat", [](const LoopbackRequest&, LoopbackResponseWriter& out) {
    out.startChunked(200, {{"Content-Type", "application/x-ndjson"}});
    out.writeChunk(R"({"message":{"content":"a"}})" "\n");
    // Keeps the connection open and sends nothing, for far longer than the 200 ms limit.
    out.waitForStop(5s);
  });
  std::vector<JSONValue> lines;
  try {
    client().chatStream(JSONValue::object(), [&](const JSONValue& v) { lines.push_back(v); });
    FAIL() << "a stalled answer must fail";
  } catch (const core::HttpError& e) {
    EXPECT_EQ(e.code(), core::HttpErrorCode::idleTimeout);
  }
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(OllamaClientTest, ChatStreamOfAServerThatClosesEarlyFails) {
  server.route("POST", "/api/chat", [](const LoopbackRequest&, LoopbackResponseWriter& out) {
    out.startChunked(200, {{"Content-Type", "application/x-ndjson"}});
    out.writeChunk(R"({"message":{"content":"a"}})" "\n");
    // Announces a chunk of hex 40, that is 64 bytes, but sends only 11 of them. The close then
    // falls inside a chunk and cannot pass for a normal end of the answer.
    out.writeRaw("40\r\n{\"message\":");
    out.closeConnection();
  });
  std::vector<JSONValue> lines;
  EXPECT_THROW(
      client().chatStream(JSONValue::object(), [&](const JSONValue& v) { lines.push_back(v); }),
      core::HttpError);
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(OllamaClientTest, CancellingAChatStreamEndsItWithAborted) {
  std::stop_source stop;
  server.route("POST", "/api/chat",
               LoopbackServer::stall(10s, [&] { stop.request_stop(); }));
  auto started = std::chrono::steady_clock::now();
  auto error = agentErrorOf([&] {
    client().chatStream(JSONValue::object(), [](const JSONValue&) {}, stop.get_token());
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, AgentError::aborted());
  // Far below the stall: the request itself was ended, not waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(OllamaClientTest, AConsumerFailureEndsTheStreamAndPassesThrough) {
  server.route("POST", "/api/chat",
               LoopbackServer::ndjson({R"({"message":{"content":"a"}})", R"({"message":{}})"}));
  int calls = 0;
  EXPECT_THROW(client().chatStream(JSONValue::object(),
                                   [&](const JSONValue&) {
                                     // Counts before throwing, so the final check shows that the
                                     // second line was not delivered after the failure. The
                                     // exception must arrive with its own type, not wrapped in an
                                     // AgentError.
                                     ++calls;
                                     throw std::runtime_error("consumer broke");
                                   }),
               std::runtime_error);
  EXPECT_EQ(calls, 1);
}

TEST_F(OllamaClientTest, OverlongLinesAreRefused) {
  options.maxLineBytes = 64;
  // The 200 x characters alone exceed the 64-byte limit.
  server.route("POST", "/api/chat",
               LoopbackServer::ndjson({R"({"message":{"content":")" + std::string(200, 'x') + "\"}}"}));
  try {
    chatLines();
    FAIL() << "an overlong line must fail";
  } catch (const core::HttpError& e) {
    EXPECT_EQ(e.code(), core::HttpErrorCode::lineTooLong);
  }
}

// --- download -----------------------------------------------------------------------

struct Progress {
  // Holds the arguments of one progress callback; the defaulted comparison lets a test check all
  // three at once.
  std::string status;
  std::optional<std::int64_t> completed;
  std::optional<std::int64_t> total;
  friend bool operator==(const Progress&, const Progress&) = default;
};

TEST_F(OllamaClientTest, PullReportsEveryProgressLineInOrder) {
  // Four lines give three reports, because "not json" is skipped. A line without a status reports
  // an empty one, and 2048.0 is read as the whole number 2048.
  server.route("POST", "/api/pull",
               LoopbackServer::ndjson({R"({"status":"pulling manifest"})", "not json",
                                       R"({"status":"pulling 6a0746a1ec1a","completed":512,"total":2048})",
                                       R"({"completed":2048.0,"total":2048})"}));
  std::vector<Progress> seen;
  client().pull("ollama:llama3", [&](const std::string& s, auto completed, auto total) {
    seen.push_back({s, completed, total});
  });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (Progress{"pulling manifest", std::nullopt, std::nullopt}));
  EXPECT_EQ(seen[1], (Progress{"pulling 6a0746a1ec1a", 512, 2048}));
  EXPECT_EQ(seen[2], (Progress{"", 2048, 2048}));
  // The download sends the name as given, prefix included, whereas the details request strips it.
  EXPECT_EQ(server.requests().at(0).body, R"({"name":"ollama:llama3"})");
}

TEST_F(OllamaClientTest, PullFailsOnAnErrorLineOrAnErrorPage) {
  server.route("POST", "/api/pull",
               LoopbackServer::ndjson({R"({"status":"pulling manifest"})",
                                       R"({"error":"pull model manifest: file does not exist"})"}));
  // The callback is empty while a progress line comes before the error, so pull() has to manage
  // without one.
  auto error = agentErrorOf([&] { client().pull("nope", {}); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->what(), std::string("Ollama error: pull model manifest: file does not exist"));

  // An error page is a failed download, not a finished one.
  LoopbackServer proxy;
  proxy.route("POST", "/api/pull", LoopbackServer::respond(500, kErrorPage, kHTML));
  error = agentErrorOf([&] { OllamaClient(proxy.baseUrl(), options).pull("llama3", {}); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->what(), std::string("Ollama error: HTTP 500"));
}

TEST_F(OllamaClientTest, ErrorBodiesAreCapped) {
  // The body is 100,000 bytes long, so a client that kept all of it would far exceed the bound
  // checked below.
  options.maxErrorBodyBytes = 256;
  server.route("GET", "/api/version",
               LoopbackServer::respond(500, std::string(100'000, 'e'), {{"Content-Type", "text/plain"}}));
  server.route("POST", "/api/chat",
               LoopbackServer::respond(500, std::string(100'000, 'e'), {{"Content-Type", "text/plain"}}));
  auto status = client().status();
  ASSERT_TRUE(status.error);
  // The bound is looser than the 256-byte cap and leaves room for the text around the quoted body.
  EXPECT_LT(status.error->size(), 1100u);
  auto error = agentErrorOf([&] { chatLines(); });
  ASSERT_TRUE(error);
  // The chat call does not quote plain text at all; it names just the status.
  EXPECT_EQ(error->what(), std::string("Ollama error: HTTP 500"));
}

}  // namespace
}  // namespace corvane::agent
