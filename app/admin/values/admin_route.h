#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/foundation/desktop_brand.h"

namespace corvane::app::admin {

// One administration screen. The raw value is the route's path.
enum class AdminRoute {
  overview, medewerkers, leerlingen, accounts, scholen, groepen, lesgroepen, omgeving, branding, templates,
  schoolBranding, schoolTemplates, documentatie, lessen, vakken, assistenten, videos, modellen, tools, aiBeleid,
  features, prompts, schoolPrompts, direver, toegangstijden, chats, chatberichten, apiVoorschot, permissies, pii,
  waarschuwingen, themawaarschuwingen, wekelijkseRapporten, factuurverwerking, verbruik, nieuwsbrieven, bestanden,
  omgevingen, facturatie, apiVoorschotten, klanten, duo, notities, nieuws, logboek,
};

// Every route in declaration order.
std::span<const AdminRoute> allAdminRoutes() noexcept;
std::string_view rawValue(AdminRoute route) noexcept;
// Exact, case-sensitive match of a path.
std::optional<AdminRoute> adminRouteFromRawValue(std::string_view raw) noexcept;

// The routes whose policy panels follow the policy role rule.
const std::unordered_set<AdminRoute>& policyRoutes();
// The routes the workspace asks no record count for.
const std::unordered_set<AdminRoute>& uncountedRoutes();

// A heading of the overview: seven tenant areas, then four central ones.
enum class AdminArea {
  registratie, deelnemers, contentLeren, aiControles, kosten, veiligheidPrivacy, maatwerkModules,
  centralCustomers, centralFinance, centralContent, centralSystem,
};

std::span<const AdminArea> allAdminAreas() noexcept;
std::string_view rawValue(AdminArea area) noexcept;
std::optional<AdminArea> adminAreaFromRawValue(std::string_view raw) noexcept;
std::string_view titleKey(AdminArea area) noexcept;
// The symbol of the area's heading in the overview.
std::string_view systemImage(AdminArea area) noexcept;

// One tile of the catalogue.
struct AdminPanel {
  AdminRoute route = AdminRoute::overview;
  std::optional<std::string> folder;  // the permission folder, named after its collection
  AdminArea area = AdminArea::registratie;
  std::string titleKey;
  std::string descriptionKey;
  std::string systemImage;
  std::int64_t order = 0;
  bool alwaysVisible = false;

  friend bool operator==(const AdminPanel&, const AdminPanel&) = default;
};

// Who is looking at the administration area. A claim counts only when it
// is the boolean true.
struct AdminAudience {
  core::JSONValue claims = core::JSONValue::object();
  std::string tenant;
  foundation::DesktopBrand brand = foundation::DesktopBrand::school;
  std::optional<core::JSONValue> permission;  // the role's permission map; reads "tenant"
  bool allowsSchoolBranding = false;
  bool direverAllowed = false;
  bool invoiceAvailable = false;
  // A teacher on their own lesson groups (the administration model's
  // own-lesson mode): the catalogue holds the lesson groups' panel only.
  bool ownLessonGroups = false;

  bool has(std::string_view claim) const;
  bool isAdmin() const;
  bool isSchoolAdmin() const;
  bool isSchoolEditionOrPlatformAdmin() const;
  bool isCentral() const { return tenant == "default"; }
};

using AdminSection = std::pair<AdminArea, std::vector<AdminPanel>>;

// The tenant catalogue: the seven tenant areas in order, each with its
// visible panels sorted by order (stable); areas without a panel left out.
std::vector<AdminSection> tenantAdminSections(const AdminAudience& audience);
// The central catalogue, in table order, unsorted.
std::vector<AdminSection> centralAdminSections(const AdminAudience& audience);
// The catalogue the audience's tenant calls for.
std::vector<AdminSection> adminSections(const AdminAudience& audience);
bool tenantPanelIsVisible(const AdminPanel& panel, const AdminAudience& audience);

// The panel of a route in the audience's catalogue, when it shows one.
std::optional<AdminPanel> adminPanelFor(AdminRoute route, const AdminAudience& audience);

}  // namespace corvane::app::admin
