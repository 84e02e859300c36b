/*
 * Tests the voice relay channel alone, then a whole voice session, against a RelayFake on the same
 * thread. The session tests join a local backend, synthetic audio and hand-fired deadlines to a
 * NativeVoiceModel, then follow a conversation from the access check through ticket, audio and
 * tool call to the stored chat message. Nearly everything happens asynchronously, so checks wait
 * with qWaitFor, which keeps the event loop running for both ends of the socket. The last test
 * checks which relay addresses the default services accept.
 */
#include "corvane/backend/local_backend.h"

#include <algorithm>

#include <QTest>
#include <gtest/gtest.h>

#include "corvane/testing/temp_dir.h"
#include "corvane/core/base64.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/backend/write_batch.h"
#include "voice/gemini_relay_channel.h"
#include "voice/native_voice_model.h"
#include "voice/tests/relay_fake.h"
#include "voice/tests/synthetic_audio.h"

namespace corvane::voice {
namespace {

using core::JSONValue;
using voicetest::RelayFake;
using voicetest::SyntheticAudio;

TEST(GeminiRelayChannelTest, HandshakeAudioEventsAndToolResponses) {
  RelayFake relay;
  GeminiRelayChannel channel;
  // Stays empty until the callback runs, which keeps "not finished yet" apart from "finished with
  // an error".
  std::optional<bool> opened;
  channel.open(QUrl(QString::fromStdString(relay.url())), "https://origin.test", "ticket-1",
               [&](std::exception_ptr error) { opened = error == nullptr; });
  // A blocking wait would stall the relay as well, since its server is served by this same event
  // loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened.has_value(); }, 10000));
  ASSERT_TRUE(*opened);
  EXPECT_EQ(relay.ticket, "ticket-1");
  EXPECT_EQ(relay.origin, "https://origin.test");

  std::vector<GeminiLiveEvent> events;
  std::optional<bool> endedWithError;
  channel.onEvent = [&](const GeminiLiveEvent& event) { events.push_back(event); };
  channel.onEnd = [&](std::exception_ptr error) { endedWithError = error != nullptr; };

  // Audio is cut into frames of at most 6400 bytes: 13000 becomes 6400, 6400 and a rest of 200.
  channel.sendAudio(core::Bytes(13000, 7));
  channel.sendToolResponse("personal_knowledge", "c1", "found");
  // relay::Turn finds the namespace despite the local variable relay, because lookup before ::
  // ignores variables.
  channel.sendContent({relay::Turn{"user", {JSONValue::object({{"text", "eerder"}})}}}, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.frames.size() == 3 && relay.texts.size() == 2; }, 10000));
  EXPECT_EQ(relay.frames[0].size(), 6400);
  EXPECT_EQ(relay.frames[2].size(), 200);
  EXPECT_EQ(relay.texts[0].string("type"), "toolResponse");
  EXPECT_EQ(relay.texts[1].string("type"), "content");

  relay.say(R"({"type":"serverContent","outputTranscription":{"text":"Dag"},"turnComplete":true})");
  // A message of an unknown type is passed over without ending the conversation: three messages go
  // out, two events arrive, and the second of them is the usage.
  relay.say(R"({"type":"something-new"})");
  relay.say(R"({"type":"usage","usageMetadata":{"promptTokenCount":3}})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 2; }, 10000));
  EXPECT_EQ(events[0].outputTranscript, "Dag");
  EXPECT_EQ(events[1].inputTokens, 3);

  // 1000 is the WebSocket code for a normal closure, so a deliberate close must not look like a
  // failure to either side.
  channel.close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.closeCode == 1000; }, 10000)) << relay.closeCode;
  // An empty optional is not equal to false, so this also proves that onEnd was called.
  EXPECT_EQ(endedWithError, false);
}

