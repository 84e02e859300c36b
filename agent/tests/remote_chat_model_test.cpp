/*
 * Checks RemoteChatModel on top of a real ProviderBridge, with transport, clock and id source
 * replaced by test doubles. The request tests look at the body that requestBody builds and make no
 * call. The streaming tests script elements plus a response and check the resulting events: chunks
 * as they arrive, then a final message whose tool calls may be assembled from fragments in those
 * chunks. The last tests run the model through ModelStream, which works on its own thread and
 * hands events over through next().
 */
#include "corvane/agent/model/remote_chat_model.h"

#include <gtest/gtest.h>

#include "model_test_support.h"

namespace corvane::agent {
namespace {

using core::JSONValue;
using test::agentErrorOf;
using test::RecordingClock;
using test::ScriptedCall;
using test::ScriptedTransport;

JSONValue chunkElement(const char* chunkJSON) {
  return JSONValue::object({{"type", "model_chunk"}, {"chunk", JSONValue::parse(chunkJSON)}});
}

// The message sits under data, which the bridge strips off, so the model receives an object with
// just the message member.
JSONValue finalResponse(const char* messageJSON) {
  return JSONValue::object({{"success", true},
                            {"data", JSONValue::object({{"message", JSONValue::parse(messageJSON)}})}});
}

class RemoteChatModelTest : public ::testing::Test {
 protected:
  // Each call replaces the fixture's transport, so later assertions on it concern the model built
  // last.
  std::shared_ptr<RemoteChatModel> model(std::vector<ScriptedCall> script,
                                         std::string provider = "openai", bool offline = false) {
    transport = std::make_shared<ScriptedTransport>(std::move(script));
    ProviderTurn turn{"c", "b", "i", "default", "production", "nl", offline};
    return std::make_shared<RemoteChatModel>("gpt-x", std::move(provider), 128000,
                                             ProviderBridge(transport, turn, clock, ids), ids);
  }

  // When stream throws, the events collected so far are lost with this local list. A test that
  // needs them calls stream itself.
  std::vector<ModelEvent> run(const RemoteChatModel& m, const ModelRequest& request = {}) {
    std::vector<ModelEvent> events;
    m.stream(request, [&](ModelEvent e) { events.push_back(std::move(e)); });
    return events;
  }

