/*
 * Checks two parts of the voice protocol code that work on plain values, without a network or
 * audio. The first part decodes a configuration from JSON texts and a list of providers, then
 * looks at the model, language, voice and tools chosen and at the messages built from them; the
 * lookup of file ids follows. The last part feeds text pieces with invented arrival times to
 * LiveTranscriptTurns, to see when a turn closes and how open responses are counted. Rules with
 * many combinations are written as tables, one row to a test.
 */
#include <gtest/gtest.h>

#include "voice/protocol/live_transcript_turns.h"
#include "voice/protocol/voice_configuration.h"

namespace corvane::voice {
namespace {

using core::JSONValue;
using Providers = std::optional<std::vector<std::string>>;

// Holds the prompt and the other fixed arguments still, so a case differs only in the record, the
// realtime settings and the providers.
NativeVoiceConfiguration decoded(const std::string& record, const std::string& realtime = "{}",
                           Providers providers = std::nullopt) {
  return NativeVoiceConfiguration::decode(JSONValue::parse(record), "prompt", {}, "nl", JSONValue::parse(realtime),
                                    providers);
}

TEST(VoiceConfigurationTest, EmptyInputsGiveTheDefaults) {
  const auto c = decoded("{}");
  EXPECT_EQ(c.model, "gpt-realtime-2.1");
  EXPECT_EQ(c.voice, "marin");
  EXPECT_EQ(c.geminiVoice, "Puck");
  EXPECT_EQ(c.transcriptionModel, "gpt-4o-transcribe");
  EXPECT_TRUE(c.tools.empty());
  EXPECT_EQ(c.language, "nl");
}

struct ModelCase {
  const char* record;
  const char* realtime;
  Providers providers;
  const char* model;
};

class ModelChoiceTest : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ModelChoiceTest, ChoosesTheModel) {
  const auto& c = GetParam();
  EXPECT_EQ(decoded(c.record, c.realtime, c.providers).model, c.model) << c.record << " " << c.realtime;
}

// The first three rows give the order of choice: an empty voiceModel is passed over for model; a
// model named in legacyModels gives way to the realtime "fb", not to "dv"; and for an empty record
// "dv" goes before "fb". The other rows are about providers: google alone turns gpt-x into
// gemini-live, openai alone turns gemini-live into "fb", and with both, or with an empty list, the
// record's model stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelChoiceTest,
    ::testing::Values(
        ModelCase{R"({"voiceModel":"","model":"m2"})", "{}", std::nullopt, "m2"},
        ModelCase{R"({"voiceModel":"old"})", R"({"model":"fb","defaultVoiceModel":"dv","legacyModels":["old"]})",
                  std::nullopt, "fb"},
        ModelCase{"{}", R"({"model":"fb","defaultVoiceModel":"dv"})", std::nullopt, "dv"},
        ModelCase{R"({"model":"gpt-x"})", "{}", Providers{{"google"}}, "gemini-live"},
        ModelCase{R"({"model":"gemini-live"})", R"({"model":"fb"})", Providers{{"openai"}}, "fb"},
        ModelCase{R"({"model":"gemini-live"})", "{}", Providers{{"openai", "google"}}, "gemini-live"},
        ModelCase{R"({"model":"gpt-x"})", "{}", Providers{{"openai", "google"}}, "gpt-x"},
        ModelCase{R"({"model":"gpt-x"})", "{}", Providers{std::vector<std::string>{}}, "gpt-x"},
        ModelCase{R"({"model":"gemini-live"})", "{}", Providers{std::vector<std::string>{}}, "gemini-live"}));