// Until "ready" arrives the conversation is not open, so an error at that point goes to the open
// callback as a GeminiFailure. The channel closes the socket itself, with 1008, the code for a
// policy violation.
TEST(GeminiRelayChannelTest, AnErrorInsteadOfReadyRefusesTheConversation) {
  RelayFake relay;
  relay.firstAnswer = R"({"type":"error"})";
  GeminiRelayChannel channel;
  std::exception_ptr failure;
  bool done = false;
  channel.open(QUrl(QString::fromStdString(relay.url())), "https://origin.test", "t",
               [&](std::exception_ptr error) {
                 failure = error;
                 // A separate flag ends the wait on success too; the null check below then fails
                 // at once instead of after ten seconds.
                 done = true;
               });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
  ASSERT_NE(failure, nullptr);
  EXPECT_THROW(std::rethrow_exception(failure), GeminiFailure);
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.closeCode == 1008; }, 10000)) << relay.closeCode;
}

TEST(GeminiRelayChannelTest, ARelayThatNeverAnswersTimesOut) {
  RelayFake relay;
  // With no first answer the relay accepts the socket and reads the greeting but stays silent, so
  // only the 300 ms limit passed to open can end the attempt.
  relay.firstAnswer.clear();
  GeminiRelayChannel channel;
  std::exception_ptr failure;
  channel.open(QUrl(QString::fromStdString(relay.url())), "https://origin.test", "t",
               [&](std::exception_ptr error) { failure = error; }, std::chrono::milliseconds(300));
  ASSERT_TRUE(QTest::qWaitFor([&] { return failure != nullptr; }, 10000));
  // The socket's own failure, not a refusal by the relay.
  EXPECT_THROW(std::rethrow_exception(failure), GeminiSocketError);
  // 1001 means "going away", which tells a timeout apart from the 1008 of a refusal.
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.closeCode == 1001; }, 10000)) << relay.closeCode;
}

// ---- The voice session over the relay ----------------------------------------------

class ManualDeadlines {
 public:
  // The returned handle holds the only lasting strong reference to the callback, while armed keeps
  // a weak one. Whoever drops the handle thereby cancels the deadline. The factory captures this,
  // so the object must outlive its users.
  DeadlineFactory factory() {
    return [this](std::chrono::milliseconds delay, std::function<void()> fire) -> DeadlineHandle {
      auto handle = std::make_shared<std::function<void()>>(std::move(fire));
      armed.push_back({delay, handle});
      return handle;
    };
  }
  void fireAll() {
    for (auto& [delay, weak] : armed) {
      // The locked pointer keeps the callback alive while it runs, even when the callback releases
      // its own handle. Cancelled deadlines fail to lock and are skipped.
      if (auto fire = weak.lock()) (*fire)();
    }
  }
  // Entries are not removed, so the size counts the deadlines ever armed, cancelled ones included.
  std::vector<std::pair<std::chrono::milliseconds, std::weak_ptr<std::function<void()>>>> armed;
};

