/*
 * Holds the rules of the assistant editor's working copy, from loading through editing to saving.
 * readEditorAnswer fills the copy from the backend's answer, the setters change it through
 * writeValue, and recordToSave picks out the marked keys. The dirty set links these steps: a value
 * changed without marking its key would be shown but not saved. The functions for shown values
 * supply defaults for display without writing them.
 */
#include "admin/assistants/assistant_editor_form.h"

#include <algorithm>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

}  // namespace

std::vector<AssistantOption> visibilityOptions() {
  return {{"openbaar", "ASSISTANTS.VISIBILITY.PUBLIC"}, {"persoonlijk", "ASSISTANTS.VISIBILITY.PERSONAL"}};
}
std::vector<AssistantOption> statusOptions() { return {{"publish", "ADMIN.VISIBLE"}, {"draft", "ADMIN.DRAFT"}}; }
std::vector<AssistantOption> sourceTextOptions() {
  return {{"automatisch", "DIALOGS.CHATBOT_FORM.SOURCE_TEXT_AUTO"},
          {"volledig_vereist", "DIALOGS.CHATBOT_FORM.SOURCE_TEXT_FULL"}};
}

std::string textValue(const JSONValue& values, std::string_view key, std::string_view fallback) {
  const JSONValue* value = values.member(key);
  return value && value->stringValue() ? *value->stringValue() : std::string(fallback);
}

// Values that are not an object are replaced by an empty one first, since a key can only be set on
// an object. This discards what was there.
void writeValue(AssistantEditorValues& editor, std::string_view key, JSONValue value) {
  if (!editor.values.isObject()) editor.values = JSONValue::object();
  editor.values[key] = std::move(value);
  editor.dirty.insert(std::string(key));
}

void setVoiceAssistant(AssistantEditorValues& editor, bool on) {
  writeValue(editor, kVoiceSwitch, on);
  // Turning the switch off leaves "voiceModel" as it was, while turning it on overwrites an
  // earlier choice.
  if (on) writeValue(editor, "voiceModel", std::string(kDefaultVoiceModel));
}

// The status lives outside the values. Its marker records that something changed, and recordToSave
// passes over a marked key that has no value.
void setStatus(AssistantEditorValues& editor, const std::string& status) {
  editor.status = status;
  editor.dirty.insert(std::string(kStatusMarker));
}

std::vector<std::string> ownerOptions(const JSONValue& ownerships) {
  std::vector<std::string> out;
  if (const auto* list = ownerships.arrayValue())
    for (const auto& option : *list)
      if (option.isObject())
        if (auto owner = option.string("ownership")) out.push_back(*owner);
  return out;
}

bool chooseOwner(AssistantEditorValues& editor, const JSONValue& ownerships, std::string_view ownership) {
  const auto* list = ownerships.arrayValue();
  if (list == nullptr) return false;
  for (const auto& option : *list) {
    if (!option.isObject() || option.string("ownership") != std::optional<std::string>(std::string(ownership))) continue;
    // The whole option is copied, not just its owner, so each key it holds is overwritten and
    // marked. Keys the option lacks keep their earlier value.
    for (const auto& [key, value] : *option.objectValue()) writeValue(editor, key, value);
    return true;
  }
  return false;
}

std::string shownOwner(const AssistantEditorValues& editor) { return textValue(editor.values, "ownership", "personal"); }

std::string shownVisibility(const AssistantEditorValues& editor) {
  // This default is for display only: a missing visibility stays missing in the values and is not
  // sent by a save.
  return textValue(editor.values, "zichtbaarheid", editor.existing ? "persoonlijk" : "openbaar");
}

bool offersVisibility(const AssistantEditorValues& editor) { return shownOwner(editor) == "personal"; }