TEST(VoiceConfigurationTest, LanguageVoiceAndToolsFollowTheirRules) {
  // The two records differ only in their model: geminiLanguageCode goes before language for
  // gemini-live and is passed over for gpt-x.
  const auto gemini = decoded(R"({"model":"gemini-live","geminiLanguageCode":"de","language":"fr"})");
  EXPECT_EQ(gemini.language, "de");
  const auto openai = decoded(R"({"model":"gpt-x","geminiLanguageCode":"de","language":"fr"})");
  EXPECT_EQ(openai.language, "fr");
  // An empty language does not hide the value in spraakLanguage.
  EXPECT_EQ(decoded(R"({"spraakLanguage":"en","language":""})").language, "en");
  // A voice that is not accepted as written gives way to the default instead of being passed on.
  EXPECT_EQ(decoded(R"({"voice":"Alloy"})").voice, "marin");
  EXPECT_EQ(decoded(R"({"voice":"cedar"})").voice, "cedar");

  const char* catalogue = R"({"defaults":{"a":"disabled","b":"on"},"tools":[{"name":"a"},{"name":"b"},{"name":"c"}]})";
  // The record's own setting goes before the catalogue's default: "a" is disabled by default but
  // switched on here, so it stays; "b" has only its default, on; "c" has no default and is
  // disabled here, so it is left out.
  const auto kept = decoded(R"({"toolSettings":{"a":"on","c":"disabled"}})", catalogue);
  ASSERT_EQ(kept.tools.size(), 2u);
  EXPECT_EQ(kept.tools[0].string("name"), "a");
  EXPECT_EQ(kept.tools[1].string("name"), "b");
  EXPECT_EQ(kept.toolSettings.string("c"), "disabled");
}

TEST(VoiceConfigurationTest, SessionUpdateHasExactlyTheRealtimeFields) {
  auto c = decoded("{}");
  const JSONValue update = c.realtimeSessionUpdate();
  const JSONValue expected = JSONValue::parse(R"({"type":"session.update","session":{
    "type":"realtime","model":"gpt-realtime-2.1","tools":[],"tool_choice":"none","output_modalities":["audio"],
    "audio":{"input":{"transcription":{"model":"gpt-4o-transcribe"},
                      "turn_detection":{"type":"semantic_vad","eagerness":"medium","create_response":true,
                                        "interrupt_response":true}},
             "output":{"voice":"marin"}}}})");
  // The whole object is compared, so a field too many fails the test just as a missing one does.
  EXPECT_EQ(update, expected) << update.jsonString();
  c.tools.push_back(JSONValue::parse(R"({"name":"t"})"));
  // The default voice is filled in by decode(), not when the message is built: a cleared voice
  // comes out empty and not as "marin". The tool added above turns tool_choice from "none" into
  // "auto".
  c.voice.clear();
  const JSONValue withTool = c.realtimeSessionUpdate();
  EXPECT_EQ(withTool.member("session")->string("tool_choice"), "auto");
  EXPECT_EQ(withTool.member("session")->member("audio")->member("output")->string("voice"), "");
}

struct InstructionCase {
  const char* language;
  const char* name;
};

class LanguageInstructionTest : public ::testing::TestWithParam<InstructionCase> {};

TEST_P(LanguageInstructionTest, NamesTheLanguageFourTimesInEnglish) {
  // Made without decode(), so an unknown or empty language code has to be dealt with by
  // sessionInstruction() itself.
  NativeVoiceConfiguration c;
  c.language = GetParam().language;
  c.prompt = "";
  const std::string text = c.sessionInstruction();
  const std::string name = GetParam().name;
  // Searching backwards from position 0 can only match at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(text.rfind("Conversation language: " + name + ". Assume the user speaks " + name, 0), 0u) << text;
  std::size_t count = 0;
  // The search goes on behind the name just found, so each occurrence is counted once and the loop
  // comes to an end.
  for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + name.size())) ++count;
  EXPECT_EQ(count, 4u) << text;
  // The blank line before the prompt is written even when the prompt is empty.
  EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
}

// An unknown code and an empty one both fall back to Dutch, while "en-GB" still gives English: a
// region does not spoil the match.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageInstructionTest,
                         ::testing::Values(InstructionCase{"nl", "Dutch"}, InstructionCase{"de", "German"},
                                           InstructionCase{"ar", "Arabic"}, InstructionCase{"xx", "Dutch"},
                                           InstructionCase{"", "Dutch"}, InstructionCase{"en-GB", "English"}));

TEST(VoiceConfigurationTest, InstructionEndsWithThePromptAfterABlankLine) {
  NativeVoiceConfiguration c;
  c.language = "fr";
  c.prompt = "Be kind.";
  const auto text = c.sessionInstruction();
  // Two line breaks and the eight characters of the prompt make ten, so nothing may follow the
  // prompt.
  EXPECT_EQ(text.substr(text.size() - 10), "\n\nBe kind.");
}

