// A Gemini conversation whose relay the backend refuses runs over the direct
// live channel, here a live service on 127.0.0.1; without a direct channel
// it cannot start.
#include "corvane/backend/local_backend.h"

#include <map>
#include <mutex>

#include <QDateTime>
#include <QTest>
#include <gtest/gtest.h>

#include "corvane/backend/write_batch.h"
#include "corvane/core/base64.h"
#include "corvane/foundation/file_names.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/testing/temp_dir.h"
#include "voice/gemini_direct_channel.h"
#include "voice/gemini_transport.h"
#include "voice/protocol/gemini_direct.h"
#include "voice/native_voice_model.h"
#include "voice/protocol/usage_queue.h"
#include "voice/tests/relay_fake.h"
#include "voice/tests/synthetic_audio.h"

namespace corvane::voice {
namespace {

using core::JSONValue;

// Runs a NativeVoiceModel against a local backend whose function handlers play the server, with
// RelayFake as the live service and synthetic audio. SetUp() refuses the relay, which leaves the
// direct channel; a test changes `endpoint`, a service or a handler before it calls start().
class DirectSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    live.firstAnswer = R"({"setupComplete":{}})";
    backend::BackendConfig config;
    config.dataFolder = folder.path() / "backend";
    local = backend::LocalBackend::open(config);
    local->auth().signInWithCustomToken(local->createCustomToken("u1"));
    auto& functions = local->localFunctions();
    // This id comes back as the message's realtimeSessionId and as the sessionId of the usage
    // report.
    functions.registerHandler("checkRealtimeAccess", [](const JSONValue&, const backend::CallContext&) {
      return JSONValue::object({{"allowed", true}, {"usageSessionId", "usage-direct"}});
    });
    // The relay is not offered to this user.
    functions.registerHandler("createRealtimeClientSecret", [](const JSONValue&, const backend::CallContext&) -> JSONValue {
      throw backend::FunctionsError(backend::FunctionsErrorCode::failedPrecondition, "no relay");
    });
    functions.registerHandler("executeRealtimeTool", [this](const JSONValue& data, const backend::CallContext&) {
      std::lock_guard lock(mutex);
      toolPayloads.push_back(data);
      // Long enough to show whether a tool result is cut on its way to the model.
      return JSONValue::object({{"content", std::string(250000, 'r')}});
    });
    functions.registerHandler("reportGeminiLiveUsage", [this](const JSONValue& data, const backend::CallContext&) {
      // The tests read `reports` under the same mutex, since a handler may run on another thread.
      std::lock_guard lock(mutex);
      reports.push_back(data);
      return JSONValue::object({{"ok", true}});
    });
    services = std::make_shared<NativeVoiceServices>();
    backend::Backend* backendPtr = local.get();
    services->call = [backendPtr](const std::string& name, const JSONValue& payload, std::stop_token stop) {
      return backendPtr->functions().call(name, payload, {}, stop);
    };
    services->backend = local.get();
    services->uid = "u1";
    services->tenant = "school1";
    services->ownerSignedIn = [] { return true; };
    services->relayTrust = RelayTrust{"ws", {"127.0.0.1"}, {}, std::nullopt};
    services->audio = audio.factory();
    // Reads `endpoint` when it is called, so a test can still change the address after SetUp().
    services->geminiDirect = [this]() -> std::optional<GeminiDirectEndpoint> {
      return GeminiDirectEndpoint{QUrl(QString::fromStdString(endpoint)), {{"Authorization", "Bearer id-token"}}};
    };
    // Preferences live in a map; the usage queue is kept there, and a test looks into it.
    services->loadPreference = [this](const std::string& key) -> std::optional<JSONValue> {
      auto found = preferences.find(key);
      return found == preferences.end() ? std::nullopt : std::optional<JSONValue>(found->second);
    };
    services->storePreference = [this](const std::string& key, const JSONValue& value) { preferences[key] = value; };
    // Gives the key back instead of a translation, so an error is checked by its key, as in
    // text:CHAT.GENERIC_ERROR.
    services->text = [](const std::string& key) { return QString::fromStdString("text:" + key); };
    endpoint = live.url();
    foundation::FlamelinkStore(*local, "u1", "school1").create("chats", "chat-1", {{"titel", backend::DocumentValue(std::string("Les"))}});
  }