// Gives each test a signed-in user u1 in tenant school1 and a model whose backend functions are
// the three handlers registered in SetUp. The handlers record their payloads, so a test can check
// what was asked as well as what came of it.
class VoiceSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = folder.path() / "backend";
    local = backend::LocalBackend::open(config);
    local->auth().signInWithCustomToken(local->createCustomToken("u1"));
    auto& functions = local->localFunctions();
    functions.registerHandler("checkRealtimeAccess", [this](const JSONValue& data, const backend::CallContext&) {
      accessPayloads.push_back(data);
      // allowed is read at call time, so a test can still refuse access after SetUp has run.
      return JSONValue::object({{"allowed", allowed}, {"usageSessionId", "usage-1"}});
    });
    functions.registerHandler("createRealtimeClientSecret", [this](const JSONValue& data, const backend::CallContext&) {
      secretPayloads.push_back(data);
      // This answer leads the model to the relay; the ticket given here is the one the relay later
      // finds in the greeting.
      return JSONValue::object({{"relayUrl", relay.url()}, {"value", "ticket-9"}});
    });
    functions.registerHandler("executeRealtimeTool", [this](const JSONValue& data, const backend::CallContext&) {
      toolPayloads.push_back(data);
      // The second source has no url on purpose: it must not show up in the text that goes back to
      // the model.
      return JSONValue::parse(R"({"content":"Je rooster staat online.","sources":[{"url":"https://s.test/r","title":"Rooster"},{"title":"x"}]})");
    });
    auto services = std::make_shared<NativeVoiceServices>();
    // A plain pointer without ownership. It stays valid for the model because local is declared
    // before model and so destroyed after it.
    backend::Backend* backendPtr = local.get();
    services->call = [backendPtr](const std::string& name, const JSONValue& payload, std::stop_token stop) {
      return backendPtr->functions().call(name, payload, {}, stop);
    };
    services->backend = local.get();
    services->uid = "u1";
    services->tenant = "school1";
    services->ownerSignedIn = [] { return true; };
    // The ticket is only handed to an address this trust covers, so it has to match the ws address
    // and port from relay.url().
    services->relayTrust = relay.trust();
    services->relayOrigin = "https://app.test";
    services->audio = audio.factory();
    services->deadlines = deadlines.factory();
    // Echoing the key lets tests compare keys such as "text:CHAT.GENERIC_ERROR" without depending
    // on translated wording.
    services->text = [](const std::string& key) { return QString::fromStdString("text:" + key); };
    model = std::make_unique<NativeVoiceModel>(services);
    foundation::FlamelinkStore(*local, "u1", "school1").create("chats", "chat-1", {{"titel", backend::DocumentValue(std::string("Rooster"))}});
  }

  NativeVoiceConfiguration gemini() {
    return NativeVoiceConfiguration::decode(
        JSONValue::parse(R"({"model":"gemini-live"})"), "Wees kort.", {}, "nl",
        JSONValue::parse(R"({"tools":[{"name":"personal_knowledge"}]})"), std::nullopt);
  }

  // A failed ASSERT only leaves this helper, not the test that called it. Callers therefore wrap
  // it in ASSERT_NO_FATAL_FAILURE, which stops them as well.
  void started() {
    model->start(gemini(), "chat-1", {JSONValue::object({{"role", "user"}, {"content", "Eerder gevraagd"}})},
                 std::nullopt, "nl");
    // start must report connecting before it returns; the event loop has not run yet at this
    // point.
    ASSERT_TRUE(model->connecting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->connected(); }, 10000)) << model->error().toStdString();
  }

  // Queries the tenant's database afresh at each call, so it can be polled while the model is
  // still writing.
  std::vector<JSONValue> messages() {
    std::vector<JSONValue> out;
    auto snapshot = local->database("school1").query(
        backend::Query(backend::CollectionPath::fromSegments({"chatberichten"})));
    for (const auto& document : snapshot.documents) {
      if (document.data) out.push_back(backend::documentDataToJSON(*document.data));
    }
    return out;
  }

  // Members are destroyed in reverse order: the model goes first, then the backend, the deadlines,
  // audio and relay it uses, and the folder with the database last. Keep model at the end.
  corvane::testing::TempDir folder;
  RelayFake relay;
  SyntheticAudio audio;
  ManualDeadlines deadlines;
  std::unique_ptr<backend::LocalBackend> local;
  bool allowed = true;
  std::vector<JSONValue> accessPayloads, secretPayloads, toolPayloads;
  std::unique_ptr<NativeVoiceModel> model;
};

