/*
 * Works out a chat's tool modes, role and prompt from its record, as free functions that keep no
 * state and change none of their inputs. storedToolSettings reads the chat's own modes, while
 * listing, cycling and labels work on the effective mode the caller passes in. A press goes
 * through cycledToolSettings, which asks nextToolMode for the new mode and returns the whole map
 * for the caller to keep or save. A field of an unexpected type is treated as missing, not as an
 * error.
 */
#include "chatsettings/chat_tool_settings.h"

#include <algorithm>
#include <cctype>

namespace corvane::chatsettings {

namespace {

// Null stands for both a missing field and a value that is not text, so callers need one test. The
// pointer is borrowed; callers that return the text copy it.
const std::string* text(const backend::DocumentData& data, std::string_view key) {
  const auto found = data.find(key);
  return found == data.end() ? nullptr : found->second.stringValue();
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool containsAny(const std::string& haystack, std::initializer_list<std::string_view> needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](std::string_view needle) { return haystack.find(needle) != std::string::npos; });
}

}  // namespace

ToolModes storedToolSettings(const backend::DocumentData& chat) {
  ToolModes out;
  const auto found = chat.find(kToolSettingsField);
  if (found == chat.end() || found->second.mapValue() == nullptr) return out;
  for (const auto& [tool, mode] : *found->second.mapValue()) {
    // The text is not checked against the known modes. An unknown one is kept, and is later
    // labelled automatic and turned into "enabled" by a press.
    if (const std::string* value = mode.stringValue()) out.emplace(tool, *value);
  }
  return out;
}

bool isLinkedChat(const backend::DocumentData& chat) {
  for (std::string_view key : {"assistentId", "lesId", "workflowId"}) {
    const std::string* value = text(chat, key);
    if (value != nullptr && !value->empty()) return true;
  }
  return false;
}

std::vector<std::string> providerTools(std::string_view provider) {
  const std::string name = lower(provider);
  // The order of the tests decides a name that matches twice: "Azure Claude" gets the OpenAI
  // tools, because "azure" is found first.
  if (containsAny(name, {"openai", "azure"})) return {"openai_web_search", "openai_code_interpreter"};
  if (containsAny(name, {"claude", "anthropic"}))
    return {"anthropic_web_search", "anthropic_web_fetch", "anthropic_code_execution"};
  if (containsAny(name, {"google", "gemini"}))
    return {"google_search", "google_code_execution", "google_url_context", "google_maps"};
  return {};
}

std::vector<std::string> generalTools(foundation::DesktopBrand brand) {
  std::vector<std::string> tools{"generate_images", "generate_quiz",   "internet_search", "search_images",
                                 "get_weather",     "detect_ai",       "wikipedia_search", "google_routes",
                                 "google_places",   "wolfram_alpha",   "vastlegging"};
  // Offset 10 is the place of "vastlegging", the last of the eleven names, so the school list has
  // thirteen. Adding or removing a name before it means changing the offset too.
  if (brand == foundation::DesktopBrand::school) tools.insert(tools.begin() + 10, {"wikiwijs_search", "slo_search"});
  return tools;
}

std::vector<std::string> listedTools(std::string_view provider, foundation::DesktopBrand brand,
                                     const ToolModes& effective) {
  std::vector<std::string> tools = providerTools(provider);
  const auto general = generalTools(brand);
  tools.insert(tools.end(), general.begin(), general.end());
  std::erase_if(tools, [&](const std::string& tool) {
    const auto found = effective.find(tool);
    // Only "hidden" removes a tool; one that is disabled or has no mode at all stays listed.
    return found != effective.end() && found->second == kHidden;
  });
  return tools;
}

std::string nextToolMode(const std::optional<std::string>& effective) {
  // An empty optional equals none of the constants, so a tool without a mode falls through to
  // "enabled", as "auto" and "hidden" do.
  if (effective == kEnabled) return std::string(kDisabled);
  if (effective == kDisabled) return std::string(kAuto);
  return std::string(kEnabled);
}

ToolModes cycledToolSettings(ToolModes chat, const std::string& tool, const std::optional<std::string>& effective) {
  const std::string next = nextToolMode(effective);
  // The effective mode may come from another level than the chat, so this can create the chat's
  // first entry for the tool.
  chat[tool] = next;
  if (next == kEnabled) {
    for (auto& [name, mode] : chat) {
      // Skipping `tool` keeps the mode just set. Only the chat's own entries are demoted; a tool
      // that another level enables has no entry here to change.
      if (name != tool && mode == kEnabled) mode = std::string(kAuto);
    }
  }
  return chat;
}

std::string_view toolStateKey(const std::optional<std::string>& mode) {
  if (mode == kEnabled) return "SHARED.SIDENAV.TOOL_STATE_ENABLED";
  if (mode == kDisabled || mode == kHidden) return "SHARED.SIDENAV.TOOL_STATE_DISABLED";
  return "SHARED.SIDENAV.TOOL_STATE_AUTO";
}

std::optional<std::string> roleName(const backend::DocumentData& chat,
                                    const std::optional<backend::DocumentData>& account) {
  const std::string* roleId = text(chat, "rolId");
  if (roleId == nullptr || roleId->empty()) return std::nullopt;
  if (account) {
    const auto roles = account->find("rollen");
    const auto* list = roles == account->end() ? nullptr : roles->second.arrayValue();
    if (list != nullptr) {
      for (const auto& entry : *list) {
        const auto* role = entry.mapValue();
        if (role == nullptr) continue;
        const std::string* id = text(*role, "id");
        if (id == nullptr || *id != *roleId) continue;
        const std::string* name = text(*role, "naam");
        // The first matching id ends the search, even when its entry has no name; the id is then
        // the answer.
        return name != nullptr ? *name : *roleId;
      }
    }
  }
  return *roleId;
}

std::optional<std::string> systemPrompt(const backend::DocumentData& chat) {
  const std::string* prompt = text(chat, "systeemPrompt");
  if (prompt == nullptr) return std::nullopt;
  // all_of is true for an empty range, so an empty prompt counts as blank too. A prompt that
  // passes is returned untrimmed.
  const bool blank = std::all_of(prompt->begin(), prompt->end(), [](unsigned char c) { return std::isspace(c) != 0; });
  if (blank) return std::nullopt;
  return *prompt;
}

}  // namespace corvane::chatsettings
