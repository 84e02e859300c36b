#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/document_value.h"
#include "corvane/core/json_value.h"
#include "corvane/foundation/desktop_brand.h"

namespace corvane::chatrun {

// What the default system prompt of a user is made from: the sign-in
// claims, the organisation's records and the user's own prompt.
struct PromptSources {
  core::JSONValue claims = core::JSONValue::object();
  backend::DocumentData tenant;
  std::optional<backend::DocumentData> school;
  std::optional<backend::DocumentData> profile;  // "id" = the profile's record id
  std::vector<backend::DocumentData> groups;
  std::optional<std::string> ownPrompt;  // the settings record's "systeemPrompt"
  foundation::DesktopBrand brand = foundation::DesktopBrand::school;
};

using PromptText = std::function<std::string(std::string_view key)>;

// The parts trimmed, blank ones dropped, joined by one blank line.
std::string joinedPromptParts(const std::vector<std::string>& parts);
// The localised default of the role.
std::string defaultSystemPromptText(bool student, foundation::DesktopBrand brand, const PromptText& text);
// The organisation's, school's and (for students) groups' prompts for the
// user's role, then the user's own; only the own prompt for other roles.
std::string defaultSystemPrompt(const PromptSources& sources, const PromptText& text);
// The prompt of a local run: the library item's, the stored prompt of a
// chat bound to an item, else the default; the edit-mode instruction
// appended in tracked-changes mode.
std::string runSystemPrompt(const PromptSources& sources, const backend::DocumentData& chat,
                            const std::optional<std::string>& libraryPrompt, bool trackedChanges,
                            const PromptText& text);

}  // namespace corvane::chatrun
