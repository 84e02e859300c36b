#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chatmodel/settings_catalog.h"
#include "corvane/backend/document_value.h"
#include "corvane/foundation/desktop_brand.h"

// The rules of a chat's own tool modes, the last of the four levels
// (catalogue, organisation, user, chat) a run's tools are decided by. Plain
// functions over the chat record; the chat settings panel's model applies
// them.
namespace corvane::chatsettings {

using chatmodel::ToolModes;

inline constexpr std::string_view kEnabled = "enabled";
inline constexpr std::string_view kDisabled = "disabled";
inline constexpr std::string_view kAuto = "auto";
inline constexpr std::string_view kHidden = "hidden";

// The chat record's field of its own tool modes.
inline constexpr std::string_view kToolSettingsField = "toolSettings";

// The chat's own modes as stored: a map keeps its text entries; anything
// else (missing, another type) is the empty map.
ToolModes storedToolSettings(const backend::DocumentData& chat);

// The chat belongs to an assistant, a lesson or a workflow: "assistentId",
// "lesId" or "workflowId" holds a text of at least one character.
bool isLinkedChat(const backend::DocumentData& chat);

// The tools of a provider, by a lower-case substring test of its name
// ("openai"/"azure", then "claude"/"anthropic", then "google"/"gemini");
// none for any other name.
std::vector<std::string> providerTools(std::string_view provider);
// The general tools of an edition, in order; the school edition adds its
// two library searches before "vastlegging".
std::vector<std::string> generalTools(foundation::DesktopBrand brand);
// The tools the panel lists: the provider's, then the general ones,
// without those whose effective mode is "hidden".
std::vector<std::string> listedTools(std::string_view provider, foundation::DesktopBrand brand,
                                     const ToolModes& effective);

// The mode a press gives: "disabled" after "enabled", "auto" after
// "disabled", "enabled" after anything else (no mode included).
std::string nextToolMode(const std::optional<std::string>& effective);
// The chat's modes after a press on `tool` whose effective mode is
// `effective`: the tool takes the next mode, and when that is "enabled"
// every other "enabled" entry of the chat becomes "auto".
ToolModes cycledToolSettings(ToolModes chat, const std::string& tool, const std::optional<std::string>& effective);

// The key of a state's label: enabled, disabled (also for "hidden"), else
// automatic.
std::string_view toolStateKey(const std::optional<std::string>& mode);

// The text of the chat's role: none without a text "rolId" (or an empty
// one); the "naam" of the first of the account's "rollen" whose "id" is the
// role id, else the role id itself.
std::optional<std::string> roleName(const backend::DocumentData& chat, const std::optional<backend::DocumentData>& account);

// The chat's "systeemPrompt" when it is a text with more than white space.
std::optional<std::string> systemPrompt(const backend::DocumentData& chat);

}  // namespace corvane::chatsettings
