#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/assistants/assistant_editor_form.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The AI edit of the open assistant: the administrator describes a change
// in plain words, the backend proposes new texts and settings, and after a
// confirmation the proposal is written into the editor's unsaved values.
// Successive requests carry the last turns of the conversation, and a
// follow-up while a proposal is shown carries that proposal.

inline constexpr std::size_t kMaxAiRequestUnits = 10000;
inline constexpr std::size_t kMaxAiHistory = 10;
inline constexpr std::size_t kMaxAiHistoryText = 10000;

// The texts the AI may change, with their length limits in UTF-16 units.
struct AiEditField {
  std::string_view key;
  std::string_view label;
  std::size_t limit;
};
inline constexpr std::array<AiEditField, 4> aiEditFields{{
    {"naam", "ADMIN.NAME", 80},
    {"beschrijving", "DIALOGS.CHATBOT_FORM.DESCRIPTION_LABEL", 500},
    {"systeemPrompt", "DIALOGS.CHATBOT_FORM.SYSTEM_PROMPT_LABEL", 60000},
    {"eerstePrompt", "ASSISTANTS.AI_EDIT.FIRST_PROMPT", 4000},
}};

// The four texts, then "brontekst", "zichtbaarheid" and "ownership"; a key
// that is missing or holds no text is the empty text.
using AiSnapshot = std::map<std::string, std::string, std::less<>>;
AiSnapshot aiSnapshot(const core::JSONValue& values);

struct AiTurn {
  std::string role;  // "user" or "assistant"
  std::string text;
  friend bool operator==(const AiTurn&, const AiTurn&) = default;
};

// One editor's AI edit, empty when the editor opens.
struct AssistantAiState {
  std::string request;
  std::optional<core::JSONValue> proposal;
  AiSnapshot baseline;
  std::vector<AiTurn> history;
};

// Every text within its limit, and a name and instructions present.
bool aiCanGenerate(const AiSnapshot& snapshot);
// A request that is not blank and at most 10,000 UTF-16 units.
bool aiRequestAllowed(const std::string& request);
// The map the backend gets (before the id, tenant and revision are set over it).
core::JSONValue aiEditRequest(const AssistantAiState& state, const AiSnapshot& snapshot, const std::string& revision);
// An accepted proposal: the snapshot it was asked for becomes the baseline,
// the request and the explanation join the conversation (the last ten
// turns kept), and the request field empties.
void takeAiProposal(AssistantAiState& state, const AiSnapshot& asked, core::JSONValue proposal);

// The parts of a proposal the panel shows; none when they are not of the
// expected form.
std::optional<std::map<std::string, std::string, std::less<>>> proposedTexts(const core::JSONValue& proposal);
std::optional<std::map<std::string, std::string, std::less<>>> proposedSettings(const core::JSONValue& proposal);
struct AiSource {
  std::string name;
  bool hasText = false;
};
std::vector<AiSource> proposalSources(const core::JSONValue& proposal);
// The label key of a proposed setting value; empty when it has none.
std::string aiSettingLabelKey(std::string_view value);

// Whether a proposal can be shown and applied: present, with its texts.
bool aiShowsProposal(const AssistantAiState& state);
// The editor's texts and settings changed since the proposal was asked for.
bool aiConflict(const AssistantAiState& state, const core::JSONValue& values);
// Writes the proposed texts and the two settings into the values (each key
// marked, also when unchanged) and drops the proposal; nothing when the
// values changed since or there is no usable proposal.
bool applyAiProposal(AssistantAiState& state, AssistantEditorValues& editor);

// The first `limit` UTF-16 units of a text; a pair of units split by the
// cut leaves U+FFFD.
std::string utf16Prefix(std::string_view utf8, std::size_t limit);

}  // namespace corvane::app::admin
