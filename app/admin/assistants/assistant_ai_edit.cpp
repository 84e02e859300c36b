/*
 * Carries an AI edit from the assistant's editor to a request and back. The editor's values are
 * frozen in a snapshot, the request is built from that snapshot and the conversation so far, and
 * the proposal is stored with the snapshot it was asked for. Applying it writes to the editor only
 * while the values still equal that snapshot, so changes made in the meantime are not overwritten.
 * Text limits are counted in UTF-16 units, although the texts are held as UTF-8.
 */
#include "admin/assistants/assistant_ai_edit.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;
using TextMap = std::map<std::string, std::string, std::less<>>;

// One entry that is not text refuses the whole map. None therefore means unusable, while an empty
// map is a valid answer without entries.
std::optional<TextMap> textMap(const JSONValue* value) {
  if (value == nullptr || !value->isObject()) return std::nullopt;
  TextMap out;
  for (const auto& [key, entry] : *value->objectValue()) {
    if (!entry.stringValue()) return std::nullopt;
    out[key] = *entry.stringValue();
  }
  return out;
}

std::string snapshotText(const AiSnapshot& snapshot, std::string_view key) {
  const auto it = snapshot.find(key);
  return it == snapshot.end() ? std::string() : it->second;
}

}  // namespace

// Each snapshot gets the same keys, so comparing two of them comes down to comparing the values.
AiSnapshot aiSnapshot(const JSONValue& values) {
  AiSnapshot out;
  for (const auto& field : aiEditFields) out[std::string(field.key)] = textValue(values, field.key);
  for (const auto key : {"brontekst", "zichtbaarheid", "ownership"}) out[key] = textValue(values, key);
  return out;
}

// Lengths are measured untrimmed and a text exactly at its limit passes; the name and the system
// prompt must also hold more than whitespace.
bool aiCanGenerate(const AiSnapshot& snapshot) {
  for (const auto& field : aiEditFields)
    if (utf16Length(snapshotText(snapshot, field.key)) > field.limit) return false;
  return !trimmedWhitespace(snapshotText(snapshot, "naam")).empty() &&
         !trimmedWhitespace(snapshotText(snapshot, "systeemPrompt")).empty();
}

bool aiRequestAllowed(const std::string& request) {
  return !trimmedWhitespace(request).empty() && utf16Length(request) <= kMaxAiRequestUnits;
}

JSONValue aiEditRequest(const AssistantAiState& state, const AiSnapshot& snapshot, const std::string& revision) {
  JSONValue current = JSONValue::object();
  for (const auto& field : aiEditFields) current[field.key] = snapshotText(snapshot, field.key);
  const std::string source = snapshotText(snapshot, "brontekst");
  JSONValue settings = JSONValue::object({{"brontekst", source.empty() ? "automatisch" : source}});
  const std::string owner = snapshotText(snapshot, "ownership");
  // Visibility is sent for a personal assistant or one without an owner set; for other owners the
  // key is left out.
  if (owner.empty() || owner == "personal") {
    const std::string visibility = snapshotText(snapshot, "zichtbaarheid");
    settings["zichtbaarheid"] = visibility.empty() ? "persoonlijk" : visibility;
  }
  JSONValue history = JSONValue::array();
  // Skips the oldest turns so that the latest ones are sent: were the limit 4, six turns would
  // give a skip of 2 and send the last four.
  const std::size_t skip = state.history.size() > kMaxAiHistory ? state.history.size() - kMaxAiHistory : 0;
  for (std::size_t i = skip; i < state.history.size(); ++i)
    history.push_back(JSONValue::object({{"role", state.history[i].role}, {"text", state.history[i].text}}));
  JSONValue request = JSONValue::object(
      {{"prompt", state.request}, {"current", current}, {"currentSettings", settings}, {"history", history}});
  if (state.proposal)
    if (const JSONValue* previous = state.proposal->member("proposed")) {
      // A follow-up request carries the earlier proposed texts and the revision, so both keys are
      // missing until there is a proposal with "proposed".
      request["previous"] = *previous;
      request["revision"] = revision;
    }
  return request;
}

