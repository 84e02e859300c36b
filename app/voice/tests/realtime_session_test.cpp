#include "corvane/backend/local_backend.h"

#include <mutex>

#include <QTest>
#include <gtest/gtest.h>

#include "corvane/backend/write_batch.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/testing/temp_dir.h"
#include "voice/native_voice_model.h"
#include "voice/tests/answering_peer.h"

namespace corvane::voice {
namespace {

using core::JSONValue;

// A live-turn conversation over WebRTC: the backend's SDP exchange is
// answered by a second peer in this process, which plays the provider.
class RealtimeSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = folder.path() / "backend";
    local = backend::LocalBackend::open(config);
    local->auth().signInWithCustomToken(local->createCustomToken("u1"));
    auto& functions = local->localFunctions();
    functions.registerHandler("checkRealtimeAccess", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"allowed", true}});
    });
    functions.registerHandler("createRealtimeClientSecret", [this](const JSONValue& data, const backend::CallContext&) {
      {
        std::lock_guard lock(mutex);
        exchanges.push_back(data);
      }
      const std::string answer = provider.answerNow(data.string("sdpOffer").value_or(""));
      return JSONValue::object({{"sdpAnswer", answer}, {"liveSessionId", "live-1"}, {"watchToken", "w-1"}});
    });
    functions.registerHandler("watchRealtimeCall", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      watches.push_back(data);
      return JSONValue::object({{"ok", true}});
    });
    auto services = std::make_shared<NativeVoiceServices>();
    backend::Backend* backendPtr = local.get();
    services->call = [backendPtr](const std::string& name, const JSONValue& payload, std::stop_token stop) {
      return backendPtr->functions().call(name, payload, {}, stop);
    };
    services->backend = local.get();
    services->uid = "u1";
    services->tenant = "school1";
    services->ownerSignedIn = [] { return true; };
    services->webrtc = voicetest::tone(false);
    services->text = [](const std::string& key) { return QString::fromStdString("text:" + key); };
    services_ = services;
    model = std::make_unique<NativeVoiceModel>(services);
    foundation::FlamelinkStore(*local, "u1", "school1").create("chats", "chat-1", {{"titel", backend::DocumentValue(std::string("Tijd"))}});
  }

  void TearDown() override {
    // The session's record writes end before the backend goes.
    if (model) {
      model->stop();
      EXPECT_TRUE(QTest::qWaitFor([&] { return model->writesSettled(); }, 10000));
    }
  }

  std::vector<JSONValue> messages() {
    std::vector<JSONValue> out;
    auto snapshot = local->database("school1").query(backend::Query(backend::CollectionPath::fromSegments({"chatberichten"})));
    for (const auto& document : snapshot.documents) {
      if (document.data) out.push_back(backend::documentDataToJSON(*document.data));
    }
    return out;
  }
  std::shared_ptr<NativeVoiceServices> servicesOf() { return services_; }
  std::size_t watchCount() {
    std::lock_guard lock(mutex);
    return watches.size();
  }

  // What the handlers write outlives the model and the backend.
  std::mutex mutex;
  std::vector<JSONValue> exchanges, watches;
  voicetest::AnsweringPeer provider;
  corvane::testing::TempDir folder;
  std::unique_ptr<backend::LocalBackend> local;
  std::shared_ptr<NativeVoiceServices> services_;
  std::unique_ptr<NativeVoiceModel> model;
};