  std::shared_ptr<ScriptedTransport> transport;
  RecordingClock clock;
  test::CountingUuidSource ids;
};

ModelRequest requestWith(std::vector<ToolDefinition> tools, std::vector<JSONValue> native = {}) {
  ModelRequest request;
  request.messages = {AgentMessage::human("hi", "h1")};
  request.tools = std::move(tools);
  request.nativeTools = std::move(native);
  return request;
}

// --- request body -------------------------------------------------------------

TEST_F(RemoteChatModelTest, RoleIsAuxiliaryWithoutAnyTools) {
  auto m = model({});
  // Without functions and native tools the role goes out as "auxiliary", whatever role the request
  // holds by default, and the tools member is left out.
  core::JSONObject body = m->requestBody(requestWith({}));
  EXPECT_EQ(body.find("role")->jsonString(), R"("auxiliary")");
  EXPECT_FALSE(body.contains("tools"));

  // One native tool is enough to send the request's own role. The functions list is then present
  // but empty.
  JSONValue native = JSONValue::object({{"type", "web_search"}});
  body = m->requestBody(requestWith({}, {native}));
  EXPECT_EQ(*body.find("role"), JSONValue("main"));
  EXPECT_EQ(*body.find("tools"),
            JSONValue::object({{"functions", JSONValue::array()}, {"native", JSONValue::array({native})}}));

  // The reverse case: one function and no native tools, with the role set explicitly. Each
  // definition is wrapped in an object of type "function", and the comparison on text also fixes
  // the order of the keys.
  ModelRequest sub = requestWith({ToolDefinition{"ls", "List files", JSONValue::object({{"type", "object"}})}});
  sub.role = ModelRequest::Role::subagent;
  body = m->requestBody(sub);
  EXPECT_EQ(*body.find("role"), JSONValue("subagent"));
  EXPECT_EQ(body.find("tools")->jsonString(),
            R"({"functions":[{"function":{"description":"List files","name":"ls","parameters":{"type":"object"}},"type":"function"}],"native":[]})");
}

TEST_F(RemoteChatModelTest, CallOptionsCarryLimitsStopsAndAnthropicCaching) {
  ModelRequest request = requestWith({});
  // Ten stop strings go in and only the first eight, s0 to s7, are sent.
  for (int i = 0; i < 10; ++i) request.stop.push_back("s" + std::to_string(i));
  request.maxOutputTokens = 4096;
  request.reasoningEffort = "high";
  core::JSONObject body = model({})->requestBody(request);
  EXPECT_EQ(body.find("callOptions")->jsonString(),
            R"({"maxOutputTokens":4096,"stop":["s0","s1","s2","s3","s4","s5","s6","s7"]})");
  EXPECT_EQ(body.find("model")->jsonString(), R"({"identifier":"gpt-x","reasoningEffort":"high"})");

  // The provider name is matched without regard to case. The caching entry is added even though
  // the request sets no limit or stops.
  body = model({}, "AnThRoPiC")->requestBody(requestWith({}));
  EXPECT_EQ(body.find("callOptions")->jsonString(), R"({"cache_control":{"type":"ephemeral"}})");
  EXPECT_EQ(body.find("model")->jsonString(), R"({"identifier":"gpt-x"})");

  // With nothing to carry, callOptions is omitted instead of being sent as an empty object.
  body = model({}, "google")->requestBody(requestWith({}));
  EXPECT_FALSE(body.contains("callOptions"));
}

TEST_F(RemoteChatModelTest, AnAnswersReasoningPartsAreNotSentBack) {
  // Only the first part is dropped from an answer. The third stays, because its thought member is
  // the string "true" and not the boolean.
  JSONValue parts = JSONValue::parse(
      R"([{"type":"thought","thought":true,"text":"hmm"},{"type":"text","text":"hi"},{"thought":"true"}])");
  AgentMessage answer = AgentMessage::ai("");
  answer.content = parts;
  AgentMessage human = AgentMessage::human("", "h2");
  human.content = parts;
  ModelRequest request;
  request.messages = {human, answer};
  core::JSONObject body = model({})->requestBody(request);
  const auto& messages = *body.find("messages")->arrayValue();
  ASSERT_EQ(messages.size(), 2u);
  // The same parts in a human message go out unchanged; the filter concerns answers only.
  EXPECT_EQ(messages[0], human.toJSON());
  EXPECT_EQ(*messages[1].member("data")->member("content"),
            JSONValue::parse(R"([{"type":"text","text":"hi"},{"thought":"true"}])"));
}

// --- streaming --------------------------------------------------------------------

TEST_F(RemoteChatModelTest, ChunksStreamAndFragmentsAssembleIntoTheFinalCalls) {
  // Five elements give three chunk events. The "status" element has the wrong type and the bare
  // "model_chunk" has no chunk, so both are skipped without an error.
  auto m = model({ScriptedCall::answer(
      finalResponse(R"({"type":"ai","data":{"id":"m1","content":"Let me look."}})"),
      {chunkElement(R"({"id":"m1","content":"Let me look."})"),
       JSONValue::object({{"type", "status"}, {"chunk", JSONValue::parse(R"({"content":"no"})")}}),
       JSONValue::object({{"type", "model_chunk"}}),
       chunkElement(R"({"tool_call_chunks":[{"index":0,"id":"c1","name":"ls","args":"{\"pa"}]})"),
       chunkElement(R"({"tool_call_chunks":[{"index":0,"args":"th\":\"/tmp\"}"}]})")})});
  auto events = run(*m);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].asChunk().text, "Let me look.");
  EXPECT_EQ(events[0].asChunk().messageID, "m1");
  EXPECT_TRUE(events[1].isChunk());
  EXPECT_TRUE(events[2].isChunk());
  ASSERT_TRUE(events[3].isFinal());
  const AgentMessage& answer = events[3].asFinal();
  EXPECT_EQ(answer.id, "m1");
  EXPECT_EQ(answer.text(), "Let me look.");
  ASSERT_EQ(answer.toolCalls.size(), 1u);
  // The final message lists no tool calls, so the fragments supply them. Both have index 0, so
  // their args are joined: {"pa and th":"/tmp"} become {"path":"/tmp"}. The id and name come from
  // the first fragment, as the second has neither.
  EXPECT_EQ(answer.toolCalls[0], (ToolCall{"c1", "ls", JSONValue::parse(R"({"path":"/tmp"})")}));
  EXPECT_EQ(transport->modes(), std::vector<std::string>{"model"});
}