TEST_F(VoiceSessionTest, ASpokenTurnOverTheRelayBecomesAChatMessage) {
  ASSERT_NO_FATAL_FAILURE(started());
  EXPECT_EQ(accessPayloads.at(0).string("geminiUsageChatId"), "chat-1");
  EXPECT_EQ(secretPayloads.at(0).string("model"), "gemini-live");
  EXPECT_EQ(secretPayloads.at(0).flag("supportsGeminiLiveRelay"), true);
  EXPECT_EQ(relay.ticket, "ticket-9");
  EXPECT_EQ(relay.origin, "https://app.test");
  EXPECT_EQ(model->sessionID(), "usage-1");
  // A single deadline guards the whole start, not one for each step.
  ASSERT_EQ(deadlines.armed.size(), 1u);
  EXPECT_EQ(deadlines.armed[0].first, std::chrono::seconds(40));
  // The chat so far went to the model as context.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !relay.texts.empty(); }, 10000));
  EXPECT_EQ(relay.texts[0].string("type"), "content");
  EXPECT_EQ(relay.texts[0].member("turns")->element(0)->member("parts")->element(0)->string("text"), "Eerder gevraagd");

  // The microphone: the first chunk goes after 0.6 s of silence.
  audio.speak(core::Bytes(3200, 0x10));
  // The 0.6 s of silence are 19200 bytes, or 32000 bytes a second, which makes the 3200 spoken
  // bytes 0.1 s. The sum is compared because the split into frames does not matter here.
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.audioBytes() == 19200 + 3200; }, 10000)) << relay.audioBytes();
  EXPECT_GT(model->inputLevel(), 0.0);

  // Transcripts arrive in pieces that are joined as they are: the space after "is" comes from the
  // first piece, not from the model.
  relay.say(R"({"type":"serverContent","inputTranscription":{"text":"Wat is "}})");
  relay.say(R"({"type":"serverContent","inputTranscription":{"text":"mijn rooster?"}})");
  // One second of the model's voice.
  relay.say(R"({"type":"serverContent","outputTranscription":{"text":"Even "},"modelTurn":{"parts":[{"inlineData":{"mimeType":"audio/pcm;rate=24000","data":")" +
            core::base64Encode(core::Bytes(48000, 1)) + R"("}}]}})");
  relay.say(R"({"type":"serverContent","outputTranscription":{"text":"kijken."}})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->assistantTranscript() == "Even kijken."; }, 10000))
      << model->assistantTranscript().toStdString();
  EXPECT_EQ(model->userTranscript(), "Wat is mijn rooster?");
  EXPECT_TRUE(model->speaking());
  EXPECT_FALSE(model->processing());  // the answer plays: no longer working
  ASSERT_EQ(audio.played.size(), 1u);
  // 48000 bytes at a rate of 24000 are one second at two bytes a sample; they reach the player as
  // one undivided buffer.
  EXPECT_EQ(audio.played[0].size(), 48000u);

  // A function call runs through the backend and its output goes back.
  relay.say(R"({"type":"toolCall","functionCalls":[{"id":"call-1","name":"personal_knowledge","args":{"query":"rooster"}}]})");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // The context message already sits in texts, so a check for "not empty" would pass too
        // early.
        return std::any_of(relay.texts.begin(), relay.texts.end(),
                           [](const JSONValue& t) { return t.string("type") == std::optional<std::string>("toolResponse"); });
      },
      10000));
  ASSERT_EQ(toolPayloads.size(), 1u);
  EXPECT_EQ(toolPayloads[0].string("toolName"), "personal_knowledge");
  // The call carried only a query; the action and the limit of 5 are filled in before the backend
  // sees it.
  EXPECT_EQ(toolPayloads[0].member("arguments")->string("action"), "search");
  EXPECT_EQ(toolPayloads[0].member("arguments")->string("query"), "rooster");
  EXPECT_EQ(toolPayloads[0].member("arguments")->integer("limit"), 5);
  EXPECT_EQ(toolPayloads[0].string("chatId"), "chat-1");
  // locale holds the tenant, not the language "nl" that was given to start.
  EXPECT_EQ(toolPayloads[0].string("locale"), "school1");
  const JSONValue* response = relay.texts.back().member("functionResponses")->element(0);
  EXPECT_EQ(response->string("id"), "call-1");
  // The source follows the answer on its own line as "title: url"; the one without a url is left
  // out.
  EXPECT_EQ(response->member("response")->string("content"), "Je rooster staat online.\nRooster: https://s.test/r");

  relay.say(R"({"type":"serverContent","turnComplete":true})");
  // processing ends with the turn, but the message is written separately, so the writes must
  // settle before the database is read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->processing() && model->writesSettled(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto all = messages();
        // The turn is updated in place: however many pieces came in, one document remains, now
        // with its final status.
        return all.size() == 1 && all[0].string("status") == std::optional<std::string>("afgerond");
      },
      10000));
  const JSONValue message = messages().at(0);
  EXPECT_EQ(message.string("prompt"), "Wat is mijn rooster?");
  EXPECT_EQ(message.string("audioTranscript"), "Wat is mijn rooster?");
  EXPECT_EQ(message.string("response"), "Even kijken.");
  EXPECT_EQ(message.string("type"), "spraakbericht");
  EXPECT_EQ(message.string("modelIdentifier"), "gemini-live");
  EXPECT_EQ(message.string("realtimeSessionId"), "usage-1");
  EXPECT_EQ(message.member("_fl_meta_")->string("createdBy"), "u1");
  EXPECT_EQ(message.member("_fl_meta_")->string("locale"), "school1");

  model->stop();
  // The model counts as disconnected as soon as stop returns, while the relay learns of it later
  // through the close code.
  EXPECT_FALSE(model->connected());
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.closeCode == 1000; }, 10000)) << relay.closeCode;
}

