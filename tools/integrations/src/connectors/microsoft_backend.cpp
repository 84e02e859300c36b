/*
 * Reaches Microsoft 365 through one backend callable, used in two ways: with connectors alone it
 * reports capabilities, and with a tool name and arguments it runs that tool. Capability answers,
 * failures included, are kept for a limited time in a cache guarded by a mutex, keyed by user and
 * connector set. Tool calls are never cached.
 */
#include "corvane/integrations/connectors/microsoft_backend.h"

#include <algorithm>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/backend/functions.h"

namespace corvane::integrations {

namespace {

core::JSONValue stringList(const std::vector<std::string>& values) {
  core::JSONValue list = core::JSONValue::array();
  for (const auto& value : values) list.mutableArray()->push_back(core::JSONValue(value));
  return list;
}

}  // namespace

MicrosoftCapabilityCache& MicrosoftCapabilityCache::shared() {
  // Deliberately not freed, so the cache stays usable by code that still runs while static objects
  // are destroyed at exit.
  static auto* cache = new MicrosoftCapabilityCache();
  return *cache;
}

// Sorts its own copy, so the order of the connectors does not matter: user u1 with sharepoint and
// outlook_email gives "u1|outlook_email,sharepoint" either way round.
std::string MicrosoftCapabilityCache::key(const std::string& uid, std::vector<std::string> connectors) {
  std::sort(connectors.begin(), connectors.end());
  std::string joined;
  for (const auto& id : connectors) {
    if (!joined.empty()) joined += ",";
    joined += id;
  }
  return uid + "|" + joined;
}

// Returns a copy, which the caller can use after the lock is released. Expiry is left to the
// caller.
std::optional<MicrosoftCapabilityCache::Entry> MicrosoftCapabilityCache::find(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

void MicrosoftCapabilityCache::store(const std::string& key, Entry entry) {
  std::lock_guard lock(mutex_);
  entries_[key] = std::move(entry);
}

CallableMicrosoftBackend::CallableMicrosoftBackend(std::string uid, Call call, MicrosoftCapabilityCache& cache,
                                                   const core::Clock& clock)
    : uid_(std::move(uid)), call_(std::move(call)), cache_(cache), clock_(clock) {}

MicrosoftCapabilities CallableMicrosoftBackend::capabilities(const std::vector<std::string>& connectors) {
  const std::string key = MicrosoftCapabilityCache::key(uid_, connectors);
  // Expiry is measured on the steady clock, which changes to the wall clock do not affect.
  if (const auto entry = cache_.find(key); entry && entry->expires > clock_.steadyNow()) {
    if (entry->value) return *entry->value;
    // An entry without a value is a remembered failure: it is reported again without a new call
    // until it expires.
    throw MicrosoftBackendError();
  }
  core::JSONValue response;
  try {
    response = call_(kCallable, core::JSONValue::object({{"connectors", stringList(connectors)}}), {});
  } catch (...) {
    // A failure is kept for 60 seconds, so a backend in trouble is not asked again at once. This
    // caller gets the original error, later ones the general MicrosoftBackendError.
    cache_.store(key, {clock_.steadyNow() + std::chrono::seconds(60), std::nullopt});
    throw;
  }
  MicrosoftCapabilities capabilities;
  if (const core::JSONValue* config = response.member("config")) {
    if (const core::JSONValue* actions = config->member("microsoftWriteActions"); actions && actions->isObject()) {
      for (const auto& [name, value] : *actions->objectValue()) {
        // An action must be exactly true to count; a missing config leaves the write actions off.
        if (value.boolValue() == true) capabilities.writeActions.insert(name);
      }
    }
  }
  if (const core::JSONValue* list = response.member("connectors"); list != nullptr && list->arrayValue() != nullptr) {
    for (const auto& element : *list->arrayValue()) {
      if (const std::string* text = element.stringValue()) capabilities.connectors.push_back(*text);
    }
  }
  // Success is kept for 600 seconds, so a changed permission may take that long to show. The lock
  // is not held during the call, so simultaneous callers may each ask, and the last answer stays.
  cache_.store(key, {clock_.steadyNow() + std::chrono::seconds(600), capabilities});
  return capabilities;
}

std::string CallableMicrosoftBackend::execute(const std::vector<std::string>& connectors, const std::string& toolName,
                                              const core::JSONValue& arguments, std::stop_token stop) {
  core::JSONValue response;
  try {
    response = call_(kCallable, core::JSONValue::object({{"connectors", stringList(connectors)},
                                                         {"toolName", core::JSONValue(toolName)},
                                                         {"arguments", arguments}}),
                     std::move(stop));
  } catch (const backend::FunctionsError& error) {
    // A backend without the callable (the embedded one has none) answers at
    // once; the model gets a sentence it can pass on instead of the
    // transport's wording.
    if (error.code() == backend::FunctionsErrorCode::unimplemented)
      throw agent::ToolFailure("De tool " + toolName + " is niet beschikbaar op deze server.");
    throw;
  }
  const core::JSONValue* output = response.member("output");
  // An answer without a text output is a failure; an empty string is a valid result.
  if (output == nullptr || output->stringValue() == nullptr) throw agent::ToolFailure(MicrosoftBackendError::kMessage);
  return *output->stringValue();
}

}  // namespace corvane::integrations
