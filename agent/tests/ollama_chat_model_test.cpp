/*
 * Checks the Ollama chat model in three ways: the request body it builds, the server messages it
 * makes from a conversation, and the events and errors it gives while streaming. Body and mapping
 * tests only compare values and need no server route. Streaming tests first register an answer for
 * /api/chat on the loopback server, then run a model from the fixture and look at the collected
 * events or the thrown error. The models share the fixture's client, which is bound to that
 * server's address, and its counting id source.
 */
#include "corvane/agent/model/ollama_chat_model.h"

#include <gtest/gtest.h>

#include <set>

#include "corvane/testing/loopback_http_server.h"
#include "model_test_support.h"

namespace corvane::agent {
namespace {

using core::JSONValue;
using test::agentErrorOf;
using testing::LoopbackServer;
using namespace std::chrono_literals;

// Bare base64 without a data-URL prefix. The inputs put the prefix in front, and the expected
// "images" lists hold exactly these strings.
const std::string kRed = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
const std::string kBlue = "R0lGODlhAQABAIAAAAUEBAAAACwAAAAAAQABAAACAkQBADs=";

// Builds the content as a list of parts, text first and then one part per URL in the given order,
// so the tests can check that image order is kept.
AgentMessage humanWithImages(std::string text, std::vector<std::string> urls) {
  AgentMessage message = AgentMessage::human("", "h1");
  JSONValue parts = JSONValue::array({JSONValue::object({{"type", "text"}, {"text", text}})});
  for (auto& url : urls) {
    parts.push_back(JSONValue::object(
        {{"type", "image_url"}, {"image_url", JSONValue::object({{"url", url}})}}));
  }
  message.content = parts;
  return message;
}

// The id is repeated in the text, so results can be told apart after mapping. The media type is
// written as image/png for either image; the expected output holds just the base64 part, so this
// label does not show there.
AgentMessage toolResultWithImage(std::string id, std::string image) {
  AgentMessage message = AgentMessage::tool("", id, "screenshot", false);
  message.content = JSONValue::array(
      {JSONValue::object({{"type", "text"}, {"text", "shot " + id}}),
       JSONValue::object({{"type", "image_url"}, {"image_url", "data:image/png;base64," + image}})});
  return message;
}

// A message without a role becomes "?" instead of being skipped, so the list keeps one entry per
// message and the positions still match.
std::vector<std::string> roles(const JSONValue::Array& messages) {
  std::vector<std::string> out;
  for (const auto& m : messages) out.push_back(m.string("role").value_or("?"));
  return out;
}

class OllamaChatModelTest : public ::testing::Test {
 protected:
  // The "ollama:" prefix is expected to be gone from the identifier and from the "model" field,
  // while the colon inside "qwen3:8b" stays.
  OllamaChatModel model(bool vision = false, bool thinking = true) {
    return OllamaChatModel("ollama:qwen3:8b", client, 16384, vision, thinking, ids);
  }

  // Works because stream() hands over its events before it returns. If it throws, the collected
  // events are lost with the local vector, so the failure test collects its own.
  std::vector<ModelEvent> run(const OllamaChatModel& m, const ModelRequest& request = {}) {
    std::vector<ModelEvent> events;
    m.stream(request, [&](ModelEvent e) { events.push_back(std::move(e)); });
    return events;
  }

