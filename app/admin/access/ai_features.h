#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/values/ai_policy.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// Which AI features employees and students may use, per level (the tenant,
// a school, a group, a student): the three-way choices of the features
// screen ("inherit", "allow", "block") and their stored booleans (true
// allowed, false blocked, missing inherits), the chain of levels above a
// level, and the resolution over it, in which a block is final and the
// highest blocking level stays its source. Plain values.

struct Feature {
  std::string_view key;
  std::string_view label;  // the component of its text keys
};

// The students' features, in order; the employees' are the three of them
// with a setting of their own.
inline constexpr std::array<Feature, 9> studentFeatures{{
    {"spraakChatAllowed", "SPEECH"},
    {"internetSearchAllowed", "INTERNET"},
    {"imageGenerationAllowed", "IMAGE_GENERATION"},
    {"imageSearchAllowed", "IMAGE_SEARCH"},
    {"htmlDocumentGenerationAllowed", "DOCUMENTS"},
    {"codeGenerationAllowed", "CODE_GENERATION"},
    {"codeExecutionAllowed", "CODE_EXECUTION"},
    {"mcpAllowed", "MCP"},
    {"hackingHelpAllowed", "HACKING"},
}};
inline constexpr std::array<Feature, 3> employeeFeatures{{
    {"spraakChatAllowed", "SPEECH"},
    {"htmlDocumentGenerationAllowed", "DOCUMENTS"},
    {"mcpAllowed", "MCP"},
}};
// What a level's closed mode ("geslotenModus" true) blocks.
inline constexpr std::array<std::string_view, 11> closedModeFeatures{
    "assistantCreationAllowed", "assistantAiCreationAllowed", "spraakChatAllowed", "internetSearchAllowed",
    "imageGenerationAllowed",   "imageSearchAllowed",         "htmlDocumentGenerationAllowed",
    "codeGenerationAllowed",    "codeExecutionAllowed",       "mcpAllowed",
    "hackingHelpAllowed"};

using FeatureChoices = std::map<std::string, std::string, std::less<>>;

// One level of the chain: its scope and its (normalised) policy.
struct FeatureLevel {
  std::string scope;
  AiPolicy policy;
};

struct FeatureResolution {
  std::map<std::string, bool, std::less<>> allowed;
  std::map<std::string, std::string, std::less<>> sources;
  // A key nobody decided is allowed, via the tenant.
  bool isAllowed(std::string_view key) const;
  std::string source(std::string_view key) const;
};

// One map of one level merged into the resolution so far.
void mergeFeatureLevel(FeatureResolution& resolution, const core::JSONValue* map, const std::string& scope);
// Each level top first: its closed mode, its "features", then the role's
// own map ("leerlingFeatures" for "leerling", else "medewerkerFeatures").
FeatureResolution resolveFeatures(const std::vector<FeatureLevel>& levels, std::string_view role);

// The chain for `selected` among `targets` (top first): the first tenant,
// for a group or student the first school, for a student its home group
// ("stamgroep"), then the level itself unless it is that tenant. Policies
// are normalised; `pendingForSelected` replaces the last level's policy;
// without it the last level (the selected one) is left out.
std::vector<FeatureLevel> policyLevels(const std::vector<NativeAiPolicyTarget>& targets,
                                       const NativeAiPolicyTarget& selected,
                                       const std::optional<AiPolicy>& pendingForSelected);

// Stored booleans to choices for the listed features: true "allow", false
// "block", anything else "allow" at the tenant and "inherit" below it.
template <std::size_t N>
FeatureChoices featureChoices(const core::JSONValue* stored, const std::array<Feature, N>& features, bool atTenant);
// Choices to stored booleans: "allow" true, "block" false, anything else
// true at the tenant (every key written there) and left out below it.
template <std::size_t N>
core::JSONValue storedFeatureValues(const FeatureChoices& choices, const std::array<Feature, N>& features,
                                    bool atTenant);

// The edit state of the features screen for one level.
struct FeatureEdit {
  FeatureChoices employee;
  FeatureChoices student;
};
// From the level's normalised policy: the students' "features" overlaid by
// "leerlingFeatures"; below the tenant an "allow" that the levels above
// block reads "inherit".
FeatureEdit readFeatureEdit(const std::vector<NativeAiPolicyTarget>& targets, const NativeAiPolicyTarget& selected);
// The level's whole policy as a save writes it: the students' listed keys
// from the choices (unlisted stored keys kept), the employees' map at the
// tenant only, the older common "features" map dropped; every other key
// as it was.
AiPolicy pendingFeaturePolicy(const NativeAiPolicyTarget& selected, const FeatureEdit& edit);

// --- the desktop's organisation-wide switches, in the limits record
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4> desktopCommandFlags{{
    {"lokaleCommandosToegestaan", "ALLOWED"},
    {"lokaleCommandosAutomatischToegestaan", "AUTO"},
    {"lokaleOfficePythonToegestaan", "OFFICE_PYTHON"},
    {"offlineModusToegestaan", "OFFLINE"},
}};
using DesktopFlags = std::map<std::string, bool, std::less<>>;
// All four: a stored boolean, else on; office scripts follow local
// commands when not stored.
DesktopFlags desktopFlagsFromLimits(const core::JSONValue* limitsData);
// The four booleans a save writes; automatic runs are off whenever local
// commands are.
core::JSONValue desktopFlagsToSave(const DesktopFlags& flags);

}  // namespace corvane::app::admin
