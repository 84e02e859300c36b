#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "corvane/backend/local_backend.h"
#include "corvane/core/json_value.h"
#include "session/login_tenant.h"

namespace corvane::app::admin {

// One hit of the administration's directory search.
struct AdminSearchHit {
  std::string type;  // "school", "board", "employee", "person" or another text
  std::string id;
  std::string label;  // the id when the result has none
  std::string context;
  std::string searchValue;
  std::optional<std::string> targetTenant;
  std::optional<std::string> customerID;

  std::string identity() const { return type + ":" + id; }
  friend bool operator==(const AdminSearchHit&, const AdminSearchHit&) = default;
};

// The hits of a "searchAdminDirectoryFn" answer, in the order received;
// results without a text "type" or "id" are left out, and an answer of
// another shape gives none.
std::vector<AdminSearchHit> adminSearchHits(const core::JSONValue& data);

// The route a hit opens: "klanten" for a board, "scholen" for a school,
// "medewerkers" for an employee, "accounts" for anything else.
std::string adminSearchHitRoute(const AdminSearchHit& hit);

class NativeAdminModel;

// The tenant `key` of `model`'s administrable tenants, read anew
// (loadAdminTenants); none when it is not among them. Throws what the
// reload throws. Blocks: run it on a worker.
std::optional<session::LoginTenant> findTenant(NativeAdminModel& model, const std::string& key, std::stop_token stop = {});

// The embedded backend's "searchAdminDirectoryFn": the caller must hold an
// administrator claim; a tenant other than the caller's own needs "super".
// Looks through the published schools, employees and students of the
// tenant's database by name and e-mail, case ignored; at most 50 hits.
void registerLocalAdminHandlers(backend::LocalBackend& backend);

}  // namespace corvane::app::admin
