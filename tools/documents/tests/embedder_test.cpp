#include <gtest/gtest.h>

#include <string>

#include "corvane/agent/model/ollama_client.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/clock.h"
#include "corvane/core/json_value.h"
#include "corvane/documents/ollama_embedder.h"
#include "corvane/testing/loopback_http_server.h"

namespace corvane::documents {
namespace {

using core::JSONValue;
using testing::LoopbackRequest;
using testing::LoopbackResponseWriter;
using testing::LoopbackServer;

// Answers every embedding request with vectors [index, length of text].
void embedAnswer(const LoopbackRequest& request, LoopbackResponseWriter& out) {
  const JSONValue body = JSONValue::parse(request.body);
  JSONValue embeddings = JSONValue::array();
  double i = 0;
  for (const auto& text : *body.member("input")->arrayValue())
    embeddings.push_back(JSONValue::array({JSONValue(i++), JSONValue(static_cast<double>(text.stringValue()->size()))}));
  out.sendResponse(200, {{"Content-Type", "application/json"}},
                   JSONValue::object({{"embeddings", embeddings}}).jsonString());
}

struct EmbedderServer : ::testing::Test {
  LoopbackServer server;
  core::ManualClock clock;
  std::shared_ptr<agent::OllamaClient> client = std::make_shared<agent::OllamaClient>(server.baseUrl());
  OllamaEmbedder embedder{client, &clock};

