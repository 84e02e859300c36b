/*
 * Follows a voice session through the relay: accepting its address and ticket, parsing its
 * messages into GeminiLiveEvent values, and splitting or cutting what is sent back.
 * GeminiEventTranslator then turns such events into the JSON events a client sees, and takes tool
 * outputs in the other direction. It keeps the open turn and the pending function calls between
 * calls, so the order of handle and accept matters in its tests. The last tests cover which media
 * file names are read and how a file becomes context parts.
 */
#include <gtest/gtest.h>

#include "corvane/core/base64.h"
#include "voice/protocol/gemini_live.h"

namespace corvane::voice {
namespace {

using core::JSONValue;
using Kind = relay::Message::Kind;

struct UrlCase {
  const char* url;
  bool trusted;
};

class RelayAddressTest : public ::testing::TestWithParam<UrlCase> {};

// The relay of project number 123456789012, its services in europe-west1.
TEST_P(RelayAddressTest, OnlyTheRelaysOwnAddressIsTrusted) {
  // Number and region are fixed by these arguments, while the service name in front of the number
  // may vary: the ticket test accepts a-42 for project 42.
  const RelayTrust trust = projectRelayTrust("123456789012", "europe-west1");
  // The function gives an optional, so only the presence of a value is compared. The address is
  // printed to tell the cases apart.
  EXPECT_EQ(relayURLIsTrusted(JSONValue(GetParam().url), trust).has_value(), GetParam().trusted) << GetParam().url;
}

// An accepted address has the scheme wss, a lower-case host of one service name, the number and
// the region, no port or 443, and the path /voice, where %76 counts as v and a closing slash,
// query or fragment does no harm. Each refused one breaks a part of this. For example,
// -123456789012 lacks a service name, 99999999999999443 only ends in the digits 443, and
// everything before an @ is user information, which makes evil.test the host.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelayAddressTest,
    ::testing::Values(UrlCase{"wss://voice-relay-123456789012.europe-west1.run.app/voice", true},
                      UrlCase{"wss://voice-relay-123456789012.europe-west1.run.app/voice/", true},
                      UrlCase{"wss://voice-relay-123456789012.europe-west1.run.app:443/voice?x=1#y", true},
                      UrlCase{"wss://voice-relay-123456789012.europe-west1.run.app/%76oice", true},
                      // Anyone can deploy under the platform's domain.
                      UrlCase{"wss://attacker.a.run.app/voice", false},
                      UrlCase{"wss://attacker-123456789012.a.run.app/voice", false},
                      UrlCase{"wss://voice-relay-999999999999.europe-west1.run.app/voice", false},
                      UrlCase{"wss://voice-relay-123456789012.us-central1.run.app/voice", false},
                      UrlCase{"wss://evil.voice-relay-123456789012.europe-west1.run.app/voice", false},
                      UrlCase{"wss://-123456789012.europe-west1.run.app/voice", false},
                      UrlCase{"wss://Voice-relay-123456789012.europe-west1.run.app/voice", false},
                      UrlCase{"wss://voice-relay-123456789012.europe-west1.run.app:8443/voice", false},
                      UrlCase{"wss://voice-relay-123456789012.europe-west1.run.app:99999999999999443/voice", false},
                      UrlCase{"wss://voice-relay-123456789012.europe-west1.run.app/voice/more", false},
                      UrlCase{"wss://voice-relay-123456789012.europe-west1.run.app/Voice", false},
                      UrlCase{"wss://voice-relay-123456789012.europe-west1.run.app.evil.test/voice", false},
                      UrlCase{"wss://voice-relay-123456789012.europe-west1.run.app@evil.test/voice", false},
                      UrlCase{"ws://voice-relay-123456789012.europe-west1.run.app/voice", false},
                      UrlCase{"https://voice-relay-123456789012.europe-west1.run.app/voice", false},
                      UrlCase{"wss://voice-relay-123456789012.europe-west1.run.app", false}));

TEST(RelayProtocolTest, NamedHostsNeedTheirPortAndAProjectWithoutNumberTrustsNothing) {
  // Names one exact host with port 9000 and leaves the third field empty. The refused addresses
  // each differ in one thing: port 9001, no port, or host 127.0.0.2.
  const RelayTrust exact{"ws", {"127.0.0.1"}, {}, 9000};
  EXPECT_TRUE(relayURLIsTrusted(JSONValue("ws://127.0.0.1:9000/voice"), exact));
  EXPECT_FALSE(relayURLIsTrusted(JSONValue("ws://127.0.0.1:9001/voice"), exact));
  EXPECT_FALSE(relayURLIsTrusted(JSONValue("ws://127.0.0.1/voice"), exact));
  EXPECT_FALSE(relayURLIsTrusted(JSONValue("ws://127.0.0.2:9000/voice"), exact));
  // Without a port here, the address may leave its port out too, but 444 is refused.
  const RelayTrust defaultPort{"wss", {"relay.example"}, {}, std::nullopt};
  EXPECT_TRUE(relayURLIsTrusted(JSONValue("wss://relay.example/voice"), defaultPort));
  EXPECT_FALSE(relayURLIsTrusted(JSONValue("wss://relay.example:444/voice"), defaultPort));
  // A project number has to consist of digits alone. An empty one would otherwise give the host
  // ending -.europe-west1.run.app, which the first address below does have.
  for (const auto& number : {"", "12ab", "1.2"}) {
    SCOPED_TRACE(number);
    const RelayTrust none = projectRelayTrust(number, "europe-west1");
    EXPECT_FALSE(relayURLIsTrusted(JSONValue("wss://voice-relay-.europe-west1.run.app/voice"), none));
    EXPECT_FALSE(relayURLIsTrusted(JSONValue("wss://attacker.a.run.app/voice"), none));
  }
  // A default RelayTrust must not accept an address just because it names no host.
  EXPECT_FALSE(relayURLIsTrusted(JSONValue("wss://attacker.a.run.app/voice"), RelayTrust{}));
}

TEST(RelayProtocolTest, TicketNeedsATrustedAddressAndAValue) {
  const RelayTrust trust = projectRelayTrust("42", "europe-west1");
  const auto ok =
      relayTicket(JSONValue::parse(R"({"relayUrl":"wss://a-42.europe-west1.run.app/voice","value":"t1"})"), trust);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->ticket, "t1");
  // An empty value, an address of another host and JSON that is no object each give no ticket at
  // all, rather than one with blanks.
  EXPECT_FALSE(relayTicket(JSONValue::parse(R"({"relayUrl":"wss://a-42.europe-west1.run.app/voice","value":""})"), trust));
  EXPECT_FALSE(relayTicket(JSONValue::parse(R"({"relayUrl":"wss://a.other/voice","value":"t"})"), trust));
  EXPECT_FALSE(relayTicket(JSONValue("x"), trust));
}

// The event is compared for Kind::event only, so cases of another kind leave it as {}.
struct ParseCase {
  const char* text;
  Kind kind;
  GeminiLiveEvent event;
};

// The counts are optional to keep a usage message without metadata, which gives nullopt twice,
// apart from one that reports zero.
GeminiLiveEvent tokens(std::optional<std::int64_t> in, std::optional<std::int64_t> out) {
  GeminiLiveEvent e;
  e.inputTokens = in;
  e.outputTokens = out;
  return e;
}

// What the serverContent case must yield. An empty output transcript is still set, and interrupted
// keeps its default because the message holds the text "true" there and not a boolean.
GeminiLiveEvent content() {
  GeminiLiveEvent e;
  e.inputTranscript = "hoi";
  e.outputTranscript = "";
  e.turnComplete = true;
  // AQID decodes to these three bytes. Of the four parts only this one gives audio: the others are
  // a text, a audio/wav and data that does not decode.
  e.audio.push_back(core::Bytes{1, 2, 3});
  return e;
}

GeminiLiveEvent calls() {
  GeminiLiveEvent e;
  // Two of the four calls remain. The one with an empty id and the one with neither name nor args
  // are dropped, an empty name is kept, and args that are no object, here [1], become {}. The
  // arguments are compared as text, so the slash in a/b must stay unescaped.
  e.functionCalls = {{"c1", "personal_knowledge", R"({"query":"a/b"})"}, {"c2", "", "{}"}};
  return e;
}

GeminiLiveEvent cancelled() {
  GeminiLiveEvent e;
  // The list in the message also holds an empty text and the number 4, and both are skipped.
  e.cancelledCalls = {"c1"};
  return e;
}

class RelayParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RelayParseTest, ReadsEachMessage) {
  const auto message = relay::parse(GetParam().text);
  EXPECT_EQ(message.kind, GetParam().kind) << GetParam().text;
  if (message.kind == Kind::event) {
    EXPECT_EQ(message.event, GetParam().event) << GetParam().text;
  }
}

// A type that is unknown but well formed is ignored, while a type that is no string counts as a
// failure, like text that does not parse.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelayParseTest,
    ::testing::Values(
        ParseCase{R"({"type":"ready"})", Kind::ready, {}}, ParseCase{R"({"type":"error"})", Kind::failure, {}},
        ParseCase{"not json", Kind::failure, {}}, ParseCase{"[1]", Kind::failure, {}},
        ParseCase{R"({"type":3})", Kind::failure, {}}, ParseCase{R"({"type":"later"})", Kind::ignored, {}},
        ParseCase{R"({"type":"usage"})", Kind::event, tokens(std::nullopt, std::nullopt)},
        ParseCase{R"({"type":"usage","usageMetadata":{"promptTokenCount":12,"responseTokenCount":7}})", Kind::event,
                  tokens(12, 7)},
        ParseCase{R"({"type":"serverContent","inputTranscription":{"text":"hoi"},"outputTranscription":{"text":""},
                    "interrupted":"true","turnComplete":true,
                    "modelTurn":{"parts":[{"text":"x"},{"inlineData":{"mimeType":"audio/pcm;rate=24000","data":"AQID"}},
                                          {"inlineData":{"mimeType":"audio/wav","data":"AQID"}},
                                          {"inlineData":{"mimeType":"audio/pcm","data":"**"}}]}})",
                  Kind::event, content()},
        ParseCase{R"({"type":"toolCall","functionCalls":[{"id":"c1","name":"personal_knowledge","args":{"query":"a/b"}},
                    {"id":"","name":"x"},{"id":"c2","name":"","args":[1]},{"id":"c3"}]})",
                  Kind::event, calls()},
        ParseCase{R"({"type":"toolCallCancellation","ids":["c1","",4]})", Kind::event, cancelled()}));

TEST(RelayProtocolTest, ReadyNamesItsModel) {
  EXPECT_EQ(relay::parse(R"({"type":"ready","model":"m"})").model, "m");
  // A ready without a model still counts as ready, as the cases above show, so the model has to be
  // tested before use.
  EXPECT_FALSE(relay::parse(R"({"type":"ready"})").model.has_value());
}

// The text of a part is its own index, so a split shows where each entry begins.
JSONValue textPart(int i) { return JSONValue::object({{"text", std::to_string(i)}}); }

TEST(RelayProtocolTest, ContentIsSplitIntoEntriesAndMessages) {
  relay::Turn big{"user", {}};
  for (int i = 0; i < 120; ++i) big.parts.push_back(textPart(i));
  // The 120 parts are spread over three entries: the first two take 100 and the third holds 20,
  // starting with text 100. The model turn has no parts and adds no fourth entry.
  auto messages = relay::contentMessages({big, relay::Turn{"model", {}}}, true);
  ASSERT_EQ(messages.size(), 1u);
  const auto one = JSONValue::parse(messages[0]);
  ASSERT_EQ(one.member("turns")->arrayValue()->size(), 3u);
  EXPECT_EQ(one.member("turns")->element(2)->member("parts")->arrayValue()->size(), 20u);
  EXPECT_EQ(one.member("turns")->element(2)->member("parts")->element(0)->string("text"), "100");
  EXPECT_EQ(one.flag("turnComplete"), true);
  EXPECT_EQ(one.string("type"), "content");

  std::vector<relay::Turn> many;
  // One part per turn makes 150 entries, which are sent as 100 and 50.
  for (int i = 0; i < 150; ++i) many.push_back({i % 2 ? "model" : "user", {textPart(i)}});
  messages = relay::contentMessages(many, true);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(JSONValue::parse(messages[0]).member("turns")->arrayValue()->size(), 100u);
  // Only the last message may complete the turn; set here, the flag would announce the end with 50
  // entries still to come.
  EXPECT_EQ(JSONValue::parse(messages[0]).flag("turnComplete"), false);
  EXPECT_EQ(JSONValue::parse(messages[1]).member("turns")->arrayValue()->size(), 50u);
  EXPECT_EQ(JSONValue::parse(messages[1]).flag("turnComplete"), true);
  // Without any part there is no message at all, even though the turn was to be completed.
  EXPECT_TRUE(relay::contentMessages({relay::Turn{"user", {}}}, true).empty());
}

TEST(RelayProtocolTest, ToolOutputIsCutOnAWholeCharacter) {
  std::string output(199999, 'a');
  output += "\xF0\x9F\x98\x80";  // one emoji, two UTF-16 code units
  // Confirms the length in UTF-16 units, 199999 + 2, before the cut is judged; in bytes the text
  // is 200003 long. A cut at 200000 would fall between the two units of the emoji, so the emoji
  // goes as a whole and 199999 letters remain.
  ASSERT_EQ(utf16Length(output), 200001u);
  const auto message = relay::toolResponseMessage("c1", "personal_knowledge", output);
  ASSERT_TRUE(message);
  const auto json = JSONValue::parse(*message);
  const auto* response = json.member("functionResponses")->element(0);
  EXPECT_EQ(response->string("id"), "c1");
  EXPECT_EQ(response->string("name"), "personal_knowledge");
  EXPECT_EQ(*response->member("response")->string("content"), std::string(199999, 'a'));
  // Letter and accent are two units but one character, so with room for one unit the result is
  // empty and not a bare e.
  EXPECT_EQ(truncatedToUTF16("e\xCC\x81", 1), "");  // a combining accent stays with its letter
  // Text exactly as long as the limit is left whole.
  EXPECT_EQ(truncatedToUTF16("abc", 3), "abc");
}

TEST(RelayProtocolTest, AudioGoesInFramesOfAtMost6400Bytes) {
  const core::Bytes pcm(13000, 1);
  const auto frames = relay::audioFrames(pcm);
  // 13000 = 6400 + 6400 + 200, and the last frame stays short instead of being padded.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].size(), 6400u);
  EXPECT_EQ(frames[1].size(), 6400u);
  EXPECT_EQ(frames[2].size(), 200u);
  // No audio gives no frames, not one empty frame.
  EXPECT_TRUE(relay::audioFrames({}).empty());
}

TEST(GeminiLiveTest, SamplesBecomeFloats) {
  // Two little-endian samples: 00 80 is 0x8000, or -32768, and FF 7F is 0x7FFF, or 32767. Both are
  // divided by 32768, so the lowest becomes exactly -1 and the highest stays just below 1.
  const core::Bytes bytes{0x00, 0x80, 0xFF, 0x7F};
  float out[2] = {};
  pcm16ToFloatSamples(bytes, out, 2);
  EXPECT_FLOAT_EQ(out[0], -1.0f);
  EXPECT_FLOAT_EQ(out[1], 32767.0f / 32768.0f);
}

TEST(GeminiLiveTest, EnvelopeReaders) {
  // The outer type is response.event, and the type that counts is the one inside its event member.
  // Both envelopes report a finished item, but only an item of type function_call is returned.
  const auto done = JSONValue::parse(
      R"({"type":"response.event","event":{"type":"response.output_item.done","item":{"type":"message"}}})");
  EXPECT_EQ(wrappedEventType(done), "response.output_item.done");
  EXPECT_FALSE(wrappedFunctionCallItem(done));
  const auto call = JSONValue::parse(
      R"({"type":"response.event","event":{"type":"response.output_item.done","item":{"type":"function_call","call_id":"x"}}})");
  ASSERT_TRUE(wrappedFunctionCallItem(call));
  EXPECT_EQ(wrappedFunctionCallItem(call)->string("call_id"), "x");
  // An event outside the envelope has no wrapped type, although it has a type of its own.
  EXPECT_FALSE(wrappedEventType(JSONValue::parse(R"({"type":"response.done"})")));
}

// ---- Live events -------------------------------------------------------------------

class TranslatorTest : public ::testing::Test {
 protected:
  // Holds what the translator emits, in order; tests clear it to look at the next step alone.
  std::vector<JSONValue> events;
  // Declared before the translator, like events, because its callbacks use both and members are
  // constructed in order of declaration.
  int next = 0;
  // The callbacks stand in for the client and the id source. Ids count up from ID-1, so two equal
  // ids in a test mean that one was reused on purpose.
  GeminiEventTranslator translator{[this](const JSONValue& e) { events.push_back(e); },
                                   [this] { return "ID-" + std::to_string(++next); }};

  // Lets a test compare the whole sequence at once, so an extra, missing or misplaced event fails
  // as well.
  std::vector<std::string> types() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(*e.string("type"));
    return out;
  }
};

TEST_F(TranslatorTest, AFirstInputTranscriptOpensATurnAndPiecesAccumulate) {
  GeminiLiveEvent a;
  a.inputTranscript = "Hal";
  // This first piece opens the turn: speech_started, committed and response.created are emitted
  // before its own transcript event.
  translator.handle(a);
  GeminiLiveEvent b;
  b.inputTranscript = "lo";
  b.outputTranscript = "Dag";
  // With both transcripts in one event, the input is emitted before the output delta.
  translator.handle(b);
  GeminiLiveEvent end;
  end.outputTranscript = " jij";
  end.turnComplete = true;
  end.inputTokens = 5;
  end.outputTokens = 9;
  // The delta " jij" goes out before response.done, so the closing event can carry the whole
  // transcript together with the usage.
  const auto effects = translator.handle(end);
  EXPECT_TRUE(effects.turnComplete);
  EXPECT_EQ(types(), (std::vector<std::string>{
                         "input_audio_buffer.speech_started", "input_audio_buffer.committed", "response.created",
                         "conversation.item.input_audio_transcription.completed",
                         "conversation.item.input_audio_transcription.completed",
                         "response.output_audio_transcript.delta", "response.output_audio_transcript.delta",
                         "response.done"}));
  // Transcripts refer to the item that was committed when the turn opened.
  EXPECT_EQ(events[1].string("item_id"), events[3].string("item_id"));
  EXPECT_EQ(events[3].string("transcript"), "Hal");
  // Each input transcript repeats all text so far, Hal and then Hallo, whereas an output delta
  // carries only its new piece. The joined output stands in response.done.
  EXPECT_EQ(events[4].string("transcript"), "Hallo");
  EXPECT_EQ(events[6].string("delta"), " jij");
  const auto* response = events[7].member("response");
  EXPECT_EQ(response->string("id"), events[2].member("response")->string("id"));
  EXPECT_EQ(response->member("output")->element(0)->member("content")->element(0)->string("transcript"), "Dag jij");
  EXPECT_EQ(response->member("usage")->integer("input_tokens"), 5);
  EXPECT_EQ(response->member("usage")->integer("output_tokens"), 9);

  // Cleared so that front() is the first event after response.done; speech_started there shows
  // that the old turn was closed.
  events.clear();
  GeminiLiveEvent again;
  again.inputTranscript = "Nog";
  translator.handle(again);
  EXPECT_EQ(types().front(), "input_audio_buffer.speech_started");  // a new turn
}

TEST_F(TranslatorTest, FunctionCallsAreFilteredAnsweredOnceAndCancelled) {
  GeminiLiveEvent calls;
  // Of three calls one is passed on: weather is filtered out, and the second c1 repeats an id
  // already seen. The call opens a turn although nothing was transcribed.
  calls.functionCalls = {{"c1", "personal_knowledge", "{}"}, {"c2", "weather", "{}"}, {"c1", "personal_knowledge", "{}"}};
  translator.handle(calls);
  EXPECT_EQ(types(), (std::vector<std::string>{"input_audio_buffer.speech_started", "input_audio_buffer.committed",
                                               "response.created", "native.function_call"}));
  EXPECT_EQ(events.back().string("call_id"), "c1");

  std::optional<GeminiEventTranslator::ToolResponse> response;
  const auto output = JSONValue::parse(
      R"({"type":"conversation.item.create","item":{"type":"function_call_output","call_id":"c1","output":"found"}})");
  // The output names only its call id, so the function name in the response comes from the call
  // that handle noted. The first answer uses up that note, which is why the same output is refused
  // below.
  EXPECT_TRUE(translator.accept(output, response));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->name, "personal_knowledge");
  EXPECT_EQ(response->output, "found");
  response.reset();
  EXPECT_FALSE(translator.accept(output, response));  // answered already
  EXPECT_FALSE(translator.accept(JSONValue::parse(R"({"type":"response.create"})"), response));

