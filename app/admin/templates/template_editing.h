#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// The rules of the template editor that are not screen state: the visual
// types, the entry as the editor starts from it, the audience rows and
// their choices, and the AI authoring payload.

struct TemplateVisualType {
  std::string_view key;
  std::string_view labelKey;
};
std::span<const TemplateVisualType> templateVisualTypes() noexcept;

// The stored entry with "description" "", "enabled" true and "visualType"
// "overig" where they are missing.
core::JSONValue editorTemplateEntry(const core::JSONValue& stored);

// The first entry of `templates` whose "id" text is `id`.
std::optional<core::JSONValue> templateWithID(const core::JSONValue& templates, std::string_view id);

// "school" unless the entry's audience map holds a mode text.
std::string templateAudienceMode(const core::JSONValue& entry);
// A new audience of `mode` with nobody chosen.
void setTemplateAudienceMode(core::JSONValue& entry, const std::string& mode);

struct TemplateAudienceItem {
  std::string id;
  std::string name;
  friend bool operator==(const TemplateAudienceItem&, const TemplateAudienceItem&) = default;
};
// The options of the current mode joined with what is chosen, each once,
// sorted by id; a chosen person no longer offered is named `unavailable`.
std::vector<TemplateAudienceItem> templateAudienceItems(const core::JSONValue& entry, const core::JSONValue& options,
                                                        const std::string& unavailable);
bool templateAudienceSelected(const core::JSONValue& entry, const std::string& id);
// Chooses or drops one row; the chosen list stays sorted and without repeats.
void setTemplateAudienceSelected(core::JSONValue& entry, const std::string& id, bool on);

inline constexpr std::size_t kMaxAuthoringRequest = 10'000;
// A request with more than white space, of at most 10,000 characters, for
// a new template or one without unsaved manual changes.
bool canRequestTemplateProposal(const std::string& request, bool hasID, const core::JSONValue& value,
                                const core::JSONValue& original);
// {"action"} with "revision" (not for "propose"), "templateId" and "draft"
// where there is one.
core::JSONValue templateAuthoringPayload(std::string_view action, const std::string& revision,
                                         const std::optional<std::string>& id, const core::JSONValue& draft);

}  // namespace corvane::app::admin
