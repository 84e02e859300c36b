#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/core/uuid.h"

namespace corvane::app::admin {

// A policy map: a missing key inherits, true allows, false blocks.
using AiPolicy = core::JSONValue;

// The five limit keys, in order.
inline constexpr std::array<std::string_view, 5> kAiPolicyLimitKeys{
    "contextLimit", "contextTokenLimit", "outputLimit", "sessionLimit", "maxSessionDurationMinutes"};

// One scope whose policy can be edited: "tenant", "school", "groep" or
// "leerling". The tenant's loader adds its limits record under
// "_nativeLimits" of `data`.
struct NativeAiPolicyTarget {
  std::string scope;
  std::string sourceID;
  std::string title;
  core::JSONValue data = core::JSONValue::object();

  std::string id() const { return scope + ":" + sourceID; }
  // "aiPolicy" of the record when it is a map, else an empty map.
  AiPolicy aiPolicy() const;
  // The policy with the per-role feature maps completed from the tenant's
  // limits record or the student's own access fields.
  AiPolicy normalizedPolicy() const;
};

// The value at a dotted key; "enabled" follows the access-times mode.
std::optional<core::JSONValue> aiPolicyValue(const AiPolicy& policy, std::string_view key);
// A copy with the value set, or removed when absent (emptied maps go too).
AiPolicy settingAiPolicyValue(const AiPolicy& policy, std::string_view key, const std::optional<core::JSONValue>& value);
// The tenant's limits map ("medewerkerMcpToegang" ...) from the role maps.
core::JSONValue nativeLimitsFromPolicy(const AiPolicy& policy);
// The access fields to write beside a student's new policy.
core::JSONValue studentAccessFields(const AiPolicy& policy, const core::JSONValue& studentRecord);

// Locks and checks.
bool aiPolicyLocksKey(const AiPolicy& policy, std::string_view key, std::string_view featureName);
bool aiPolicyKeyLockedByAny(const std::vector<AiPolicy>& policies, std::string_view key);
bool aiPolicyKeyIsLocked(const AiPolicy& own, const std::vector<AiPolicy>& ancestors, std::string_view key);
// Whether a row of `kind` ("boolean" or "tool") offers `choice` while a
// higher level blocks its key (`blocked`): a blocked switch only loses
// "true" (allow), except the closed mode, which is fixed whole; a blocked
// tool loses "auto" and "enabled". "inherit" and the blocking choices
// stay, so a row can always be put back in line.
bool aiPolicyChoiceIsOpen(std::string_view kind, std::string_view key, std::string_view choice, bool blocked);
bool isMeaningfulPolicyValue(const core::JSONValue* value);
bool aiPolicyHasOverride(const AiPolicy& policy);
bool aiPolicyIsValid(const AiPolicy& policy);

// One field of the policy editor (the resource "AiPolicyFields").
struct NativeAiPolicyField {
  std::string key;
  std::string label;
  std::string kind;  // "boolean", "tool", "number", else a text
  friend bool operator==(const NativeAiPolicyField&, const NativeAiPolicyField&) = default;
};

// The text key of a field's label in the edition's words: a field of the
// staff's features ("medewerkerFeatures") names them as the organisation
// editions do outside the school edition (foundation::editionTextKey).
std::string aiPolicyFieldLabelKey(const NativeAiPolicyField& field, bool schoolEdition);

// A ready-made alert theme (the resource "AiAlertPresets").
struct NativeAiAlertPreset {
  std::string id;
  std::string nameKey;
  std::string summaryInstructionKey;
  std::string keywords;
  std::string action;
  std::string severity;
};

// Decoding of the two catalogues: a missing or non-text member in any row
// makes the whole catalogue empty, as does unreadable JSON.
std::vector<NativeAiPolicyField> decodeAiPolicyFields(std::string_view json);
std::vector<NativeAiAlertPreset> decodeAiAlertPresets(std::string_view json);

// A policy holds at most this many alert themes.
inline constexpr std::size_t kMaxAiAlertThemes = 50;
core::JSONValue newAiAlertTheme(core::UuidSource& ids = core::UuidSource::random());
// Split at commas, trimmed, empty and repeated keywords dropped.
std::vector<std::string> alertKeywords(std::string_view text);
std::vector<std::string> uniqueNonEmptyStrings(const std::vector<std::string>& values);
// A theme's notification channels ("in_app", "email"): whether `channel`
// is on; `theme` with it switched on (appended at the end) or off.
bool alertChannelIsOn(const core::JSONValue& theme, std::string_view channel);
core::JSONValue withAlertChannel(const core::JSONValue& theme, const std::string& channel, bool on);
// A theme's retention in days as shown: a stored number as its digits, a
// stored text as it is, "90" when there is none; and what a typed text
// stores: the whole number it spells, else the text itself.
std::string alertRetentionDaysText(const core::JSONValue& theme);
core::JSONValue alertRetentionDaysValue(const std::string& typed);
// The theme a preset adds; `name` and `summary` are the texts of its keys.
core::JSONValue aiAlertThemeFromPreset(const NativeAiAlertPreset& preset, std::string name, std::string summary,
                                       core::UuidSource& ids = core::UuidSource::random());

}  // namespace corvane::app::admin