TEST_F(VoiceSessionTest, ADroppedRelayEndsTheSessionWithTheGenericErrorAndCompletesTheTurn) {
  ASSERT_NO_FATAL_FAILURE(started());
  relay.say(R"({"type":"serverContent","inputTranscription":{"text":"Hallo"}})");
  // The question is stored before any answer exists. Waiting for it makes sure a turn is open when
  // the connection breaks.
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages().size() == 1; }, 10000));
  relay.drop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->connected(); }, 10000));
  EXPECT_EQ(model->error(), "text:CHAT.GENERIC_ERROR");
  EXPECT_FALSE(model->connecting());
  // The open turn had no answer: it is completed as failed, not left open.
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages().at(0).string("status") == std::optional<std::string>("fout"); },
                              10000));
}

// The log lines of the test, kept by the message handler below.
std::vector<std::string>& voiceLogLines() {
  // The message handler is a plain function pointer, so its lambda cannot capture anything and
  // needs storage it can reach by name.
  static std::vector<std::string> lines;
  return lines;
}

TEST_F(VoiceSessionTest, ARefusedAccessShowsTheGenericErrorWithoutAskingForASecret) {
  allowed = false;
  // The lines are static and outlive a single test, so what an earlier run left behind would spoil
  // the count.
  voiceLogLines().clear();
  // The handler applies to the whole process, which is why the previous one is kept and put back
  // once the start has ended.
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) {
    voiceLogLines().push_back(line.toStdString());
  });
  model->start(gemini(), "chat-1", {}, std::nullopt, "nl");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->connecting(); }, 10000));
  qInstallMessageHandler(previous);
  EXPECT_EQ(model->error(), "text:CHAT.GENERIC_ERROR");
  EXPECT_TRUE(secretPayloads.empty());
  // A refusal stops the start at its first step: no secret is requested and no socket is opened.
  EXPECT_FALSE(relay.connected());
  // The line names the error's type and its numeric code (0: access).
  EXPECT_EQ(std::count(voiceLogLines().begin(), voiceLogLines().end(),
                       std::string("Voice start failed: corvane::voice::VoiceFailure 0")),
            1);
}

// A microphone that does not open asks for access to it; a computer without
// any microphone says so; a speaker that does not open is the generic error.
class AudioRefusalTest : public VoiceSessionTest,
                         public ::testing::WithParamInterface<std::pair<VoiceAudio::Refusal, const char*>> {};

