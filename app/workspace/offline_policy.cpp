/*
 * Builds the request for the offline policy, reads the answer into a grant and shapes the session
 * record. The functions keep no state. A grant's two fields fit the first two arguments of
 * offlineSessionRecord, and offlineAllowedFromSession reads back the flag that record holds.
 */
#include "workspace/offline_policy.h"

namespace corvane::workspace {

std::string offlineModeKey(std::string_view uid, std::string_view tenant) {
  std::string key = "velmora.offlineMode.";
  key.append(uid).append(".").append(tenant);
  return key;
}

core::JSONValue offlinePolicyRequest(const std::string& tenant, const std::string& language,
                                     const std::optional<std::string>& schoolId) {
  core::JSONValue request = core::JSONValue::object({{"locale", tenant}, {"env", "production"}, {"language", language}});
  if (schoolId && !schoolId->empty()) request["schoolId"] = *schoolId;
  return request;
}

std::optional<OfflinePolicyGrant> readOfflinePolicyAnswer(const core::JSONValue& data) {
  if (!data.isObject() || data.objectValue()->empty()) return std::nullopt;
  // An absent flag compares unequal to true as well, so it gives no grant either.
  if (data.flag("success") != true) return std::nullopt;
  const core::JSONValue* policy = data.member("data");
  if (!policy || !policy->isObject()) return std::nullopt;
  // Limits are copied as they came, with no type check; null keeps the key present when the answer
  // lacks one.
  auto copied = [&](std::string_view key) {
    const core::JSONValue* value = policy->member(key);
    return value ? *value : core::JSONValue(nullptr);
  };
  OfflinePolicyGrant grant;
  grant.allowed = policy->flag("offlineModeAllowed").value_or(false);
  grant.storedPolicy = core::JSONValue::object({
      {"additionalSystemPrompt", policy->string("additionalSystemPrompt").value_or("")},
      {"policyLimits", core::JSONValue::object({{"contextLimit", copied("contextLimit")},
                                                {"contextTokenLimit", copied("contextTokenLimit")},
                                                {"outputLimit", copied("outputLimit")}})},
  });
  return grant;
}

core::JSONValue offlineSessionRecord(bool allowed, const core::JSONValue& policy, const std::string& tenant) {
  // A policy that is not an object is stored as an empty one, so "policy" is an object in the
  // record.
  return core::JSONValue::object({{"offlineModeAllowed", allowed},
                                  {"policy", policy.isObject() ? policy : core::JSONValue::object()},
                                  {"tenant", tenant}});
}

std::optional<bool> offlineAllowedFromSession(const std::optional<core::JSONValue>& record) {
  if (!record || !record->isObject()) return std::nullopt;
  // None means nothing was recorded, which callers can tell apart from a stored false.
  return record->flag("offlineModeAllowed");
}

}  // namespace corvane::workspace
