/*
 * Drives a NativeVoiceModel through whole WebRTC conversations against a local backend and a
 * second peer in the same process. The model's service calls go to handlers in the backend; a
 * handler or providerExchange has the peer answer the SDP offer, and the peer then sends events as
 * text over the data channel. The tests read the effects from the model's state and from the
 * message records in the database. Handlers and tests share recorded calls under a mutex. Handlers
 * and services are changed before start, and the model stops and settles its writes before the
 * backend goes.
 */
#include "corvane/backend/local_backend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include <QTest>
#include <gtest/gtest.h>

#include "corvane/backend/write_batch.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/testing/temp_dir.h"
#include "voice/live_voice_controller.h"
#include "voice/native_voice_model.h"
#include "voice/tests/answering_peer.h"

namespace corvane::voice {
namespace {

using core::JSONValue;

// A live-turn conversation over WebRTC: the backend's SDP exchange is
// answered by a second peer in this process, which plays the provider.
class RealtimeSessionTest : public ::testing::Test {
 protected:
  // Opens a backend in a temporary folder, signs in u1 and registers the default handlers, with
  // which the SDP exchange runs through the backend. A test can register a handler under the same
  // name again to replace one of these, as long as it does so before start.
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
        // The lock covers just the push: the answer below is made outside it, so a test that reads
        // the recorded calls meanwhile is not held up by the peer.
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
    // The services reach the backend through a plain pointer, so the model that uses them has to
    // go before local does.
    backend::Backend* backendPtr = local.get();
    services->call = [backendPtr](const std::string& name, const JSONValue& payload, std::stop_token stop) {
      return backendPtr->functions().call(name, payload, {}, stop);
    };
    services->callWithTimeout = [this, backendPtr](const std::string& name, const JSONValue& payload, double timeout,
                                                   std::stop_token stop) {
      {
        std::lock_guard lock(mutex);
        timeouts.emplace_back(name, timeout);
      }
      backend::CallOptions options;
      // The timeout comes in seconds and the backend takes milliseconds: 3600.0 becomes 3600000.
      options.timeout = std::chrono::milliseconds(static_cast<std::int64_t>(timeout * 1000));
      return backendPtr->functions().call(name, payload, options, stop);
    };
    services->backend = local.get();
    services->uid = "u1";
    services->tenant = "school1";
    services->ownerSignedIn = [] { return true; };
    services->webrtc = voicetest::tone(false);
    // A text resolves to its key with a prefix, so a test can tell which message the model chose,
    // for example "text:CHAT.GENERIC_ERROR", without any translation.
    services->text = [](const std::string& key) { return QString::fromStdString("text:" + key); };
    // The fixture and the model are given the same object, and some tests rely on that: a field
    // changed after SetUp but before start still reaches the model. Tests that build a second
    // model copy the object first, which keeps their changes apart.
    services_ = services;
    model = std::make_unique<NativeVoiceModel>(services);
    foundation::FlamelinkStore(*local, "u1", "school1").create("chats", "chat-1", {{"titel", backend::DocumentValue(std::string("Tijd"))}});
  }

  // Runs for tests that have already dropped the model too, hence the null check. Writes that do
  // not settle within 10 seconds fail the test but let the clean-up go on, since EXPECT does not
  // return.
  void TearDown() override {
    // The session's record writes end before the backend goes.
    if (model) {
      model->stop();
      EXPECT_TRUE(QTest::qWaitFor([&] { return model->writesSettled(); }, 10000));
    }
  }

  // Reads the message records back from the database instead of asking the model, so a test sees
  // what was stored. Documents without data are skipped. The query asks for no order, so callers
  // with more than one record sort the result or search it by prompt.
  std::vector<JSONValue> messages() {
    std::vector<JSONValue> out;
    auto snapshot = local->database("school1").query(backend::Query(backend::CollectionPath::fromSegments({"chatberichten"})));
    for (const auto& document : snapshot.documents) {
      if (document.data) out.push_back(backend::documentDataToJSON(*document.data));
    }
    return out;
  }
  std::shared_ptr<NativeVoiceServices> servicesOf() { return services_; }
  // Counts the calls of the services still under way on the caller's side.
  std::shared_ptr<std::atomic<int>> countCalls() {
    auto calling = std::make_shared<std::atomic<int>>(0);
    const auto counted = [calling](auto call) {
      return [calling, call](const std::string& name, const JSONValue& payload, auto... rest) {
        ++*calling;
        // A destructor lowers the count, so a call that ends in an exception is counted out like
        // one that returns.
        struct Done {
          std::atomic<int>& count;
          ~Done() { --count; }
        } done{*calling};
        return call(name, payload, rest...);
      };
    };
    // The former function is copied into the wrapper before the assignment, so the new one calls
    // it and not itself. Calls already under way are not counted, which is why this has to run
    // before start.
    services_->call = counted(services_->call);
    services_->callWithTimeout = counted(services_->callWithTimeout);
    return calling;
  }
  bool providerChannelOpen() {
    std::lock_guard lock(provider.mutex);
    return provider.open;
  }
  std::size_t watchCount() {
    std::lock_guard lock(mutex);
    return watches.size();
  }

