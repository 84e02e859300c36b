// The assistant editor's values: what the controls write and mark, the
// completeness a save asks, what a save sends, and the editor's reading of
// the backend's answer.
#include "admin/assistants/assistant_editor_form.h"
#include "assistants/library_items.h"

#include <gtest/gtest.h>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Each call parses a new record that passes the completeness check, so a case only has to spoil or
// replace what it is about.
JSONValue complete() {
  return JSONValue::parse(R"({"naam": "Rekenhulp", "systeemPrompt": "Leg uit.", "beschrijving": "Sommen", "model": "m1"})");
}

TEST(AssistantEditorFormTest, CompletenessFollowsTheRequiredTextsAndTheSizeLimit) {
  struct Case {
    const char* what;
    std::function<void(JSONValue&)> change;
    bool complete;
  };
  const std::vector<Case> cases{
      {"all present", [](JSONValue&) {}, true},
      {"name of spaces and line breaks", [](JSONValue& v) { v["naam"] = " \n\t "; }, false},
      {"name of one letter", [](JSONValue& v) { v["naam"] = " \nA "; }, true},
      {"no description", [](JSONValue& v) { v.mutableObject()->erase("beschrijving"); }, false},
      {"inherited model", [](JSONValue& v) { v["model"] = ""; }, false},
      {"model of another type", [](JSONValue& v) { v["model"] = 3; }, false},
      {"voice without description and model",
       [](JSONValue& v) {
         // The voice flag lifts the demand for a description and a model; the name and the prompt
         // are still there in this case.
         v["isSpraakChatBot"] = true;
         v["model"] = "";
         v.mutableObject()->erase("beschrijving");
       },
       true},
      {"voice as text is no voice", [](JSONValue& v) { v["isSpraakChatBot"] = "true";
         // Only a boolean turns voice on. With the text "true" the record is judged as an ordinary
         // assistant, so its empty model makes it incomplete.
         v["model"] = ""; }, false},
      {"prompt of 100,000 bytes", [](JSONValue& v) { v["systeemPrompt"] = std::string(100000, 'a'); }, true},
      {"prompt of 100,001 bytes", [](JSONValue& v) { v["systeemPrompt"] = std::string(100001, 'a'); }, false},
      {"50,001 two-byte characters", [](JSONValue& v) {
         std::string text;
         // Each of these characters takes two bytes in UTF-8, so 50,001 of them make 100,002
         // bytes. The limit is counted in bytes, not characters, and holds for this second prompt
         // as well.
         for (int i = 0; i < 50001; ++i) text += "\xC3\xA9";
         v["eerstePrompt"] = text;
       }, false},
  };
  for (const auto& c : cases) {
    // A new record for each case keeps one case's change from leaking into the next.
    JSONValue values = complete();
    c.change(values);
    EXPECT_EQ(isAssistantComplete(values), c.complete) << c.what;
  }
}

TEST(AssistantEditorFormTest, ControlsWriteAndMarkTheirKeys) {
  AssistantEditorValues editor{JSONValue::parse(R"({"naam": "A", "voiceModel": "gemini-live"})"), {}, "publish", true};
  writeValue(editor, "naam", "A");  // the same text still counts as a change
  setVoiceAssistant(editor, true);
  // Turning voice on replaces the stored "gemini-live"; turning it off again leaves the model as
  // it then stands.
  EXPECT_EQ(editor.values.string("voiceModel"), "gpt-live-1");
  setVoiceAssistant(editor, false);
  EXPECT_EQ(editor.values.string("voiceModel"), "gpt-live-1");
  setStatus(editor, "draft");
  EXPECT_EQ(editor.status, "draft");
  // The model is marked although no control for it was used: setVoiceAssistant wrote it along with
  // the flag.
  EXPECT_EQ(editor.dirty, (std::set<std::string>{"_status", "isSpraakChatBot", "naam", "voiceModel"}));
  // "_status" is only a mark in dirty. The status itself lives in editor.status, so recordToSave
  // has no value to send under that key.
  EXPECT_EQ(editor.values.member("_status"), nullptr);
  // Only the status changed: the save sends an empty record.
  AssistantEditorValues statusOnly{complete(), {}, "publish", true};
  setStatus(statusOnly, "draft");
  EXPECT_EQ(recordToSave(statusOnly), JSONValue::object());
  // The record holds the marked keys with their present values. The flag goes along as false, so
  // that a voice assistant can be turned back into an ordinary one.
  EXPECT_EQ(recordToSave(editor), JSONValue::parse(R"({"isSpraakChatBot": false, "naam": "A", "voiceModel": "gpt-live-1"})"));
}

