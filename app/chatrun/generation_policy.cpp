/*
 * Prepares the policy request for a generation job and turns the answer, a failure or a stored
 * offline session into one decision. A decision starts out refused, and only an explicit true in
 * the data allows it. An online answer can report whether offline use is allowed;
 * offlineSessionWithPolicy writes that flag into the session record, at the place where
 * judgeOfflinePolicy reads it for a later offline job. The functions keep no state of their own,
 * so storing the record is up to the caller.
 */
#include "chatrun/generation_policy.h"

#include <algorithm>
#include <cctype>

namespace corvane::chatrun {

using core::JSONValue;

std::string runLanguage(std::string_view interfaceLanguage) {
  // Only an exact code matches: "en-GB" and "EN" both give "nl".
  for (const char* code : {"nl", "en", "de", "fr"}) {
    if (interfaceLanguage == code) return code;
  }
  return "nl";
}

ProviderFamily providerFamily(std::string_view provider) {
  std::string lower(provider);
  // tolower needs a value in the unsigned char range; a negative char from a non-ASCII byte would
  // be undefined behaviour.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto has = [&](std::string_view word) { return lower.find(word) != std::string::npos; };
  if (has("openai") || has("azure")) return ProviderFamily::openAI;
  // The first match wins: "vertex-claude" counts as anthropic although it also contains "vertex".
  if (has("anthropic") || has("claude")) return ProviderFamily::anthropic;
  if (has("google") || has("gemini") || has("vertex")) return ProviderFamily::google;
  return ProviderFamily::other;
}

chatmodel::ToolModes requestToolModes(const chatmodel::ToolModes& familyModes, const JSONValue& submissionSettings,
                                      const std::optional<JSONValue>& libraryToolSettings) {
  const JSONValue* own = nullptr;
  // One source is chosen whole, without mixing: a single key in the submission settings is enough
  // for the library settings to be ignored.
  if (const auto* object = submissionSettings.objectValue(); object != nullptr && !object->empty()) {
    own = &submissionSettings;
  } else if (libraryToolSettings && libraryToolSettings->isObject()) {
    own = &*libraryToolSettings;
  }
  chatmodel::ToolModes overrides;
  if (own != nullptr) {
    for (const auto& [tool, mode] : *own->objectValue()) {
      if (const auto* text = mode.stringValue()) overrides[tool] = *text;
    }
  }
  return chatmodel::mergeToolModes(familyModes, overrides);
}

JSONValue policyRequest(const ChatRunJob& job, const PolicyRequestContext& context) {
  JSONValue modes = JSONValue::object();
  for (const auto& [tool, mode] : context.toolModes) modes[tool] = mode;
  JSONValue request = JSONValue::object({{"chatId", job.chatId},
                                         {"chatberichtId", job.messageId},
                                         {"locale", context.tenant},
                                         {"env", "production"},
                                         {"language", runLanguage(context.language)},
                                         {"schoolId", context.schoolId},
                                         {"action", job.action},
                                         {"toolSettings", std::move(modes)}});
  // Any action but "send" also names the message it starts from; without a regenerateFrom that is
  // the job's own message.
  if (job.action != "send") {
    request["policyInteractionId"] = context.newInteractionId;
    request["regenerateFromChatberichtId"] = job.regenerateFrom.value_or(job.messageId);
  }
  return request;
}

PolicyDecision judgePolicyResponse(const JSONValue& response, std::string_view accessDenied) {
  PolicyDecision decision;
  const JSONValue* success = response.isObject() ? response.member("success") : nullptr;
  // A missing `success` refuses just as false does.
  if (success == nullptr || success->boolValue() != std::optional<bool>(true)) {
    const auto message = response.isObject() ? response.string("message") : std::nullopt;
    decision.refusal = message.value_or(std::string(accessDenied));
    return decision;
  }
  decision.allowed = true;
  // Without a data object the policy stays the empty object from its declaration, which the lookup
  // after this can still search.
  if (const JSONValue* data = response.member("data"); data != nullptr && data->isObject()) decision.policy = *data;
  if (const JSONValue* offline = decision.policy.member("offlineModeAllowed")) decision.offlineModeAllowed = offline->boolValue();
  return decision;
}

PolicyDecision judgePolicyFailure(std::string_view description, std::string_view accessDenied) {
  PolicyDecision decision;
  decision.refusal = std::string(description.empty() ? accessDenied : description);
  return decision;
}

PolicyDecision judgeOfflinePolicy(const std::optional<JSONValue>& session, std::string_view notAllowed) {
  PolicyDecision decision;
  const JSONValue* policy = session && session->isObject() ? session->member("policy") : nullptr;
  const JSONValue* allowed = policy != nullptr && policy->isObject() ? policy->member("offlineModeAllowed") : nullptr;
  if (allowed == nullptr || allowed->boolValue() != std::optional<bool>(true)) {
    decision.refusal = std::string(notAllowed);
    return decision;
  }
  decision.allowed = true;
  decision.policy = *policy;
  return decision;
}

JSONValue offlineSessionWithPolicy(const std::optional<JSONValue>& session, bool allowed, const JSONValue& policy,
                                   const std::string& tenant) {
  JSONValue record = session && session->isObject() ? *session : JSONValue::object();
  JSONValue stored = policy.isObject() ? policy : JSONValue::object();
  // Set after the copy, so `allowed` overrides a flag the policy already carries.
  stored["offlineModeAllowed"] = allowed;
  record["policy"] = std::move(stored);
  record["tenant"] = tenant;
  return record;
}

}  // namespace corvane::chatrun