  // What the handlers write outlives the model and the backend.
  std::mutex mutex;
  // The handlers append the payloads they receive here, and timeouts gets one pair per
  // callWithTimeout. All three are touched under mutex, which must not be held across a wait for a
  // handler that needs it.
  std::vector<JSONValue> exchanges, watches;
  std::vector<std::pair<std::string, double>> timeouts;
  voicetest::AnsweringPeer provider;
  // Members are destroyed in reverse order: the model goes first, then the services and the
  // backend, and after it the folder in which the backend keeps its data.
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
  // qWaitFor keeps Qt's event loop running while it waits, where a plain sleep would leave queued
  // events undelivered.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->connected(); }, 30000)) << model->error().toStdString();
  EXPECT_FALSE(model->connecting());
  EXPECT_EQ(model->sessionID(), "live-1");
  {
    // The block ends the lock before the next wait: watchCount takes the same mutex, which is not
    // recursive, and the watch handler needs it to record its call.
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
    // Watching lasts as long as a call may: not the callable's 70 s.
    const auto watch = std::find_if(timeouts.begin(), timeouts.end(),
                                    [](const auto& t) { return t.first == "watchRealtimeCall"; });
    ASSERT_NE(watch, timeouts.end());
    EXPECT_EQ(watch->second, 3600.0);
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
  // The delta is the last of the four events, so once its text shows, the checks below can read
  // the effect of the earlier ones without a wait of their own.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->assistantTranscript() == "Tien uur."; }, 10000));
  EXPECT_EQ(model->userTranscript(), "Hoe laat is het?");
  EXPECT_TRUE(model->processing());
  // The record exists while the answer is still running. After response.done there must still be
  // one, now with status "afgerond", which shows that a turn's record is updated in place.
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
  // The reply carries neither an sdpAnswer nor a client secret, so the start has nothing to
  // connect with.
  local->localFunctions().registerHandler("createRealtimeClientSecret", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"liveSessionId", "live-2"}});
  });
  const auto configuration = NativeVoiceConfiguration::decode(JSONValue::parse(R"({"model":"gpt-live-1"})"), "", {},
                                                              "nl", JSONValue::parse(R"({"tools":[]})"), std::nullopt);
  model->start(configuration, "chat-1", {}, std::nullopt, "nl");
  // This wait relies on start having set connecting before it returned; otherwise it would end at
  // once and the checks would run too early.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->connecting(); }, 30000));
  EXPECT_FALSE(model->connected());
  EXPECT_EQ(model->error(), "text:CHAT.GENERIC_ERROR");
  EXPECT_EQ(model->transport(), nullptr);
}

// A microphone that does not open ends the start with the same text as on
// the Gemini path, not the generic error.
TEST_F(RealtimeSessionTest, AMicrophoneThatDoesNotOpenAsksForAccess) {
  local->localFunctions().registerHandler("createRealtimeClientSecret", [](const JSONValue&, const backend::CallContext&) {
    // With a client secret instead of an sdpAnswer the backend's part succeeds, so the missing
    // microphone is what the start fails on.
    return JSONValue::object({{"value", "secret"}, {"liveSessionId", "live-3"}});
  });
  // filesrc is a GStreamer source that reads a file; the temporary folder has no such file, so
  // opening the source fails. The model made in SetUp picks the change up through the shared
  // services.
  services_->webrtc.microphone = "filesrc location=" + (folder.path() / "no-such-microphone").string();
  const auto configuration = NativeVoiceConfiguration::decode(JSONValue::parse(R"({"model":"gpt-live-1"})"), "", {},
                                                              "nl", JSONValue::parse(R"({"tools":[]})"), std::nullopt);
  model->start(configuration, "chat-1", {}, std::nullopt, "nl");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->connecting(); }, 30000));
  EXPECT_FALSE(model->connected());
  EXPECT_EQ(model->error(), "text:SPRAAKCHAT.MIC_PERMISSION_REQUIRED");
  EXPECT_EQ(model->transport(), nullptr);
}

