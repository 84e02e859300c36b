/*
 * Answers what an admin refresh asks of the backend and the record store, in functions that share
 * no mutable state and need no order of calls. Each first tests the audience, so a caller who does
 * not qualify costs no request, and then passes the stop token into its calls. Exceptions derived
 * from std::exception end here as false, zero or a missing map entry. Answers of an unexpected
 * shape are treated as negative, too.
 */
#include "admin/shell/admin_refresh.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// The size is written by hand: a twelfth entry needs the 11 raised, while a size above the number
// of entries would leave default ones with an empty name.
constexpr std::array<std::pair<AdminRoute, std::string_view>, 11> kCountCollections{{
    {AdminRoute::medewerkers, "medewerkers"},
    {AdminRoute::leerlingen, "leerlingen"},
    {AdminRoute::scholen, "scholen"},
    {AdminRoute::groepen, "groepen"},
    {AdminRoute::lesgroepen, "lesgroepen"},
    {AdminRoute::vakken, "vakken"},
    {AdminRoute::assistenten, "assistenten"},
    {AdminRoute::lessen, "lessen"},
    {AdminRoute::videos, "videos"},
    {AdminRoute::documentatie, "documentatie"},
    {AdminRoute::modellen, "modellen"},
}};

// Only a flag equal to true passes.
bool claim(const AdminAudience& audience, const char* name) { return audience.claims.flag(name) == true; }

}  // namespace

// The span views static storage, so it stays valid for the whole run.
std::span<const std::pair<AdminRoute, std::string_view>> adminCountCollections() { return kCountCollections; }

bool resolveDireverAllowed(const NativeAdminModel& model, const AdminAudience& audience,
                           const std::vector<std::string>& schoolIDs, std::stop_token stop) {
  if (audience.brand != foundation::DesktopBrand::school || audience.isCentral()) return false;
  // Decided before the school ids are looked at, so these two claims pass even with an empty list.
  if (claim(audience, "badmin") || claim(audience, "super")) return true;
  if (!claim(audience, "admin")) return false;
  const std::set<std::string, std::less<>> own(schoolIDs.begin(), schoolIDs.end());
  if (own.empty()) return false;
  try {
    const JSONValue answer = model.services().call(
        "getDireverApiIntegratie", JSONValue::object({{"tenantId", model.tenantKey()}}), std::nullopt, stop);
    const auto* integration = answer.member("integratie");
    const auto* allowed = integration ? integration->member("allowedSchoolIds") : nullptr;
    if (!allowed || !allowed->isArray()) return false;
    // The whole list is checked before any match: with own school "a", the answer ["a", 5] gives
    // false, not true.
    for (const auto& id : *allowed->arrayValue())
      if (!id.isString()) return false;  // not a list of text: none allowed
    for (const auto& id : *allowed->arrayValue())
      if (own.contains(*id.stringValue())) return true;
  } catch (const std::exception&) {
  }
  // Reached when no school matches and also after a failed call.
  return false;
}

bool resolveInvoiceAvailable(const NativeAdminModel& model, const AdminAudience& audience, std::stop_token stop) {
  if (audience.isCentral()) return false;
  try {
    const JSONValue answer = model.services().call(
        "invoiceProcessing", JSONValue::object({{"action", "availability"}, {"tenant", model.tenantKey()}}),
        std::nullopt, stop);
    return answer.flag("available").value_or(false);
  } catch (const std::exception&) {
    return false;
  }
}

std::string budgetMonth(std::chrono::system_clock::time_point now) {
  // floor rounds down to the day in UTC, also before 1970. Half past midnight on 1 January 2025 at
  // UTC+1 is still 31 December in UTC and gives "2024-12".
  const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(now)};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()));
  return text;
}

std::optional<std::int64_t> unseenBudgetAlerts(const NativeAdminModel& model, const AdminAudience& audience,
                                               std::chrono::system_clock::time_point now, std::stop_token stop) {
  if (audience.brand != foundation::DesktopBrand::school || audience.isCentral()) return std::nullopt;
  try {
    const JSONValue answer = model.services().call(
        "getSchoolBudgetReport",
        JSONValue::object({{"tenant", model.tenantKey()}, {"month", budgetMonth(now)}, {"part", "alerts"}}),
        std::nullopt, stop);
    std::int64_t unseen = 0;
    const auto* alerts = answer.member("alerts");
    if (!alerts || !alerts->isArray()) return 0;
    for (const auto& alert : *alerts->arrayValue())
      if (!alert.isObject()) return 0;  // not a list of alerts
    // An alert without the flag counts as unseen: seen values true, false and absent give 2.
    for (const auto& alert : *alerts->arrayValue())
      if (alert.flag("seen") != true) ++unseen;
    return unseen;
  } catch (const std::exception&) {
    return 0;
  }
}

std::map<AdminRoute, std::int64_t> adminSectionCounts(const NativeAdminModel& model, const AdminAudience& audience,
                                                      std::stop_token stop) {
  std::map<AdminRoute, std::int64_t> counts;
  // Needs badmin itself; super or admin alone gets an empty map.
  if (!claim(audience, "badmin") || audience.isCentral()) return counts;
  for (const auto& [area, panels] : adminSections(audience))
    for (const auto& panel : panels) {
      if (uncountedRoutes().contains(panel.route)) continue;
      const auto* entry = std::find_if(kCountCollections.begin(), kCountCollections.end(),
                                       [&](const auto& e) { return e.first == panel.route; });
      if (entry == kCountCollections.end()) continue;
      try {
        // The right side of the assignment is evaluated first, so a count that throws creates no
        // zero entry for its route.
        counts[panel.route] = model.db().count(model.publishedQuery(entry->second), stop);
      } catch (const std::exception&) {
        // This section shows no figure; the others are still counted.
      }
    }
  return counts;
}

}  // namespace corvane::app::admin