  // Must stay above `client`, whose initializer asks the server for its address; members are
  // initialized in the order of declaration.
  LoopbackServer server;
  std::shared_ptr<OllamaClient> client = std::make_shared<OllamaClient>(server.baseUrl());
  test::CountingUuidSource ids;
};

TEST(OllamaChatModelContext, ContextTokensFollowTheReportedLength) {
  // A length below 2048 counts as unknown and gives 8192, so 2047 yields more than 2048 does. From
  // 2048 on the length is used as it is, up to a ceiling of 32768.
  struct Case {
    std::optional<std::int64_t> length;
    int tokens;
  } cases[] = {{std::nullopt, 8192}, {1024, 8192}, {2047, 8192}, {2048, 2048},
               {4096, 4096},         {32768, 32768}, {131072, 32768}};
  for (const auto& c : cases) {
    EXPECT_EQ(OllamaChatModel::contextTokensFor(c.length), c.tokens) << c.length.value_or(-1);
  }
}

TEST_F(OllamaChatModelTest, AnswersTheChatModelQuestions) {
  auto m = model();
  EXPECT_EQ(m.identifier(), "qwen3:8b");
  EXPECT_EQ(m.provider(), "Ollama");
  EXPECT_TRUE(m.isLocal());
  EXPECT_EQ(m.maxInputTokens(), 16384);

  // A model built from its details takes its flags from them and its context from the same rule as
  // above: 131072 is cut to 32768. The thinking flag was left unset and reads as false.
  OllamaModelInfo info;
  info.name = "llava";
  info.supportsVision = true;
  info.contextLength = 131072;
  OllamaChatModel fromInfo(client, info);
  EXPECT_EQ(fromInfo.contextTokens(), 32768);
  EXPECT_TRUE(fromInfo.supportsVision());
  EXPECT_FALSE(fromInfo.supportsThinking());
}

TEST_F(OllamaChatModelTest, ThinkFollowsTheEffortForThinkingModelsOnly) {
  struct Case {
    std::optional<std::string> effort;
    // The effort is compared with case: "Medium" does not count as "medium" and gives false, like
    // a missing effort.
    bool think;
  } cases[] = {{"high", true}, {"medium", true}, {"Medium", false}, {"low", false}, {std::nullopt, false}};
  for (const auto& c : cases) {
    ModelRequest request;
    request.reasoningEffort = c.effort;
    // The dereference needs the key to be there, so a thinking model must be sent an explicit
    // false, not a body without "think".
    EXPECT_EQ(*model().requestBody(request).member("think"), JSONValue(c.think))
        << c.effort.value_or("none");
    // The server refuses "think" for a model without thinking support.
    EXPECT_FALSE(model(false, false).requestBody(request).member("think"));
  }
}

TEST_F(OllamaChatModelTest, BodyCarriesOptionsAndToolsOnlyWhenGiven) {
  ModelRequest request;
  request.messages = {AgentMessage::system("Be brief."), AgentMessage::human("Hi", "h1")};
  // The native tool and the subagent role are set to show that neither of them reaches the body.
  request.nativeTools = {JSONValue::object({{"type", "web_search"}})};
  request.role = ModelRequest::Role::subagent;
  // Comparing the whole text makes any extra key fail the test. Without a given maximum,
  // num_predict is 8192.
  EXPECT_EQ(model(false, false).requestBody(request).jsonString(),
            R"({"messages":[{"content":"Be brief.","role":"system"},{"content":"Hi","role":"user"}],)"
            R"("model":"qwen3:8b","options":{"num_ctx":16384,"num_predict":8192},"stream":true})");

  // The given maximum replaces 8192 and num_ctx stays. Stop strings belong inside "options",
  // whereas tools sit at the top level of the body.
  request.maxOutputTokens = 512;
  request.stop = {"</done>", "###"};
  request.tools = {ToolDefinition{"ls", "List", JSONValue::object({{"type", "object"}})}};
  JSONValue body = model(false, false).requestBody(request);
  EXPECT_EQ(body.member("options")->jsonString(),
            R"({"num_ctx":16384,"num_predict":512,"stop":["</done>","###"]})");
  EXPECT_EQ(body.member("tools")->jsonString(),
            R"([{"function":{"description":"List","name":"ls","parameters":{"type":"object"}},"type":"function"}])");
}

TEST_F(OllamaChatModelTest, MessagesMapRolesToolCallsAndEmptyResults) {
  AgentMessage answer = AgentMessage::ai("Kijken.", {ToolCall{"c1", "ls", JSONValue::object({{"path", "/"}})}});
  AgentMessage empty = AgentMessage::tool("", "c1", "", false);
  empty.name.reset();
  auto messages = OllamaChatModel::serverMessages({answer, empty}, false);
  ASSERT_EQ(messages.size(), 2u);
  // The arguments go out as a JSON object, not as text, and the call id "c1" is not sent.
  EXPECT_EQ(messages[0].jsonString(),
            R"({"content":"Kijken.","role":"assistant","tool_calls":[{"function":{"arguments":{"path":"/"},"name":"ls"}}]})");
  // The raw string needs the delimiter j because the text itself contains a parenthesis followed
  // by a quote, which would end a plain raw string. An empty result gets a placeholder text, and a
  // missing name becomes "".
  EXPECT_EQ(messages[1].jsonString(), R"j({"content":"(no text output)","role":"tool","tool_name":""})j");
}

TEST_F(OllamaChatModelTest, VisionSendsPastedImagesAndGathersToolImages) {
  // The web address between the two data URLs must be left out: the expected images are kRed and
  // kBlue, in that order.
  std::vector<AgentMessage> history = {
      humanWithImages("Wat zie je?", {"data:image/png;base64," + kRed, "https://example.org/cat.png",
                                      "data:image/gif;base64," + kBlue}),
      AgentMessage::ai("", {ToolCall{"c1", "screenshot", JSONValue::object()}}),
      toolResultWithImage("c1", kRed),
      toolResultWithImage("c2", kBlue),
      AgentMessage::ai("Klaar."),
  };
  auto messages = OllamaChatModel::serverMessages(history, true);
  // Five messages become six: the images of both tool results are gathered in one extra user
  // message at index 4, after the whole run of results and before the next answer.
  EXPECT_EQ(roles(messages),
            (std::vector<std::string>{"user", "assistant", "tool", "tool", "user", "assistant"}));
  EXPECT_EQ(*messages[0].member("images"), JSONValue::array({kRed, kBlue}));
  EXPECT_FALSE(messages[2].member("images"));
  EXPECT_EQ(messages[2].string("content"), "shot c1");
  EXPECT_EQ(messages[4].string("content"), "Images from the tool results above:");
  EXPECT_EQ(*messages[4].member("images"), JSONValue::array({kRed, kBlue}));

  // A trailing run of tool results is followed by its images too.
  history.pop_back();
  EXPECT_EQ(roles(OllamaChatModel::serverMessages(history, true)).back(), "user");

  // Without vision the images are dropped and the extra user message is not made, so the four
  // messages left in the history stay four.
  auto blind = OllamaChatModel::serverMessages(history, false);
  EXPECT_EQ(roles(blind), (std::vector<std::string>{"user", "assistant", "tool", "tool"}));
  for (const auto& m : blind) EXPECT_FALSE(m.member("images"));
}

TEST_F(OllamaChatModelTest, StreamYieldsTextAndThinkingThenTheWholeAnswer) {
  // The third line holds five tool calls of which three survive: the one without a name and the
  // one without a function are dropped. Arguments sent as text are parsed, and text that is not
  // JSON becomes an empty object.
  server.route("POST", "/api/chat", LoopbackServer::ndjson({
      R"({"message":{"role":"assistant","content":"","thinking":"Eens kijken"}})",
      R"({"message":{"role":"assistant","content":"Ik kijk "}})",
      R"({"message":{"role":"assistant","content":"even.","tool_calls":[)"
      R"({"function":{"name":"ls","arguments":{"path":"/tmp"}}},)"
      R"({"id":"given","function":{"name":"read","arguments":"{\"file\":\"a\"}"}},)"
      R"({"function":{"name":"grep","arguments":"not json"}},)"
      R"({"function":{"arguments":{}}},)"
      R"({"name":"no function"}]}})",
      R"({"done":true,"done_reason":"stop","eval_count":42,"prompt_eval_count":7})"}));
  auto events = run(model());
  // Three chunks and the final answer; the "done" line gives no chunk of its own.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].asChunk().reasoning, "Eens kijken");
  EXPECT_EQ(events[0].asChunk().text, "");
  EXPECT_EQ(events[1].asChunk().text, "Ik kijk ");
  EXPECT_EQ(events[1].asChunk().leadingText(), "Ik kijk ");
  // Tool calls are not announced in the chunks; they appear only in the final answer.
  EXPECT_TRUE(events[2].asChunk().toolCallChunks.empty());
  const std::string messageId = *events[0].asChunk().messageID;
  EXPECT_EQ(messageId.size(), 36u);
  EXPECT_EQ(events[2].asChunk().messageID, messageId);