TEST(VoiceConfigurationTest, GeminiPayloadAndFunctionNames) {
  auto c = decoded(R"({"model":"gemini-live","geminiVoice":"Kore"})",
                   R"({"tools":[{"name":"search_documents"},{"name":"other"},{"name":"personal_knowledge"}]})");
  // The names do not come in the catalogue's order, and "other" is left out although the catalogue
  // offers it.
  EXPECT_EQ(c.geminiFunctionNames(), (std::vector<std::string>{"personal_knowledge", "search_documents"}));
  const JSONValue payload = c.geminiSetupPayload("school1", "en");
  // Six members are checked by name below; the count also catches one that is added or lost.
  EXPECT_EQ(payload.objectValue()->size(), 7u);
  EXPECT_EQ(payload.string("model"), "gemini-live");
  EXPECT_EQ(payload.string("locale"), "school1");
  EXPECT_EQ(payload.flag("supportsGeminiLiveRelay"), true);
  EXPECT_EQ(payload.string("geminiVoice"), "Kore");
  EXPECT_EQ(payload.string("systemInstruction"), c.sessionInstruction());
  EXPECT_EQ(payload.string("supportLanguage"), "en");
  EXPECT_EQ(voiceFunctionDeclaration("search_documents").member("parameters")->member("required")->element(0)->stringValue()[0],
            "query");
}

// The defaults make a record that user u1 of tenant t1 can use, so each case below spoils one
// thing. A null env leaves the member out, which is accepted just like "production".
JSONValue fileRecord(const std::string& file, const std::string& owner = "u1", const char* status = "afgerond",
                     const char* env = "production") {
  JSONValue meta = JSONValue::object({{"createdBy", owner}, {"locale", "t1"}});
  if (env) meta["env"] = env;
  return JSONValue::object({{"file", file}, {"status", status}, {"_fl_meta_", meta}});
}

TEST(VoiceConfigurationTest, FileIdsNeedExactlyOneSafeMatch) {
  std::vector<std::pair<std::string, JSONValue>> records;
  std::vector<std::string> names;
  for (int i = 0; i < 25; ++i) {
    names.push_back("f" + std::to_string(i) + ".pdf");
    records.emplace_back("id" + std::to_string(i), fileRecord(names.back()));
  }
  // All 25 names have exactly one good record, so the 20 is the upper limit on the ids given back.
  EXPECT_EQ(resolveVoiceFileIDs(names, "u1", "t1", records).size(), 20u);
  EXPECT_TRUE(resolveVoiceFileIDs(names, "", "t1", records).empty());

  records = {{"a", fileRecord("twice")}, {"b", fileRecord("twice")}, {std::string(161, 'x'), fileRecord("long")},
             {"a/b", fileRecord("slash")}, {"ok", fileRecord("ok", "u1", "afgerond", nullptr)},
             {"other", fileRecord("theirs", "u2")}, {"busy", fileRecord("busy", "u1", "verwerken")},
             {"staging", fileRecord("staging", "u1", "afgerond", "staging")}};
  // "twice" fits two records and so gives none. The others drop out for an id of 161 characters, a
  // slash in the id, another owner, another status and another env. "ok" is asked for twice and
  // comes back once.
  EXPECT_EQ(resolveVoiceFileIDs({"twice", "long", "slash", "ok", "theirs", "busy", "staging", "ok"}, "u1", "t1", records),
            (std::vector<std::string>{"ok"}));
}

// ---- Transcript turns --------------------------------------------------------------

using Clock = std::chrono::steady_clock;
// The extra 100 seconds keep at(0) apart from a default-constructed time point, so a time that was
// given cannot look like one that was never set.
Clock::time_point at(double seconds) {
  return Clock::time_point{} + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds + 100));
}

// userAt is in seconds on the clock of at(), while answerStart and userStart are in milliseconds.
// The answer arrives at second 1 in each case, so a userAt of 2.5 means 1.5 seconds of quiet.
struct TurnCase {
  const char* name;
  const char* assistant;
  std::optional<double> answerStart;
  double userAt;
  std::optional<double> userStart;
  bool closes;
};

class TurnMergingTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnMergingTest, AUserDeltaClosesTheTurnOnlyAfterAQuietAnswer) {
  const auto& c = GetParam();
  LiveTranscriptTurns turns;
  // The space at the end matters: it is trimmed off when the turn closes but kept when the text
  // goes on, which gives "hallo verder".
  turns.appendUserText("hallo ", std::nullopt, at(0));
  turns.appendAssistantText(c.assistant, c.answerStart, at(1));
  const auto closed = turns.appendUserText("verder", c.userStart, at(c.userAt));
  EXPECT_EQ(closed.has_value(), c.closes) << c.name;
  if (closed) {
    EXPECT_EQ(closed->first, "hallo");
    EXPECT_EQ(closed->second, trimmedText(c.assistant));
    EXPECT_EQ(turns.userText, "verder");
  } else {
    EXPECT_EQ(turns.userText, "hallo verder") << c.name;
  }
}

// A blank answer does not close the turn, not even after 8 seconds. Quiet of 1.5 seconds is
// enough, 1.4 is not. When both starts are known they decide: speech from 4000 against an answer
// from 5000 belongs to the old turn although it arrives 29 seconds after the answer, and equal
// starts count as after. With only the user's start known, the quiet time decides again.
INSTANTIATE_TEST_SUITE_P(
    Cases, TurnMergingTest,
    ::testing::Values(TurnCase{"blank answer", "  \n", std::nullopt, 9.0, std::nullopt, false},
                      TurnCase{"1.4 s quiet", "Dag!", std::nullopt, 2.4, std::nullopt, false},
                      TurnCase{"1.5 s quiet", "Dag!", std::nullopt, 2.5, std::nullopt, true},
                      TurnCase{"speech began before the answer", "Dag!", 5000.0, 30.0, 4000.0, false},
                      TurnCase{"speech after the answer", "Dag!", 5000.0, 3.0, 5000.0, true},
                      TurnCase{"no start of the answer", "Dag!", std::nullopt, 3.0, 10.0, true}),
    [](const auto& caseInfo) {
      std::string name = caseInfo.param.name;
      // The test framework does not take spaces or dots in a name, so "1.4 s quiet" becomes
      // "1_4_s_quiet". The cast is there because isalnum is undefined for negative values.
      for (auto& ch : name) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(LiveTranscriptTurnsTest, AnswerStartIsTheFirstAssistantDeltas) {
  LiveTranscriptTurns turns;
  turns.appendAssistantText("a", std::nullopt, at(0));
  turns.appendAssistantText("b", 100.0, at(0.1));
  // The first piece had no start, and the 100 that came with the second is not taken in its place.
  EXPECT_FALSE(turns.answerStartMs.has_value());
  // An answer alone makes a turn, even without any user text.
  EXPECT_FALSE(turns.takeTurn() == std::nullopt);
  // Set by hand while there is no text: takeTurn() then gives no turn but still clears the start,
  // so an old value cannot leak into the next turn.
  turns.answerStartMs = 5;
  EXPECT_EQ(turns.takeTurn(), std::nullopt);
  EXPECT_FALSE(turns.answerStartMs.has_value());
}

TEST(LiveTranscriptTurnsTest, PendingResponsesNeverDropBelowZero) {
  LiveTranscriptTurns turns;
  turns.trackResponseEvent("response.done");
  // Were this to become -1, the next response.created would only bring it back to 0 and an open
  // response would go unseen.
  EXPECT_EQ(turns.pendingTasks, 0);
  turns.trackResponseEvent("response.created");
  turns.trackResponseEvent("response.created");
  turns.trackResponseEvent("response.done");
  turns.trackResponseEvent("response.output_text.delta");
  turns.trackResponseEvent(std::nullopt);
  // Two created and one done leave one. The text delta and the event without a type change
  // nothing.
  EXPECT_EQ(turns.pendingTasks, 1);
  // These four endings count down just as response.done does, so a response that fails or is
  // cancelled does not stay open.
  for (const char* end : {"response.completed", "response.failed", "response.incomplete", "response.cancelled"}) {
    turns.pendingTasks = 1;
    turns.trackResponseEvent(std::string(end));
    EXPECT_EQ(turns.pendingTasks, 0) << end;
  }
}

}  // namespace
}  // namespace corvane::voice
