/*
 * Checks which administration panels an audience gets, and under which area, title and order. Each
 * test builds an audience from claims, tenant, edition and, where needed, folder rights, asks for
 * its sections, and searches them through small helpers. Most tests call the tenant or central
 * catalogue directly, while one goes through the general entry point to see which catalogue it
 * picks. The route and area names are tested by turning them into text and back. The tests share
 * no state, so their order does not matter.
 */
#include "admin/values/admin_route.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::app::admin {
namespace {

using core::JSONValue;
using foundation::DesktopBrand;

// Builds a school edition audience of an ordinary tenant unless told otherwise. Folder rights and
// the invoice and branding switches keep their defaults, so a test sets them on the result.
AdminAudience audience(std::initializer_list<std::pair<std::string, JSONValue>> claims, std::string tenant = "lokaal",
                       DesktopBrand brand = DesktopBrand::school) {
  AdminAudience a;
  a.claims = JSONValue::object(claims);
  a.tenant = std::move(tenant);
  a.brand = brand;
  return a;
}

// Flattens the sections in area order and then panel order, so comparing the result with a list
// checks the order as well.
std::vector<AdminRoute> routesOf(const std::vector<AdminSection>& sections) {
  std::vector<AdminRoute> out;
  for (const auto& [area, panels] : sections)
    for (const auto& p : panels) out.push_back(p.route);
  return out;
}

bool shows(const std::vector<AdminSection>& sections, AdminRoute route) {
  const auto routes = routesOf(sections);
  return std::find(routes.begin(), routes.end(), route) != routes.end();
}

// Gives a copy of the first panel with this route, so it stays valid after the sections are gone.
// The result is empty when the route is not shown, so check it before reading a panel that may be
// absent.
std::optional<AdminPanel> panelOf(const std::vector<AdminSection>& sections, AdminRoute route) {
  for (const auto& [area, panels] : sections)
    for (const auto& p : panels)
      if (p.route == route) return p;
  return std::nullopt;
}

TEST(AdminRouteTest, EveryPathGivesBackItsRouteAndNearMissesGiveNone) {
  // Adding or removing a route means changing this count too.
  EXPECT_EQ(allAdminRoutes().size(), 45u);
  // The round trip also proves that no two routes share a text, since one of them would then come
  // back as the other.
  for (const AdminRoute route : allAdminRoutes()) EXPECT_EQ(adminRouteFromRawValue(rawValue(route)), route);
  // Matching is exact: a capital, an underscore for a hyphen, an empty text and a trailing space
  // each give no route.
  for (const char* miss : {"School-branding", "school_branding", "", "overview "})
    EXPECT_FALSE(adminRouteFromRawValue(miss)) << miss;
  EXPECT_EQ(rawValue(AdminRoute::wekelijkseRapporten), "wekelijkse-rapporten");
  for (const AdminArea area : allAdminAreas()) EXPECT_EQ(adminAreaFromRawValue(rawValue(area)), area);
  EXPECT_EQ(titleKey(AdminArea::centralSystem), "ADMIN.CENTRAL_GROUPS.SYSTEM");
}

TEST(AdminRouteTest, BoardAdministratorOfASchoolTenantGetsTheBoardPanels) {
  auto board = audience({{"badmin", true}});
  // Folder rights are nested as tenant, then folder name, then "view". This one opens the
  // permissies panel that the last check of this test finds missing.
  board.permission = JSONValue::object({{"tenant", JSONValue::object({{"permissies", JSONValue::object({{"view", true}})}})}});
  const auto sections = tenantAdminSections(board);
  for (const AdminRoute route : {AdminRoute::omgeving, AdminRoute::permissies, AdminRoute::branding, AdminRoute::templates,
                                 AdminRoute::tools, AdminRoute::aiBeleid, AdminRoute::features, AdminRoute::prompts,
                                 AdminRoute::pii, AdminRoute::toegangstijden, AdminRoute::waarschuwingen})
    EXPECT_TRUE(shows(sections, route)) << rawValue(route);
  const auto hours = panelOf(sections, AdminRoute::toegangstijden);
  ASSERT_TRUE(hours);
  // Area and order depend on the audience: a school administrator gets this same route under
  // aiControles with order 24.
  EXPECT_EQ(hours->area, AdminArea::veiligheidPrivacy);
  EXPECT_EQ(hours->order, 30);
  // Equal orders keep the order of addition.
  std::vector<AdminRoute> privacy;
  // Collects the routes of one area as they come, so the comparison fails on a wrong order, a
  // missing panel or an extra one.
  for (const auto& [area, panels] : sections)
    if (area == AdminArea::veiligheidPrivacy)
      for (const auto& p : panels) privacy.push_back(p.route);
  EXPECT_EQ(privacy, (std::vector<AdminRoute>{AdminRoute::permissies, AdminRoute::pii, AdminRoute::themawaarschuwingen,
                                              AdminRoute::wekelijkseRapporten, AdminRoute::toegangstijden,
                                              AdminRoute::waarschuwingen}));
  // The super claim takes the environment panel away, even beside badmin.
  EXPECT_FALSE(shows(tenantAdminSections(audience({{"badmin", true}, {"super", true}})), AdminRoute::omgeving));
  // Without the view right the folder panel goes.
  EXPECT_FALSE(shows(tenantAdminSections(audience({{"badmin", true}})), AdminRoute::permissies));
}

TEST(AdminRouteTest, SchoolAdministratorGetsTheSchoolPanelsAndNeverSchoolsOrTheEnvironment) {
  auto a = audience({{"admin", true}});
  // Grants the view right on schools on purpose, so that the missing schools panel below cannot be
  // put down to a missing right.
  a.permission = JSONValue::object({{"tenant", JSONValue::object({{"scholen", JSONValue::object({{"view", true}})}})}});
  auto sections = tenantAdminSections(a);
  for (const AdminRoute route : {AdminRoute::schoolTemplates, AdminRoute::schoolPrompts, AdminRoute::aiBeleid,
                                 AdminRoute::features, AdminRoute::toegangstijden})
    EXPECT_TRUE(shows(sections, route)) << rawValue(route);
  EXPECT_EQ(panelOf(sections, AdminRoute::toegangstijden)->area, AdminArea::aiControles);
  EXPECT_EQ(panelOf(sections, AdminRoute::toegangstijden)->order, 24);
  EXPECT_FALSE(shows(sections, AdminRoute::scholen));
  EXPECT_FALSE(shows(sections, AdminRoute::omgeving));
  EXPECT_FALSE(shows(sections, AdminRoute::schoolBranding));
  // Only this switch differs from the call above, so it alone decides about the school branding
  // panel.
  a.allowsSchoolBranding = true;
  EXPECT_TRUE(shows(tenantAdminSections(a), AdminRoute::schoolBranding));
}

TEST(AdminRouteTest, OtherEditionsUseTheirKeysAndLeaveOutTheSchoolPanels) {
  auto a = audience({{"badmin", true}}, "bedrijf", DesktopBrand::corporate);
  // Opens the three folder panels whose titles are checked next; without these rights there would
  // be no panel to read a title from.
  a.permission = JSONValue::object({{"tenant", JSONValue::object({{"scholen", JSONValue::object({{"view", true}})},
                                                                  {"vakken", JSONValue::object({{"view", true}})},
                                                                  {"medewerkers", JSONValue::object({{"view", true}})}})}});
  const auto sections = tenantAdminSections(a);
  // The route stays the same in every edition; what changes here is the title key, so code should
  // identify a panel by its route.
  EXPECT_EQ(panelOf(sections, AdminRoute::scholen)->titleKey, "PANELS.VESTIGINGEN");
  EXPECT_EQ(panelOf(sections, AdminRoute::vakken)->titleKey, "PANELS.ONDERWERPEN");
  ASSERT_TRUE(panelOf(sections, AdminRoute::medewerkers));
  EXPECT_EQ(panelOf(sections, AdminRoute::medewerkers)->titleKey, "PANELS.MEDEWERKERS_ORGANISATIE");
  for (const AdminRoute route : {AdminRoute::chats, AdminRoute::groepen, AdminRoute::leerlingen, AdminRoute::lesgroepen,
                                 AdminRoute::lessen, AdminRoute::aiBeleid, AdminRoute::toegangstijden,
                                 AdminRoute::themawaarschuwingen, AdminRoute::wekelijkseRapporten})
    EXPECT_FALSE(shows(sections, route)) << rawValue(route);
  // The cost panel is hidden from the board administrator above but shown to super. It has no
  // folder here, whereas the school edition ties it to "chats".
  const auto superSections = tenantAdminSections(audience({{"super", true}}, "bedrijf", DesktopBrand::corporate));
  const auto cost = panelOf(superSections, AdminRoute::chats);
  ASSERT_TRUE(cost);
  EXPECT_EQ(cost->titleKey, "SCHOOL_BUDGET.PAGE_TITLE");
  EXPECT_FALSE(cost->folder);
}

TEST(AdminRouteTest, SchoolEditionCostPanelAndAdvancePanel) {
  // No folder rights are given, so the cost panel appears because it is always visible, despite
  // having a folder.
  const auto sections = tenantAdminSections(audience({{"badmin", true}}));
  const auto cost = panelOf(sections, AdminRoute::chats);
  ASSERT_TRUE(cost);
  EXPECT_EQ(cost->titleKey, "SCHOOL_BUDGET.PAGE_TITLE");
  EXPECT_TRUE(cost->alwaysVisible);
  EXPECT_EQ(cost->folder, "chats");
  for (const auto& [area, panels] : sections) {
    if (area == AdminArea::kosten) {
      // The advance panel must come first in the cost area.
      EXPECT_EQ(panels.front().route, AdminRoute::apiVoorschot);
    }
  }
  // The school administrator does not get the advance panel, while super gets it outside the
  // school edition too.
  EXPECT_FALSE(shows(tenantAdminSections(audience({{"admin", true}})), AdminRoute::apiVoorschot));
  EXPECT_TRUE(shows(tenantAdminSections(audience({{"super", true}}, "x", DesktopBrand::public_)), AdminRoute::apiVoorschot));
}

TEST(AdminRouteTest, FolderPanelsNeedTheViewRightAsABoolean) {
  auto a = audience({{"admin", true}});
  EXPECT_FALSE(shows(tenantAdminSections(a), AdminRoute::medewerkers));
  // The text "true" must not open the folder; the next step changes just its type to a Boolean and
  // the panel appears.
  a.permission = JSONValue::object({{"tenant", JSONValue::object({{"medewerkers", JSONValue::object({{"view", "true"}})}})}});
  EXPECT_FALSE(shows(tenantAdminSections(a), AdminRoute::medewerkers));
  a.permission = JSONValue::object({{"tenant", JSONValue::object({{"medewerkers", JSONValue::object({{"view", true}})}})}});
  EXPECT_TRUE(shows(tenantAdminSections(a), AdminRoute::medewerkers));
  // Accounts are always visible to administrators.
  EXPECT_TRUE(shows(tenantAdminSections(audience({{"admin", true}})), AdminRoute::accounts));
  // A claim counts only as the boolean true.
  EXPECT_TRUE(tenantAdminSections(audience({{"admin", "true"}})).empty());
}

TEST(AdminRouteTest, InvoicePanelOnlyWithInvoiceProcessing) {
  auto a = audience({{"admin", true}});
  EXPECT_FALSE(shows(tenantAdminSections(a), AdminRoute::factuurverwerking));
  // The claim alone is not enough: the panel appears once invoice processing is marked as
  // available.
  a.invoiceAvailable = true;
  const auto sections = tenantAdminSections(a);
  EXPECT_EQ(panelOf(sections, AdminRoute::factuurverwerking)->area, AdminArea::maatwerkModules);
}

TEST(AdminRouteTest, CentralCatalogueFollowsTheStaffClaims) {
  // Super on its own lacks customers, notes and duo, so it does not stand in for the other staff
  // claims.
  const auto superOnly = centralAdminSections(audience({{"super", true}}, "default"));
  for (const AdminRoute route : {AdminRoute::klanten, AdminRoute::notities, AdminRoute::duo})
    EXPECT_FALSE(shows(superOnly, route)) << rawValue(route);
  EXPECT_TRUE(shows(superOnly, AdminRoute::verbruik));
  EXPECT_TRUE(shows(superOnly, AdminRoute::logboek));
  const auto videos = centralAdminSections(audience({{"videos", true}}, "default"));
  // Compares the whole list, so the videos claim gives these two panels in this order and nothing
  // else.
  EXPECT_EQ(routesOf(videos), (std::vector<AdminRoute>{AdminRoute::documentatie, AdminRoute::videos}));
  // The tenant "default" always gets the central catalogue.
  const auto board = adminSections(audience({{"badmin", true}}, "default"));
  EXPECT_FALSE(shows(board, AdminRoute::omgeving));
  // Compares positions in the enum, so the central areas have to stay together after the tenant
  // areas, starting with centralCustomers.
  for (const auto& [area, panels] : board) EXPECT_GE(static_cast<int>(area), static_cast<int>(AdminArea::centralCustomers));
}

TEST(AdminRouteTest, UncountedAndPolicyRoutes) {
  // The sizes guard against a route slipping into or out of these sets unnoticed, and the two
  // lookups pin one member and one non-member.
  EXPECT_EQ(uncountedRoutes().size(), 9u);
  EXPECT_TRUE(uncountedRoutes().contains(AdminRoute::chats));
  EXPECT_FALSE(uncountedRoutes().contains(AdminRoute::scholen));
  EXPECT_EQ(policyRoutes().size(), 5u);
}

}  // namespace
}  // namespace corvane::app::admin
