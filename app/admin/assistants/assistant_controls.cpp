/*
 * Translates between the editor's JSON values and what the voice, tool and sharing controls show.
 * Each reader checks the form of the stored value first and falls back to a default when it does
 * not fit. Each setter builds a complete new value and hands it to writeValue, so lists and maps
 * are replaced whole and their key is marked for the save. For sharing, the audience supplies the
 * collection and field names that setShared and recipientRows combine into references.
 */
#include "admin/assistants/assistant_controls.h"

#include <algorithm>

#include "admin/model/admin_records.h"
#include "corvane/foundation/edition_text_key.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

constexpr std::string_view kToolPrefix = "toolSettings.";

std::string text(const backend::DocumentData& data, std::string_view key) {
  const auto it = data.find(key);
  return it != data.end() && it->second.stringValue() ? *it->second.stringValue() : std::string();
}

// The entries of a list of maps of texts, or none when it is of another form.
std::optional<std::vector<JSONValue>> referenceList(const JSONValue& values, std::string_view field) {
  const JSONValue* list = values.member(field);
  if (list == nullptr || !list->isArray()) return std::nullopt;
  for (const auto& entry : *list->arrayValue()) {
    if (!entry.isObject()) return std::nullopt;
    for (const auto& [key, value] : *entry.objectValue())
      if (!value.stringValue()) return std::nullopt;
  }
  return *list->arrayValue();
}

std::vector<std::string> textList(const JSONValue& options, std::string_view key) {
  std::vector<std::string> out;
  if (const JSONValue* list = options.member(key); list && list->isArray())
    for (const auto& entry : *list->arrayValue())
      if (entry.stringValue()) out.push_back(*entry.stringValue());
  return out;
}

}  // namespace

std::vector<AssistantAudience> assistantAudiences(bool schoolEdition) {
  std::vector<AssistantAudience> out{
      {"medewerkers", "gedeeldMetMedewerkers", foundation::editionTextKey("ADMIN.EMPLOYEES", schoolEdition)}};
  // The employees stand first in either case, and the edition flag also goes into the choice of
  // their label.
  if (schoolEdition) {
    out.push_back({"leerlingen", "gedeeldMetLeerlingen", "ADMIN.STUDENTS"});
    out.push_back({"groepen", "gedeeldMetGroepen", "ADMIN.GROUPS"});
  }
  return out;
}

void selectVoiceModel(AssistantEditorValues& editor, const std::string& model) { writeValue(editor, "voiceModel", model); }

// Picking a voice also switches the model to "gemini-live", so the two keys are written and marked
// together. Picking a language leaves the model as it is.
void selectGeminiVoice(AssistantEditorValues& editor, const std::string& voice) {
  writeValue(editor, "geminiVoice", voice);
  writeValue(editor, "voiceModel", "gemini-live");
}

void selectGeminiLanguage(AssistantEditorValues& editor, const std::string& language) {
  writeValue(editor, "geminiLanguageCode", language);
}

std::string shownGeminiVoice(const JSONValue& values) { return textValue(values, "geminiVoice", "Puck"); }

JSONValue readVoiceOptions(std::string_view json) {
  auto parsed = JSONValue::tryParse(json);
  if (!parsed || !parsed->isObject()) return JSONValue::object();
  JSONValue out = JSONValue::object();
  // Each source key is renamed on the way out. A missing list is skipped and leaves its key
  // absent, which geminiVoices relies on, but a list of the wrong form discards both.
  for (const auto& [from, to] : {std::pair{"geminiVoices", "voices"}, std::pair{"geminiLanguages", "languages"}}) {
    const JSONValue* list = parsed->member(from);
    if (list == nullptr) continue;
    if (!list->isArray()) return JSONValue::object();
    for (const auto& entry : *list->arrayValue())
      if (!entry.stringValue()) return JSONValue::object();
    out[to] = *list;
  }
  return out;
}

std::vector<std::string> geminiVoices(const JSONValue& options) {
  // The fallback depends on the key being absent. A "voices" list that is present but empty yields
  // no voices.
  if (options.member("voices") == nullptr) return {"Puck"};
  return textList(options, "voices");
}

std::vector<std::string> geminiLanguages(const JSONValue& options) { return textList(options, "languages"); }

std::vector<NativeAiPolicyField> toolFields(const std::vector<NativeAiPolicyField>& fields) {
  std::vector<NativeAiPolicyField> out;
  std::copy_if(fields.begin(), fields.end(), std::back_inserter(out), [](const auto& f) { return f.kind == "tool"; });
  return out;
}

// Cuts by length without comparing the prefix, so it expects a key from toolFields that starts
// with it: "toolSettings.web" gives "web". A key no longer than the prefix gives the empty text.
std::string toolIdOf(const NativeAiPolicyField& field) {
  return field.key.size() > kToolPrefix.size() ? field.key.substr(kToolPrefix.size()) : std::string();
}