  // Pending writes go to the backend, so they have to settle before the members are destroyed. The
  // model is empty when a test never called start().
  void TearDown() override {
    if (model) {
      model->stop();
      EXPECT_TRUE(QTest::qWaitFor([&] { return model->writesSettled(); }, 10000));
    }
  }

  // Can be called again within a test: the assignment destroys the previous model. The catalogue
  // section offers one tool, and the conversation so far is a single assistant message. Record
  // fields left out take their defaults.
  void start(std::vector<std::string> files = {}, const char* record = R"({"model":"gemini-live"})") {
    model = std::make_unique<NativeVoiceModel>(services);
    model->start(NativeVoiceConfiguration::decode(JSONValue::parse(record), "Wees kort.", std::move(files), "nl",
                                                  JSONValue::parse(R"({"tools":[{"name":"personal_knowledge"}]})"),
                                                  std::nullopt),
                 "chat-1", {JSONValue::object({{"role", "assistant"}, {"content", "Waarmee kan ik helpen?"}})},
                 std::nullopt, "nl");
  }
  // The messages the live service received that carry `key` at the top level, in the order of
  // live.texts. These are copies, so they stay valid while more arrive.
  std::vector<JSONValue> sentOf(const char* key) {
    std::vector<JSONValue> out;
    for (const auto& text : live.texts) {
      if (text.member(key) != nullptr) out.push_back(text);
    }
    return out;
  }
  std::vector<JSONValue> messages() {
    std::vector<JSONValue> out;
    // Queries the database afresh on each call, so it can be polled in a wait.
    auto snapshot = local->database("school1").query(backend::Query(backend::CollectionPath::fromSegments({"chatberichten"})));
    for (const auto& document : snapshot.documents) {
      if (document.data) out.push_back(backend::documentDataToJSON(*document.data));
    }
    return out;
  }
  std::size_t reportCount() {
    std::lock_guard lock(mutex);
    return reports.size();
  }

  // What the backend handlers write outlives the model and the backend.
  std::mutex mutex;
  std::vector<JSONValue> toolPayloads, reports;
  std::map<std::string, JSONValue> preferences;
  std::string endpoint;
  corvane::testing::TempDir folder;
  voicetest::RelayFake live;
  voicetest::SyntheticAudio audio;
  std::unique_ptr<backend::LocalBackend> local;
  std::shared_ptr<NativeVoiceServices> services;
  std::unique_ptr<NativeVoiceModel> model;
};