// A backend exchange whose answer is the provider's real answer swollen by
// one huge attribute or by thousands of candidates: refused before the peer
// reads it, and the conversation ends with the generic error.
TEST_F(RealtimeSessionTest, ASwollenSDPAnswerIsRefusedBeforeThePeerReadsIt) {
  // swell takes the provider's real answer and enlarges it, so apart from what is added it remains
  // an answer to the model's own offer.
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> swell;
  };
  const Case cases[] = {
      {"a 64 MB attribute", [](const std::string& answer) { return answer + "a=x-pad:" + std::string(64u << 20, 'x') + "\r\n"; }},
      {"50,000 candidate lines",
       [](const std::string& answer) {
         std::string swollen = answer;
         for (int i = 0; i < 50'000; ++i)
           swollen += "a=candidate:" + std::to_string(i) + " 1 UDP 2122252543 192.0.2.1 " + std::to_string(10000 + i) +
                      " typ host\r\n";
         return swollen;
       }},
  };
  const auto configuration = NativeVoiceConfiguration::decode(JSONValue::parse(R"({"model":"gpt-live-1"})"), "", {},
                                                              "nl", JSONValue::parse(R"({"tools":[]})"), std::nullopt);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Registering again replaces the handler of the previous case. swell is captured by value, so
    // the handler holds its own copy of the function.
    local->localFunctions().registerHandler(
        "createRealtimeClientSecret", [this, swell = c.swell](const JSONValue& data, const backend::CallContext&) {
          const std::string answer = provider.answerNow(data.string("sdpOffer").value_or(""));
          return JSONValue::object({{"sdpAnswer", swell(answer)}, {"liveSessionId", "live-3"}});
        });
    model->start(configuration, "chat-1", {}, std::nullopt, "nl");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->connecting(); }, 60000));
    EXPECT_FALSE(model->connected());
    EXPECT_EQ(model->error(), "text:CHAT.GENERIC_ERROR");
    EXPECT_EQ(model->transport(), nullptr);
    // The provider did answer the offer, so its channel could open if the model's peer had taken
    // the answer.
    EXPECT_FALSE(providerChannelOpen());
    model->stop();
  }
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
  // The reply has no liveSessionId, so the id that sessionID gives further down, "sess-9", comes
  // from the session object.
  local->localFunctions().registerHandler("createRealtimeClientSecret", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"value", "ek_1"}, {"session", JSONValue::object({{"id", "sess-9"}})}});
  });
  local->localFunctions().registerHandler("executeRealtimeTool", [this, &toolPayloads](const JSONValue& data, const backend::CallContext&) {
    std::lock_guard lock(mutex);
    toolPayloads.push_back(data);
    return JSONValue::parse(R"({"content":"Gevonden.","sources":[{"url":"https://k.test/1","title":"Notitie"}]})");
  });
  auto services = std::make_shared<NativeVoiceServices>(*servicesOf());
  // The peer reports failure as a text, empty when it succeeded. The callback wants an exception
  // pointer, so an empty text becomes nullptr and another text a runtime_error.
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
  // This model sends session.update first and counts as connected after the provider's
  // session.updated, so the test has to send that before it can wait for connected.
  EXPECT_EQ(JSONValue::parse(provider.received()[0]).string("type"), "session.update");
  EXPECT_EQ(secrets, std::vector<std::string>{"ek_1"});
  ASSERT_TRUE(provider.peer->sendText(R"({"type":"session.updated"})"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->connected(); }, 10000));
  EXPECT_EQ(model->sessionID(), "sess-9");

  // The tool call arrives inside response.done, with its arguments as a JSON text within the JSON.
  // They are parsed on the way, since the handler's payload has query as a member of arguments.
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
  // Three messages are due: the set-up, the tool's output and the request to respond. The output
  // has to go before response.create, or the new response could be made without it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sentTypes().size() >= 3; }, 10000));
  EXPECT_EQ(sentTypes(), (std::vector<std::string>{"session.update", "conversation.item.create", "response.create"}));
  const JSONValue output = JSONValue::parse(provider.received()[1]);
  EXPECT_EQ(output.member("item")->string("call_id"), "call-1");
  // The source is added to the content on a line of its own, as title, colon and address, so one
  // source makes two lines in all.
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
  // The delta marks a place in the stream: once its text shows, the two events before it have been
  // handled. Had the second ev-1 been applied, processing would be true again, as it was after the
  // first.
  ASSERT_TRUE(provider.peer->sendText(R"({"type":"response.output_text.delta","response_id":"r2","delta":"ok"})"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->assistantTranscript() == "ok"; }, 10000));
  EXPECT_FALSE(model->processing());  // the repeated ev-1 was dropped
  EXPECT_TRUE(model->connected());
  ASSERT_TRUE(provider.peer->sendText(R"({"type":"error","error":{"code":"server_error"}})"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->connected(); }, 10000));
  EXPECT_EQ(model->error(), "text:CHAT.GENERIC_ERROR");
}

