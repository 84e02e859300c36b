/*
 * Checks the JSON exchanged directly with Gemini Live in both directions: the set-up, audio,
 * content and tool messages built for sending, and the server messages read by direct::parse.
 * Outgoing text is parsed again as a JSONValue, so the assertions look at its structure and not at
 * its spelling. Incoming messages end up in the relay's Message type, whose kind tells whether its
 * event is worth reading. A last table covers which pairs of scheme and host are accepted for the
 * endpoint.
 */
#include "voice/protocol/gemini_direct.h"

#include <gtest/gtest.h>

#include "corvane/core/base64.h"

namespace corvane::voice {
namespace {

using core::JSONValue;

// The set-up test takes its expected instruction and function names from this value, so a change
// to the tools here moves the expectation along with it.
NativeVoiceConfiguration configuration() {
  return NativeVoiceConfiguration::decode(
      JSONValue::parse(R"({"model":"gemini-live","geminiVoice":"Kore"})"), "Wees kort.", {}, "nl",
      JSONValue::parse(R"({"tools":[{"name":"personal_knowledge"},{"name":"search_documents"}]})"), std::nullopt);
}

TEST(GeminiDirectTest, TheSetUpNamesTheModelVoiceInstructionToolsAndTranscriptions) {
  const NativeVoiceConfiguration c = configuration();
  const JSONValue message = JSONValue::parse(direct::setupMessage(c));
  const JSONValue* setup = message.member("setup");
  // Stops the test on a missing set-up, as the lines below dereference the pointer.
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->string("model"), "models/gemini-3.8-live");
  const JSONValue* generation = setup->member("generationConfig");
  EXPECT_EQ(*generation->member("responseModalities")->element(0), JSONValue("AUDIO"));
  EXPECT_EQ(generation->member("speechConfig")->member("voiceConfig")->member("prebuiltVoiceConfig")->string("voiceName"),
            "Kore");
  // Compared with the configuration's own text and not with the literal passed to decode, so the
  // message must carry the instruction exactly as the configuration composes it.
  EXPECT_EQ(setup->member("systemInstruction")->member("parts")->element(0)->string("text"), c.sessionInstruction());
  // Google Search first, then one tool per function.
  const JSONValue* tools = setup->member("tools");
  // With n function names the array holds n + 1 entries, so function 0 is found at index 1.
  ASSERT_EQ(tools->arrayValue()->size(), 1 + c.geminiFunctionNames().size());
  EXPECT_NE(tools->element(0)->member("googleSearch"), nullptr);
  EXPECT_EQ(tools->element(1)->member("functionDeclarations")->element(0)->string("name"), c.geminiFunctionNames()[0]);
  EXPECT_NE(setup->member("inputAudioTranscription"), nullptr);
  EXPECT_NE(setup->member("outputAudioTranscription"), nullptr);
}

TEST(GeminiDirectTest, ServerMessagesBecomeTheEventsOfTheRelay) {
  // 480 bytes become 640 characters of base64 in the audio case below, and must come back as 480.
  const std::string audio = core::base64Encode(core::Bytes(480, 2));
  struct Case {
    std::string text;
    relay::Message::Kind kind;
    // Null where there is no event to inspect; the loop tests it before calling.
    std::function<void(const GeminiLiveEvent&)> check;
  };
  // The audio case joins two literals around the base64 text, which is why Case holds a
  // std::string and not a pointer.
  const std::vector<Case> cases = {
      {R"({"setupComplete":{}})", relay::Message::Kind::ready, nullptr},
      {R"({"serverContent":{"inputTranscription":{"text":"Hoi"},"turnComplete":true},"usageMetadata":{"promptTokenCount":4,"responseTokenCount":6}})",
       relay::Message::Kind::event,
       [](const GeminiLiveEvent& e) {
         EXPECT_EQ(e.inputTranscript, "Hoi");
         EXPECT_TRUE(e.turnComplete);
         // The counts come from usageMetadata, which stands beside serverContent and not inside
         // it, so one message fills transcript, turn end and usage in a single event.
         EXPECT_EQ(e.inputTokens, 4);
         EXPECT_EQ(e.outputTokens, 6);
       }},
      {R"({"serverContent":{"modelTurn":{"parts":[{"inlineData":{"mimeType":"audio/pcm;rate=24000","data":")" + audio +
           R"("}}]},"interrupted":true}})",
       relay::Message::Kind::event,
       [](const GeminiLiveEvent& e) {
         // A failed ASSERT leaves only this lambda, which is enough to protect the index on the
         // next line.
         ASSERT_EQ(e.audio.size(), 1u);
         EXPECT_EQ(e.audio[0].size(), 480u);
         EXPECT_TRUE(e.interrupted);
       }},
      {R"({"toolCall":{"functionCalls":[{"id":"c1","name":"personal_knowledge","args":{"query":"x"}}]}})",
       relay::Message::Kind::event,
       [](const GeminiLiveEvent& e) {
         ASSERT_EQ(e.functionCalls.size(), 1u);
         EXPECT_EQ(e.functionCalls[0].id, "c1");
         // The arguments are handed on as JSON text, so they are parsed here before the query can
         // be read.
         EXPECT_EQ(JSONValue::parse(e.functionCalls[0].arguments).string("query"), "x");
       }},
      {R"({"toolCallCancellation":{"ids":["c1"]}})", relay::Message::Kind::event,
       [](const GeminiLiveEvent& e) { EXPECT_EQ(e.cancelledCalls, std::vector<std::string>{"c1"}); }},
      {R"({"goAway":{"timeLeft":"10s"}})", relay::Message::Kind::ignored, nullptr},
      {R"({"error":{"code":500}})", relay::Message::Kind::failure, nullptr},
      {"not json", relay::Message::Kind::failure, nullptr},
      {"[1]", relay::Message::Kind::failure, nullptr},
  };
  for (const Case& c : cases) {
    const relay::Message message = direct::parse(c.text);
    // Text that is no JSON and JSON that is no object must both return a failure; an exception
    // from parse would fail the test.
    EXPECT_EQ(message.kind, c.kind) << c.text;
    if (c.check) c.check(message.event);
  }
  // A message of no event is named by its kind alone, for the log.
  const std::pair<const char*, const char*> others[] = {
      {R"({"goAway":{"timeLeft":"10s"}})", "goAway"},
      {R"({"sessionResumptionUpdate":{"newHandle":"h","resumable":true}})", "sessionResumptionUpdate"},
  };
  // Compared as an optional, so a missing name fails the comparison instead of being dereferenced.
  for (const auto& [text, kind] : others) EXPECT_EQ(direct::parse(text).otherKind, std::optional<std::string>(kind)) << text;
  // Messages that become an event or a ready leave otherKind empty.
  EXPECT_EQ(direct::parse(R"({"serverContent":{"turnComplete":true}})").otherKind, std::nullopt);
  EXPECT_EQ(direct::parse(R"({"setupComplete":{}})").otherKind, std::nullopt);
}