// Follows one turn all the way: set-up, earlier conversation, microphone audio, tool call, spoken
// answer, stored message, usage report.
TEST_F(DirectSessionTest, ARefusedRelayRunsTheConversationDirectAndReportsItsUsage) {
  start();
  // qWaitFor() runs the event loop meanwhile, which the socket's signals need.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->connected(); }, 10000)) << model->error().toStdString();
  auto* transport = dynamic_cast<NativeGeminiTransport*>(model->transport());
  ASSERT_NE(transport, nullptr);
  // No relay means the transport runs over the direct channel.
  EXPECT_FALSE(transport->relay().has_value());
  // The session was set up by the application, with the user's credentials.
  EXPECT_EQ(live.greeting.member("setup")->string("model"), "models/gemini-3.8-live");
  EXPECT_EQ(live.authorization, "Bearer id-token");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sentOf("clientContent").empty(); }, 10000));
  const JSONValue context = sentOf("clientContent")[0];
  // The conversation's role "assistant" is called "model" in the Gemini protocol.
  EXPECT_EQ(context.member("clientContent")->member("turns")->element(0)->string("role"), "model");

  // Microphone audio goes as realtime input; the model's answer becomes the
  // turn's message, and its tool call is answered whole.
  audio.speak(core::Bytes(3200, 0x10));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sentOf("realtimeInput").empty(); }, 10000));
  // The input transcription becomes the message's prompt, the output transcription below its
  // response.
  live.say(R"({"serverContent":{"inputTranscription":{"text":"Wat is een breuk?"}}})");
  live.say(R"({"toolCall":{"functionCalls":[{"id":"c1","name":"personal_knowledge","args":{"query":"breuk"}}]}})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sentOf("toolResponse").empty(); }, 10000));
  const JSONValue answered = sentOf("toolResponse")[0];
  const JSONValue* response = answered.member("toolResponse")->member("functionResponses")->element(0);
  // The answer carries the id of the call, which is how the model matches the two.
  EXPECT_EQ(response->string("id"), "c1");
  EXPECT_EQ(response->member("response")->string("content")->size(), 250000u);
  // 48000 bytes of 24 kHz 16-bit mono are one second, the 1.0 expected as outputAudioSeconds
  // below.
  live.say(R"({"serverContent":{"outputTranscription":{"text":"Een deel van een geheel."},"modelTurn":{"parts":[{"inlineData":{"mimeType":"audio/pcm;rate=24000","data":")" +
           core::base64Encode(core::Bytes(48000, 1)) + R"("}}]}}})");
  live.say(R"({"serverContent":{"turnComplete":true},"usageMetadata":{"promptTokenCount":12,"responseTokenCount":30}})");
  // The turn ends with turnComplete, so the wait is for one message with the final status; a
  // record seen earlier could still be incomplete.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto all = messages();
        return all.size() == 1 && all[0].string("status") == std::optional<std::string>("afgerond");
      },
      10000));
  EXPECT_EQ(messages()[0].string("prompt"), "Wat is een breuk?");
  EXPECT_EQ(messages()[0].string("response"), "Een deel van een geheel.");
  EXPECT_EQ(messages()[0].string("realtimeSessionId"), "usage-direct");

  // A direct session's usage is queued when it ends and reported once.
  model->stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return reportCount() == 1; }, 10000));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(reports[0].string("sessionId"), "usage-direct");
    EXPECT_EQ(reports[0].string("model"), "gemini-3.8-live");
    EXPECT_DOUBLE_EQ(reports[0].number("outputAudioSeconds").value_or(0), 1.0);
    EXPECT_GT(reports[0].number("inputAudioSeconds").value_or(0), 0.0);
  }
  // An entry left in the queue could be reported a second time, so the queue has to be empty after
  // the report went through.
  ASSERT_TRUE(QTest::qWaitFor([&] { return usage_queue::entries(preferences[usage_queue::key("default", "u1")]).empty(); },
                              10000));
}

TEST_F(DirectSessionTest, WithoutADirectChannelOrWithAnUnsafeOneTheConversationDoesNotStart) {
  // Each step changes what SetUp() arranged, and the changes add up: the second and third replace
  // geminiDirect, after which `endpoint` is no longer read. The relay is refused throughout, so no
  // way to connect is left.
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"plain websocket to another computer", [&] { endpoint = "ws://live.example.test/live"; }},
      {"no endpoint", [&] { services->geminiDirect = [] { return std::optional<GeminiDirectEndpoint>(); }; }},
      {"unavailable", [&] { services->geminiDirect = nullptr; }},
  };
  for (const auto& [name, arrange] : cases) {
    arrange();
    start();
    // A failed start ends with connecting() false; waiting for connected() would run into the time
    // limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->connecting(); }, 10000)) << name;
    EXPECT_FALSE(model->connected()) << name;
    EXPECT_EQ(model->error(), "text:CHAT.GENERIC_ERROR") << name;
    EXPECT_EQ(model->transport(), nullptr) << name;
    EXPECT_FALSE(live.connected()) << name;
  }
}

