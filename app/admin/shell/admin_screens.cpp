/*
 * Keeps one process-wide map from administration route to screen, guarded by a single mutex that
 * each of the three public functions holds while it touches the map.
 */
#include "admin/shell/admin_screens.h"

#include <map>
#include <mutex>

namespace corvane::app::admin {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<AdminRoute, AdminScreen> screens;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void registerAdminScreen(AdminRoute route, AdminScreen screen) {
  auto& r = registry();
  const std::lock_guard lock(r.mutex);
  r.screens.insert_or_assign(route, std::move(screen));
}

std::optional<AdminScreen> adminScreenFor(AdminRoute route) {
  auto& r = registry();
  const std::lock_guard lock(r.mutex);
  // Returns a copy, so the caller keeps no reference into the map once the lock is released.
  if (const auto it = r.screens.find(route); it != r.screens.end()) return it->second;
  return std::nullopt;
}

void clearAdminScreens() {
  auto& r = registry();
  const std::lock_guard lock(r.mutex);
  r.screens.clear();
}

}  // namespace corvane::app::admin
