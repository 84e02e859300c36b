/*
 * Carries an assistant or a role between its stored record and the editor's draft.
 * AssistantDraft::load() reads a record into the draft, problems() lists what still has to be
 * filled in and at which step, and draftDocument() turns the draft back into a record.
 * draftDocument() does not call problems(), so the caller has to check first. The rules of reading
 * and writing match: what a voice assistant stores in its fields is what load() looks for.
 */
#include "assistants/assistant_draft.h"

#include "assistants/record_fields.h"
#include "corvane/backend/document_path.h"

namespace corvane::assistants {

using backend::DocumentData;
using backend::DocumentValue;

namespace {

// For "  ab " with blanks, first is 2 and last is 3, which gives two characters. Text that is
// empty or holds nothing else returns early, so `last` is always found after that.
std::string trimmed(std::string_view text, std::string_view characters) {
  const auto first = text.find_first_not_of(characters);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(characters);
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// Line breaks stay: " \tA\n" becomes "A\n". The name is trimmed this way both in the check and on
// saving.
std::string trimmedBlanks(std::string_view text) { return trimmed(text, " \t"); }
std::string trimmedWhiteSpace(std::string_view text) { return trimmed(text, " \t\r\n\v\f"); }

// There is no default case, so a compiler can warn about a step that was added without a name.
// Until it has one, it would return "closing".
std::string_view draftStepRawValue(DraftStep step) noexcept {
  switch (step) {
    case DraftStep::purpose: return "purpose";
    case DraftStep::instructions: return "instructions";
    case DraftStep::aiEdit: return "aiEdit";
    case DraftStep::options: return "options";
    case DraftStep::model: return "model";
    case DraftStep::permissions: return "permissions";
    case DraftStep::ownership: return "ownership";
    case DraftStep::tools: return "tools";
    case DraftStep::closing: break;
  }
  return "closing";
}

// Meant for a fresh draft. Some fields fall back to a fixed value when the record lacks them,
// others keep what the draft already held, and tools are merged into the existing ones.
void AssistantDraft::load(const DocumentData& record) {
  const auto text = [&](std::string_view key) {
    const std::string* value = textField(record, key);
    return value != nullptr ? *value : std::string();
  };
  name = text("naam");
  summary = text("beschrijving");
  voice = flagField(record, "isSpraakChatBot").value_or(false);
  systemPrompt = text("systeemPrompt");
  firstPrompt = text("eerstePrompt");
  if (const std::string* stored = textField(record, "model")) model = *stored;
  files = textList(record, "bestandsNamen");
  images = textList(record, "afbeeldingNamen");
  // Missing flags differ by kind: viewing is on, adding one's own files or images is off.
  canViewFiles = flagField(record, "kanBestandenInzien").value_or(true);
  canViewImages = flagField(record, "kanAfbeeldingenBekijken").value_or(true);
  canAddFiles = flagField(record, "kanZelfBestandenToevoegen").value_or(false);
  canAddImages = flagField(record, "kanZelfAfbeeldingenToevoegen").value_or(false);
  // Any text but the exact "volledig_vereist" becomes "automatisch", so the draft holds one of
  // these two.
  sourceText = text("brontekst") == "volledig_vereist" ? "volledig_vereist" : "automatisch";
  if (const DocumentValue* settings = field(record, "toolSettings"); settings != nullptr && settings->mapValue()) {
    // A state that is not text is skipped, and the tool keeps the state the draft had, if it had
    // one.
    for (const auto& [id, state] : *settings->mapValue())
      if (state.stringValue() != nullptr) tools.insert_or_assign(id, *state.stringValue());
  }
  const std::string owner = text("ownership");
  ownership = owner.empty() ? "personal" : owner;
  const std::string* shownTo = textField(record, "zichtbaarheid");
  // Unlike ownership, an empty stored text is kept here; the default is for a missing field.
  visibility = shownTo != nullptr ? *shownTo : "persoonlijk";
  // A voice assistant without its own field takes the model from "model", where draftDocument()
  // writes the voice model too. `voice` must be set before this point.
  if (const std::string* stored = textField(record, "voiceModel")) {
    voiceModel = *stored;
  } else if (const std::string* textModel = textField(record, "model"); voice && textModel != nullptr) {
    voiceModel = *textModel;
  }
  if (const std::string* stored = textField(record, "language")) language = *stored;
  if (const std::string* stored = textField(record, "voice")) voiceName = *stored;
  if (const std::string* stored = textField(record, "geminiVoice")) geminiVoice = *stored;
  if (const std::string* stored = textField(record, "geminiLanguageCode")) geminiLanguage = *stored;
}

// A voice assistant needs a name and instructions; others, roles included, also need a description
// and a model. The list is not grouped by step: with everything empty it runs name, systemPrompt,
// summary, model.
std::vector<DraftProblem> AssistantDraft::problems() const {
  std::vector<DraftProblem> out;
  if (trimmedBlanks(name).empty()) out.push_back({DraftStep::purpose, "name"});
  if (trimmedWhiteSpace(systemPrompt).empty()) out.push_back({DraftStep::instructions, "systemPrompt"});
  if (!voice) {
    if (trimmedWhiteSpace(summary).empty()) out.push_back({DraftStep::purpose, "summary"});
    if (model.empty()) out.push_back({DraftStep::model, "model"});
  }
  return out;
}

DocumentData draftDocument(const AssistantDraft& draft, const DraftSaveContext& context) {
  const bool isNew = !context.item.has_value();
  // An existing record is the starting point, so fields not written below, such as those for
  // sharing and the creator, survive an edit.
  DocumentData doc = isNew ? DocumentData{} : context.item->data;
  // The school a school assistant was made for, read before it is written.
  std::optional<std::string> previousSchool;
  if (const std::string* owner = textField(doc, "ownership"); owner != nullptr && *owner == "school") {
    if (const std::string* school = textField(doc, "ownerSchoolId"); school != nullptr && !school->empty())
      previousSchool = *school;
  }

  doc["id"] = isNew ? context.newId : context.item->recordID;
  doc["naam"] = trimmedBlanks(draft.name);
  doc["beschrijving"] = trimmedWhiteSpace(draft.summary);
  doc["systeemPrompt"] = draft.systemPrompt;
  // Saving as a voice assistant clears the first prompt here and the images below, even when the
  // draft still holds them.
  doc["eerstePrompt"] = draft.voice ? std::string() : draft.firstPrompt;
  doc["bestandsNamen"] = textArray(draft.files);
  doc["afbeeldingNamen"] = textArray(draft.voice ? std::vector<std::string>{} : draft.images);
  doc["model"] = draft.voice ? draft.voiceModel : draft.model;
  DocumentValue::Map settings;
  // A tool switched on in a new record is stored as kAuto, while an existing record keeps
  // kEnabled. The map replaces the stored one whole, so a tool that is not in the draft loses its
  // entry.
  for (const auto& [id, state] : draft.tools)
    settings.emplace(id, DocumentValue(isNew && state == tools::kEnabled ? std::string(tools::kAuto) : state));
  doc["toolSettings"] = DocumentValue(std::move(settings));

  // A role ends here: nothing about ownership, visibility, voice or sharing is written for it,
  // whether new or existing.
  if (context.role) {
    doc["type"] = "rol";
    return doc;
  }
  doc["type"] = "assistent";
  doc["isSpraakChatBot"] = draft.voice;
  doc["kanBestandenInzien"] = draft.canViewFiles;
  doc["kanAfbeeldingenBekijken"] = draft.canViewImages;
  doc["kanZelfBestandenToevoegen"] = draft.canAddFiles;
  doc["kanZelfAfbeeldingenToevoegen"] = draft.canAddImages;
  doc["brontekst"] = draft.sourceText;
  doc["ownership"] = draft.ownership;
  const bool personal = draft.ownership == "personal";
  doc["ownerTenant"] = personal ? std::string() : context.tenant;
  // The earlier school goes first: when a user of school B edits an assistant of school A, it
  // stays with A. One that was personal gets the user's school, or an empty text when there is
  // none.
  doc["ownerSchoolId"] = draft.ownership == "school" ? previousSchool.value_or(context.schoolID.value_or(std::string()))
                                                     : std::string();
  // The draft's choice counts for a personal assistant of a user who is not studentOnly. A school
  // assistant with "persoonlijk" in the draft is stored as "openbaar".
  doc["zichtbaarheid"] = personal && !context.studentOnly ? draft.visibility : std::string("openbaar");

  static constexpr std::string_view kVoiceKeys[] = {"voiceModel", "language", "voice", "geminiVoice",
                                                    "geminiLanguageCode"};
  if (draft.voice) {
    doc["voiceModel"] = draft.voiceModel;
    doc["language"] = draft.language;
    doc["voice"] = draft.voiceName;
    doc["geminiVoice"] = draft.geminiVoice;
    doc["geminiLanguageCode"] = draft.geminiLanguage;
  } else {
    // Removes the voice fields instead of emptying them, so an assistant that is no longer a voice
    // one leaves none behind in the copied record.
    for (auto key : kVoiceKeys) {
      if (const auto found = doc.find(key); found != doc.end()) doc.erase(found);
    }
  }

  // Written once, at creation. Doing this on an edit would wipe the sharing lists and put the
  // editor's name in place of the creator's.
  if (isNew) {
    const std::string database = context.tenant == "default" ? std::string(backend::kDefaultDatabase) : context.tenant;
    DocumentValue::Array staff;
    // The creator's own staff record is the first entry in the list, which is why sharingSummary()
    // is given the own profile id to leave out. Without a profile the list starts empty.
    if (context.profileId) staff.emplace_back(backend::DocumentReference{database, "medewerkers/" + *context.profileId});
    doc["gedeeldMetMedewerkers"] = DocumentValue(std::move(staff));
    doc["gedeeldMetLeerlingen"] = DocumentValue(DocumentValue::Array{});
    doc["gedeeldMetGroepen"] = DocumentValue(DocumentValue::Array{});
    if (context.schoolID) doc["school"] = DocumentValue(backend::DocumentReference{database, "scholen/" + *context.schoolID});
    doc["gemaaktDoor"] = context.displayName.empty() ? std::string("onbekend") : context.displayName;
  }
  return doc;
}

}  // namespace corvane::assistants