  GeminiLiveEvent more;
  more.functionCalls = {{"c3", "search_documents", "{}"}};
  translator.handle(more);
  GeminiLiveEvent cancel;
  cancel.cancelledCalls = {"c3"};
  translator.handle(cancel);
  // c1 left the pending calls when it was answered and c3 when it was cancelled.
  EXPECT_TRUE(translator.pendingFunctions().empty());

  events.clear();
  // The translator answers a session.update itself, with the session.updated checked below.
  EXPECT_TRUE(translator.accept(JSONValue::parse(R"({"type":"session.update","session":{}})"), response));
  EXPECT_EQ(types(), std::vector<std::string>{"session.updated"});
}

TEST_F(TranslatorTest, AudioAndInterruptionAreHandedBack) {
  GeminiLiveEvent e;
  e.audio = {core::Bytes(480, 0), core::Bytes(20, 0)};
  e.interrupted = true;
  const auto effects = translator.handle(e);
  EXPECT_TRUE(effects.interrupted);
  EXPECT_EQ(effects.audio.size(), 2u);
  // Sums the pieces of the event, 480 + 20.
  EXPECT_EQ(translator.receivedAudioBytes(), 500);
  // The interruption shows up twice, as a flag in the effects and as this event, while the audio
  // is handed back in the effects only.
  EXPECT_EQ(types(), std::vector<std::string>{"native.playback.ended"});  // audio alone opens no turn
}

}  // namespace
}  // namespace corvane::voice