// A relay address the app does not trust leads to no relay and no other
// place: the conversation runs over the direct channel, where geminiDirect
// says, and the ticket goes nowhere.
TEST_F(DirectSessionTest, AnUntrustedRelayAnswerDoesNotRedirectTheDirectSession) {
  // A second service that must stay without a connection; its address is offered below under `url`
  // and `directUrl`, as a wrong turn the application must not take.
  voicetest::RelayFake stranger;
  // Takes the place of SetUp()'s refusing handler: here the backend does answer, but with an
  // address outside relayTrust.
  local->localFunctions().registerHandler(
      "createRealtimeClientSecret", [&stranger](const JSONValue&, const backend::CallContext&) {
        return JSONValue::object({{"relayUrl", "wss://attacker.a.run.app/voice"}, {"value", "relay-ticket"},
                                  {"url", stranger.url()}, {"directUrl", stranger.url()}});
      });
  // One second of slack on both sides allows for a startedAt written in whole seconds.
  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
  start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->connected(); }, 10000)) << model->error().toStdString();
  const QDateTime connectedAt = QDateTime::currentDateTimeUtc().addSecs(1);
  auto* transport = dynamic_cast<NativeGeminiTransport*>(model->transport());
  ASSERT_NE(transport, nullptr);
  EXPECT_FALSE(transport->relay().has_value());
  EXPECT_NE(live.greeting.member("setup"), nullptr);
  EXPECT_FALSE(stranger.connected());
  // Searches the whole JSON text, so the ticket is found under any key.
  for (const auto& text : live.texts) EXPECT_EQ(text.jsonString().find("relay-ticket"), std::string::npos);

  // The usage period began at the connect, not at the first audio.
  audio.speak(core::Bytes(3200, 0x10));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sentOf("realtimeInput").empty(); }, 10000));
  const auto usage = transport->usageEstimate();
  ASSERT_TRUE(usage.has_value());
  // A missing startedAt becomes an empty string and then an invalid date, which the next check
  // catches.
  const QDateTime startedAt = QDateTime::fromString(QString::fromStdString(usage->string("startedAt").value_or("")), Qt::ISODate);
  ASSERT_TRUE(startedAt.isValid());
  EXPECT_GE(startedAt, before);
  EXPECT_LE(startedAt, connectedAt);
}

// The user's direct endpoint: the live service's address with the user's
// own token, and no endpoint where the credential could leak.
TEST(GeminiDirectEndpointTest, TheUsersEndpointCarriesItsTokenOnlyToASafeAddress) {
  const QUrl service(QString::fromLatin1(direct::kLiveServiceAddress));
  EXPECT_EQ(service.scheme(), "wss");
  EXPECT_EQ(service.host(), "firebasevertexai.googleapis.com");
  const auto endpoint = userDirectEndpoint(service, "id-token");
  ASSERT_TRUE(endpoint.has_value());
  EXPECT_EQ(endpoint->url, service);
  ASSERT_EQ(endpoint->headers.size(), 1u);
  EXPECT_EQ(endpoint->headers[0].first, "Authorization");
  EXPECT_EQ(endpoint->headers[0].second, "Bearer id-token");
  // In turn: no token, an unencrypted connection to another computer, a scheme that is not a
  // websocket's, and text without a scheme.
  const std::vector<std::pair<const char*, const char*>> refused = {
      {"wss://firebasevertexai.googleapis.com/ws", ""},
      {"ws://live.example.test/live", "id-token"},
      {"https://firebasevertexai.googleapis.com/ws", "id-token"},
      {"not a url", "id-token"},
  };
  for (const auto& [address, token] : refused) {
    EXPECT_FALSE(userDirectEndpoint(QUrl(QString::fromLatin1(address)), token).has_value()) << address;
  }
  // Loopback may go without encryption, since the data stays on the machine. Only the endpoint is
  // built here; nothing connects.
  EXPECT_TRUE(userDirectEndpoint(QUrl("ws://127.0.0.1:9/live"), "id-token").has_value());
}

// The direct channel's request may take the live service's 180 s; the
// relay's keeps its 30 s.
TEST(GeminiDirectEndpointTest, TheDirectRequestWaitsLongerThanTheRelays) {
  voicetest::RelayFake live;
  live.firstAnswer = R"({"setupComplete":{}})";
  GeminiDirectChannel direct;
  bool opened = false;
  direct.open(GeminiDirectEndpoint{QUrl(QString::fromStdString(live.url())), {}},
              NativeVoiceConfiguration::decode(JSONValue::parse(R"({"model":"gemini-live"})"), "", {}, "nl",
                                               JSONValue::object(), std::nullopt),
              [&](std::exception_ptr error) { opened = error == nullptr; });
  // The callback reports success only after the set-up was answered, hence firstAnswer above.
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 10000));
  EXPECT_EQ(direct.requestTimeout(), std::chrono::seconds(180));
  GeminiRelayChannel relay;
  relay.open(QUrl(QString::fromStdString(live.url())), "https://origin.test", "t", [](std::exception_ptr) {});
  // The relay's limit is read right after open(), without waiting for a connection.
  EXPECT_EQ(relay.requestTimeout(), std::chrono::seconds(30));
}