TEST_F(RealtimeSessionTest, ALiveTurnCallOverWebRtcIsSavedAndEnds) {
  const auto configuration = NativeVoiceConfiguration::decode(
      JSONValue::parse(R"({"model":"gpt-live-1","voice":"marin"})"), "Wees kort.", {}, "nl",
      JSONValue::parse(R"({"tools":[]})"), std::nullopt);
  ASSERT_EQ(configuration.model, "gpt-live-1");
  model->start(configuration, "chat-1", {JSONValue::object({{"role", "user"}, {"content", "Eerder"}})}, std::nullopt, "nl");
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->connected(); }, 30000)) << model->error().toStdString();
  EXPECT_FALSE(model->connecting());
  EXPECT_EQ(model->sessionID(), "live-1");
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(exchanges.size(), 1u);
    const JSONValue& sent = exchanges[0];
    for (const char* key : {"model", "locale", "env", "voice", "systeemPrompt", "bestandsIds", "chatHistory",
                            "targetLanguage", "supportLanguage", "toolSettings", "environmentType", "sdpOffer"}) {
      EXPECT_NE(sent.member(key), nullptr) << key;
    }
    EXPECT_EQ(sent.string("model"), "gpt-live-1");
    EXPECT_EQ(sent.string("env"), "production");
    EXPECT_EQ(sent.member("chatHistory")->element(0)->string("content"), "Eerder");
    EXPECT_NE(sent.string("sdpOffer").value_or("").find("a=candidate:"), std::string::npos);
  }
  // The backend watches the call's usage with its token, without a call id.
  ASSERT_TRUE(QTest::qWaitFor([&] { return watchCount() == 1; }, 10000));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(watches[0].string("watchToken"), "w-1");
    EXPECT_EQ(watches[0].member("callId"), nullptr);
  }
  // Connected, the microphone flows to the provider as Opus.
  ASSERT_TRUE(QTest::qWaitFor([&] { return provider.audioEncoding() == "OPUS"; }, 20000)) << provider.audioEncoding();
  ASSERT_TRUE(QTest::qWaitFor([&] { return provider.peer->decodedAudioBytes() > 0; }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->inputLevel() > 0.1; }, 10000)) << model->inputLevel();

  // The provider's events arrive on the data channel and become a turn.
  for (const char* event :
       {R"({"type":"input_audio_buffer.committed","item_id":"item-1"})",
        R"({"type":"conversation.item.input_audio_transcription.completed","item_id":"item-1","transcript":"Hoe laat is het?"})",
        R"({"type":"response.created","response":{"id":"r1"}})",
        R"({"type":"response.output_audio_transcript.delta","response_id":"r1","delta":"Tien uur."})"}) {
    ASSERT_TRUE(provider.peer->sendText(event)) << event;
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->assistantTranscript() == "Tien uur."; }, 10000));
  EXPECT_EQ(model->userTranscript(), "Hoe laat is het?");
  EXPECT_TRUE(model->processing());
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages().size() == 1; }, 10000));
  ASSERT_TRUE(provider.peer->sendText(
      R"({"type":"response.done","response":{"id":"r1","status":"completed","output":[{"type":"message","content":[{"transcript":"Tien uur."}]}],"usage":{"input_tokens":5,"output_tokens":7}}})"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto all = messages();
        return all.size() == 1 && all[0].string("status") == std::optional<std::string>("afgerond");
      },
      10000));
  const JSONValue message = messages().at(0);
  EXPECT_EQ(message.string("prompt"), "Hoe laat is het?");
  EXPECT_EQ(message.string("response"), "Tien uur.");
  EXPECT_EQ(message.string("modelIdentifier"), "gpt-live-1");
  EXPECT_EQ(message.string("realtimeSessionId"), "live-1");
  EXPECT_EQ(message.member("tokenUsage")->integer("outputTokens"), 7);
  EXPECT_FALSE(model->processing());

  // Ending closes the call and leaves the model idle ("session.close" goes
  // first, best effort: the channel closes right after it).
  model->stop();
  EXPECT_FALSE(model->connected());
  EXPECT_EQ(model->inputLevel(), 0.0);
  EXPECT_EQ(model->transport(), nullptr);
  EXPECT_TRUE(model->error().isEmpty());
}

TEST_F(RealtimeSessionTest, AnExchangeWithoutAnAnswerEndsWithTheGenericError) {
  local->localFunctions().registerHandler("createRealtimeClientSecret", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"liveSessionId", "live-2"}});
  });
  const auto configuration = NativeVoiceConfiguration::decode(JSONValue::parse(R"({"model":"gpt-live-1"})"), "", {},
                                                              "nl", JSONValue::parse(R"({"tools":[]})"), std::nullopt);
  model->start(configuration, "chat-1", {}, std::nullopt, "nl");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->connecting(); }, 30000));
  EXPECT_FALSE(model->connected());
  EXPECT_EQ(model->error(), "text:CHAT.GENERIC_ERROR");
  EXPECT_EQ(model->transport(), nullptr);
}

}  // namespace
}  // namespace corvane::voice