namespace corvane::voice {
namespace {

TEST(GeminiContextTest, OnlyAPlainFileNameOfTheMediaFolderIsRead) {
  // A name passes with 1 to 1024 bytes and without slash, backslash or NUL, unless it is one of
  // the two dot names. The name with a NUL is built with its length of 3, as the literal alone
  // would end after the a.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"notes.txt", true}, {"", false}, {".", false}, {"..", false}, {"a/b.txt", false},
      {"a\\b.txt", false}, {std::string("a\0b", 3), false}, {std::string(1024, 'x'), true}, {std::string(1025, 'x'), false},
  };
  // Prints the length and not the name, which can be 1025 bytes long or contain a NUL.
  for (const auto& [name, safe] : cases) EXPECT_EQ(isSafeMediaName(name), safe) << name.size();
}

TEST(GeminiContextTest, TextDocumentsAreTextAndOtherFilesInlineDataWithTheirLabel) {
  // C3 A9 is one accented letter in UTF-8, so these bytes are valid text and share a single part
  // with their label.
  const core::Bytes text = {'H', 'o', 'i', 0xC3, 0xA9};
  const auto note = contextParts("notes.txt", "text/plain", text);
  ASSERT_EQ(note.size(), 1u);
  EXPECT_EQ(note[0].string("text"), "[Document: notes.txt]\nHoi\xC3\xA9");
  // JSON counts as text too, although its type does not start with text/.
  EXPECT_EQ(contextParts("data.json", "application/json", core::Bytes{'{', '}'})[0].string("text"),
            "[Document: data.json]\n{}");

  const struct {
    std::string name, mime;
    core::Bytes bytes;
  } binaries[] = {{"scan.pdf", "application/pdf", {1, 2, 3}},
                  {"broken.txt", "text/plain", {'a', 0xFF, 'b'}},
                  {"blob", "application/octet-stream", {0}}};
  // The type alone does not make a file text: broken.txt is marked text/plain, but the byte FF
  // never occurs in UTF-8, so it is sent as inline data like the PDF.
  for (const auto& file : binaries) {
    const auto parts = contextParts(file.name, file.mime, file.bytes);
    ASSERT_EQ(parts.size(), 2u) << file.name;
    EXPECT_EQ(parts[0].member("inlineData")->string("mimeType"), file.mime);
    EXPECT_EQ(core::base64Decode(parts[0].member("inlineData")->string("data").value_or("")), file.bytes);
    // For inline data the label is a part of its own after the data, where a text document has it
    // in front of its text.
    EXPECT_EQ(parts[1].string("text"), "[Attachment: " + file.name + "]");
  }
}

}  // namespace
}  // namespace corvane::voice