// The item events of a realtime model: commits without an item id still
// open turns of their own, the final answer reaches the panel, playing
// audio ends the working state, and events without their ids change nothing.
TEST_F(RealtimeSessionTest, ItemEventsKeepTurnsApartAndTheFlagsRight) {
  local->localFunctions().registerHandler("createRealtimeClientSecret", [](const JSONValue&, const backend::CallContext&) {
    return JSONValue::object({{"value", "ek_1"}, {"session", JSONValue::object({{"id", "sess-7"}})}});
  });
  auto services = std::make_shared<NativeVoiceServices>(*servicesOf());
  services->providerExchange = [this](const std::string&, const std::string& offer,
                                      std::function<void(std::optional<std::string>, std::exception_ptr)> answered) {
    provider.peer->answer(offer, [answered](std::optional<std::string> sdp, std::string error) {
      answered(sdp, error.empty() ? nullptr : std::make_exception_ptr(std::runtime_error(error)));
    });
  };
  model = std::make_unique<NativeVoiceModel>(services);
  const auto configuration =
      NativeVoiceConfiguration::decode(JSONValue::parse(R"({"model":"gpt-realtime"})"), "", {}, "nl", JSONValue::object({}), std::nullopt);
  model->start(configuration, "chat-1", {}, std::nullopt, "nl");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !provider.received().empty(); }, 30000)) << model->error().toStdString();
  ASSERT_TRUE(provider.peer->sendText(R"({"type":"session.updated"})"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->connected(); }, 10000));
  const auto send = [&](const char* event) { ASSERT_TRUE(provider.peer->sendText(event)) << event; };
  // Waits until exactly count records have status "afgerond". The comparison adds 0 or 1 per
  // record; since the total must be equal and not just high enough, a surplus record makes the
  // wait fail.
  const auto answered = [&](std::size_t count) {
    return QTest::qWaitFor(
        [&] {
          std::size_t done = 0;
          for (const auto& message : messages()) done += message.string("status") == std::optional<std::string>("afgerond");
          return done == count;
        },
        10000);
  };

  // A response created before any commit still gets a record of its own.
  send(R"({"type":"response.created","response":{"id":"r0"}})");
  send(R"({"type":"response.done","response":{"id":"r0","output":[{"type":"message","content":[{"type":"output_text","text":"Welkom."}]}]}})");
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(model->assistantTranscript(), "Welkom.");  // the answer text without any delta

  // Two turns whose commits carry no item id: two records, each with its answer.
  send(R"({"type":"input_audio_buffer.speech_stopped"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->processing(); }, 10000));
  send(R"({"type":"input_audio_buffer.committed"})");
  send(R"({"type":"response.created","response":{"id":"r1"}})");
  // Playback events come over the same channel here. The start of playback sets speaking and
  // clears processing, even though response r1 is still open.
  send(R"({"type":"native.playback.started"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->speaking(); }, 10000));
  EXPECT_FALSE(model->processing());  // the answer plays: no longer working
  // Created while the audio plays: not working.
  send(R"({"type":"response.created","response":{"id":"r1b"}})");
  // The answer's text sits in "transcript" for audio output and in "text" for text output; this
  // test uses both forms, and both end up as the assistant's transcript.
  send(R"({"type":"response.done","response":{"id":"r1","output":[{"type":"message","content":[{"type":"output_audio","transcript":"Eén."}]}]}})");
  ASSERT_TRUE(answered(2));
  EXPECT_FALSE(model->processing());
  EXPECT_EQ(model->assistantTranscript(), "Eén.");
  send(R"({"type":"native.playback.ended"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->speaking(); }, 10000));
  send(R"({"type":"input_audio_buffer.committed"})");
  send(R"({"type":"response.created","response":{"id":"r2"}})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->processing(); }, 10000));
  send(R"({"type":"response.done","response":{"id":"r2","output":[{"type":"message","content":[{"type":"output_text","text":"Twee."}]}]}})");
  ASSERT_TRUE(answered(3));

  // Events without their ids are ignored rather than read as an empty id.
  send(R"({"type":"response.output_text.delta","delta":"los"})");
  send(R"({"type":"conversation.item.input_audio_transcription.completed","transcript":"zonder item"})");
  send(R"({"type":"response.created","response":{}})");
  send(R"({"type":"response.output_text.delta","response_id":"r2","delta":" En meer."})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->assistantTranscript() == "Twee. En meer."; }, 10000));
  EXPECT_TRUE(model->userTranscript().isEmpty());
  std::vector<std::string> answers;
  for (const auto& message : messages()) answers.push_back(message.string("response").value_or(""));
  // Sorted because the query asks for no order. The late delta changed the panel, while the
  // finished record still reads "Twee."
  std::sort(answers.begin(), answers.end());
  EXPECT_EQ(answers, (std::vector<std::string>{"Eén.", "Twee.", "Welkom."}));
  EXPECT_TRUE(model->connected());
}

}  // namespace
}  // namespace corvane::voice

namespace corvane::voice {
namespace {

// Timers a test fires itself: the latest one still held.
struct ManualTimers {
  // The handle given to the caller owns the timer's life, and alive watches it weakly. Dropping
  // the handle therefore cancels the timer, although its entry stays in the list.
  struct Timer {
    std::chrono::milliseconds delay;
    std::function<void()> fire;
    std::weak_ptr<void> alive;
  };
  std::vector<Timer> timers;
  DeadlineFactory factory() {
    return [this](std::chrono::milliseconds delay, std::function<void()> fire) {
      auto handle = std::make_shared<int>(0);
      timers.push_back({delay, std::move(fire), handle});
      return DeadlineHandle(handle);
    };
  }
  // The delay of the pending timer, 0 when none is pending.
  std::chrono::milliseconds pending() const {
    // Searched from the newest back, because entries of cancelled timers stay in the list. Of two
    // timers still held, the later one counts.
    for (auto it = timers.rbegin(); it != timers.rend(); ++it) {
      if (!it->alive.expired()) return it->delay;
    }
    return std::chrono::milliseconds(0);
  }
  // Runs the same timer that pending reports, and does nothing when no handle is held. Real time
  // plays no part: the delay is stored to be compared, not waited for.
  void fireLatest() {
    for (auto it = timers.rbegin(); it != timers.rend(); ++it) {
      if (!it->alive.expired()) return it->fire();
    }
  }
};

// A live conversation's running transcripts: each turn becomes one message
// record, written while it grows, finished after a quiet period (not while
// a response is open), by the user's next utterance, or when the provider
// closes the session; a tool call in a turn runs through the backend.
TEST_F(RealtimeSessionTest, ALiveConversationsRunningTranscriptsBecomeOneMessagePerTurn) {
  using namespace std::chrono_literals;
  ManualTimers turnTimers;
  // This clock moves when a step moves it. The model reads it through monotonicNow, so the time
  // the test spends waiting does not count as time in the conversation.
  auto clock = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  std::vector<JSONValue> toolPayloads;
  local->localFunctions().registerHandler("executeRealtimeTool", [this, &toolPayloads](const JSONValue& data, const backend::CallContext&) {
    std::lock_guard lock(mutex);
    toolPayloads.push_back(data);
    return JSONValue::parse(R"({"content":"Het is dinsdag."})");
  });
  auto services = std::make_shared<NativeVoiceServices>(*servicesOf());
  services->liveTurnTimers = turnTimers.factory();
  services->monotonicNow = [clock] { return *clock; };
  model = std::make_unique<NativeVoiceModel>(services);
  const auto configuration = NativeVoiceConfiguration::decode(
      JSONValue::parse(R"({"model":"gpt-live-1"})"), "", {}, "nl",
      JSONValue::parse(R"({"tools":[{"type":"function","name":"personal_knowledge"}]})"), std::nullopt);
  model->start(configuration, "chat-1", {}, std::nullopt, "nl");
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->connected(); }, 30000)) << model->error().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return providerChannelOpen(); }, 10000));

  // The records by creation order of their prompts ("" when not there).
  const auto record = [&](const std::string& prompt) -> std::optional<JSONValue> {
    for (const auto& m : messages()) {
      if (m.string("prompt") == std::optional<std::string>(prompt)) return m;
    }
    return std::nullopt;
  };
  const auto statusOf = [&](const std::string& prompt) {
    auto m = record(prompt);
    return m ? m->string("status").value_or("") : std::string("(none)");
  };
  const auto settle = [&] { return QTest::qWaitFor([&] { return model->writesSettled(); }, 10000); };
  const auto send = [&](const std::string& event) { ASSERT_TRUE(provider.peer->sendText(event)) << event; };

  struct Step {
    const char* what;
    std::vector<std::string> events;
    std::chrono::milliseconds advance;  // the clock moves first
    bool fireTimer;                     // then the pending quiet period ends
    std::string user, assistant;        // the panel after it
    std::vector<std::pair<std::string, std::string>> records;  // prompt, status
    std::chrono::milliseconds quiet = 0ms;  // the pending quiet period (0: not checked)
  };
  // The steps build on one another and must keep their order. The first delta ends in a blank that
  // is kept for joining but not shown: the panel has "Welke dag", then "Welke dag is het?". The
  // quiet period is 10 s after the user's first words and 4 s after a finished answer. In the
  // eighth step one event comes twice with the id e9; if the repeat were not dropped, the panel
  // would show the words twice.
  const std::vector<Step> steps = {
      {"the user's first words make the turn's record",
       {R"({"type":"session.input_transcript.delta","delta":" Welke dag ","start_ms":0})"}, 0ms, false,
       "Welke dag", "", {{"Welke dag", "initialiseren"}}, 10s},
      {"more words are written while the turn grows",
       {R"({"type":"session.input_transcript.delta","delta":"is het?","start_ms":400})"}, 500ms, false,
       "Welke dag is het?", "", {{"Welke dag is het?", "verwerken"}}},
      {"a quiet period while a response is open ends nothing",
       {R"({"type":"response.event","event":{"type":"response.created"}})",
        R"({"type":"session.output_transcript.delta","delta":"Even ","start_ms":1000})"},
       500ms, true, "Welke dag is het?", "Even", {{"Welke dag is het?", "verwerken"}}},
      {"a tool call of the turn runs through the backend",
       {R"({"type":"response.event","event":{"type":"response.output_item.done","item":{"type":"function_call","call_id":"c1","name":"personal_knowledge","arguments":"{\"query\":\"dag\"}"}}})"},
       0ms, false, "Welke dag is het?", "Even", {{"Welke dag is het?", "verwerken"}}},
      {"the answer goes on and its response ends",
       {R"({"type":"session.output_transcript.delta","delta":"kijken: dinsdag.","start_ms":1500})",
        R"({"type":"response.event","event":{"type":"response.done"}})"},
       500ms, false, "Welke dag is het?", "Even kijken: dinsdag.", {{"Welke dag is het?", "verwerken"}}, 4s},
      {"the quiet period after the answer finishes the turn",
       {}, 4000ms, true, "Welke dag is het?", "Even kijken: dinsdag.",
       {{"Welke dag is het?", "afgerond"}}},
      {"the next turn has its own record",
       {R"({"type":"session.input_transcript.delta","delta":"Dank je.","start_ms":9000})",
        R"({"type":"session.output_transcript.delta","delta":"Graag gedaan.","start_ms":9500})"},
       0ms, false, "Dank je.", "Graag gedaan.", {{"Welke dag is het?", "afgerond"}, {"Dank je.", "verwerken"}}},
      {"a new utterance after a quiet answer closes the turn",
       {R"({"type":"session.input_transcript.delta","delta":"Tot ziens.","start_ms":12000,"event_id":"e9"})",
        R"({"type":"session.input_transcript.delta","delta":"Tot ziens.","start_ms":12000,"event_id":"e9"})"},
       2000ms, false, "Tot ziens.", "", {{"Dank je.", "afgerond"}, {"Tot ziens.", "initialiseren"}}},
      {"the provider closing the session finishes the last turn and ends it",
       {R"({"type":"session.closed"})"}, 0ms, false, "Tot ziens.", "", {{"Tot ziens.", "afgerond"}}},
  };
  std::string previousKey = model->liveTurnKey();
  for (const Step& step : steps) {
    *clock += step.advance;
    for (const auto& event : step.events) send(event);
    if (!step.events.empty()) {
      ASSERT_TRUE(QTest::qWaitFor(
          [&] { return model->userTranscript().toStdString() == step.user && model->assistantTranscript().toStdString() == step.assistant; },
          10000))
          << step.what << ": " << model->userTranscript().toStdString() << " / " << model->assistantTranscript().toStdString();
    }
    if (step.fireTimer) {
      turnTimers.fireLatest();
      // Gives the event loop time to carry out what the timer set off. In the third step the
      // status is already "verwerken", so without this pause the check below could pass before a
      // wrong ending showed.
      QTest::qWait(50);
    }
    for (const auto& [prompt, status] : step.records) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return statusOf(prompt) == status; }, 10000))
          << step.what << ": " << prompt << " is " << statusOf(prompt);
    }
    ASSERT_TRUE(settle()) << step.what;
    if (step.quiet != 0ms) {
      // The quiet period starts once the turn's record is confirmed, which
      // may come just after the writes settle.
      EXPECT_TRUE(QTest::qWaitFor([&] { return turnTimers.pending() == step.quiet; }, 10000))
          << step.what << ": pending " << turnTimers.pending().count() << " ms";
    }
    // The step is found by its title, so the text here and in the table must stay the same for
    // these checks to run.
    if (std::string(step.what) == std::string("a tool call of the turn runs through the backend")) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return provider.received().size() >= 2; }, 10000));
      const auto received = provider.received();
      // The tool's output is the first message on this channel: for this model no session.update
      // came before it, and the item goes as response.item.create instead of
      // conversation.item.create. Here too the output goes before response.create.
      EXPECT_EQ(JSONValue::parse(received[0]).string("type"), "response.item.create");
      EXPECT_EQ(JSONValue::parse(received[0]).member("item")->string("call_id"), "c1");
      EXPECT_EQ(JSONValue::parse(received[0]).member("item")->string("output"), "Het is dinsdag.");
      EXPECT_EQ(JSONValue::parse(received[1]).string("type"), "response.create");
    }
  }
  // Three turns, each finished with its own texts; the model stopped
  // without an error and its turn keys changed per turn.
  EXPECT_NE(model->liveTurnKey(), previousKey);
  const auto first = record("Welke dag is het?");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->string("response"), "Even kijken: dinsdag.");
  EXPECT_EQ(first->string("audioTranscript"), "Welke dag is het?");
  EXPECT_EQ(first->string("modelIdentifier"), "gpt-live-1");
  EXPECT_EQ(record("Dank je.")->string("response"), "Graag gedaan.");
  // No answer came before the session closed, so the record holds an empty response and is
  // finished all the same.
  EXPECT_EQ(record("Tot ziens.")->string("response"), "");
  // Nine steps leave three records, since words added to a turn change its record instead of
  // making another.
  EXPECT_EQ(messages().size(), 3u);
  EXPECT_EQ(model->unfinishedMessages(), 0u);
  EXPECT_FALSE(model->connected());
  EXPECT_TRUE(model->error().isEmpty());
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(toolPayloads.size(), 1u);
    EXPECT_EQ(toolPayloads[0].member("arguments")->string("query"), "dag");
    // The tool call names the message record it belongs to, so the turn already had an id for it
    // when the call ran.
    EXPECT_FALSE(toolPayloads[0].string("chatberichtId").value_or("").empty());
  }
}