std::vector<AssistantOption> modelOptions(const std::string& current, const std::vector<chatmodel::ChatModelOption>& models,
                                          const std::string& inheritLabel) {
  std::vector<AssistantOption> out{{"", inheritLabel}};
  const bool offered = std::any_of(models.begin(), models.end(), [&](const auto& m) { return m.identifier == current; });
  // Without this entry a stored model that is no longer offered would have no option to stand for
  // it. An empty current model is already covered by the inherit entry.
  if (!current.empty() && !offered) out.push_back({current, current});
  for (const auto& model : models) out.push_back({model.identifier, model.label});
  return out;
}

bool isAssistantComplete(const JSONValue& values) {
  if (!values.isObject()) return false;
  const bool voice = values.flag(kVoiceSwitch) == std::optional<bool>(true);
  static constexpr std::string_view ordinary[] = {"naam", "systeemPrompt", "beschrijving", "model"};
  static constexpr std::string_view spoken[] = {"naam", "systeemPrompt"};
  const auto required = voice ? std::vector<std::string_view>(std::begin(spoken), std::end(spoken))
                              : std::vector<std::string_view>(std::begin(ordinary), std::end(ordinary));
  // Whitespace alone does not fill a required text, and a value that is not a text counts as
  // empty.
  for (const auto key : required)
    if (trimmedWhitespace(textValue(values, key)).empty()) return false;
  // The limit covers each top-level text, required or not, and counts bytes: 50,001 times "é" is
  // 100,002 bytes in UTF-8 and fails. Texts nested in lists or maps are not measured.
  for (const auto& [key, value] : *values.objectValue())
    if (value.stringValue() && value.stringValue()->size() > kMaxAssistantTextBytes) return false;
  return true;
}

JSONValue recordToSave(const AssistantEditorValues& editor) {
  JSONValue record = JSONValue::object();
  for (const auto& key : editor.dirty)
    if (const JSONValue* value = editor.values.member(key)) record[key] = *value;
  // Set after the copy loop so that it overrides any "type" among the marked values.
  if (!editor.existing) record["type"] = "assistent";
  return record;
}

AssistantEditorLoad readEditorAnswer(const JSONValue& answer, bool existing,
                                     const std::vector<chatmodel::ChatModelOption>& models) {
  AssistantEditorLoad out;
  out.editor.existing = existing;
  if (const JSONValue* ownerships = answer.member("ownerships"); ownerships && ownerships->isArray()) {
    // The options are taken all or none: one entry that is not a map leaves the list empty, and a
    // new assistant is then not writable.
    bool allMaps = true;
    for (const auto& option : *ownerships->arrayValue()) allMaps = allMaps && option.isObject();
    if (allMaps) out.ownerships = *ownerships;
  }
  // Not null, because ownerships is either the default empty array or the array checked above.
  const auto* options = out.ownerships.arrayValue();
  out.canShareBoard = answer.flag("canShareBoard").value_or(false);
  // Without a record the first ownership option serves as the starting values, which gives a new
  // assistant its preset owner.
  if (const JSONValue* record = answer.member("record"); record && record->isObject())
    out.editor.values = *record;
  else if (!options->empty())
    out.editor.values = options->front();
  out.revision = answer.string("revision");
  const JSONValue* meta = out.editor.values.member("_fl_meta_");
  out.editor.status = meta && meta->isObject() ? meta->string("status").value_or("draft") : "draft";
  const bool update = answer.flag("update").value_or(false);
  // An existing assistant needs the update right, a new one at least one ownership option to be
  // created under.
  out.writable = existing ? update : !options->empty();
  out.deletable = answer.flag("delete").value_or(false);
  out.copyable = existing && (update || answer.flag("copy").value_or(false));
  // Other kinds of record stored beside the assistants are shown read-only.
  if (existing && out.editor.values.string("type") != std::optional<std::string>("assistent")) out.writable = false;
  if (!existing && !models.empty()) out.editor.values["model"] = models.front().identifier;
  // Nothing of a new assistant is stored yet, so each starting value is marked for the save. This
  // must follow the model preset, or "model" could be left unmarked.
  if (!existing)
    for (const auto& [key, value] : *out.editor.values.objectValue()) out.editor.dirty.insert(key);
  return out;
}

}  // namespace corvane::app::admin