std::string toolMode(const JSONValue& values, const std::string& toolId) {
  const JSONValue* settings = values.member("toolSettings");
  if (settings == nullptr || !settings->isObject()) return std::string(kInheritMode);
  // A single entry that is not a text makes the whole map unusable, so every tool then reads as
  // inherit.
  for (const auto& [key, value] : *settings->objectValue())
    if (!value.stringValue()) return std::string(kInheritMode);
  return settings->string(toolId).value_or(std::string(kInheritMode));
}

void setToolMode(AssistantEditorValues& editor, const std::string& toolId, const std::string& mode) {
  const JSONValue* stored = editor.values.member("toolSettings");
  // Works on a copy, so the other tools' entries survive when the map is written back.
  JSONValue settings = stored && stored->isObject() ? *stored : JSONValue::object();
  // Inherit is stored as the absence of an entry, which toolMode reads back as "inherit".
  if (mode == kInheritMode)
    settings.mutableObject()->erase(toolId);
  else
    settings[toolId] = mode;
  writeValue(editor, "toolSettings", std::move(settings));
}

std::set<std::string> sharedReferences(const JSONValue& values, std::string_view field) {
  std::set<std::string> out;
  // Entries without "__ref" are passed over, and the set folds duplicates into one.
  for (const auto& entry : referenceList(values, field).value_or(std::vector<JSONValue>{}))
    if (auto reference = entry.string("__ref")) out.insert(*reference);
  return out;
}

void setShared(AssistantEditorValues& editor, bool on, const std::string& collection, const std::string& id,
               const std::string& field) {
  auto list = referenceList(editor.values, field).value_or(std::vector<JSONValue>{});
  const std::string reference = collection + "/" + id;
  // An entry lacking "__ref" gives an empty optional, which differs from the wanted reference and
  // so does not match.
  const auto matches = [&](const JSONValue& entry) { return entry.string("__ref") == std::optional(reference); };
  if (on) {
    if (std::none_of(list.begin(), list.end(), matches)) list.push_back(JSONValue::object({{"__ref", reference}}));
  } else {
    // Switching off removes every duplicate of the reference, since one left behind would still
    // count as shared.
    list.erase(std::remove_if(list.begin(), list.end(), matches), list.end());
  }
  writeValue(editor, field, JSONValue(JSONValue::Array(std::move(list))));
}

std::vector<AdminManagedRecord> recipientRows(const std::vector<AdminManagedRecord>& loaded, const JSONValue& values,
                                              const AssistantAudience& audience) {
  std::vector<AdminManagedRecord> rows = loaded;
  const std::string prefix = audience.collection + "/";
  for (const auto& reference : sharedReferences(values, audience.field)) {
    // The slash in the prefix keeps a collection whose name merely begins the same from matching.
    // With "groepen/", the reference "groepen/7" yields the id "7".
    if (!reference.starts_with(prefix)) continue;
    const std::string id = reference.substr(prefix.size());
    // A share whose record was not loaded still shows, so it can be undone.
    if (std::none_of(rows.begin(), rows.end(), [&](const auto& r) { return r.id == id; }))
      rows.push_back({id, {{"naam", backend::DocumentValue(id)}}});
  }
  for (auto& row : rows) {
    // The display name is the stored "naam", else the name parts joined by single spaces with
    // empty ones left out ("A", "", "B" gives "A B"), else adminRecordName. A row added above for
    // an unloaded share carries its id as "naam" and shows that.
    std::string name = text(row.data, "naam");
    if (name.empty())
      for (const auto* part : {"voornaam", "tussenvoegsel", "achternaam"})
        if (const std::string word = text(row.data, part); !word.empty()) name += (name.empty() ? "" : " ") + word;
    if (name.empty()) name = adminRecordName(row);
    row.data["naam"] = backend::DocumentValue(name);
  }
  // Sorting waits until each row has its final "naam", so that the derived names take part in the
  // order.
  sortByName(rows);
  return rows;
}

std::vector<AdminManagedRecord> publishedRecipients(std::vector<AdminManagedRecord> records) {
  // A record stays only when its status is exactly "publish". Missing or malformed metadata counts
  // as unpublished.
  std::erase_if(records, [](const AdminManagedRecord& record) {
    const auto meta = record.data.find("_fl_meta_");
    if (meta == record.data.end() || meta->second.mapValue() == nullptr) return true;
    const auto* status = meta->second.member("status");
    return status == nullptr || status->stringValue() == nullptr || *status->stringValue() != "publish";
  });
  return records;
}

}  // namespace corvane::app::admin