TEST_F(RemoteChatModelTest, ToolCallsOfTheFinalMessageWinOverFragments) {
  auto m = model({ScriptedCall::answer(
      finalResponse(R"({"type":"ai","data":{"id":"m1","content":"",
                        "tool_calls":[{"id":"k9","name":"read","args":{"p":1}}]}})"),
      {chunkElement(R"({"tool_call_chunks":[{"index":0,"id":"c1","name":"ls","args":"{}"}]})")})});
  auto events = run(*m);
  ASSERT_EQ(events.size(), 2u);
  // The streamed call c1 disappears entirely; the two sources are not merged.
  EXPECT_EQ(events[1].asFinal().toolCalls,
            std::vector<ToolCall>{(ToolCall{"k9", "read", JSONValue::parse(R"({"p":1})")})});
}

TEST_F(RemoteChatModelTest, AnUnstreamedAnswerArrivesAsOneChunkFirst) {
  // No elements are scripted, so the model makes a chunk from the final text itself. A consumer
  // that shows only chunks therefore still gets the answer. The response also lacks data, so the
  // bridge passes it on whole.
  auto m = model({ScriptedCall::answer(
      JSONValue::parse(R"({"message":{"type":"ai","data":{"id":"m7","content":[{"type":"text","text":"Hallo"}]}}})"))});
  auto events = run(*m);
  ASSERT_EQ(events.size(), 2u);
  ASSERT_TRUE(events[0].isChunk());
  EXPECT_EQ(events[0].asChunk().text, "Hallo");
  EXPECT_EQ(events[0].asChunk().leadingText(), "Hallo");
  EXPECT_EQ(events[0].asChunk().messageID, "m7");
  EXPECT_TRUE(events[0].asChunk().reasoning.empty());
  EXPECT_EQ(events[1].asFinal().id, "m7");

  // With streamed fragments and no text the answer gets no extra chunk.
  auto quiet = model({ScriptedCall::answer(
      finalResponse(R"({"type":"ai","data":{"id":"m8","content":"Zal ik kijken?"}})"),
      {chunkElement(R"({"tool_call_chunks":[{"index":0,"name":"ls","args":""}]})")})});
  events = run(*quiet);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].asChunk().toolCallChunks.size() == 1);
  ASSERT_EQ(events[1].asFinal().toolCalls.size(), 1u);
  // Empty argument text counts as a call without arguments and becomes an empty object instead of
  // a parse error.
  EXPECT_EQ(events[1].asFinal().toolCalls[0].args, JSONValue::object());
  // The fragment had no id, so the call is given one.
  EXPECT_TRUE(events[1].asFinal().toolCalls[0].id.starts_with("call_"));
}

TEST_F(RemoteChatModelTest, AnUnreadableFinalMessageIsAModelError) {
  // Three ways to be unreadable: no message at all, a message of unknown type, and a message that
  // is a string instead of an object.
  const char* responses[] = {R"({"data":{}})", R"({"data":{"message":{"type":"robot","data":{}}}})",
                             R"({"message":"Hallo"})"};
  for (const char* response : responses) {
    auto m = model({ScriptedCall::answer(JSONValue::parse(response))});
    std::vector<ModelEvent> events;
    auto error = agentErrorOf([&] { events = run(*m); });
    ASSERT_TRUE(error) << response;
    EXPECT_EQ(*error, AgentError::model("Het model gaf een onleesbaar antwoord."));
  }
}

