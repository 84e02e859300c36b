// The lesson record read into a draft and written back, its completeness
// and signature, the composed prompt and opening message, and the AI
// edit's values and proposals.
#include <gtest/gtest.h>

#include "corvane/backend/document_path.h"
#include "lessons/lesson_record.h"
#include "lessons/lesson_text.h"

namespace corvane::lessons {
namespace {

using backend::DocumentData;
using backend::DocumentReference;
using backend::DocumentValue;

// An absent key gives a reference to one shared empty value, so getters can be chained without a
// lookup check. Otherwise the reference points into `data`: with a temporary record, as in
// at(lessonRecord(...), "aantalVragen"), it holds until the end of that full expression.
const DocumentValue& at(const DocumentData& data, std::string_view key) {
  static const DocumentValue missing;
  const auto it = data.find(key);
  return it != data.end() ? it->second : missing;
}
std::string text(const DocumentData& data, std::string_view key) {
  const auto* s = at(data, key).stringValue();
  return s != nullptr ? *s : "<none>";
}
DocumentData mapAt(const DocumentData& data, std::string_view key) {
  const auto* m = at(data, key).mapValue();
  return m != nullptr ? *m : DocumentData{};
}

// The valid starting point that CompletenessRules breaks one change at a time. The prompts are
// composed last because they are derived from the fields above; isComplete() also wants a
// non-empty first prompt, which is not set by hand here.
LessonDraft completeDraft() {
  LessonDraft d;
  d.name = "Klimaat";
  d.summary = "Klimaatzones";
  d.subject = "Aardrijkskunde";
  d.level = "vmbo 2";
  d.goal = "Ik ken drie zones";
  d.structure = "Instructie en oefenen";
  d.model = "gpt";
  d.composeSystemPrompt();
  return d;
}

TEST(LessonRecord, ReadsAStoredDocumentWithTheDefaultsOfMissingAndMistypedKeys) {
  LessonDraft draft;
  draft.model = "first-model";
  // Mostly mistyped values: minutes given as text fall back to 45, 3.9 questions are cut to 3
  // rather than rounded to 4, and the capital in "Volledig_vereist" keeps it from being
  // recognised, so the source text falls back to "automatisch".
  draft.load({{"naam", DocumentValue("Les")},
              {"lesduurMinuten", DocumentValue("50")},
              {"aantalVragen", DocumentValue(3.9)},
              {"brontekst", DocumentValue("Volledig_vereist")},
              {"toolSettings", DocumentValue(DocumentData{{"generate_images", DocumentValue("enabled")}})},
              {"bestandsNamen", DocumentValue(DocumentValue::Array{DocumentValue("a.pdf"), DocumentValue(3)})}});
  EXPECT_EQ(draft.name, "Les");
  EXPECT_EQ(draft.minutes, 45);  // a text is no number
  EXPECT_EQ(draft.questions, 3);
  EXPECT_EQ(draft.sourceText, "automatisch");
  EXPECT_TRUE(draft.imagesTool);
  // One entry that is not text, the 3, voids the whole list; "a.pdf" is not kept on its own.
  EXPECT_TRUE(draft.files.empty());
  EXPECT_TRUE(draft.digital);  // no "lesvorm": digital, no worksheet, explanation on
  EXPECT_FALSE(draft.worksheet);
  EXPECT_TRUE(draft.worksheetExplanation);
  EXPECT_EQ(draft.model, "first-model");  // no stored model keeps the current one

  // The same draft is loaded again: a stored empty model does replace "first-model", and minutes
  // stored as the floating-point 50.0 are read as 50.
  draft.load({{"model", DocumentValue("")}, {"lesduurMinuten", DocumentValue(50.0)}});
  EXPECT_EQ(draft.model, "");
  EXPECT_EQ(draft.minutes, 50);
}

TEST(LessonRecord, RoundTripKeepsUnknownKeysTheStoredFormAndToolSettings) {
  const DocumentData stored{
      {"naam", DocumentValue("Oud")},
      {"gedeeldMetGroepen", DocumentValue(DocumentValue::Array{DocumentValue(DocumentReference{"t1", "groepen/g1"})})},
      {"lesvorm", DocumentValue(DocumentData{{"presentatie", DocumentValue(true)},
                                             {"werkbladTemplateId", DocumentValue("tpl")},
                                             {"werkblad", DocumentValue(true)}})},
      {"toolSettings", DocumentValue(DocumentData{{"generate_images", DocumentValue("enabled")},
                                                  {"web", DocumentValue("auto")}})},
      {"afbeeldingNamen", DocumentValue(DocumentValue::Array{DocumentValue("x.png")})},
      {"toetsvorm", DocumentValue("eindopdracht")},
      {"aantalVragen", DocumentValue(5)}};
  LessonDraft draft;
  draft.load(stored);
  draft.name = "  Nieuw ";
  draft.digital = false;
  // The stored document goes in beside the draft because the record keeps what the draft does not
  // carry: the sharing, the template id and the "web" setting. No creator is given, since the
  // lesson exists already.
  const DocumentData record = lessonRecord(draft, stored, "L1", std::nullopt);
  EXPECT_EQ(text(record, "id"), "L1");
  EXPECT_EQ(text(record, "type"), "les");
  EXPECT_EQ(text(record, "naam"), "  Nieuw ");  // as typed
  EXPECT_EQ(at(record, "gedeeldMetGroepen"), at(stored, "gedeeldMetGroepen"));
  const DocumentData form = mapAt(record, "lesvorm");
  EXPECT_EQ(at(form, "presentatie").boolValue(), true);
  EXPECT_EQ(text(form, "werkbladTemplateId"), "tpl");
  EXPECT_EQ(at(form, "digitaal").boolValue(), false);
  const DocumentData tools = mapAt(record, "toolSettings");
  EXPECT_EQ(text(tools, "generate_images"), "disabled");  // not digital
  EXPECT_EQ(text(tools, "web"), "auto");
  EXPECT_TRUE(at(record, "afbeeldingNamen").arrayValue()->empty());
  EXPECT_EQ(draft.images, std::vector<std::string>{"x.png"});  // the draft keeps them
  // The stored 5 becomes 0, since "eindopdracht" takes no question count.
  EXPECT_EQ(at(record, "aantalVragen").integerValue(), 0);
  EXPECT_EQ(at(record, "gemaaktDoor").stringValue(), nullptr);  // no creation keys for a stored lesson

  LessonDraft again;
  again.load(record);
  EXPECT_EQ(again.name, draft.name);
  EXPECT_FALSE(again.digital);
  EXPECT_TRUE(again.worksheet);
  EXPECT_TRUE(again.presentation);
}

TEST(LessonRecord, QuestionCountWrittenOnlyForChecksAndQuizzesOfOneToTwenty) {
  // The cases sit on both sides of the limits: 20 is written as 20, while 21 becomes 0 rather than
  // being clamped to 20. "geen" and "eindopdracht" drop a count that would be in range for a quiz.
  struct Case {
    const char* completion;
    int questions;
    int written;
  } cases[] = {{"eindopdracht", 5, 0}, {"quiz", 21, 0}, {"quiz", 20, 20}, {"korte-check", 1, 1}, {"geen", 4, 0},
               {"quiz", 0, 0}};
  for (const auto& c : cases) {
    LessonDraft d;
    d.completion = c.completion;
    d.questions = c.questions;
    EXPECT_EQ(at(lessonRecord(d, {}, "x", std::nullopt), "aantalVragen").integerValue(), c.written)
        << c.completion << " " << c.questions;
  }
}

TEST(LessonRecord, NewLessonGetsItsCreationKeysInTheTenantDatabase) {
  LessonDraft d;
  // The creator's values are tenant, staff id, school id and display name. The tenant names the
  // database inside the references, so staff "emp7" of "school1" becomes {"school1",
  // "medewerkers/emp7"}.
  const DocumentData made = lessonRecord(d, {}, "n1", LessonCreator{"school1", "emp7", "s3", "Juf Ans"});
  const auto* staff = at(made, "gedeeldMetMedewerkers").arrayValue();
  ASSERT_NE(staff, nullptr);
  ASSERT_EQ(staff->size(), 1u);
  EXPECT_EQ(*(*staff)[0].referenceValue(), (DocumentReference{"school1", "medewerkers/emp7"}));
  EXPECT_TRUE(at(made, "gedeeldMetGroepen").arrayValue()->empty());
  EXPECT_EQ(*at(made, "school").referenceValue(), (DocumentReference{"school1", "scholen/s3"}));
  EXPECT_EQ(text(made, "gemaaktDoor"), "Juf Ans");

  // The missing parts leave different traces: no staff id still writes an empty list, no school id
  // writes no "school" key, and an empty name becomes "onbekend".
  const DocumentData bare = lessonRecord(d, {}, "n2", LessonCreator{"default", std::nullopt, std::nullopt, ""});
  EXPECT_TRUE(at(bare, "gedeeldMetMedewerkers").arrayValue()->empty());
  EXPECT_EQ(bare.count("school"), 0u);
  EXPECT_EQ(text(bare, "gemaaktDoor"), "onbekend");
  EXPECT_EQ(tenantDatabase("default"), std::string(backend::kDefaultDatabase));
}

TEST(LessonRecord, CompletenessRules) {
  EXPECT_TRUE(completeDraft().isComplete());
  // Applies one change to a fresh complete draft, so a case fails for its own reason alone. The
  // prompts are not composed again afterwards, which lets the cleared first prompt stay cleared.
  auto broken = [](auto change) {
    LessonDraft d = completeDraft();
    change(d);
    return d.isComplete();
  };
  EXPECT_FALSE(broken([](LessonDraft& d) { d.name = "   "; }));
  EXPECT_FALSE(broken([](LessonDraft& d) { d.minutes = 4; }));
  EXPECT_FALSE(broken([](LessonDraft& d) { d.minutes = 241; }));
  EXPECT_FALSE(broken([](LessonDraft& d) { d.model.clear(); }));
  // A blank focus makes the draft incomplete once follow-up is on, although the prompt composer
  // has a fallback text for an empty one.
  EXPECT_FALSE(broken([](LessonDraft& d) { d.followUp = true; d.followUpFocus = "\n"; }));
  EXPECT_FALSE(broken([](LessonDraft& d) { d.firstPrompt.clear(); }));
  EXPECT_FALSE(broken([](LessonDraft& d) { d.digital = false; }));
  EXPECT_TRUE(broken([](LessonDraft& d) { d.digital = false; d.presentation = true; }));
}

TEST(LessonRecord, SignatureFollowsOnlyThePromptFields) {
  LessonDraft d = completeDraft();
  const std::string before = d.signature();
  d.summary = "other";
  d.files = {"f.pdf"};
  d.model = "m2";
  EXPECT_EQ(d.signature(), before);
  d.questions = 2;
  EXPECT_NE(d.signature(), before);
}

const char* kFifth =
    "Laat de leerling actief denken, stel één duidelijke vraag tegelijk en geef formatieve feedback zonder het "
    "antwoord direct weg te geven.";
const char* kSeventh = "Pas taal, uitleg en ondersteuning aan het niveau van de leerling aan.";

// Splits at blank lines: "a\n\nb" gives {"a", "b"}, and a text without a separator gives one
// paragraph. The piece after the last separator is pushed too, so a stray separator at the end
// shows up as an extra empty paragraph.
std::vector<std::string> paragraphs(const std::string& prompt) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const auto at = prompt.find("\n\n", start);
    out.push_back(prompt.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 2;
  }
  return out;
}

TEST(LessonPrompt, TheWorkedExample) {
  // Structure and follow-up focus stay unset, so the fourth paragraph and the end of the sixth are
  // fallback texts. The goal loses its outer spaces and its "!", which the sentence's own full
  // stop replaces.
  LessonDraft d;
  d.subject = "Aardrijkskunde";
  d.level = "vmbo 2";
  d.minutes = 50;
  d.goal = "  Ik kan drie klimaatzones noemen!  ";
  d.completion = "quiz";
  d.questions = 3;
  d.summaryAtEnd = true;
  d.followUp = true;
  const LessonPrompts p = composeLessonPrompts(d);
  const std::vector<std::string> expected{
      "Je begeleidt een les voor Aardrijkskunde op niveau vmbo 2.",
      "De beschikbare lestijd is 50 minuten.",
      "Leerdoel: Ik kan drie klimaatzones noemen.",
      "Lesopbouw en werkvorm: werk stapsgewijs van instructie naar actieve verwerking.",
      kFifth,
      "Rond de les af met een quiz van precies 3 vragen, één vraag tegelijk. Sluit af met een beknopte samenvatting "
      "onder de duidelijke kop \"Samenvatting\". Geef onder de duidelijke kop \"Verder oefenen\" korte, positieve "
      "oefentips. Benoem eerst wat al goed gaat en daarna wat de leerling nog kan oefenen. Gebruik eenvoudige taal en "
      "presenteer dit als uitnodiging, niet als verplicht huiswerk. Aandachtspunt van de docent: kies een passende "
      "oefentip bij het leerdoel.",
      kSeventh};
  EXPECT_EQ(paragraphs(p.systemPrompt), expected);
  EXPECT_EQ(p.firstPrompt,
            "Welkom. We werken in deze les aan het volgende doel: Ik kan drie klimaatzones noemen. Ik begeleid je stap "
            "voor stap. Ben je klaar om te beginnen?");
}

TEST(LessonPrompt, ParagraphTable) {
  struct Case {
    const char* what;
    void (*set)(LessonDraft&);
    std::size_t paragraph;
    // Compared as a prefix. The stop directly after "quiz" in two rows proves that no count
    // follows. The empty text of the focus rows matches whatever is there; the ends of those
    // paragraphs are checked after the loop.
    std::string expectedStart;
  };
  // Goals lose a run of closing marks: "?!" makes way for one full stop, and "..." leaves nothing,
  // which selects the fallback. The stop in "(bron.)" is not at the end, so it stays and another
  // follows the bracket. Without a subject its gap remains as a double space.
  const Case cases[] = {
      {"check of one", [](LessonDraft& d) { d.completion = "korte-check"; d.questions = 1; }, 5,
       "Rond de les af met een korte begripcheck van precies 1 vraag, één vraag tegelijk."},
      {"assignment without questions", [](LessonDraft& d) { d.completion = "eindopdracht"; d.questions = 4; }, 5,
       "Rond de les af met een afsluitende opdracht. Voeg geen aparte samenvatting toe. Geef geen aparte oefentips."},
      {"none", [](LessonDraft& d) { d.completion = "geen"; d.questions = 4; }, 5,
       "Rond de les af met geen specifieke afsluiting. "},
      {"quiz of zero", [](LessonDraft& d) { d.completion = "quiz"; d.questions = 0; }, 5, "Rond de les af met een quiz. "},
      {"quiz of 25", [](LessonDraft& d) { d.completion = "quiz"; d.questions = 25; }, 5, "Rond de les af met een quiz. "},
      {"unknown kind", [](LessonDraft& d) { d.completion = "raadsel"; }, 5, "Rond de les af met een korte begripcheck. "},
      {"goal ?!", [](LessonDraft& d) { d.goal = "Wat is fotosynthese?!"; }, 2, "Leerdoel: Wat is fotosynthese."},
      {"goal of stops", [](LessonDraft& d) { d.goal = "..."; }, 2,
       "Leerdoel: werk doelgericht aan het gekozen onderwerp."},
      {"stop before a bracket", [](LessonDraft& d) { d.goal = "Zie (bron.)"; }, 2, "Leerdoel: Zie (bron.)."},
      {"no subject", [](LessonDraft& d) { d.level = "havo 4"; }, 0, "Je begeleidt een les  op niveau havo 4."},
      {"neither", [](LessonDraft&) {}, 0, "Je begeleidt een les ."},
      {"240 minutes", [](LessonDraft& d) { d.minutes = 240; }, 1, "De beschikbare lestijd is 240 minuten."},
      {"focus", [](LessonDraft& d) { d.followUp = true; d.followUpFocus = "  rekenen met breuken.  "; }, 5, ""},
      {"focus unused", [](LessonDraft& d) { d.followUp = false; d.followUpFocus = "breuken"; }, 5, ""},
  };
  for (const auto& c : cases) {
    LessonDraft d;
    c.set(d);
    const auto ps = paragraphs(composeLessonPrompts(d).systemPrompt);
    ASSERT_EQ(ps.size(), 7u) << c.what;
    EXPECT_EQ(ps[4], kFifth) << c.what;
    EXPECT_EQ(ps[6], kSeventh) << c.what;
    EXPECT_EQ(ps[c.paragraph].substr(0, c.expectedStart.size()), c.expectedStart) << c.what;
  }
  // The trimmed focus loses its own full stop before the sentence adds one, so the paragraph ends
  // in one stop and not two.
  LessonDraft focus;
  focus.followUp = true;
  focus.followUpFocus = "  rekenen met breuken.  ";
  EXPECT_TRUE(paragraphs(composeLessonPrompts(focus).systemPrompt)[5].ends_with(
      "Aandachtspunt van de docent: rekenen met breuken."));
  LessonDraft off;
  off.followUpFocus = "breuken";
  EXPECT_TRUE(paragraphs(composeLessonPrompts(off).systemPrompt)[5].ends_with("Geef geen aparte oefentips."));
  // The focus counts in the signature even while follow-up is off and the prompt leaves it out, so
  // two drafts with the same prompt can differ in signature.
  EXPECT_EQ(off.signature().find("breuken") != std::string::npos, true);
}

TEST(LessonPrompt, OpeningMessageWithoutAGoal) {
  LessonDraft d;
  d.goal = "...";
  EXPECT_EQ(composeLessonPrompts(d).firstPrompt,
            "Welkom. Ik begeleid je stap voor stap door deze les. Ben je klaar om te beginnen?");
  EXPECT_EQ(cleanSentence("  Wat?!.  "), "Wat");
}

TEST(LessonText, CountsGraphemeClusters) {
  // Three emoji held together by two zero-width joiners: 18 bytes in UTF-8 and 8 UTF-16 units, yet
  // one character to the reader. So 999 letters plus this count as 1000, and a prefix of 3 keeps
  // the family whole after "ab".
  const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
  EXPECT_EQ(graphemeCount(QString(999, QLatin1Char('a')) + family), 1000);
  EXPECT_EQ(graphemePrefix(QStringLiteral("ab") + family + QStringLiteral("c"), 3), QStringLiteral("ab") + family);
  EXPECT_EQ(graphemePrefix(std::string("abc"), 10), "abc");
}

TEST(LessonAiEdit, CurrentValuesAndSettings) {
  LessonDraft d;
  d.completion = "quiz";
  // Out of range for a quiz, so the AI is given 0, as the saved record would be. The focus is
  // passed on although follow-up is off.
  d.questions = 50;
  d.followUpFocus = "kept";
  const DocumentData current = aiCurrentValues(d);
  EXPECT_EQ(at(current, "aantalVragen").integerValue(), 0);
  EXPECT_EQ(text(current, "vervolgadviesInstructie"), "kept");
  EXPECT_EQ(text(aiCurrentSettings(d), "lesvorm"), "digitaal");
  d.worksheet = true;
  EXPECT_EQ(text(aiCurrentSettings(d), "lesvorm"), "beide");
  d.digital = false;
  EXPECT_EQ(text(aiCurrentSettings(d), "lesvorm"), "werkblad");
}

TEST(LessonAiEdit, ProposalAppliesTypedValuesOnly) {
  // Numbers are cut to whole minutes and clamped to 5 to 240; the text "60" is ignored and leaves
  // the default of 45.
  struct Case {
    DocumentValue minutes;
    int expected;
  } cases[] = {{DocumentValue(300), 240}, {DocumentValue(3), 5}, {DocumentValue(12.9), 12}, {DocumentValue("60"), 45}};
  for (const auto& c : cases) {
    LessonDraft d;
    applyProposal(d, {{"lesduurMinuten", c.minutes}});
    EXPECT_EQ(d.minutes, c.expected);
  }
  LessonDraft d;
  d.name = "Oud";
  // Unlike the minutes, the question count is not clamped: 50 is kept, and so is the unknown kind
  // "raadsel". Their limits apply later, when the record is written or the prompt composed. The
  // number given as a name is ignored.
  applyProposal(d, {{"aantalVragen", DocumentValue(50)}, {"naam", DocumentValue(7)}, {"leerdoel", DocumentValue("")},
                    {"toetsvorm", DocumentValue("raadsel")}, {"bevatSamenvatting", DocumentValue(true)}});
  EXPECT_EQ(d.questions, 50);
  EXPECT_EQ(d.name, "Oud");
  EXPECT_EQ(d.goal, "");
  EXPECT_EQ(d.completion, "raadsel");
  EXPECT_TRUE(d.summaryAtEnd);

  // One text sets both flags: "beide" turns the two on, and "werkblad" then has to turn digital
  // off again.
  applySettings(d, {{"lesvorm", DocumentValue("beide")}});
  EXPECT_TRUE(d.digital && d.worksheet);
  applySettings(d, {{"lesvorm", DocumentValue("werkblad")}, {"brontekst", DocumentValue("volledig_vereist")}});
  EXPECT_FALSE(d.digital);
  EXPECT_TRUE(d.worksheet);
  EXPECT_EQ(d.sourceText, "volledig_vereist");
}

TEST(LessonForm, ReadsTheStoredFormat) {
  // The pair is digital, then worksheet. No stored form and a form with both off each count as
  // digital, so at least one of the two is on.
  EXPECT_EQ(lessonForm({}), std::make_pair(true, false));
  const auto form = [](bool digital, bool worksheet) {
    return DocumentData{{"lesvorm", DocumentValue(DocumentData{{"digitaal", DocumentValue(digital)},
                                                               {"werkblad", DocumentValue(worksheet)}})}};
  };
  EXPECT_EQ(lessonForm(form(false, true)), std::make_pair(false, true));
  EXPECT_EQ(lessonForm(form(false, false)), std::make_pair(true, false));
  // A number is no template id. In the second document neither id has visible text, yet the answer
  // is true, so ids are not trimmed before the check.
  EXPECT_FALSE(usesWordTemplate(DocumentData{{"lesvorm", DocumentValue(DocumentData{{"werkbladTemplateId", DocumentValue(3)}})}}));
  EXPECT_TRUE(usesWordTemplate(DocumentData{{"lesvorm", DocumentValue(DocumentData{{"werkbladTemplateId", DocumentValue("")},
                                                                                    {"antwoordenTemplateId", DocumentValue(" ")}})}}));
}

}  // namespace
}  // namespace corvane::lessons
