// The voice, tools and sharing controls of the assistant editor: what each
// writes and marks, and the rows of the people an assistant is shared with.
#include "admin/assistants/assistant_controls.h"

#include <gtest/gtest.h>

namespace corvane::app::admin {
namespace {

using backend::DocumentValue;
using core::JSONValue;

// The braces fill the members in order: the parsed values, an empty dirty set, the status and the
// existing flag. Nothing is marked at the start, so what a test later finds in dirty comes from
// its control calls.
AssistantEditorValues editorWith(const char* json) { return {JSONValue::parse(json), {}, "draft", true}; }

TEST(AssistantControlsTest, VoiceChoicesSetTheVoiceModelWhereTheyShould) {
  auto editor = editorWith(R"({"voiceModel": "gpt-live-1"})");
  EXPECT_EQ(shownGeminiVoice(editor.values), "Puck");
  selectGeminiVoice(editor, "Kore");
  EXPECT_EQ(editor.values.string("voiceModel"), "gemini-live");
  // The record started on "gpt-live-1", so choosing a voice wrote two keys: the voice itself and
  // the model that speaks it. Both must be marked or a save would leave one out.
  EXPECT_EQ(editor.dirty, (std::set<std::string>{"geminiVoice", "voiceModel"}));
  // The model is put back before the language is chosen; otherwise it would already read
  // "gemini-live" and the check below could not tell whether the language had touched it.
  selectVoiceModel(editor, "gpt-live-1");
  selectGeminiLanguage(editor, "");
  EXPECT_EQ(editor.values.string("voiceModel"), "gpt-live-1");  // a language leaves the model
  // The empty language is stored as an empty text under its key; an erased key would give no text
  // at all and fail this comparison.
  EXPECT_EQ(editor.values.string("geminiLanguageCode"), "");
  EXPECT_EQ(editor.values.string("geminiVoice"), "Kore");

  struct Case {
    const char* json;
    std::vector<std::string> voices;
    std::vector<std::string> languages;
  };
  // An absent list and a malformed one both give the single voice "Puck", while a list that is
  // present but empty stays empty. One wrong element spoils the whole list: with "Kore" and 3,
  // "Kore" is lost too. Languages have no such fallback and come out empty.
  for (const auto& c : std::vector<Case>{{R"({"geminiVoices": ["Kore"], "geminiLanguages": ["nl-NL"], "voiceModels": [{}]})",
                                          {"Kore"}, {"nl-NL"}},
                                         {R"({"geminiVoices": []})", {}, {}},
                                         {R"({"voiceModels": []})", {"Puck"}, {}},
                                         {R"({"geminiVoices": ["Kore", 3]})", {"Puck"}, {}},
                                         {"geen json", {"Puck"}, {}}}) {
    const JSONValue options = readVoiceOptions(c.json);
    EXPECT_EQ(geminiVoices(options), c.voices) << c.json;
    EXPECT_EQ(geminiLanguages(options), c.languages) << c.json;
  }
}

TEST(AssistantControlsTest, ToolModesInheritUnlessSetAndInheritRemovesTheEntry) {
  const std::vector<NativeAiPolicyField> fields{{"toolSettings.web_search", "L1", "tool"},
                                                {"toolSettings", "L2", "tool"},
                                                {"temperature", "L3", "number"}};
  const auto tools = toolFields(fields);
  // Two of the three fields have the kind "tool". The assertion stops the test before tools[0] and
  // tools[1] could be read out of range.
  ASSERT_EQ(tools.size(), 2u);
  EXPECT_EQ(toolIdOf(tools[0]), "web_search");
  // The bare "toolSettings" field counts as a tool field but has no part after a dot, so its id is
  // empty.
  EXPECT_EQ(toolIdOf(tools[1]), "");

  auto editor = editorWith(R"({"toolSettings": {"web_search": "enabled"}})");
  EXPECT_EQ(toolMode(editor.values, "web_search"), "enabled");
  EXPECT_EQ(toolMode(editor.values, "image"), "inherit");
  setToolMode(editor, "web_search", "inherit");
  // Inheriting is stored as the absence of an entry. Removing the last one leaves an empty object,
  // so the save still has a value to send for the marked key.
  EXPECT_EQ(editor.values["toolSettings"], JSONValue::object());
  EXPECT_TRUE(editor.dirty.contains("toolSettings"));

  // A non-text entry shows every tool inheriting; a change keeps it.
  auto mixed = editorWith(R"({"toolSettings": {"web_search": "auto", "odd": 3}})");
  EXPECT_EQ(toolMode(mixed.values, "web_search"), "inherit");
  setToolMode(mixed, "image", "hidden");
  EXPECT_EQ(mixed.values["toolSettings"], JSONValue::parse(R"({"web_search": "auto", "odd": 3, "image": "hidden"})"));
  auto replaced = editorWith(R"({"toolSettings": "alles"})");
  setToolMode(replaced, "image", "auto");
  // A text cannot hold entries, so the write starts from a new object and "alles" is dropped.
  EXPECT_EQ(replaced.values["toolSettings"], JSONValue::parse(R"({"image": "auto"})"));
}

TEST(AssistantControlsTest, SharingAddsOneReferenceAndRemovesEveryCopy) {
  auto editor = editorWith(R"({"gedeeldMetMedewerkers": [{"__ref": "medewerkers/m1"}, {"__ref": "groepen/g1"},
      {"naam": "zonder"}, {"__ref": "medewerkers/m1"}]})");
  // Four entries give two references: the one without "__ref" is skipped and the repeated m1 falls
  // together in the set.
  EXPECT_EQ(sharedReferences(editor.values, "gedeeldMetMedewerkers"),
            (std::set<std::string>{"groepen/g1", "medewerkers/m1"}));
  setShared(editor, true, "medewerkers", "m1", "gedeeldMetMedewerkers");
  // m1 is already in the list, so sharing it again appends nothing and the four entries stay.
  EXPECT_EQ(editor.values["gedeeldMetMedewerkers"].arrayValue()->size(), 4u);
  setShared(editor, false, "medewerkers", "m1", "gedeeldMetMedewerkers");
  // Both copies of m1 go, since one left behind would keep the assistant shared. The group and the
  // entry without a reference keep their order.
  EXPECT_EQ(editor.values["gedeeldMetMedewerkers"], JSONValue::parse(R"([{"__ref": "groepen/g1"}, {"naam": "zonder"}])"));
  setShared(editor, true, "leerlingen", "l1", "gedeeldMetLeerlingen");
  EXPECT_EQ(editor.values["gedeeldMetLeerlingen"], JSONValue::parse(R"([{"__ref": "leerlingen/l1"}])"));
  EXPECT_EQ(editor.dirty, (std::set<std::string>{"gedeeldMetLeerlingen", "gedeeldMetMedewerkers"}));
  EXPECT_TRUE(sharedReferences(JSONValue::parse(R"({"gedeeldMetGroepen": [{"__ref": 3}]})"), "gedeeldMetGroepen").empty());