TEST(GeminiDirectTest, ClientMessagesCarryAudioContentAndWholeToolOutputs) {
  const JSONValue audio = JSONValue::parse(direct::audioMessage(core::Bytes{1, 2, 3}));
  // Audio goes out marked as 16000 Hz, while the server audio in the cases above is marked 24000
  // Hz.
  EXPECT_EQ(audio.member("realtimeInput")->member("audio")->string("mimeType"), "audio/pcm;rate=16000");
  EXPECT_EQ(core::base64Decode(audio.member("realtimeInput")->member("audio")->string("data").value_or("")),
            (core::Bytes{1, 2, 3}));

  // A part with undecodable data is dropped; its turn stays, without parts.
  const std::vector<relay::Turn> turns = {
      {"user", {JSONValue::object({{"inlineData", JSONValue::object({{"mimeType", "application/pdf"}, {"data", "%%"}})}})}},
      {"model",
       {JSONValue::object({{"text", "Eerder"}}),
        JSONValue::object({{"inlineData", JSONValue::object({{"mimeType", "image/png"}, {"data", "AAE="}})}}),
        JSONValue::object({{"other", 1}})}}};
  const JSONValue content = JSONValue::parse(direct::contentMessage(turns, false));
  const JSONValue* sent = content.member("clientContent");
  EXPECT_EQ(sent->flag("turnComplete"), false);
  ASSERT_EQ(sent->member("turns")->arrayValue()->size(), 2u);
  EXPECT_TRUE(sent->member("turns")->element(0)->member("parts")->arrayValue()->empty());
  EXPECT_EQ(sent->member("turns")->element(1)->string("role"), "model");
  // Three parts go in. The one holding only the key "other" is dropped, which leaves the text at
  // index 0 and the image at index 1.
  ASSERT_EQ(sent->member("turns")->element(1)->member("parts")->arrayValue()->size(), 2u);
  EXPECT_EQ(sent->member("turns")->element(1)->member("parts")->element(1)->member("inlineData")->string("data"), "AAE=");

  // Longer than the output that relay::toolResponseMessage shortens in its own test; the direct
  // message must keep all 300000 characters.
  const std::string output(300000, 'a');
  const JSONValue tool = JSONValue::parse(direct::toolResponseMessage("c1", "personal_knowledge", output));
  const JSONValue* response = tool.member("toolResponse")->member("functionResponses")->element(0);
  EXPECT_EQ(response->string("id"), "c1");
  EXPECT_EQ(response->string("name"), "personal_knowledge");
  EXPECT_EQ(response->member("response")->string("content")->size(), 300000u);
}

TEST(GeminiDirectTest, OnlyASecureOrLocalEndpointIsOpened) {
  // In these cases plain ws passes for the two local hosts only. The https scheme is refused even
  // for a local host, and an empty host even with wss.
  const std::vector<std::tuple<std::string, std::string, bool>> cases = {
      {"wss", "live.example.test", true}, {"ws", "127.0.0.1", true},  {"ws", "localhost", true},
      {"ws", "live.example.test", false}, {"https", "127.0.0.1", false}, {"wss", "", false},
  };
  for (const auto& [scheme, host, allowed] : cases) {
    EXPECT_EQ(direct::endpointIsSecure(scheme, host), allowed) << scheme << "://" << host;
  }
}

}  // namespace
}  // namespace corvane::voice
