#pragma once

// The chat tools an assistant, role or workflow may switch on, shared by the
// assistant editor, the library's detail view, the workflow editor and the
// lesson builder. Plain functions over constant tables (no Qt, no state),
// safe from any thread.
//
// A tool settings map ("toolSettings" of a stored record) maps a tool id to
// "auto" or "enabled" (on) or "disabled" (off); any other state, and a
// missing entry, is off. The switches write "auto" and "disabled" only.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/foundation/desktop_brand.h"

namespace corvane::assistants::tools {

using ToolSettings = std::map<std::string, std::string, std::less<>>;

inline constexpr std::string_view kAuto = "auto";
inline constexpr std::string_view kEnabled = "enabled";
inline constexpr std::string_view kDisabled = "disabled";
// The general web search that a provider's own web search replaces.
inline constexpr std::string_view kInternetSearch = "internet_search";
// The record tool, labelled by its own key.
inline constexpr std::string_view kRecordTool = "vastlegging";

// The groups the editors show the tools in, in screen order.
enum class Group { create, search, education, analysis, other };
inline constexpr Group kGroups[] = {Group::create, Group::search, Group::education, Group::analysis, Group::other};
std::string_view groupRawValue(Group group) noexcept;
std::optional<Group> groupFromRawValue(std::string_view raw) noexcept;
// "DIALOGS.CHATBOT_FORM.TOOL_GROUP_CREATE", ...
std::string groupTitleKey(Group group);
// The group of a tool id: the first of education, search, create and
// analysis whose words the id contains, else other.
Group groupOf(std::string_view toolId);

// The 26 known ids (standard, school, record and further tools), each
// "disabled"; a new draft starts with it.
ToolSettings defaultSettings();
// The provider's own tools: OpenAI ("openai", "azure"), Anthropic
// ("anthropic", "claude"), Google ("google", "gemini", "vertex"), matched in
// any letter case; none for another provider.
std::vector<std::string> providerTools(std::string_view provider);
// The ordered ids offered for a model of `provider` in the school edition
// or another, for a voice assistant with `voiceModel` or a text chat.
std::vector<std::string> available(std::string_view provider, bool school, bool voice, std::string_view voiceModel);

// Whether a tool is on; a provider's web search is also on while the
// general web search is.
bool isEnabled(std::string_view toolId, const ToolSettings& settings);
// Switches a tool, keeping the web searches exclusive: a provider's web
// search always turns the general one off; the general one switched on
// turns the three provider searches off.
void setEnabled(std::string_view toolId, bool on, ToolSettings& settings);
// A state as a switch shows it.
bool isOnState(std::string_view state) noexcept;

// The ids of a record's tools that are on ("auto" or "enabled"), sorted.
std::vector<std::string> enabledIds(const ToolSettings& settings);

// The display name: the record tool's own key; else the catalogue's
// "SETTINGS.TOOLS.NAMES.<id>"; else the built-in name; else the id.
std::string label(std::string_view toolId);
// The symbol of a tool id; "wrench.and.screwdriver" for ids without one.
std::string_view icon(std::string_view toolId);
// The catalogue's "SETTINGS.TOOLS.EXPLANATIONS.<edition>.<id>", or empty.
std::string explanation(std::string_view toolId, foundation::DesktopBrand brand);

// The built-in name of a known id; none for ids without one.
std::optional<std::string_view> fallbackName(std::string_view toolId);

}  // namespace corvane::assistants::tools