// A live session that the provider closes before anything was said asks
// the user to start again; an empty delta changes nothing.
TEST_F(RealtimeSessionTest, ALiveSessionClosedBeforeAnyTurnAsksForANewStart) {
  ManualTimers turnTimers;
  auto services = std::make_shared<NativeVoiceServices>(*servicesOf());
  services->liveTurnTimers = turnTimers.factory();
  model = std::make_unique<NativeVoiceModel>(services);
  const auto configuration = NativeVoiceConfiguration::decode(JSONValue::parse(R"({"model":"gpt-live-1"})"), "", {},
                                                              "nl", JSONValue::parse(R"({"tools":[]})"), std::nullopt);
  model->start(configuration, "chat-1", {}, std::nullopt, "nl");
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->connected(); }, 30000)) << model->error().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return providerChannelOpen(); }, 10000));
  ASSERT_TRUE(provider.peer->sendText(R"({"type":"session.input_transcript.delta","delta":""})"));
  // Blanks write no record either, but they do set processing, which tells the test that both
  // deltas have been handled.
  ASSERT_TRUE(provider.peer->sendText(R"({"type":"session.input_transcript.delta","delta":"  "})"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->processing(); }, 10000));
  // Ends a quiet period if one is pending. A turn of nothing but blanks has to leave no record
  // after that, and still counts as nothing said when the session closes.
  turnTimers.fireLatest();
  ASSERT_TRUE(provider.peer->sendText(R"({"type":"session.closed"})"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->connected(); }, 10000));
  EXPECT_EQ(model->error(), "text:SPRAAKCHAT.RESTART_REQUIRED");
  EXPECT_TRUE(messages().empty());
}

