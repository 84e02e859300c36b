#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "admin/assistants/assistant_editor_form.h"
#include "admin/model/admin_types.h"
#include "admin/values/ai_policy.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// How an assistant speaks in a live voice conversation, which tools it
// offers and with whom in the organisation it is shared: reading and
// writing those keys of the editor's values.

// The people and groups an assistant can be shared with.
struct AssistantAudience {
  std::string collection;  // "medewerkers", "leerlingen", "groepen"
  std::string field;       // "gedeeldMetMedewerkers", ...
  std::string label;       // "ADMIN.EMPLOYEES", ...
};
// All three in the school edition, only the employees in the others.
std::vector<AssistantAudience> assistantAudiences(bool schoolEdition);
// A recipient switch that is off is disabled from this many shares on.
inline constexpr std::size_t kMaxSharedReferences = 200;
inline constexpr std::string_view kBoardWideShare = "isBestuurBreedGedeeldMetMedewerkers";

// The voice model buttons and the Gemini voice and language pickers.
void selectVoiceModel(AssistantEditorValues& editor, const std::string& model);
void selectGeminiVoice(AssistantEditorValues& editor, const std::string& voice);
void selectGeminiLanguage(AssistantEditorValues& editor, const std::string& language);
std::string shownGeminiVoice(const core::JSONValue& values);

// The Gemini voices and languages of the assistants' voice options
// resource (the one the user's own editor reads), as {"voices",
// "languages"}; an empty object when it is no JSON object or one of them
// is not a list of texts. The voices ("Puck" alone without the key) and
// the languages offered.
core::JSONValue readVoiceOptions(std::string_view json);
std::vector<std::string> geminiVoices(const core::JSONValue& options);
std::vector<std::string> geminiLanguages(const core::JSONValue& options);

// The tool fields of the policy catalogue and the id each stands for (the
// key without "toolSettings.").
std::vector<NativeAiPolicyField> toolFields(const std::vector<NativeAiPolicyField>& fields);
std::string toolIdOf(const NativeAiPolicyField& field);
inline constexpr std::string_view kInheritMode = "inherit";
// "inherit" unless the record's map of texts holds an entry for the tool.
std::string toolMode(const core::JSONValue& values, const std::string& toolId);
// "inherit" removes the tool's entry; the map is written in any case.
void setToolMode(AssistantEditorValues& editor, const std::string& toolId, const std::string& mode);

// The references ("<collection>/<id>") an audience's field holds.
std::set<std::string> sharedReferences(const core::JSONValue& values, std::string_view field);
void setShared(AssistantEditorValues& editor, bool on, const std::string& collection, const std::string& id,
               const std::string& field);
// The loaded records of an audience plus a row for each shared one not
// loaded, each named for display ("naam" set), sorted by name as a file
// browser sorts (case-insensitive, digit runs by value).
std::vector<AdminManagedRecord> recipientRows(const std::vector<AdminManagedRecord>& loaded, const core::JSONValue& values,
                                              const AssistantAudience& audience);
// The published records of a loaded audience.
std::vector<AdminManagedRecord> publishedRecipients(std::vector<AdminManagedRecord> records);

}  // namespace corvane::app::admin