TEST_F(RemoteChatModelTest, FailuresArriveAsAgentErrorsAfterTheChunks) {
  auto m = model({ScriptedCall::fail(AgentError::provider("unavailable", "weg"),
                                     {chunkElement(R"({"content":"Hal"})")})});
  std::vector<ModelEvent> events;
  auto error = agentErrorOf([&] {
    // Calls stream directly, because the chunk delivered before the failure must survive the
    // exception. The provider error then arrives unchanged and no final event follows.
    m->stream({}, [&](ModelEvent e) { events.push_back(std::move(e)); });
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, AgentError::provider("unavailable", "weg"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(transport->calls(), 1u) << "no retry once an element arrived";

  auto offline = model({ScriptedCall::answer(JSONValue::object())}, "openai", true);
  error = agentErrorOf([&] { run(*offline); });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, AgentError::offline());
  EXPECT_EQ(transport->calls(), 0u);
}

TEST_F(RemoteChatModelTest, AConsumerFailureStopsTheCallAndIsReported) {
  // A hanging call does not end by itself, so this test finishes only if the consumer's failure
  // stops it.
  ScriptedCall call = ScriptedCall::hang({chunkElement(R"({"content":"a"})")});
  // The consumer now throws on a thread other than the one that called stream, so the exception
  // has to be carried back. It must arrive with its own type, not as an AgentError.
  call.fromOtherThread = true;
  auto m = model({call});
  EXPECT_THROW(m->stream({}, [](ModelEvent) { throw std::runtime_error("screen gone"); }),
               std::runtime_error);
}

TEST_F(RemoteChatModelTest, ModelStreamDeliversEventsFromAnotherThread) {
  ScriptedCall call = ScriptedCall::answer(
      finalResponse(R"({"type":"ai","data":{"id":"m1","content":"ab"}})"),
      {chunkElement(R"({"content":"a"})"), chunkElement(R"({"content":"b"})")});
  call.fromOtherThread = true;
  auto stream = ModelStream::start(model({call}), ModelRequest{});
  std::string text;
  std::optional<AgentMessage> final;
  // An empty result from next() marks the end of the stream and ends the loop.
  while (auto event = stream.next()) {
    if (event->isChunk()) text += event->asChunk().text;
    if (event->isFinal()) final = event->asFinal();
  }
  // Would read "abab" if the final text were sent as an extra chunk although text had already been
  // streamed.
  EXPECT_EQ(text, "ab");
  ASSERT_TRUE(final);
  EXPECT_EQ(final->text(), "ab");
}

TEST_F(RemoteChatModelTest, DroppingAModelStreamStopsTheTransportCall) {
  auto m = model({ScriptedCall::hang({chunkElement(R"({"content":"a"})")})});
  {
    auto stream = ModelStream::start(m, ModelRequest{});
    auto first = stream.next();
    ASSERT_TRUE(first && first->isChunk());
    // Waits until the call really hangs, so that the stream is destroyed during a pending call and
    // not before or after it.
    transport->waitUntilWaiting();
  }  // joins the worker: the hanging call must have been stopped
  EXPECT_EQ(transport->calls(), 1u);

  auto again = model({ScriptedCall::hang()});
  std::stop_source caller;
  // Here the stop comes from the caller's own token while the stream object stays alive.
  auto stream = ModelStream::start(again, ModelRequest{}, caller.get_token());
  transport->waitUntilWaiting();
  caller.request_stop();
  // The abort happens in the worker, and next() rethrows it on the consumer's thread instead of
  // reporting a normal end.
  auto error = agentErrorOf([&] { stream.next(); });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, AgentError::aborted());
}

}  // namespace
}  // namespace corvane::agent
