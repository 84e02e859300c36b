#pragma once

#include <optional>
#include <utility>

#include "corvane/agent/runtime/account_scope.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/json_value.h"

namespace corvane::app {

// The generation policy the backend last granted a user in a tenant, kept
// in the runtime database so offline mode can be decided without the
// backend. The store is registered by each workspace as it is created (the
// runtime host's store, which lives as long as the process); without one,
// saving does nothing and loading finds nothing. Errors of the store are
// dropped: a failed save keeps the previous record.
namespace offline_policy {

void setStore(agent::RuntimeStore* store);

// Merges into the stored record: "policy" = the policy object with
// "offlineModeAllowed" set, "tenant" = the scope's tenant key; other
// members of the record stay.
void save(const agent::AccountScope& scope, bool allowed, const core::JSONValue& policy);

struct Loaded {
  bool allowed = false;
  core::JSONValue policy = core::JSONValue::object();
};
// None without a record (or one older than 30 days); `allowed` only when the
// stored flag is a JSON true.
std::optional<Loaded> load(const agent::AccountScope& scope);

}  // namespace offline_policy
}  // namespace corvane::app
