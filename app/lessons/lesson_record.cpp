/*
 * Translates between stored lesson documents, with their Dutch field names, and the draft the
 * editor works on, and composes the Dutch prompts from that draft. Reading with load() fills gaps
 * with defaults, whereas applying an AI answer leaves fields it does not mention alone. Writing
 * starts from a copy of the stored document, so fields the editor does not know survive a save.
 * The functions keep no state between calls, and those that change a draft's lesson fields do not
 * renew its prompts; the caller compares signature() and composes again.
 */
#include "lessons/lesson_record.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "assistants/library_items.h"
#include "corvane/backend/document_path.h"
#include "lessons/lesson_text.h"
#include "lessons/record_fields.h"

namespace corvane::lessons {

using backend::DocumentData;
using backend::DocumentReference;
using backend::DocumentValue;

namespace {

// A missing key and a value of another type both give nothing, so callers treat a malformed field
// like an absent one. An empty string does count as a value.
std::optional<std::string> stringOf(const DocumentData& data, std::string_view key) {
  const DocumentValue* value = member(data, key);
  if (value == nullptr || value->stringValue() == nullptr) return std::nullopt;
  return *value->stringValue();
}

// The fallback is not used for a stored empty string: an empty "toetsvorm" stays empty and does
// not become "korte-check".
std::string textOr(const DocumentData& data, std::string_view key, std::string fallback = {}) {
  return stringOf(data, key).value_or(std::move(fallback));
}

std::optional<bool> boolOf(const DocumentData& data, std::string_view key) {
  const DocumentValue* value = member(data, key);
  return value != nullptr ? value->boolValue() : std::nullopt;
}

// A stored number as a whole number, fractions cut off.
std::optional<int> wholeOf(const DocumentData& data, std::string_view key) {
  const DocumentValue* value = member(data, key);
  if (value == nullptr || !value->isNumber()) return std::nullopt;
  // Whole numbers are clamped while still 64 bits wide, so a huge value becomes the largest int
  // instead of wrapping round.
  if (const auto whole = value->integerValue(); whole && value->kind() == DocumentValue::Kind::integer)
    return static_cast<int>(std::clamp<std::int64_t>(*whole, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  const double number = value->numberValue().value_or(0);
  // Infinity and NaN have no whole number, and converting NaN to int would be undefined.
  if (!std::isfinite(number)) return std::nullopt;
  // Truncates towards zero, so 45.9 gives 45 and -1.5 gives -1. The clamp must come before the
  // cast, which is undefined for values outside the range of int.
  return static_cast<int>(std::clamp(std::trunc(number), double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// A list of texts; none when the value is not an array of strings only.
std::optional<std::vector<std::string>> stringsOf(const DocumentData& data, std::string_view key) {
  const DocumentValue* value = member(data, key);
  if (value == nullptr || value->arrayValue() == nullptr) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& element : *value->arrayValue()) {
    // One element of another type rejects the whole list rather than giving a partial one; load()
    // then starts with no names.
    if (element.stringValue() == nullptr) return std::nullopt;
    out.push_back(*element.stringValue());
  }
  return out;
}

// Returns a copy, empty when the key is missing or not a map. Callers can look up nested fields
// without a check, and changing the copy leaves the document alone.
DocumentData mapOf(const DocumentData& data, std::string_view key) {
  const DocumentValue* value = member(data, key);
  return value != nullptr && value->mapValue() != nullptr ? *value->mapValue() : DocumentData{};
}

DocumentValue stringArray(const std::vector<std::string>& texts) {
  DocumentValue::Array out;
  for (const auto& t : texts) out.emplace_back(t);
  return DocumentValue(std::move(out));
}

// "korte-check" and unknown values share the last phrase, so the prompt always names some ending.
std::string endingPhrase(std::string_view completion) {
  if (completion == "geen") return "geen specifieke afsluiting";
  if (completion == "quiz") return "een quiz";
  if (completion == "eindopdracht") return "een afsluitende opdracht";
  return "een korte begripcheck";
}

}  // namespace

// Overwrites what the draft held, using a default where the document has no usable value; only the
// model can keep its earlier value. Numbers are taken without a range check, which is left to
// isComplete() and questionCount().
void LessonDraft::load(const DocumentData& document) {
  const DocumentData form = mapOf(document, "lesvorm");
  digital = boolOf(form, "digitaal").value_or(true);
  worksheet = boolOf(form, "werkblad").value_or(false);
  worksheetExplanation = boolOf(form, "werkbladUitleg").value_or(true);
  worksheetWishes = textOr(form, "werkbladWensen");
  presentation = boolOf(form, "presentatie").value_or(false);
  name = textOr(document, "naam");
  summary = textOr(document, "beschrijving");
  subject = textOr(document, "vakNaam");
  level = textOr(document, "niveau");
  minutes = wholeOf(document, "lesduurMinuten").value_or(45);
  goal = textOr(document, "leerdoel");
  structure = textOr(document, "lesopbouw");
  completion = textOr(document, "toetsvorm", "korte-check");
  questions = wholeOf(document, "aantalVragen").value_or(0);
  summaryAtEnd = boolOf(document, "bevatSamenvatting").value_or(false);
  followUp = boolOf(document, "heeftVervolgadvies").value_or(false);
  followUpFocus = textOr(document, "vervolgadviesInstructie");
  files = stringsOf(document, "bestandsNamen").value_or(std::vector<std::string>{});
  images = stringsOf(document, "afbeeldingNamen").value_or(std::vector<std::string>{});
  // Anything other than the one strict value, a missing field included, reads as "automatisch".
  sourceText = stringOf(document, "brontekst") == "volledig_vereist" ? "volledig_vereist" : "automatisch";
  const std::string tool = textOr(mapOf(document, "toolSettings"), "generate_images");
  // Both stored values switch the tool on, but lessonRecord() writes only "auto" for it, so
  // "enabled" does not survive a save.
  imagesTool = tool == "auto" || tool == "enabled";
  // Without a stored model the one already in the draft stays, which is how the default set before
  // loading remains.
  if (const auto stored = stringOf(document, "model")) model = *stored;
  systemPrompt = textOr(document, "systeemPrompt");
  firstPrompt = textOr(document, "eerstePrompt");
}

// Zero stands for no fixed number. A quiz with 5 gives 5, a quiz with 25 gives 0, and
// "eindopdracht" gives 0 whatever the count. The draft's own number is not changed, so switching
// back to a quiz brings it back.
int LessonDraft::questionCount() const {
  const bool counts = completion == "korte-check" || completion == "quiz";
  return counts && questions >= 1 && questions <= 20 ? questions : 0;
}

bool LessonDraft::isComplete() const {
  for (const std::string* text : {&name, &summary, &subject, &level, &goal, &structure})
    if (isBlank(*text)) return false;
  // A lesson needs at least one form; a presentation alone is enough.
  if (!digital && !worksheet && !presentation) return false;
  // The form's own entries are clamped to this range already, but stored minutes are not: a lesson
  // loaded with 300 cannot be saved until they are changed.
  if (minutes < 5 || minutes > 240) return false;
  if (model.empty()) return false;
  // The focus is required only while follow-up advice is on, so a blank one does not block a
  // lesson without it.
  if (followUp && isBlank(followUpFocus)) return false;
  return !systemPrompt.empty() && !firstPrompt.empty();
}

// Only compared for equality, to see whether the prompts are out of date. A field newly used by
// composeLessonPrompts() must be added here too, or changing it would leave the old prompts in
// place. The name is included as well, so renaming a lesson also composes anew.
std::string LessonDraft::signature() const {
  const auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
  return name + "|" + subject + "|" + level + "|" + std::to_string(minutes) + "|" + goal + "|" + structure + "|" +
         completion + "|" + std::to_string(questions) + "|" + flag(summaryAtEnd) + "|" + flag(followUp) + "|" +
         followUpFocus;
}

// Replaces both prompts together, without regard to their earlier text, so hand edits in either
// are lost.
void LessonDraft::composeSystemPrompt() {
  LessonPrompts prompts = composeLessonPrompts(*this);
  systemPrompt = std::move(prompts.systemPrompt);
  firstPrompt = std::move(prompts.firstPrompt);
}

// The prompt sentences add their own full stop, so closing marks are stripped here: "Breuken
// optellen?!" becomes "Breuken optellen". A text of nothing but such marks ends up empty and gets
// the fallback wording.
std::string cleanSentence(std::string_view text) {
  std::string out = trimmedText(text);
  while (!out.empty() && (out.back() == '.' || out.back() == '!' || out.back() == '?')) out.pop_back();
  return out;
}

LessonPrompts composeLessonPrompts(const LessonDraft& draft) {
  const std::string goal = cleanSentence(draft.goal);
  const std::string structure = cleanSentence(draft.structure);
  const std::string focus = cleanSentence(draft.followUpFocus);
  const int n = draft.questionCount();
  std::string questions;
  // Starts with a space because it is glued to the ending phrase: a quiz with 3 gives "een quiz
  // van precies 3 vragen, één vraag tegelijk". With a count of zero it stays empty and the ending
  // phrase stands alone.
  if (n >= 1) questions = " van precies " + std::to_string(n) + " " + (n == 1 ? "vraag" : "vragen") + ", één vraag tegelijk";
  const std::string summary = draft.summaryAtEnd
                                  ? "Sluit af met een beknopte samenvatting onder de duidelijke kop \"Samenvatting\"."
                                  : "Voeg geen aparte samenvatting toe.";
  const std::string practice =
      draft.followUp
          ? "Geef onder de duidelijke kop \"Verder oefenen\" korte, positieve oefentips. Benoem eerst wat al goed gaat en "
            "daarna wat de leerling nog kan oefenen. Gebruik eenvoudige taal en presenteer dit als uitnodiging, niet als "
            "verplicht huiswerk. Aandachtspunt van de docent: " +
                (focus.empty() ? std::string("kies een passende oefentip bij het leerdoel") : focus) + "."
          : "Geef geen aparte oefentips.";
  std::string opening = "Je begeleidt een les ";
  if (!draft.subject.empty()) opening += "voor " + draft.subject;
  if (!draft.level.empty()) opening += " op niveau " + draft.level;
  opening += ".";
  // The order here is the order in the system prompt.
  const std::string paragraphs[] = {
      opening,
      "De beschikbare lestijd is " + std::to_string(draft.minutes) + " minuten.",
      "Leerdoel: " + (goal.empty() ? std::string("werk doelgericht aan het gekozen onderwerp") : goal) + ".",
      "Lesopbouw en werkvorm: " +
          (structure.empty() ? std::string("werk stapsgewijs van instructie naar actieve verwerking") : structure) + ".",
      "Laat de leerling actief denken, stel één duidelijke vraag tegelijk en geef formatieve feedback zonder het "
      "antwoord direct weg te geven.",
      "Rond de les af met " + endingPhrase(draft.completion) + questions + ". " + summary + " " + practice,
      "Pas taal, uitleg en ondersteuning aan het niveau van de leerling aan.",
  };
  LessonPrompts out;
  for (const auto& p : paragraphs) {
    // The blank line goes in front of each paragraph but the first, so the prompt does not end in
    // empty lines.
    if (!out.systemPrompt.empty()) out.systemPrompt += "\n\n";
    out.systemPrompt += p;
  }
  out.firstPrompt = goal.empty() ? "Welkom. Ik begeleid je stap voor stap door deze les. Ben je klaar om te beginnen?"
                                 : "Welkom. We werken in deze les aan het volgende doel: " + goal +
                                       ". Ik begeleid je stap voor stap. Ben je klaar om te beginnen?";
  return out;
}

// The tenant's name is also its database name, except for "default", which maps to the backend's
// own constant. References built with the wrong database would point outside the tenant's data.
std::string tenantDatabase(std::string_view tenant) {
  return tenant == "default" ? std::string(backend::kDefaultDatabase) : std::string(tenant);
}

DocumentData lessonRecord(const LessonDraft& draft, const DocumentData& base, const std::string& recordId,
                          const std::optional<LessonCreator>& creator) {
  DocumentData record = base;
  // The nested maps are copied before being changed, like the record itself. Keys the draft does
  // not write, such as the template ids usesWordTemplate() reads or "presentatie", would be lost
  // if the map were built from scratch.
  DocumentData form = mapOf(base, "lesvorm");
  form["digitaal"] = DocumentValue(draft.digital);
  form["werkblad"] = DocumentValue(draft.worksheet);
  form["werkbladUitleg"] = DocumentValue(draft.worksheetExplanation);
  form["werkbladWensen"] = DocumentValue(draft.worksheetWishes);
  DocumentData tools = mapOf(base, "toolSettings");
  // Image generation is stored as on only for a digital lesson. The draft keeps its flag, so the
  // choice is not lost in the open form.
  tools["generate_images"] = DocumentValue(std::string(draft.imagesTool && draft.digital ? "auto" : "disabled"));
  record["id"] = DocumentValue(recordId);
  record["type"] = DocumentValue("les");
  record["naam"] = DocumentValue(draft.name);
  record["beschrijving"] = DocumentValue(draft.summary);
  record["vakNaam"] = DocumentValue(draft.subject);
  record["niveau"] = DocumentValue(draft.level);
  record["lesduurMinuten"] = DocumentValue(draft.minutes);
  record["leerdoel"] = DocumentValue(draft.goal);
  record["lesopbouw"] = DocumentValue(draft.structure);
  record["toetsvorm"] = DocumentValue(draft.completion);
  // Stores the effective count, so a number that does not fit the ending is written as 0.
  record["aantalVragen"] = DocumentValue(draft.questionCount());
  record["bevatSamenvatting"] = DocumentValue(draft.summaryAtEnd);
  record["heeftVervolgadvies"] = DocumentValue(draft.followUp);
  // With follow-up off the stored focus is emptied, although the draft still holds the text.
  record["vervolgadviesInstructie"] = DocumentValue(draft.followUp ? draft.followUpFocus : std::string());
  record["brontekst"] = DocumentValue(draft.sourceText);
  record["lesvorm"] = DocumentValue(std::move(form));
  record["bestandsNamen"] = stringArray(draft.files);
  // Images belong to the digital form and are stored as an empty list without it; files are kept
  // in either case.
  record["afbeeldingNamen"] = stringArray(draft.digital ? draft.images : std::vector<std::string>{});
  record["model"] = DocumentValue(draft.model);
  record["systeemPrompt"] = DocumentValue(draft.systemPrompt);
  record["eerstePrompt"] = DocumentValue(draft.firstPrompt);
  record["toolSettings"] = DocumentValue(std::move(tools));
  // Without a creator, sharing, school and maker stay as `base` has them.
  if (creator) {
    const std::string database = tenantDatabase(creator->tenant);
    DocumentValue::Array staff;
    if (creator->profileId && !creator->profileId->empty())
      staff.emplace_back(DocumentReference{database, "medewerkers/" + *creator->profileId});
    record["gedeeldMetMedewerkers"] = DocumentValue(std::move(staff));
    record["gedeeldMetGroepen"] = DocumentValue(DocumentValue::Array{});
    // A missing school leaves the field out altogether, while missing staff gives an empty list
    // above.
    if (creator->schoolId && !creator->schoolId->empty())
      record["school"] = DocumentValue(DocumentReference{database, "scholen/" + *creator->schoolId});
    record["gemaaktDoor"] = DocumentValue(creator->displayName.empty() ? std::string("onbekend") : creator->displayName);
  }
  return record;
}

// Uses the library's own reading of the form, so editor and library agree on what a stored lesson
// contains.
std::pair<bool, bool> lessonForm(const DocumentData& document) {
  const assistants::LessonForm form = assistants::lessonForm(document);
  return {form.digital, form.worksheet};
}

// One non-empty id is enough; an empty string counts as no template.
bool usesWordTemplate(const DocumentData& document) {
  const DocumentData form = mapOf(document, "lesvorm");
  for (const char* key : {"werkbladTemplateId", "antwoordenTemplateId"})
    if (const auto id = stringOf(form, key); id && !id->empty()) return true;
  return false;
}

// Uses the same keys that applyProposal() reads back, so the two must change together. Unlike in
// the stored record, the focus is sent even while follow-up is off.
DocumentData aiCurrentValues(const LessonDraft& draft) {
  return {{"naam", DocumentValue(draft.name)},
          {"beschrijving", DocumentValue(draft.summary)},
          {"vakNaam", DocumentValue(draft.subject)},
          {"niveau", DocumentValue(draft.level)},
          {"lesduurMinuten", DocumentValue(draft.minutes)},
          {"leerdoel", DocumentValue(draft.goal)},
          {"lesopbouw", DocumentValue(draft.structure)},
          {"toetsvorm", DocumentValue(draft.completion)},
          {"aantalVragen", DocumentValue(draft.questionCount())},
          {"bevatSamenvatting", DocumentValue(draft.summaryAtEnd)},
          {"heeftVervolgadvies", DocumentValue(draft.followUp)},
          {"vervolgadviesInstructie", DocumentValue(draft.followUpFocus)}};
}

DocumentData aiCurrentSettings(const LessonDraft& draft) {
  // Without a worksheet the answer is "digitaal", also for a lesson that is only a presentation. A
  // worksheet alone gives "werkblad", and both together give "beide".
  const std::string form = !draft.worksheet ? "digitaal" : !draft.digital ? "werkblad" : "beide";
  return {{"brontekst", DocumentValue(draft.sourceText)}, {"lesvorm", DocumentValue(form)}};
}

// Merges a partial proposal: missing or wrongly typed values leave the field alone, but an empty
// string does replace the text.
void applyProposal(LessonDraft& draft, const DocumentData& proposed) {
  const auto text = [&](std::string_view key, std::string& field) {
    if (const auto value = stringOf(proposed, key)) field = *value;
  };
  const auto flag = [&](std::string_view key, bool& field) {
    if (const auto value = boolOf(proposed, key)) field = *value;
  };
  text("naam", draft.name);
  text("beschrijving", draft.summary);
  text("vakNaam", draft.subject);
  text("niveau", draft.level);
  if (const auto minutes = wholeOf(proposed, "lesduurMinuten")) draft.minutes = std::clamp(*minutes, 5, 240);
  text("leerdoel", draft.goal);
  text("lesopbouw", draft.structure);
  text("toetsvorm", draft.completion);
  // Not clamped, unlike the minutes; questionCount() treats a number outside 1 to 20 as none.
  if (const auto questions = wholeOf(proposed, "aantalVragen")) draft.questions = *questions;
  flag("bevatSamenvatting", draft.summaryAtEnd);
  flag("heeftVervolgadvies", draft.followUp);
  text("vervolgadviesInstructie", draft.followUpFocus);
}

void applySettings(LessonDraft& draft, const DocumentData& settings) {
  if (const auto source = stringOf(settings, "brontekst")) draft.sourceText = *source;
  if (const auto form = stringOf(settings, "lesvorm")) {
    // Each form is switched off only by the other one's name, so "beide" turns both on, and so
    // does an unknown value. The presentation flag is not affected.
    draft.digital = *form != "werkblad";
    draft.worksheet = *form != "digitaal";
  }
}

}  // namespace corvane::lessons
