#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::workspace {

inline constexpr const char* kOfflinePolicyCallable = "getDesktopOfflinePolicy";

// The preference holding offline mode: "velmora.offlineMode.<uid>.<tenant>".
std::string offlineModeKey(std::string_view uid, std::string_view tenant);

// {"locale", "env": "production", "language"} and "schoolId" only for a
// non-empty school id.
core::JSONValue offlinePolicyRequest(const std::string& tenant, const std::string& language,
                                     const std::optional<std::string>& schoolId);

// What a successful answer grants.
struct OfflinePolicyGrant {
  bool allowed = false;
  // {"additionalSystemPrompt": text, "policyLimits": {"contextLimit",
  // "contextTokenLimit", "outputLimit"}} with null for a missing limit.
  core::JSONValue storedPolicy;

  friend bool operator==(const OfflinePolicyGrant&, const OfflinePolicyGrant&) = default;
};

// None unless the data is a non-empty object with "success" true and an
// object under "data". A non-Boolean "offlineModeAllowed" denies.
std::optional<OfflinePolicyGrant> readOfflinePolicyAnswer(const core::JSONValue& data);

// The offline session record kept in the runtime store.
core::JSONValue offlineSessionRecord(bool allowed, const core::JSONValue& policy, const std::string& tenant);
// The stored allowed flag, when the record has one.
std::optional<bool> offlineAllowedFromSession(const std::optional<core::JSONValue>& record);

}  // namespace corvane::workspace