// A live-turn session whose usage watch the backend holds open until the
// call is given up, connected and ended, its record writes through; the
// watch still runs.
class RealtimeWatchTest : public RealtimeSessionTest {
 protected:
  // Leaves a session that has stopped and settled its writes while its watch call is still open.
  // The order matters: the handler and the counter have to be in place before start, and stop
  // comes after the handler has begun, or there might be no watch to observe. A failed ASSERT
  // leaves just this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void startEndedWithTheWatchOpen() {
    local->localFunctions().registerHandler("watchRealtimeCall", [this](const JSONValue&, const backend::CallContext& call) {
      watching = true;
      // The loop ends by itself after 20 seconds, so a stop that never comes does not keep the
      // handler running for good; sawStop tells the two endings apart.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!call.stop.stop_requested() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      sawStop = call.stop.stop_requested();
      return JSONValue::object({{"ok", true}});
    });
    calling = countCalls();
    const auto configuration = NativeVoiceConfiguration::decode(JSONValue::parse(R"({"model":"gpt-live-1"})"), "", {},
                                                                "nl", JSONValue::parse(R"({"tools":[]})"), std::nullopt);
    model->start(configuration, "chat-1", {}, std::nullopt, "nl");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->connected(); }, 30000)) << model->error().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watching.load(); }, 10000));
    model->stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->writesSettled(); }, 10000));
  }

  // The backend goes here, before what its handler writes (a failed test
  // may leave the watch running).
  void TearDown() override {
    // Members of this class are destroyed before those of its base, so without these resets the
    // backend would outlive watching and sawStop. The model goes before the backend it calls.
    RealtimeSessionTest::TearDown();
    model.reset();
    local.reset();
  }

  std::atomic<bool> watching = false;
  std::atomic<bool> sawStop = false;
  std::shared_ptr<std::atomic<int>> calling;
};