  const AgentMessage& answer = events[3].asFinal();
  EXPECT_EQ(answer.id, messageId);
  EXPECT_EQ(answer.role, AgentMessage::Role::ai);
  EXPECT_EQ(answer.content, JSONValue("Ik kijk even."));
  EXPECT_EQ(answer.additionalKwargs, JSONValue::object({{"reasoning_content", "Eens kijken"}}));
  ASSERT_EQ(answer.toolCalls.size(), 3u);
  EXPECT_EQ(answer.toolCalls[0].name, "ls");
  EXPECT_EQ(answer.toolCalls[0].args, JSONValue::object({{"path", "/tmp"}}));
  // 17 is the 5 characters of "call_" plus 12 more. A call that brings its own id, like "given"
  // below, keeps it.
  EXPECT_EQ(answer.toolCalls[0].id.size(), 17u);
  EXPECT_TRUE(answer.toolCalls[0].id.starts_with("call_"));
  EXPECT_EQ(answer.toolCalls[1], (ToolCall{"given", "read", JSONValue::object({{"file", "a"}})}));
  EXPECT_EQ(answer.toolCalls[2].args, JSONValue::object());
  // The token counts 42 and 7 in the "done" line are not stored in usageMetadata.
  EXPECT_FALSE(answer.toolCallID || answer.name || answer.status || answer.responseMetadata ||
               answer.usageMetadata || answer.requestOnly);