// Runs once for each pair below. The refusal is set before start, and afterwards the audio must
// not be left running.
TEST_P(AudioRefusalTest, ADeviceThatDoesNotOpenEndsTheStartWithItsOwnText) {
  audio.refuse = true;
  audio.refusedWith = GetParam().first;
  model->start(gemini(), "chat-1", {}, std::nullopt, "nl");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->connecting(); }, 10000));
  EXPECT_EQ(model->error(), GetParam().second);
  EXPECT_FALSE(model->connected());
  EXPECT_FALSE(audio.running);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, AudioRefusalTest,
    ::testing::Values(std::pair{VoiceAudio::Refusal::microphone, "text:SPRAAKCHAT.MIC_PERMISSION_REQUIRED"},
                      std::pair{VoiceAudio::Refusal::noMicrophone, "text:FEATURES.TRANSCRIPTIE.NO_MICROPHONE"},
                      std::pair{VoiceAudio::Refusal::speaker, "text:CHAT.GENERIC_ERROR"}));

// Devices that change beyond the restart budget, or fail to restart, end the
// conversation instead of leaving it with a dead microphone.
TEST_F(VoiceSessionTest, AudioThatCannotGoOnAfterADeviceChangeEndsTheConversation) {
  ASSERT_NO_FATAL_FAILURE(started());
  // The session is already connected here, so the loss has to end a live conversation, not just a
  // start.
  audio.loseDevices();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model->connected(); }, 10000));
  EXPECT_EQ(model->error(), "text:CHAT.GENERIC_ERROR");
  EXPECT_FALSE(audio.running);
}

TEST_F(VoiceSessionTest, TheDeadlineEndsASessionThatNeverConnected) {
  relay.firstAnswer.clear();  // the relay never says ready
  model->start(gemini(), "chat-1", {}, std::nullopt, "nl");
  // Once the ticket has arrived, the session is waiting for "ready" and nothing else, which is the
  // state the deadline has to end.
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.connected() && !relay.ticket.empty(); }, 10000));
  // The callbacks run inside this call, so the checks below need no wait. The text is the
  // connection error, not the generic one.
  deadlines.fireAll();
  EXPECT_FALSE(model->connecting());
  EXPECT_EQ(model->error(), "text:SPRAAKCHAT.CONNECTION_ERROR");
}

TEST_F(VoiceSessionTest, MutingStopsTheMicrophoneAndTheLevel) {
  ASSERT_NO_FATAL_FAILURE(started());
  audio.speak(core::Bytes(3200, 0x10));
  // 19200 bytes of leading silence plus 3200 of speech, as in the spoken turn.
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.audioBytes() == 22400; }, 10000));
  model->toggleMute();
  EXPECT_TRUE(model->muted());
  EXPECT_EQ(model->inputLevel(), 0.0);
  audio.speak(core::Bytes(3200, 0x10));
  // Proving that nothing is sent leaves no event to wait for, so the loop simply runs for a fixed
  // time.
  QTest::qWait(200);
  EXPECT_EQ(relay.audioBytes(), 22400u);
  model->toggleMute();
  audio.speak(core::Bytes(3200, 0x10));
  // 22400 plus 3200: the silence is not sent a second time, and the chunk spoken while muted is
  // dropped, not held back, or the total would go on to 28800.
  ASSERT_TRUE(QTest::qWaitFor([&] { return relay.audioBytes() == 25600; }, 10000)) << relay.audioBytes();
}

// The application's own trust: a relay answer naming a service anyone
// deployed on the hosting platform gets no ticket; the conversation then
// runs without the relay.
TEST(VoiceRelayTrustTest, TheAppTrustsOnlyItsOwnProjectsRelay) {
  // Left as constructed, so relayTrust is the one the application starts with, not the loopback
  // trust of the fixture.
  const NativeVoiceServices services;
  for (const char* url : {"wss://attacker.a.run.app/voice", "wss://attacker.a.run.app:8443/voice",
                          "wss://attacker-000000000001.a.run.app/voice"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(relayTicket(JSONValue::object({{"relayUrl", url}, {"value", "ticket"}}), services.relayTrust));
  }
  // Scheme, path and ticket are the same as in the refused answers, so the host is what decides.
  EXPECT_TRUE(relayTicket(
      JSONValue::object({{"relayUrl", "wss://voice-relay-000000000001.europe-west1.run.app/voice"}, {"value", "ticket"}}),
      services.relayTrust));
}

}  // namespace
}  // namespace corvane::voice
