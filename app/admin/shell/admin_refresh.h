#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "admin/model/native_admin_model.h"
#include "admin/values/admin_route.h"

namespace corvane::app::admin {

// What every refresh of the administration workspace works out beside the
// model's own load: the two panels that exist only when the backend says so,
// the unseen budget alerts of this month and the published record counts of
// the visible sections. Each step turns its own failure into a value, so a
// refresh never fails as a whole. Blocking; run on a worker.

// The routes whose sections show a count, with the collection each counts.
std::span<const std::pair<AdminRoute, std::string_view>> adminCountCollections();

// The coding-interface panel: school edition, not the central tenant; board
// and platform administrators always, school administrators when
// "getDireverApiIntegratie" allows one of their schools (`schoolIDs`, main
// school first). No schools: no call.
bool resolveDireverAllowed(const NativeAdminModel& model, const AdminAudience& audience,
                           const std::vector<std::string>& schoolIDs, std::stop_token stop);
// Invoice processing: "invoiceProcessing" answers "available" true.
bool resolveInvoiceAvailable(const NativeAdminModel& model, const AdminAudience& audience, std::stop_token stop);
// "yyyy-mm" of the moment in UTC.
std::string budgetMonth(std::chrono::system_clock::time_point now);
// The number of this month's alerts not marked seen; none (keep what was
// shown) outside the school edition or in the central tenant; 0 when the
// call fails.
std::optional<std::int64_t> unseenBudgetAlerts(const NativeAdminModel& model, const AdminAudience& audience,
                                               std::chrono::system_clock::time_point now, std::stop_token stop);
// Board administrators of a tenant: the published records of each visible
// countable section, one count after the other; a failing count leaves its
// route out. Everyone else: no counts.
std::map<AdminRoute, std::int64_t> adminSectionCounts(const NativeAdminModel& model, const AdminAudience& audience,
                                                      std::stop_token stop);

}  // namespace corvane::app::admin