// Closing a transport tells its listener the microphone is silent.
TEST(GeminiTransportCloseTest, ClosingReportsALevelOfZero) {
  // Never opened: the level has to be reported even when there was no session.
  NativeGeminiTransport transport(NativeVoiceConfiguration::decode(JSONValue::parse(R"({"model":"gemini-live"})"), "",
                                                                   {}, "nl", JSONValue::object(), std::nullopt),
                                  {}, std::nullopt, nullptr);
  std::vector<double> levels;
  transport.onLevel = [&](double level) { levels.push_back(level); };
  transport.close();
  // Asserted first, because back() on an empty vector is undefined.
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(levels.back(), 0.0);
}

// The session's documents and images go to the model first, as one user
// turn; a file name that leaves the media folder ends the start. A document
// is the user's stored file in the folder of its file record (a stored name
// carries no folder); images are in the shared media folder; a name the
// user's files do not hold is left out.
TEST_F(DirectSessionTest, TheSessionsDocumentsAndImagesAreGivenAsContext) {
  // Built from tenant, user and the id of the file record, so "file-1" has to match the record
  // bestanden/file-1 below.
  const std::string filesFolder = foundation::userFileStorageFolder("school1", "u1", "file-1");
  local->storage().putBytes(filesFolder + "notes.txt", core::Bytes{'B', 'r', 'e', 'u', 'k', 'e', 'n'});
  // A media object of the same name is not the user's document.
  local->storage().putBytes("flamelink/media/notes.txt", core::Bytes{'m', 'e', 'd', 'i', 'a'});
  local->storage().putBytes("flamelink/media/photo.png", core::Bytes{0x89, 'P', 'N', 'G'});
  // This record is what makes notes.txt a document of u1: it is processed, created by u1 and
  // belongs to school1, and storagePath points to the folder filled above. lost.txt gets no
  // record.
  local->database().commit(backend::WriteBatch().set(
      backend::DocumentPath("bestanden/file-1"),
      backend::documentDataFromJSON(JSONValue::parse(
          R"({"file":"notes.txt","storagePath":")" + filesFolder +
          R"(","status":"afgerond","_fl_meta_":{"createdBy":"u1","locale":"school1","env":"production"}})"))));
  start({"notes.txt", "lost.txt"}, R"({"model":"gemini-live","afbeeldingNamen":["photo.png"]})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->connected(); }, 10000)) << model->error().toStdString();
  // Two messages are expected, the files first and the earlier conversation second, so the indexes
  // below are fixed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sentOf("clientContent").size() == 2; }, 10000))
      << sentOf("clientContent").size();
  const JSONValue documents = sentOf("clientContent")[0];
  const JSONValue* turn = documents.member("clientContent")->member("turns")->element(0);
  EXPECT_EQ(turn->string("role"), "user");
  // Three parts: the document's text, the image's data and the image's label. lost.txt adds none.
  ASSERT_EQ(turn->member("parts")->arrayValue()->size(), 3u);
  EXPECT_EQ(turn->member("parts")->element(0)->string("text"), "[Document: notes.txt]\nBreuken");
  EXPECT_EQ(turn->member("parts")->element(1)->member("inlineData")->string("mimeType"), "image/png");
  EXPECT_EQ(turn->member("parts")->element(2)->string("text"), "[Attachment: photo.png]");
  // Then the conversation so far.
  EXPECT_EQ(sentOf("clientContent")[1].member("clientContent")->member("turns")->element(0)->string("role"), "model");

  model->stop();
  live.ticket.clear();  // the live service answers the next set-up too
  // Unlike lost.txt, which is only left out, a name with a folder step in it fails the whole
  // start.
  start({"../geheim.txt"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->connecting(); }, 10000));
  EXPECT_FALSE(model->connected());
  EXPECT_EQ(model->error(), "text:CHAT.GENERIC_ERROR");
}

}  // namespace
}  // namespace corvane::voice