void takeAiProposal(AssistantAiState& state, const AiSnapshot& asked, JSONValue proposal) {
  // The snapshot from the time of asking, not the current values: an edit made while the answer
  // was under way then shows up as a conflict.
  state.baseline = asked;
  // Read before the proposal is moved into the state on the next line, after which it can no
  // longer be relied on.
  const std::string explanation = proposal.string("explanation").value_or("");
  state.proposal = std::move(proposal);
  // The request is at most 10,000 units, so it enters the conversation whole.
  state.history.push_back({"user", state.request});
  state.history.push_back({"assistant", utf16Prefix(explanation, kMaxAiHistoryText)});
  // Each answer adds two turns, so the oldest are dropped from the front until the limit is met.
  if (state.history.size() > kMaxAiHistory)
    state.history.erase(state.history.begin(), state.history.end() - static_cast<std::ptrdiff_t>(kMaxAiHistory));
  // Cleared last, because the history entry above is copied from it.
  state.request.clear();
}

std::optional<TextMap> proposedTexts(const JSONValue& proposal) { return textMap(proposal.member("proposed")); }
std::optional<TextMap> proposedSettings(const JSONValue& proposal) { return textMap(proposal.member("settings")); }

std::vector<AiSource> proposalSources(const JSONValue& proposal) {
  const JSONValue* sources = proposal.member("sources");
  if (sources == nullptr || !sources->isArray()) return {};
  std::vector<AiSource> out;
  for (const auto& source : *sources->arrayValue()) {
    // One source that is not a map empties the whole list, whereas a missing name or "hasText"
    // falls back to an empty name or false.
    if (!source.isObject()) return {};
    out.push_back({source.string("name").value_or(""), source.flag("hasText") == std::optional<bool>(true)});
  }
  return out;
}

std::string aiSettingLabelKey(std::string_view value) {
  if (value == "automatisch") return "DIALOGS.CHATBOT_FORM.SOURCE_TEXT_AUTO";
  if (value == "volledig_vereist") return "DIALOGS.CHATBOT_FORM.SOURCE_TEXT_FULL";
  if (value == "openbaar") return "ASSISTANTS.VISIBILITY.PUBLIC";
  if (value == "persoonlijk") return "ASSISTANTS.VISIBILITY.PERSONAL";
  // An unknown value gives an empty key, which the caller has to handle.
  return {};
}

// Settings do not count here: a proposal without a usable "proposed" map is not shown, even if its
// "settings" are valid.
bool aiShowsProposal(const AssistantAiState& state) {
  return state.proposal && state.proposal->isObject() && !state.proposal->objectValue()->empty() &&
         proposedTexts(*state.proposal).has_value();
}

bool aiConflict(const AssistantAiState& state, const JSONValue& values) { return aiSnapshot(values) != state.baseline; }

bool applyAiProposal(AssistantAiState& state, AssistantEditorValues& editor) {
  // All refusals come before the first write, so a result of false leaves the editor and the state
  // untouched.
  if (aiConflict(state, editor.values) || !state.proposal) return false;
  const auto texts = proposedTexts(*state.proposal);
  if (!texts) return false;
  // Goes through the known fields, not the proposal's keys: unknown keys are ignored and a field
  // the proposal omits keeps its value.
  for (const auto& field : aiEditFields)
    if (const auto it = texts->find(field.key); it != texts->end()) writeValue(editor, field.key, it->second);
  // Unusable settings count as none and do not stop the texts from being applied.
  const auto settings = proposedSettings(*state.proposal).value_or(TextMap{});
  for (const auto key : {"brontekst", "zichtbaarheid"})
    if (const auto it = settings.find(key); it != settings.end()) writeValue(editor, key, it->second);
  // With the proposal gone, a second call returns false and writes nothing.
  state.proposal.reset();
  return true;
}

std::string utf16Prefix(std::string_view utf8, std::size_t limit) {
  std::string out;
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length of the character in bytes, which relies on valid UTF-8.
    // Four-byte characters lie beyond U+FFFF and take two UTF-16 units.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::size_t width = lead >= 0xF0 ? 2 : 1;
    // With a limit of 3, "ab" followed by an emoji stands at 2 units and would reach 4, so the
    // emoji becomes one replacement character and the result has 3 units. At exactly the limit
    // nothing is added.
    if (units + width > limit) {
      if (units < limit) out += "\xEF\xBF\xBD";  // the lone first half of a pair
      break;
    }
    out.append(utf8.substr(i, length));
    units += width;
    i += length;
  }
  return out;
}

}  // namespace corvane::app::admin
