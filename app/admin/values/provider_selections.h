#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// Which AI providers serve a policy's users, in which order and at which
// quality: the "providerOrder" and "providerSelections" of the general
// policy and of its "students" map. Pure functions returning new values;
// the older identifiers "mistral" and "blackForestLabs" read as "european".

inline constexpr std::array<std::string_view, 4> kPolicyProviders{"openai", "anthropic", "google", "european"};
inline constexpr std::array<std::string_view, 4> kProviderQualities{"highQuality", "costEffective", "combined",
                                                                    "disabled"};

// The four providers, each once: the stored preferences first, then the
// missing ones in the default order.
std::vector<std::string> normalizedProviderOrder(const core::JSONValue& policy);

// One selection per provider in the normalised order.
core::JSONValue normalizedProviderSelections(const core::JSONValue& policy);

// The last stored selection for `provider` (or an empty one), with that
// provider and a known quality ("highQuality" when it has none).
core::JSONValue selectionForProvider(std::string_view provider, const core::JSONValue& selections);

// `key` set to `value` when the selection is `provider`'s; a quality other
// than "combined" also clears "includeTopModel".
core::JSONValue updateProviderSelection(const core::JSONValue& selection, std::string_view provider,
                                        std::string_view key, const core::JSONValue& value);

// The policy with `provider` swapped with the one `step` places away in
// the order; unchanged when that place is outside the order.
core::JSONValue moveProvider(const core::JSONValue& policy, std::string_view provider, int step);

// Whether the tenant-wide policy may be saved: a known main provider and,
// in the general and the students' part, only selections of known
// providers with a known quality.
bool aiPolicyProvidersValid(const core::JSONValue& policy);

}  // namespace corvane::app::admin
