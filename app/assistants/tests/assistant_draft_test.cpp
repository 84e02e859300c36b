/*
 * Checks the assistant draft on its way from a stored record to the editor and back. load() fills
 * the fields from a record and puts fallbacks where a value is absent or of the wrong type,
 * problems() names the fields a step still needs, and draftDocument() writes the record to save.
 * What is written depends on the DraftSaveContext as much as on the draft: with an item in it the
 * stored record is carried over, without one a new record gets its id, creator and first share.
 * Several expectations look alike but differ between those two paths.
 */
#include <gtest/gtest.h>

#include "assistants/assistant_draft.h"

namespace corvane::assistants {
namespace {

using backend::DocumentData;
using backend::DocumentValue;

// Builds a stored list of texts, in the given order.
DocumentValue texts(std::initializer_list<const char*> items) {
  DocumentValue::Array out;
  for (const char* item : items) out.emplace_back(item);
  return DocumentValue(std::move(out));
}

TEST(AssistantDraft, AnEmptyRecordGivesTheFallbacksAndKeepsTheEditorsModel) {
  AssistantDraft draft;
  draft.model = "gpt-default";
  // The model has no fallback of its own: load() leaves the one already in the draft, so an editor
  // can pick a default beforehand.
  draft.load({});
  AssistantDraft expected;
  expected.model = "gpt-default";
  // A stored record without a visibility is a personal one.
  expected.visibility = "persoonlijk";
  EXPECT_EQ(draft, expected);
}

TEST(AssistantDraft, ReadsEachFieldOrItsFallback) {
  // Each row checks just the fields it is about, through a function of its own, as the fields
  // differ in type.
  struct Case {
    const char* name;
    DocumentData record;
    std::function<void(AssistantDraft&)> expect;
  };
  // The source text must match exactly, so capitals fall back to "automatisch". A list holding one
  // number is dropped whole, not filtered down to its texts.
  const Case cases[] = {
      {"brontekst in capitals", {{"brontekst", DocumentValue("VOLLEDIG_VEREIST")}},
       [](AssistantDraft& d) { EXPECT_EQ(d.sourceText, "automatisch"); }},
      {"brontekst exact", {{"brontekst", DocumentValue("volledig_vereist")}},
       [](AssistantDraft& d) { EXPECT_EQ(d.sourceText, "volledig_vereist"); }},
      {"empty ownership", {{"ownership", DocumentValue("")}, {"zichtbaarheid", DocumentValue("")}},
       [](AssistantDraft& d) {
         // Empty texts are not treated alike: an empty owner becomes "personal", an empty
         // visibility stays empty.
         EXPECT_EQ(d.ownership, "personal");
         EXPECT_EQ(d.visibility, "");
       }},
      {"tool settings of strings only",
       {{"toolSettings", DocumentValue(DocumentValue::Map{{"internet_search", DocumentValue("auto")},
                                                          {"slo_search", DocumentValue(3)},
                                                          {"new_tool", DocumentValue("enabled")}})}},
       [](AssistantDraft& d) {
         EXPECT_EQ(d.tools.at("internet_search"), "auto");
         // A setting that is not a text reads as "disabled". An id the draft does not know, such
         // as "new_tool", is taken over.
         EXPECT_EQ(d.tools.at("slo_search"), "disabled");
         EXPECT_EQ(d.tools.at("new_tool"), "enabled");
         // The record names three tools; the others come from the draft's own list. Adding a tool
         // to that list changes this number.
         EXPECT_EQ(d.tools.size(), 27u);
       }},
      {"a file list with a number", {{"bestandsNamen", DocumentValue(DocumentValue::Array{DocumentValue("a"), DocumentValue(1)})}},
       [](AssistantDraft& d) { EXPECT_TRUE(d.files.empty()); }},
      {"file and image lists", {{"bestandsNamen", texts({"a.pdf", "b.pdf"})}, {"afbeeldingNamen", texts({"c.png"})}},
       [](AssistantDraft& d) {
         EXPECT_EQ(d.files, (std::vector<std::string>{"a.pdf", "b.pdf"}));
         EXPECT_EQ(d.images, (std::vector<std::string>{"c.png"}));
       }},
      {"voice without a voice model takes the model",
       {{"isSpraakChatBot", DocumentValue(true)}, {"model", DocumentValue("gemini-live")}},
       [](AssistantDraft& d) {
         // The voice model is filled from the model, and the model itself stays. This depends on
         // the voice flag, as the next row shows with the same model and the flag off.
         EXPECT_EQ(d.voiceModel, "gemini-live");
         EXPECT_EQ(d.model, "gemini-live");
       }},
      {"text assistant keeps the default voice model",
       {{"isSpraakChatBot", DocumentValue(false)}, {"model", DocumentValue("gemini-live")}},
       [](AssistantDraft& d) { EXPECT_EQ(d.voiceModel, "gpt-live-1"); }},
      {"permissions of another type", {{"kanBestandenInzien", DocumentValue("ja")}, {"kanZelfBestandenToevoegen", DocumentValue(true)}},
       [](AssistantDraft& d) {
         // "ja" is not a boolean, so the fallback applies. The fallbacks differ per permission:
         // viewing files is on, adding images is off.
         EXPECT_TRUE(d.canViewFiles);
         EXPECT_TRUE(d.canAddFiles);
         EXPECT_FALSE(d.canAddImages);
       }},
      {"voice fields", {{"language", DocumentValue("en")}, {"voice", DocumentValue("")}, {"geminiVoice", DocumentValue("Kore")},
                        {"geminiLanguageCode", DocumentValue("en-GB")}},
       [](AssistantDraft& d) {
         EXPECT_EQ(d.language, "en");
         // An empty voice is a choice in itself and is not replaced by a default.
         EXPECT_EQ(d.voiceName, "");
         EXPECT_EQ(d.geminiVoice, "Kore");
         EXPECT_EQ(d.geminiLanguage, "en-GB");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh draft for each row, since load() can leave earlier values standing, as it does with
    // the model.
    AssistantDraft draft;
    draft.load(c.record);
    c.expect(draft);
  }
}

TEST(AssistantDraft, EachStepSaysWhatItMisses) {
  // The instructions come before the summary in the arguments, the same order in which their
  // problems are reported.
  const auto draftWith = [](const char* name, const char* prompt, const char* summary, const char* model, bool voice) {
    AssistantDraft d;
    d.name = name;
    d.systemPrompt = prompt;
    d.summary = summary;
    d.model = model;
    d.voice = voice;
    return d;
  };
  struct Case {
    const char* name;
    AssistantDraft draft;
    std::vector<DraftProblem> problems;
  };
  // The name is trimmed of spaces and tabs but not of line breaks, so "\n" counts as a name, while
  // instructions and summary made of line breaks count as empty. A voice assistant needs no
  // summary and no model. Problems come in field order, not grouped by step: the summary belongs
  // to the purpose step yet follows the instructions.
  const Case cases[] = {
      {"complete", draftWith("Rekenhulp", "Leg uit", "Sommen", "gpt", false), {}},
      {"a name of spaces", draftWith("  \t", "Leg uit", "Sommen", "gpt", false), {{DraftStep::purpose, "name"}}},
      {"a name of a line break counts", draftWith("\n", "Leg uit", "Sommen", "gpt", false), {}},
      {"instructions of white space", draftWith("R", " \n ", "Sommen", "gpt", false),
       {{DraftStep::instructions, "systemPrompt"}}},
      {"no description", draftWith("R", "Leg uit", "\n", "gpt", false), {{DraftStep::purpose, "summary"}}},
      {"no model", draftWith("R", "Leg uit", "S", "", false), {{DraftStep::model, "model"}}},
      {"voice needs neither", draftWith("R", "Leg uit", "", "", true), {}},
      {"everything missing", draftWith("", "", "", "", false),
       {{DraftStep::purpose, "name"}, {DraftStep::instructions, "systemPrompt"}, {DraftStep::purpose, "summary"},
        {DraftStep::model, "model"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The lists are compared in order, so reordering the checks in problems() fails here.
    EXPECT_EQ(c.draft.problems(), c.problems);
    EXPECT_EQ(c.draft.isComplete(), c.problems.empty());
  }
}

// No item is set, which makes the save one of a new assistant. Tests for an existing record, a
// role or a student change just that field.
DraftSaveContext newAssistantContext() {
  DraftSaveContext c;
  c.newId = "0a1b2c3d-0000-4000-8000-000000000001";
  c.displayName = "Juf Anna";
  c.tenant = "school-a";
  c.profileId = "m-7";
  c.schoolID = "s-1";
  return c;
}

// Points into the document, so the result may not outlive it; with a temporary document it has to
// be used within the same expression. Null stands for an absent key or a value that is no text.
const std::string* text(const DocumentData& doc, const char* key) {
  const auto found = doc.find(key);
  return found == doc.end() ? nullptr : found->second.stringValue();
}

TEST(AssistantDraftDocument, ANewAssistantGetsItsIdSharingSchoolAndAutoTools) {
  AssistantDraft draft;
  draft.name = "  Rekenhulp\n";
  draft.summary = "Sommen \n\n";
  draft.systemPrompt = " Leg uit ";
  draft.model = "gpt";
  draft.tools["internet_search"] = "enabled";
  draft.tools["generate_images"] = "auto";
  const DocumentData doc = draftDocument(draft, newAssistantContext());
  EXPECT_EQ(*text(doc, "id"), "0a1b2c3d-0000-4000-8000-000000000001");
  // The leading spaces go and the line break stays, the same trimming the name check uses. The
  // summary loses its line breaks too, and the instructions are stored untouched.
  EXPECT_EQ(*text(doc, "naam"), "Rekenhulp\n");
  EXPECT_EQ(*text(doc, "beschrijving"), "Sommen");
  EXPECT_EQ(*text(doc, "systeemPrompt"), " Leg uit ");
  EXPECT_EQ(*text(doc, "type"), "assistent");
  const auto& tools = *doc.at("toolSettings").mapValue();
  // A new record writes a switched-on tool as "auto", whether the draft says "enabled" or "auto".
  EXPECT_EQ(*tools.at("internet_search").stringValue(), "auto");
  EXPECT_EQ(*tools.at("generate_images").stringValue(), "auto");
  EXPECT_EQ(*tools.at("get_weather").stringValue(), "disabled");
  // The maker is the first one shared with, by a reference that holds both the tenant's database
  // and the path.
  const auto& staff = *doc.at("gedeeldMetMedewerkers").arrayValue();
  ASSERT_EQ(staff.size(), 1u);
  EXPECT_EQ(staff[0].referenceValue()->path, "medewerkers/m-7");
  EXPECT_EQ(staff[0].referenceValue()->database, "school-a");
  EXPECT_EQ(doc.at("school").referenceValue()->path, "scholen/s-1");
  EXPECT_EQ(*text(doc, "gemaaktDoor"), "Juf Anna");
  EXPECT_EQ(*text(doc, "ownerTenant"), "");
  // This draft never went through load(), so it has the default of a new assistant and not the
  // "persoonlijk" of a stored record without a visibility.
  EXPECT_EQ(*text(doc, "zichtbaarheid"), "openbaar");
  EXPECT_FALSE(doc.contains("voiceModel"));

  // Without a profile the share list is still written, but empty; without a school the key is left
  // out; without a display name the creator is "onbekend".
  DraftSaveContext bare = newAssistantContext();
  bare.profileId.reset();
  bare.schoolID.reset();
  bare.displayName.clear();
  const DocumentData lean = draftDocument(draft, bare);
  EXPECT_TRUE(lean.at("gedeeldMetMedewerkers").arrayValue()->empty());
  EXPECT_FALSE(lean.contains("school"));
  EXPECT_EQ(*text(lean, "gemaaktDoor"), "onbekend");
}

TEST(AssistantDraftDocument, AnExistingRecordKeepsWhatTheEditorDoesNotKnow) {
  DocumentData stored{{"naam", DocumentValue("Oud")},
                      {"gedeeldMetNamen", texts({"Bram"})},
                      {"ownership", DocumentValue("school")},
                      {"ownerSchoolId", DocumentValue("s-old")},
                      {"voiceModel", DocumentValue("gpt-live-1")},
                      {"toolSettings", DocumentValue(DocumentValue::Map{{"x", DocumentValue("enabled")}})}};
  DraftSaveContext context = newAssistantContext();
  // Setting the item turns the save into an update: the id is now "rec-1" and the context's newId
  // goes unused.
  context.item = AssistantItem{ItemKind::assistant, "rec-1", stored};
  AssistantDraft draft;
  draft.load(stored);
  draft.model = "gpt";
  const DocumentData doc = draftDocument(draft, context);
  EXPECT_EQ(*text(doc, "id"), "rec-1");
  EXPECT_EQ(*doc.at("gedeeldMetNamen").arrayValue()->at(0).stringValue(), "Bram");
  // The school it was made for stays; the user's current one does not enter.
  EXPECT_EQ(*text(doc, "ownerSchoolId"), "s-old");
  EXPECT_EQ(*text(doc, "ownerTenant"), "school-a");
  // The stored record has no visibility of its own; owned by a school, it is written as public.
  EXPECT_EQ(*text(doc, "zichtbaarheid"), "openbaar");
  // An existing record keeps "enabled"; a text assistant loses the voice keys.
  EXPECT_EQ(*doc.at("toolSettings").mapValue()->at("x").stringValue(), "enabled");
  EXPECT_FALSE(doc.contains("voiceModel"));
  // Creator and school are written for new records. The context holds both here, so their absence
  // shows that an update does not add them.
  EXPECT_FALSE(doc.contains("gemaaktDoor"));
  EXPECT_FALSE(doc.contains("school"));

  // Personal to school takes the current school.
  stored["ownership"] = "personal";
  // The context has its own copy of the record, so the changed owner has to be assigned again
  // before the next save.
  context.item->data = stored;
  draft.ownership = "school";
  // The change of owner is what replaces "s-old": the same context with an unchanged owner kept it
  // above.
  EXPECT_EQ(*text(draftDocument(draft, context), "ownerSchoolId"), "s-1");
}

TEST(AssistantDraftDocument, VisibilityVoiceAndRoles) {
  AssistantDraft draft;
  draft.visibility = "persoonlijk";
  DraftSaveContext context = newAssistantContext();
  EXPECT_EQ(*text(draftDocument(draft, context), "zichtbaarheid"), "persoonlijk");
  // For a student-only user the draft's "persoonlijk" is overruled.
  context.studentOnly = true;
  EXPECT_EQ(*text(draftDocument(draft, context), "zichtbaarheid"), "openbaar");

  // The first prompt and the image are filled in so that their absence from the document shows
  // they were dropped for a voice assistant. The draft's model was never set, and the saved one is
  // the voice model.
  draft.voice = true;
  draft.firstPrompt = "Hoi";
  draft.images = {"x.png"};
  draft.voiceModel = "gemini-live";
  const DocumentData voice = draftDocument(draft, context);
  EXPECT_EQ(*text(voice, "eerstePrompt"), "");
  EXPECT_TRUE(voice.at("afbeeldingNamen").arrayValue()->empty());
  EXPECT_EQ(*text(voice, "model"), "gemini-live");
  for (auto key : {"voiceModel", "language", "voice", "geminiVoice", "geminiLanguageCode"})
    EXPECT_TRUE(voice.contains(key)) << key;

  // The draft still has its voice flag on. For a role that makes no difference: neither the voice
  // keys nor those for owner, visibility and sharing are written.
  context.role = true;
  const DocumentData role = draftDocument(draft, context);
  EXPECT_EQ(*text(role, "type"), "rol");
  for (auto key : {"ownership", "zichtbaarheid", "isSpraakChatBot", "gedeeldMetMedewerkers", "voiceModel"})
    EXPECT_FALSE(role.contains(key)) << key;
}

}  // namespace
}  // namespace corvane::assistants