namespace corvane::voice {
namespace {

// A realtime model with a client secret: the provider (the second peer)
// answers the offer itself, and its tool calls run through the backend.
TEST_F(RealtimeSessionTest, ARealtimeModelsToolCallRunsThroughTheBackendWithTheMicrophoneOff) {
  std::vector<JSONValue> toolPayloads;
  std::vector<std::string> secrets;
  local->localFunctions().registerHandler("createRealtimeClientSecret", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"value", "ek_1"}, {"session", JSONValue::object({{"id", "sess-9"}})}});
  });
  local->localFunctions().registerHandler("executeRealtimeTool", [this, &toolPayloads](const JSONValue& data, const backend::CallContext&) {
    std::lock_guard lock(mutex);
    toolPayloads.push_back(data);
    return JSONValue::parse(R"({"content":"Gevonden.","sources":[{"url":"https://k.test/1","title":"Notitie"}]})");
  });
  auto services = std::make_shared<NativeVoiceServices>(*servicesOf());
  services->providerExchange = [this, &secrets](const std::string& secret, const std::string& offer,
                                                std::function<void(std::optional<std::string>, std::exception_ptr)> answered) {
    secrets.push_back(secret);
    provider.peer->answer(offer, [answered](std::optional<std::string> sdp, std::string error) {
      answered(sdp, error.empty() ? nullptr : std::make_exception_ptr(std::runtime_error(error)));
    });
  };
  model = std::make_unique<NativeVoiceModel>(services);
  const auto configuration = NativeVoiceConfiguration::decode(
      JSONValue::parse(R"({"model":"gpt-realtime"})"), "", {}, "nl",
      JSONValue::parse(R"({"tools":[{"type":"function","name":"personal_knowledge"}]})"), std::nullopt);
  ASSERT_EQ(configuration.model, "gpt-realtime");
  model->start(configuration, "chat-1", {}, std::nullopt, "nl");
  // The session set-up goes out when the channel opens; "session.updated" connects.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !provider.received().empty(); }, 30000)) << model->error().toStdString();
  EXPECT_EQ(JSONValue::parse(provider.received()[0]).string("type"), "session.update");
  EXPECT_EQ(secrets, std::vector<std::string>{"ek_1"});
  ASSERT_TRUE(provider.peer->sendText(R"({"type":"session.updated"})"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->connected(); }, 10000));
  EXPECT_EQ(model->sessionID(), "sess-9");

  for (const char* event :
       {R"({"type":"input_audio_buffer.committed","item_id":"item-1"})",
        R"({"type":"response.created","response":{"id":"r1"}})",
        R"({"type":"response.done","response":{"id":"r1","output":[{"type":"function_call","call_id":"call-1","name":"personal_knowledge","arguments":"{\"query\":\"x\"}"}]}})"}) {
    ASSERT_TRUE(provider.peer->sendText(event)) << event;
  }
  const auto sentTypes = [&] {
    std::vector<std::string> types;
    for (const auto& text : provider.received()) types.push_back(JSONValue::parse(text).string("type").value_or(""));
    return types;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return sentTypes().size() >= 3; }, 10000));
  EXPECT_EQ(sentTypes(), (std::vector<std::string>{"session.update", "conversation.item.create", "response.create"}));
  const JSONValue output = JSONValue::parse(provider.received()[1]);
  EXPECT_EQ(output.member("item")->string("call_id"), "call-1");
  EXPECT_EQ(output.member("item")->string("output"), "Gevonden.\nNotitie: https://k.test/1");
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(toolPayloads.size(), 1u);
    EXPECT_EQ(toolPayloads[0].string("toolName"), "personal_knowledge");
    EXPECT_EQ(toolPayloads[0].member("arguments")->string("query"), "x");  // passed unchanged
  }
  EXPECT_TRUE(model->activeTool().isEmpty());
  // The microphone is on again after the call.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->inputLevel() > 0.1; }, 10000));

  // A repeated delivery changes nothing; an expected error is ignored, an
  // unknown one ends the session with the generic error.
  ASSERT_TRUE(provider.peer->sendText(R"({"type":"input_audio_buffer.speech_stopped","event_id":"ev-1"})"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->processing(); }, 10000));
  ASSERT_TRUE(provider.peer->sendText(R"({"type":"input_audio_buffer.speech_started","event_id":"ev-2"})"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->processing(); }, 10000));
  ASSERT_TRUE(provider.peer->sendText(R"({"type":"input_audio_buffer.speech_stopped","event_id":"ev-1"})"));
  ASSERT_TRUE(provider.peer->sendText(R"({"type":"error","error":{"code":"response_cancel_not_active"}})"));
  ASSERT_TRUE(provider.peer->sendText(R"({"type":"response.output_text.delta","response_id":"r2","delta":"ok"})"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->assistantTranscript() == "ok"; }, 10000));
  EXPECT_FALSE(model->processing());  // the repeated ev-1 was dropped
  EXPECT_TRUE(model->connected());
  ASSERT_TRUE(provider.peer->sendText(R"({"type":"error","error":{"code":"server_error"}})"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->connected(); }, 10000));
  EXPECT_EQ(model->error(), "text:CHAT.GENERIC_ERROR");
}

}  // namespace
}  // namespace corvane::voice