TEST(AssistantEditorFormTest, AnOwnerBringsItsValuesAndDecidesTheVisibilityPicker) {
  const JSONValue ownerships = JSONValue::parse(
      R"([{"ownership": "personal"}, {"naam": "zonder eigenaar"}, {"ownership": "school", "school": "s1", "zichtbaarheid": "openbaar"}])");
  // The entry without an "ownership" cannot be chosen and is left out; the others keep their
  // order.
  EXPECT_EQ(ownerOptions(ownerships), (std::vector<std::string>{"personal", "school"}));
  AssistantEditorValues editor{JSONValue::object(), {}, "draft", true};
  EXPECT_EQ(shownOwner(editor), "personal");
  EXPECT_TRUE(offersVisibility(editor));
  EXPECT_EQ(shownVisibility(editor), "persoonlijk");
  editor.existing = false;
  // Without a stored visibility the fallback depends on existing: "persoonlijk" for a stored
  // assistant, "openbaar" for a new one.
  EXPECT_EQ(shownVisibility(editor), "openbaar");
  // An owner that is not in the answer is refused before anything is written, so neither the
  // values nor the marks change.
  EXPECT_FALSE(chooseOwner(editor, ownerships, "board"));
  EXPECT_TRUE(editor.dirty.empty());
  ASSERT_TRUE(chooseOwner(editor, ownerships, "school"));
  // Choosing an owner copies every member of its entry, not just the ownership, and marks each one
  // so that the save sends them together.
  EXPECT_EQ(editor.values, JSONValue::parse(R"({"ownership": "school", "school": "s1", "zichtbaarheid": "openbaar"})"));
  EXPECT_EQ(editor.dirty, (std::set<std::string>{"ownership", "school", "zichtbaarheid"}));
  EXPECT_FALSE(offersVisibility(editor));
  // The editor names the owners by the assistant library's rule.
  EXPECT_EQ(assistants::ownershipLabelKey("board", true), "ASSISTANTS.OWNERSHIP.BOARD");
  EXPECT_EQ(assistants::ownershipLabelKey("board", false), "ASSISTANTS.OWNERSHIP.BOARD_ORGANISATIE");
}

TEST(AssistantEditorFormTest, AModelNoLongerOfferedStaysVisible) {
  const std::vector<chatmodel::ChatModelOption> models{{"m1", "Model een", {}}, {"m2", "Model twee", {}}};
  // The inheriting choice comes first, then the stored model with its id as label, then the models
  // on offer.
  EXPECT_EQ(modelOptions("oud", models, "Overnemen"),
            (std::vector<AssistantOption>{{"", "Overnemen"}, {"oud", "oud"}, {"m1", "Model een"}, {"m2", "Model twee"}}));
  // "m2" is on offer, so no extra row is added: the inheriting choice and two models make three.
  // The empty id below is the inheriting choice itself.
  EXPECT_EQ(modelOptions("m2", models, "Overnemen").size(), 3u);
  EXPECT_EQ(modelOptions("", models, "Overnemen").size(), 3u);
}

TEST(AssistantEditorFormTest, TheEditorAnswerGivesRightsValuesAndChanges) {
  const std::vector<chatmodel::ChatModelOption> models{{"m1", "Model een", {}}};
  struct Case {
    const char* what;
    const char* answer;
    bool existing;
    bool writable, deletable, copyable;
    std::set<std::string> dirty;
  };
  // Writing an existing record takes both the update right and the type "assistent"; deleting
  // follows its own flag, even for another type. Copying is open to the existing records here
  // whatever the "copy" flag says. A new assistant is writable once there is an owner to give it.
  const std::vector<Case> cases{
      {"existing assistant with update", R"({"record": {"type": "assistent", "naam": "A", "_fl_meta_": {"status": "publish"}},
         "revision": "r1", "update": true})", true, true, false, true, {}},
      {"another kind of record", R"({"record": {"type": "rol"}, "update": true, "delete": true})", true, false, true, true, {}},
      {"record without type", R"({"record": {"naam": "A"}, "update": true})", true, false, false, true, {}},
      {"copy without update", R"({"record": {"type": "assistent"}, "copy": true})", true, false, false, true, {}},
      {"new with an owner", R"({"ownerships": [{"ownership": "personal", "naam": ""}], "delete": true})", false, true, true,
       false, {"model", "naam", "ownership"}},
      {"new without owners", R"({"ownerships": []})", false, false, false, false, {"model"}},
  };
  for (const auto& c : cases) {
    const auto load = readEditorAnswer(JSONValue::parse(c.answer), c.existing, models);
    EXPECT_EQ(load.writable, c.writable) << c.what;
    EXPECT_EQ(load.deletable, c.deletable) << c.what;
    EXPECT_EQ(load.copyable, c.copyable) << c.what;
    EXPECT_EQ(load.editor.dirty, c.dirty) << c.what;
  }
  // The checks below pick cases by position, so a row inserted before the first or the fifth makes
  // them read another answer.
  const auto existing = readEditorAnswer(JSONValue::parse(cases[0].answer), true, models);
  EXPECT_EQ(existing.editor.status, "publish");
  EXPECT_EQ(existing.revision, "r1");
  EXPECT_EQ(existing.editor.values.member("model"), nullptr);  // no preset for an existing one
  const auto fresh = readEditorAnswer(JSONValue::parse(cases[4].answer), false, models);
  EXPECT_EQ(fresh.editor.status, "draft");
  EXPECT_EQ(fresh.revision, std::nullopt);
  // A new assistant is preset to the first model on offer, which is why "model" is marked even in
  // the case without owners.
  EXPECT_EQ(fresh.editor.values.string("model"), "m1");
  // "type" is not among the marked keys of this new assistant, yet the save carries it; the save
  // of an existing one above sends no type.
  EXPECT_EQ(recordToSave(fresh.editor).string("type"), "assistent");
}

}  // namespace
}  // namespace corvane::app::admin
