#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "admin/values/admin_text.h"
#include "chatmodel/chat_catalog.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The working copy of one assistant in the administration's editor: its
// values, the keys counted as changed, and the publication status. The
// form, the AI edit and the controls change it only through the functions
// here and the panels' own, each adding the written key to `dirty`; a save
// sends exactly the dirty entries.
struct AssistantEditorValues {
  core::JSONValue values = core::JSONValue::object();
  std::set<std::string> dirty;
  std::string status = "draft";
  bool existing = false;
};

// The marker a status change leaves in `dirty` (no such key is written).
inline constexpr std::string_view kStatusMarker = "_status";
inline constexpr std::size_t kMaxAssistantTextBytes = 100000;

struct AssistantTextField {
  std::string_view key;
  std::string_view label;
  int minLines;
  int maxLines;
};
inline constexpr std::array<AssistantTextField, 4> assistantTextFields{{
    {"naam", "ADMIN.NAME", 1, 3},
    {"beschrijving", "DIALOGS.CHATBOT_FORM.DESCRIPTION_LABEL", 3, 12},
    {"systeemPrompt", "DIALOGS.CHATBOT_FORM.SYSTEM_PROMPT_LABEL", 3, 12},
    {"eerstePrompt", "ASSISTANTS.AI_EDIT.FIRST_PROMPT", 3, 12},
}};

struct AssistantSwitch {
  std::string_view key;
  std::string_view label;
};
inline constexpr std::string_view kVoiceSwitch = "isSpraakChatBot";
inline constexpr std::array<AssistantSwitch, 5> assistantSwitches{{
    {kVoiceSwitch, "DIALOGS.CHATBOT_FORM.VOICE_ASSISTANT_LABEL"},
    {"kanBestandenInzien", "DIALOGS.CHATBOT_FORM.USER_CAN_VIEW_FILES"},
    {"kanAfbeeldingenBekijken", "DIALOGS.CHATBOT_FORM.USER_CAN_VIEW_IMAGES"},
    {"kanZelfBestandenToevoegen", "DIALOGS.CHATBOT_FORM.USER_CAN_ADD_FILES"},
    {"kanZelfAfbeeldingenToevoegen", "DIALOGS.CHATBOT_FORM.USER_CAN_ADD_IMAGES"},
}};

// A picker's option: the value written and the text key of its label (or,
// for a model, the label itself).
struct AssistantOption {
  std::string value;
  std::string label;
  friend bool operator==(const AssistantOption&, const AssistantOption&) = default;
};
inline constexpr std::string_view kDefaultVoiceModel = "gpt-live-1";

std::vector<AssistantOption> visibilityOptions();
std::vector<AssistantOption> statusOptions();
std::vector<AssistantOption> sourceTextOptions();

// The text under `key`, or `fallback` when it is missing or not a text.
std::string textValue(const core::JSONValue& values, std::string_view key, std::string_view fallback = {});

// Sets the value and marks the key, also when the value is unchanged.
void writeValue(AssistantEditorValues& editor, std::string_view key, core::JSONValue value);
// The voice switch: turned on, the voice model becomes "gpt-live-1" too.
void setVoiceAssistant(AssistantEditorValues& editor, bool on);
void setStatus(AssistantEditorValues& editor, const std::string& status);
// The owner options: the "ownership" texts of the maps, in order.
std::vector<std::string> ownerOptions(const core::JSONValue& ownerships);
// Copies every entry of the first option map with that owner into the
// values; false (nothing changed) when there is none.
bool chooseOwner(AssistantEditorValues& editor, const core::JSONValue& ownerships, std::string_view ownership);
// The owner shown ("personal" when missing) and the visibility shown
// ("persoonlijk" for an existing assistant, "openbaar" for a new one).
std::string shownOwner(const AssistantEditorValues& editor);
std::string shownVisibility(const AssistantEditorValues& editor);
// The visibility picker is there only for a personal assistant.
bool offersVisibility(const AssistantEditorValues& editor);
// The model picker: inherit (the empty text, labelled `inheritLabel`), the
// current model when the list lacks it (labelled with its id), the list.
std::vector<AssistantOption> modelOptions(const std::string& current, const std::vector<chatmodel::ChatModelOption>& models,
                                          const std::string& inheritLabel);

// May the values be saved: the required texts present (a voice assistant
// needs only a name and instructions; an ordinary one also a description
// and a model), every text at most 100,000 bytes.
bool isAssistantComplete(const core::JSONValue& values);
// What a save sends: the dirty entries of the values; a new assistant says
// what it is.
core::JSONValue recordToSave(const AssistantEditorValues& editor);

// The editor's state from the answer of "editor" for an existing or a new
// assistant (`models`: those the assistant may use, for a new one's preset).
struct AssistantEditorLoad {
  AssistantEditorValues editor;
  core::JSONValue ownerships = core::JSONValue::array();
  std::optional<std::string> revision;
  bool writable = false;
  bool deletable = false;
  bool copyable = false;
  bool canShareBoard = false;
};
AssistantEditorLoad readEditorAnswer(const core::JSONValue& answer, bool existing,
                                     const std::vector<chatmodel::ChatModelOption>& models);

}  // namespace corvane::app::admin