  auto sent = JSONValue::parse(server.requests().at(0).body);
  EXPECT_EQ(sent.string("model"), "qwen3:8b");
}

TEST_F(OllamaChatModelTest, MadeToolCallIdsAreUniqueAcrossAnswers) {
  server.route("POST", "/api/chat", LoopbackServer::ndjson({
      R"({"message":{"tool_calls":[{"function":{"name":"ls"}},{"function":{"name":"ls"}}]}})",
      R"({"done":true})"}));
  auto m = model();
  std::set<std::string> seen;
  for (int turn = 0; turn < 3; ++turn) {
    // Each turn gets the same two calls without ids, so three turns must give 3 x 2 = 6 different
    // made ids.
    for (const auto& call : m.complete({}).toolCalls) seen.insert(call.id);
  }
  EXPECT_EQ(seen.size(), 6u);
}

TEST_F(OllamaChatModelTest, AThinkingOnlyTurnEndsWithEmptyContent) {
  server.route("POST", "/api/chat",
               LoopbackServer::ndjson({R"({"message":{"thinking":"hmm"}})", R"({"done":true})"}));
  AgentMessage answer = model().complete({});
  // The content is an empty string, not null or missing, and the thinking is kept beside it.
  EXPECT_EQ(answer.content, JSONValue(""));
  EXPECT_EQ(answer.additionalKwargs, JSONValue::object({{"reasoning_content", "hmm"}}));
}

TEST_F(OllamaChatModelTest, AServerErrorKeepsEarlierChunksAndSendsNoFinal) {
  server.route("POST", "/api/chat",
               LoopbackServer::ndjson({R"({"message":{"content":"a"}})", R"({"message":{"content":"b"}})",
                                       R"({"error":"context too long"})"}));
  // Declared outside the call so that the chunks delivered before the error can still be checked
  // after it.
  std::vector<ModelEvent> events;
  auto error = agentErrorOf([&] {
    model().stream({}, [&](ModelEvent e) { events.push_back(std::move(e)); });
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, AgentError::model("Ollama error: context too long"));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].isChunk() && events[1].isChunk());
}

TEST_F(OllamaChatModelTest, CancellingTheStreamEndsTheRequest) {
  server.route("POST", "/api/chat", LoopbackServer::stall(10s));
  auto started = std::chrono::steady_clock::now();
  {
    auto stream = ModelStream::start(std::make_shared<OllamaChatModel>(model()), ModelRequest{});
    // Waits until the request has reached the server, so that the cancel hits a running request
    // and not one still to be sent.
    ASSERT_TRUE(server.waitForRequests(1));
    stream.cancel();
    EXPECT_FALSE(stream.next());
  }
  // Measured after the stream has left its scope, so time spent in its destructor counts too.
  // Waiting out the 10 s stall would exceed the limit.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

  std::stop_source stop;
  // Here the stream call blocks this thread, so the stop has to come from the server's side. A
  // direct call reports it as an aborted error, where the stream above just ends.
  server.route("POST", "/api/chat", LoopbackServer::stall(10s, [&] { stop.request_stop(); }));
  auto error = agentErrorOf([&] { model().stream({}, [](ModelEvent) {}, stop.get_token()); });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, AgentError::aborted());
}

}  // namespace
}  // namespace corvane::agent