  EXPECT_EQ(assistantAudiences(true).size(), 3u);
  ASSERT_EQ(assistantAudiences(false).size(), 1u);
  EXPECT_EQ(assistantAudiences(false)[0].collection, "medewerkers");
  // The staff in each edition's words.
  EXPECT_EQ(assistantAudiences(true)[0].label, "ADMIN.EMPLOYEES");
  EXPECT_EQ(assistantAudiences(false)[0].label, "ADMIN.EMPLOYEES_ORGANISATIE");
}

TEST(AssistantControlsTest, RecipientRowsNameSortAndKeepSharesNotLoaded) {
  // Gives the metadata map whose status decides whether publishedRecipients keeps a record.
  const auto published = [](const char* status) {
    return DocumentValue(DocumentValue::Map{{"status", DocumentValue(status)}});
  };
  const std::vector<AdminManagedRecord> loaded = publishedRecipients({
      {"m10", {{"voornaam", DocumentValue("Jan")}, {"tussenvoegsel", DocumentValue("")}, {"achternaam", DocumentValue("Bos 10")}, {"_fl_meta_", published("publish")}}},
      {"m9", {{"voornaam", DocumentValue("jan")}, {"achternaam", DocumentValue("Bos 9")}, {"_fl_meta_", published("publish")}}},
      {"m3", {{"voornaam", DocumentValue("Ans")}, {"tussenvoegsel", DocumentValue("de")}, {"achternaam", DocumentValue("Vries")}, {"_fl_meta_", published("publish")}}},
      {"m4", {{"naam", DocumentValue("Concept")}, {"_fl_meta_", published("draft")}}},
      {"m5", {{"naam", DocumentValue("Zonder meta")}}},
  });
  ASSERT_EQ(loaded.size(), 3u);
  // x7 is an employee who is not among the loaded records; l1 points to another collection, so it
  // may not appear among the employees.
  const auto values = JSONValue::parse(R"({"gedeeldMetMedewerkers": [{"__ref": "medewerkers/x7"}, {"__ref": "leerlingen/l1"}]})");
  const auto rows = recipientRows(loaded, values, assistantAudiences(true)[0]);
  std::vector<std::string> names;
  for (const auto& row : rows) names.push_back(*row.data.at("naam").stringValue());
  // The order ignores case and compares digits as numbers: "jan Bos 9" precedes "Jan Bos 10",
  // where a comparison by bytes would reverse them. The empty middle part adds no second space,
  // and x7 is shown by its id for want of a name.
  EXPECT_EQ(names, (std::vector<std::string>{"Ans de Vries", "jan Bos 9", "Jan Bos 10", "x7"}));
}

}  // namespace
}  // namespace corvane::app::admin