  void SetUp() override {
    server.route("POST", "/api/show", LoopbackServer::respond(200, R"({"capabilities":["embedding"]})"));
    server.route("POST", "/api/embed", embedAnswer);
  }
  std::size_t embedRequests() const {
    std::size_t n = 0;
    for (const auto& r : server.requests()) n += r.path == "/api/embed";
    return n;
  }
};

TEST_F(EmbedderServer, BatchesOfSixtyFourInOrder) {
  std::vector<std::string> texts;
  for (int i = 0; i < 130; ++i) texts.push_back(std::string(static_cast<std::size_t>(i + 1), 'x'));
  const auto vectors = embedder.embed("nomic-embed-text", texts, {});
  ASSERT_EQ(vectors.size(), 130u);
  EXPECT_EQ(embedRequests(), 3u);
  EXPECT_EQ(vectors[64], (Vector{0, 65}));
  EXPECT_EQ(vectors[129], (Vector{1, 130}));
  for (const auto& r : server.requests())
    if (r.path == "/api/embed") {
      const JSONValue body = JSONValue::parse(r.body);
      EXPECT_EQ(body.flag("truncate"), true);
      EXPECT_EQ(body.string("model"), "nomic-embed-text");
      EXPECT_EQ(r.header("Content-Type"), "application/json");
    }
}

TEST_F(EmbedderServer, NoTextsStillChecksTheModel) {
  EXPECT_TRUE(embedder.embed("nomic-embed-text", {}, {}).empty());
  EXPECT_EQ(embedRequests(), 0u);
}

struct BadAnswer {
  const char* name;
  int status;
  std::string body;
  std::string message;
};

class EmbedAnswers : public ::testing::TestWithParam<BadAnswer> {};

TEST_P(EmbedAnswers, UnexpectedAnswersFail) {
  LoopbackServer server;
  server.route("POST", "/api/show", LoopbackServer::respond(200, R"({"capabilities":["embedding"]})"));
  server.route("POST", "/api/embed", LoopbackServer::respond(GetParam().status, GetParam().body));
  OllamaEmbedder embedder(std::make_shared<agent::OllamaClient>(server.baseUrl()));
  try {
    embedder.embed("m", {"a", "b"}, {});
    FAIL() << "no failure";
  } catch (const agent::ToolFailure& failure) {
    EXPECT_EQ(failure.message(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmbedAnswers,
    ::testing::Values(BadAnswer{"status", 404, "{}", "Ollama api/embed 404"},
                      BadAnswer{"too_few", 200, R"({"embeddings":[[1]]})", "Ollama embed: unexpected answer"},
                      BadAnswer{"missing", 200, R"({})", "Ollama embed: unexpected answer"},
                      BadAnswer{"not_array", 200, R"({"embeddings":5})", "Ollama embed: unexpected answer"}),
    [](const ::testing::TestParamInfo<BadAnswer>& p) { return p.param.name; });

TEST(Embedder, NonNumbersAreLeftOut) {
  LoopbackServer server;
  server.route("POST", "/api/show", LoopbackServer::respond(200, R"({"capabilities":["embedding"]})"));
  server.route("POST", "/api/embed",
               LoopbackServer::respond(200, R"({"embeddings":[[0.25,"x",null,0.5],"nope"]})"));
  OllamaEmbedder embedder(std::make_shared<agent::OllamaClient>(server.baseUrl()));
  const auto v = embedder.embed("m", {"a", "b"}, {});
  EXPECT_EQ(v[0], (Vector{0.25, 0.5}));
  EXPECT_TRUE(v[1].empty());
}

TEST(Embedder, RemoteModelsAndHostsAreRefused) {
  LoopbackServer server;
  server.route("POST", "/api/show", LoopbackServer::respond(200, R"({"remote_host":"https://x"})"));
  OllamaEmbedder remote(std::make_shared<agent::OllamaClient>(server.baseUrl()));
  EXPECT_THROW(remote.embed("m", {"a"}, {}), agent::ToolFailure);
  OllamaEmbedder elsewhere(std::make_shared<agent::OllamaClient>("http://192.0.2.1:11434"));
  EXPECT_THROW(elsewhere.embed("m", {"a"}, {}), agent::ToolFailure);
  EXPECT_EQ(elsewhere.resolveModel({}), std::nullopt);
  for (const auto& r : server.requests()) EXPECT_NE(r.path, "/api/embed");
}

TEST(Embedder, AutomaticChoiceIsRememberedFiveMinutes) {
  LoopbackServer server;
  server.route("GET", "/api/tags",
               LoopbackServer::respond(
                   200, R"({"models":[{"name":"llama3"},{"name":"nomic-embed-text:latest"},{"name":"mxbai-embed-large"}]})"));
  server.route("POST", "/api/show", [](const LoopbackRequest& r, LoopbackResponseWriter& out) {
    const bool embedding = JSONValue::parse(r.body).string("name") == "nomic-embed-text:latest";
    out.sendResponse(200, {}, embedding ? R"({"capabilities":["embedding"]})" : R"({"capabilities":["completion"]})");
  });
  core::ManualClock clock;
  OllamaEmbedder embedder(std::make_shared<agent::OllamaClient>(server.baseUrl()), &clock);
  EXPECT_EQ(embedder.resolveModel({}), "nomic-embed-text:latest");
  auto listings = [&] {
    std::size_t n = 0;
    for (const auto& r : server.requests()) n += r.path == "/api/tags";
    return n;
  };
  clock.advance(std::chrono::seconds(10));
  EXPECT_EQ(embedder.resolveModel({}), "nomic-embed-text:latest");
  EXPECT_EQ(listings(), 1u);
  clock.advance(std::chrono::seconds(291));
  EXPECT_EQ(embedder.resolveModel({}), "nomic-embed-text:latest");
  EXPECT_EQ(listings(), 2u);
}

TEST(Embedder, AutomaticChoiceReadsModelNamesOfAnyLengthAndCase) {
  LoopbackServer server;
  const std::string longName = std::string(1 << 20, 'x') + "-BGE-m3";
  const std::string models = R"({"models":[{"name":")" + std::string(1 << 20, 'e') + R"("},{"name":")" + longName + R"("}]})";
  server.route("GET", "/api/tags", LoopbackServer::respond(200, models));
  server.route("POST", "/api/show", LoopbackServer::respond(200, R"({"capabilities":["embedding"]})"));
  OllamaEmbedder embedder(std::make_shared<agent::OllamaClient>(server.baseUrl()));
  // Every model says it embeds, so the first name is passed over by its name alone.
  EXPECT_EQ(embedder.resolveModel({}), longName);
}

TEST_F(EmbedderServer, CancelledBeforeABatch) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_ANY_THROW(embedder.embed("m", {"a"}, stop.get_token()));
  EXPECT_EQ(embedRequests(), 0u);
}

}  // namespace
}  // namespace corvane::documents