// The usage watch lasts as long as the call: when the session goes while the
// backend still watches, the watch is asked to stop and waited for, so no
// call is left reading a backend that goes next.
TEST_F(RealtimeWatchTest, AUsageWatchStillRunningWhenTheSessionGoesIsStoppedAndWaitedFor) {
  ASSERT_NO_FATAL_FAILURE(startEndedWithTheWatchOpen());
  model.reset();
  // Read without waiting: the model's destructor has to return after the call has, not merely ask
  // it to stop. The handler's side may finish a moment later, so sawStop is waited for.
  EXPECT_EQ(calling->load(), 0) << "the session went while its watch still ran";
  EXPECT_TRUE(QTest::qWaitFor([&] { return sawStop.load(); }, 10000));
}

// Held by the window's controller, the watch outlasts the session that
// started it, and goes with the controller.
TEST_F(RealtimeWatchTest, AUsageWatchOfTheControllersSessionsOutlastsTheSessionAndGoesWithTheController) {
  LiveVoiceController::Services controllerServices;
  // The controller gets the very object the model uses, and gets it before start, so the session
  // can find the controller through it when its watch begins.
  controllerServices.voice = servicesOf();
  auto controller = std::make_unique<LiveVoiceController>(std::move(controllerServices));
  ASSERT_NO_FATAL_FAILURE(startEndedWithTheWatchOpen());
  model.reset();
  // The one call left is the watch: the session's record writes have settled by now, and its model
  // is gone.
  EXPECT_EQ(calling->load(), 1) << "the watch ended with its session";
  EXPECT_FALSE(sawStop.load());
  controller.reset();
  EXPECT_EQ(calling->load(), 0) << "the controller went while the watch still ran";
  EXPECT_TRUE(QTest::qWaitFor([&] { return sawStop.load(); }, 10000));
  EXPECT_FALSE(servicesOf()->beyondSession) << "the sessions' services still lead to a controller that has gone";
}

}  // namespace
}  // namespace corvane::voice
