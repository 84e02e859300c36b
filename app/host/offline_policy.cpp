/*
 * Both calls take the process-wide store pointer once from the atomic and work with that copy,
 * keyed by the scope's uid, locale and env. load() reads back the "policy" member that save()
 * writes, with the flag inside it, so the two must agree on both member names.
 */
#include "host/offline_policy.h"

#include <atomic>

namespace corvane::app::offline_policy {

namespace {
std::atomic<agent::RuntimeStore*> gStore{nullptr};
}

void setStore(agent::RuntimeStore* store) { gStore.store(store); }

void save(const agent::AccountScope& scope, bool allowed, const core::JSONValue& policy) {
  agent::RuntimeStore* store = gStore.load();
  if (store == nullptr) return;
  try {
    core::JSONValue record = core::JSONValue::object();
    if (auto stored = store->offlineSession(scope.uid, scope.locale, scope.env); stored && stored->isObject()) {
      // Starting from the stored object keeps its other members; a stored value of another kind is
      // replaced by a fresh object.
      record = std::move(*stored);
    }
    core::JSONValue granted = policy.isObject() ? policy : core::JSONValue::object();
    granted.mutableObject()->set("offlineModeAllowed", core::JSONValue(allowed));
    record.mutableObject()->set("policy", std::move(granted));
    record.mutableObject()->set("tenant", core::JSONValue(scope.locale));
    store->saveOfflineSession(scope.uid, scope.locale, scope.env, record);
  } catch (const std::exception&) {
    // The previous record stays.
  }
}

std::optional<Loaded> load(const agent::AccountScope& scope) {
  agent::RuntimeStore* store = gStore.load();
  if (store == nullptr) return std::nullopt;
  try {
    const auto record = store->offlineSession(scope.uid, scope.locale, scope.env);
    const core::JSONValue* policy = record ? record->member("policy") : nullptr;
    if (policy == nullptr) return std::nullopt;
    Loaded loaded;
    const core::JSONValue* flag = policy->member("offlineModeAllowed");
    loaded.allowed = flag != nullptr && flag->boolValue() == true;
    // A "policy" that is not an object leaves the default empty one, and the caller still gets a
    // Loaded, not none.
    if (policy->isObject()) loaded.policy = *policy;
    return loaded;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace corvane::app::offline_policy
