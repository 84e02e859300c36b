/*
 * Decides which admin pages a user gets and how they are grouped. A catalogue of candidate panels
 * is built from the edition and, for a tenant, the user's role; a visibility rule then filters it,
 * and the panels left are gathered by area in a fixed order. adminSections() picks the central or
 * the tenant path, which have separate catalogues and rules, and adminPanelFor() searches its
 * result, so a hidden page can't be found through it either. The tables at the top translate
 * routes and areas to their text ids and back. Nothing is cached between calls except constant
 * tables and sets, so a changed audience takes effect at the next call.
 */
#include "admin/values/admin_route.h"

#include <algorithm>
#include <array>

namespace corvane::app::admin {
namespace {

using foundation::DesktopBrand;
using R = AdminRoute;
using A = AdminArea;

// The single source for both directions of the route lookup and for the order of allAdminRoutes().
// The size has to match the number of rows: with too few, the array is padded with entries that
// have an empty id, and with too many it doesn't compile.
constexpr std::array<std::pair<AdminRoute, std::string_view>, 45> kRoutes{{
    {R::overview, "overview"},
    {R::medewerkers, "medewerkers"},
    {R::leerlingen, "leerlingen"},
    {R::accounts, "accounts"},
    {R::scholen, "scholen"},
    {R::groepen, "groepen"},
    {R::lesgroepen, "lesgroepen"},
    {R::omgeving, "omgeving"},
    {R::branding, "branding"},
    {R::templates, "templates"},
    {R::schoolBranding, "school-branding"},
    {R::schoolTemplates, "school-templates"},
    {R::documentatie, "documentatie"},
    {R::lessen, "lessen"},
    {R::vakken, "vakken"},
    {R::assistenten, "assistenten"},
    {R::videos, "videos"},
    {R::modellen, "modellen"},
    {R::tools, "tools"},
    {R::aiBeleid, "ai-beleid"},
    {R::features, "features"},
    {R::prompts, "prompts"},
    {R::schoolPrompts, "school-prompts"},
    {R::direver, "direver"},
    {R::toegangstijden, "toegangstijden"},
    {R::chats, "chats"},
    {R::chatberichten, "chatberichten"},
    {R::apiVoorschot, "api-voorschot"},
    {R::permissies, "permissies"},
    {R::pii, "pii"},
    {R::waarschuwingen, "waarschuwingen"},
    {R::themawaarschuwingen, "themawaarschuwingen"},
    {R::wekelijkseRapporten, "wekelijkse-rapporten"},
    {R::factuurverwerking, "factuurverwerking"},
    {R::verbruik, "verbruik"},
    {R::nieuwsbrieven, "nieuwsbrieven"},
    {R::bestanden, "bestanden"},
    {R::omgevingen, "omgevingen"},
    {R::facturatie, "facturatie"},
    {R::apiVoorschotten, "api-voorschotten"},
    {R::klanten, "klanten"},
    {R::duo, "duo"},
    {R::notities, "notities"},
    {R::nieuws, "nieuws"},
    {R::logboek, "logboek"},
}};

// Worked out at compile time from the table above, so the order can't drift from it. The size is
// repeated here and has to grow along with kRoutes; writing past the end is a compile error in a
// constant expression.
constexpr std::array<AdminRoute, 45> kRouteOrder = [] {
  std::array<AdminRoute, 45> out{};
  for (std::size_t i = 0; i < kRoutes.size(); ++i) out[i] = kRoutes[i].first;
  return out;
}();

// Ties an area to the id used in both lookup directions and to the text key of its heading.
struct AreaRow {
  AdminArea area;
  std::string_view id;
  std::string_view titleKey;
};

constexpr std::array<AreaRow, 11> kAreas{{
    {A::registratie, "registratie", "ADMIN.AREAS.REGISTRATIE"},
    {A::deelnemers, "deelnemers", "ADMIN.AREAS.DEELNEMERS"},
    {A::contentLeren, "content-leren", "ADMIN.AREAS.CONTENT_LEREN"},
    {A::aiControles, "ai-controles", "ADMIN.AREAS.AI_CONTROLES"},
    {A::kosten, "kosten", "ADMIN.AREAS.KOSTEN"},
    {A::veiligheidPrivacy, "veiligheid-privacy", "ADMIN.AREAS.VEILIGHEID_PRIVACY"},
    {A::maatwerkModules, "maatwerk-modules", "ADMIN.AREAS.MAATWERK_MODULES"},
    {A::centralCustomers, "centralCustomers", "ADMIN.CENTRAL_GROUPS.CUSTOMERS"},
    {A::centralFinance, "centralFinance", "ADMIN.CENTRAL_GROUPS.FINANCE"},
    {A::centralContent, "centralContent", "ADMIN.CENTRAL_GROUPS.CONTENT"},
    {A::centralSystem, "centralSystem", "ADMIN.CENTRAL_GROUPS.SYSTEM"},
}};

constexpr std::array<AdminArea, 11> kAreaOrder = [] {
  std::array<AdminArea, 11> out{};
  for (std::size_t i = 0; i < kAreas.size(); ++i) out[i] = kAreas[i].area;
  return out;
}();

// These two lists set the order of the sections on screen. A panel whose area isn't in the list of
// its own path is never shown, so a new area has to be added to one of them as well as to kAreas.
constexpr std::array<AdminArea, 7> kTenantAreas{A::registratie, A::deelnemers, A::contentLeren, A::aiControles,
                                                A::kosten, A::veiligheidPrivacy, A::maatwerkModules};
constexpr std::array<AdminArea, 4> kCentralAreas{A::centralCustomers, A::centralFinance, A::centralContent,
                                                 A::centralSystem};

// The folder is the name under which a permission record can grant the page. A panel without one
// can't be opened by such a grant and depends on its always-visible flag, a rule for its route or
// the "super" claim.
AdminPanel panel(AdminRoute route, std::optional<std::string> folder, AdminArea area, std::string title,
                 std::string description, std::string image, std::int64_t order, bool always = false) {
  return AdminPanel{route, std::move(folder), area, std::move(title), std::move(description), std::move(image), order,
                    always};
}

// The first panel for a route wins: a later one is dropped whole, and its area, order and flag are
// not merged in.
void addIfAbsent(std::vector<AdminPanel>& panels, AdminPanel added) {
  if (std::none_of(panels.begin(), panels.end(), [&](const AdminPanel& p) { return p.route == added.route; }))
    panels.push_back(std::move(added));
}

// Ten panels for both editions, some with other wording, and five more for schools. None has the
// always-visible flag here, so by themselves they depend on a folder right or "super". The order
// number counts within an area: among the participants, staff come at 10, pupils at 20 and
// accounts at 30.
std::vector<AdminPanel> basePanels(DesktopBrand brand) {
  const bool school = brand == DesktopBrand::school;
  std::vector<AdminPanel> out{
      panel(R::accounts, "accounts", A::deelnemers, "PANELS.ACCOUNTS", "PANELS_DESC.ACCOUNTS",
            "person.crop.circle.badge.checkmark", 30),
      panel(R::assistenten, "assistenten", A::contentLeren, "PANELS.ASSISTENTEN",
            school ? "PANELS_DESC.ASSISTENTEN" : "PANELS_DESC.ASSISTENTEN_ORGANISATIE", "sparkles", 40),
      panel(R::chatberichten, "chatberichten", A::kosten, "PANELS.CHATBERICHTEN", "PANELS_DESC.CHATBERICHTEN",
            "bubble.left.and.bubble.right", 20),
      panel(R::apiVoorschot, "chatberichten", A::kosten, "PANELS.API_VOORSCHOT", "PANELS_DESC.API_VOORSCHOT",
            "creditcard", 0),
      panel(R::documentatie, "documentatie", A::contentLeren, "PANELS.KENNISBANK", "PANELS_DESC.KENNISBANK",
            "books.vertical", 10),
      panel(R::videos, "videos", A::contentLeren, "PANELS.VIDEOS", "PANELS_DESC.VIDEOS", "play.rectangle", 50),
      panel(R::medewerkers, "medewerkers", A::deelnemers, school ? "PANELS.MEDEWERKERS" : "PANELS.MEDEWERKERS_ORGANISATIE",
            school ? "PANELS_DESC.MEDEWERKERS" : "PANELS_DESC.MEDEWERKERS_ORGANISATIE", "person.text.rectangle", 10),
      panel(R::modellen, "modellen", A::aiControles, "PANELS.MODELLEN", "PANELS_DESC.MODELLEN", "cpu", 10),
      panel(R::scholen, "scholen", A::registratie, school ? "PANELS.SCHOLEN" : "PANELS.VESTIGINGEN",
            school ? "PANELS_DESC.SCHOLEN" : "PANELS_DESC.VESTIGINGEN", "building.columns", 20),
      panel(R::vakken, "vakken", A::contentLeren, school ? "PANELS.VAKKEN" : "PANELS.ONDERWERPEN",
            school ? "PANELS_DESC.VAKKEN" : "PANELS_DESC.ONDERWERPEN", "square.grid.2x2", 30),
  };
  if (school) {
    out.push_back(panel(R::chats, "chats", A::kosten, "PANELS.CHATS_KOSTEN", "PANELS_DESC.CHATS_KOSTEN",
                        "eurosign.circle", 10));
    out.push_back(panel(R::groepen, "groepen", A::registratie, "PANELS.GROEPEN", "PANELS_DESC.GROEPEN", "person.3", 30));
    out.push_back(panel(R::leerlingen, "leerlingen", A::deelnemers, "PANELS.LEERLINGEN", "PANELS_DESC.LEERLINGEN",
                        "graduationcap", 20));
    out.push_back(panel(R::lesgroepen, "lesgroepen", A::registratie, "PANELS.INLOGCODES", "PANELS_DESC.INLOGCODES",
                        "key", 40));
    out.push_back(panel(R::lessen, "lessen", A::contentLeren, "PANELS.LESSEN", "PANELS_DESC.LESSEN", "book.closed", 20));
  }
  return out;
}

// Shared by the places that add this page for different roles, so it has the same area and
// position for each of them.
AdminPanel featuresPanel() {
  return panel(R::features, std::nullopt, A::aiControles, "PANELS.FEATURES", "PANELS_DESC.FEATURES", "switch.2", 23,
               true);
}
AdminPanel aiPolicyPanel() {
  return panel(R::aiBeleid, std::nullopt, A::aiControles, "PANELS.AI_BELEID", "PANELS_DESC.AI_BELEID",
               "shield.lefthalf.filled", 25, true);
}

// Lists candidates; tenantPanelIsVisible() has the last word on each. The steps depend on their
// order: first the pages of a role are added, then the changes for administrators are made to the
// list as it stands, and the sort comes last.
std::vector<AdminPanel> tenantCatalogue(const AdminAudience& audience) {
  const bool school = audience.brand == DesktopBrand::school;
  const bool badmin = audience.has("badmin");
  const bool super = audience.has("super");
  std::vector<AdminPanel> panels = basePanels(audience.brand);

  // Someone who holds both claims doesn't get this page.
  if (badmin && !super)
    addIfAbsent(panels, panel(R::omgeving, "tenants", A::registratie, "PANELS.OMGEVINGEN", "PANELS_DESC.OMGEVING",
                              "gearshape", 10, true));
  if (badmin) {
    // Of the panels added in this block this is the one with a folder and without the flag, so a
    // "badmin" who isn't "super" needs the view right for it as well.
    addIfAbsent(panels, panel(R::permissies, "permissies", A::veiligheidPrivacy, "PANELS.PERMISIES",
                              "PANELS_DESC.PERMISIES", "person.badge.key", 10));
    addIfAbsent(panels, panel(R::branding, std::nullopt, A::registratie, "PANELS.BRANDING", "PANELS_DESC.BRANDING",
                              "paintpalette", 5, true));
    addIfAbsent(panels, panel(R::templates, std::nullopt, A::registratie, "PANELS.TEMPLATES", "PANELS_DESC.TEMPLATES",
                              "doc.text", 6, true));
    addIfAbsent(panels, panel(R::tools, std::nullopt, A::aiControles, "PANELS.TOOLS", "PANELS_DESC.TOOLS",
                              "wrench.and.screwdriver", 30, true));
    if (school) addIfAbsent(panels, aiPolicyPanel());
    addIfAbsent(panels, featuresPanel());
    addIfAbsent(panels, panel(R::prompts, std::nullopt, A::aiControles, "PANELS.PROMPTS", "PANELS_DESC.PROMPTS",
                              "text.bubble", 20, true));
    addIfAbsent(panels, panel(R::pii, std::nullopt, A::veiligheidPrivacy, "PANELS.PII", "PANELS_DESC.PII", "eye.slash",
                              20, true));
    if (school)
      addIfAbsent(panels, panel(R::toegangstijden, std::nullopt, A::veiligheidPrivacy, "PANELS.TOEGANGSTIJDEN",
                                "PANELS_DESC.TOEGANGSTIJDEN", "clock", 30, true));
    addIfAbsent(panels, panel(R::waarschuwingen, std::nullopt, A::veiligheidPrivacy, "PANELS.WAARSCHUWINGEN",
                              "PANELS_DESC.WAARSCHUWINGEN", "person.crop.circle.badge.checkmark", 40, true));
  }
  // A school admin has neither "badmin" nor "super", so this block and the one above never both
  // run for the same user. That is why both can use order 5, 6 and 20 for their own variants of
  // branding, templates and prompts.
  if (audience.isSchoolAdmin()) {
    if (super || audience.allowsSchoolBranding)
      addIfAbsent(panels, panel(R::schoolBranding, std::nullopt, A::registratie, "PANELS.SCHOOL_BRANDING",
                                "PANELS_DESC.SCHOOL_BRANDING", "paintpalette", 5, true));
    addIfAbsent(panels, panel(R::schoolTemplates, std::nullopt, A::registratie, "PANELS.SCHOOL_TEMPLATES",
                              "PANELS_DESC.SCHOOL_TEMPLATES", "doc.text", 6, true));
    addIfAbsent(panels, panel(R::schoolPrompts, std::nullopt, A::aiControles, "PANELS.SCHOOL_PROMPTS",
                              "PANELS_DESC.SCHOOL_PROMPTS", "text.bubble", 20, true));
    if (school) addIfAbsent(panels, aiPolicyPanel());
    addIfAbsent(panels, featuresPanel());
    if (school)
      addIfAbsent(panels, panel(R::toegangstijden, std::nullopt, A::aiControles, "PANELS.TOEGANGSTIJDEN",
                                "PANELS_DESC.TOEGANGSTIJDEN", "clock", 24, true));
  }
  // No claim is asked for later on: the flag makes the page visible to whoever has this
  // permission, administrator or not.
  if (audience.direverAllowed)
    addIfAbsent(panels, panel(R::direver, std::nullopt, A::aiControles, "PANELS.DIREVER", "PANELS_DESC.DIREVER",
                              "terminal", 35, true));
  // Matters for a "super" without "badmin", who passed through neither block above. For the others
  // the page is already listed and this changes nothing.
  if (badmin || super || audience.isSchoolAdmin()) addIfAbsent(panels, featuresPanel());

  if (audience.isAdmin()) {
    // Gives administrators these two pages without a view right. The panels come from
    // basePanels(), so they are present by now; other users keep needing the right.
    for (auto& p : panels)
      if (p.route == R::chatberichten || p.route == R::accounts) p.alwaysVisible = true;
    if (!audience.isSchoolEditionOrPlatformAdmin()) {
      std::erase_if(panels, [](const AdminPanel& p) { return p.route == R::chats; });
    } else {
      // The budget page that takes the place of the plain chats page for administrators. It has
      // another title and the always-visible flag; the folder is passed in because it differs
      // between the two uses below.
      const auto cost = [](std::optional<std::string> folder) {
        return panel(R::chats, std::move(folder), A::kosten, "SCHOOL_BUDGET.PAGE_TITLE", "PANELS_DESC.AI_VERBRUIK",
                     "eurosign.circle", 10, true);
      };
      // In the school edition the existing entry is overwritten, since addIfAbsent() would have
      // kept the old one. A "super" in another edition has no such entry, so one is appended
      // without a folder.
      const auto it = std::find_if(panels.begin(), panels.end(), [](const AdminPanel& p) { return p.route == R::chats; });
      if (it != panels.end())
        *it = cost("chats");
      else
        panels.push_back(cost(std::nullopt));
    }
  }
  if (school) {
    // This page and the next are policy routes, for which the role alone decides. A view right on
    // "logboeken" doesn't open them to someone without an administrator's claim.
    addIfAbsent(panels, panel(R::themawaarschuwingen, "logboeken", A::veiligheidPrivacy, "PANELS.AI_ALERTS",
                              "PANELS_DESC.AI_ALERTS", "exclamationmark.bubble", 20, true));
    addIfAbsent(panels, panel(R::wekelijkseRapporten, "logboeken", A::veiligheidPrivacy, "PANELS.WEEKLY_REPORTS",
                              "PANELS_DESC.WEEKLY_REPORTS", "doc.text.magnifyingglass", 25, true));
  }
  // Appended without a check, as nothing else in this catalogue adds the route. It is the one
  // panel in its area, so the section appears when this flag is set and is left out otherwise.
  if (audience.invoiceAvailable)
    panels.push_back(panel(R::factuurverwerking, std::nullopt, A::maatwerkModules, "INVOICE.TITLE",
                           "INVOICE.ADMINISTRATIONS", "doc.text.viewfinder", 0, true));
  // Sorts across areas, but the number matters within one, since the panels are split by area
  // afterwards. Stability settles ties by the order of adding: the PII page and the AI alerts both
  // have 20, and the PII page stays first.
  std::stable_sort(panels.begin(), panels.end(), [](const AdminPanel& a, const AdminPanel& b) { return a.order < b.order; });
  return panels;
}

bool isPolicyRoute(AdminRoute route) { return policyRoutes().contains(route); }

// The first gate, and a refusal here is final: neither the always-visible flag nor "super" nor a
// folder right is looked at afterwards.
bool roleRuleAllows(const AdminPanel& p, const AdminAudience& audience) {
  const bool boardOrSuper = audience.has("badmin") || audience.has("super");
  if (isPolicyRoute(p.route)) return boardOrSuper || audience.isSchoolAdmin();
  if (p.route == R::schoolTemplates || p.route == R::schoolPrompts) return audience.isSchoolAdmin();
  if (p.route == R::schoolBranding)
    return audience.isSchoolAdmin() && (audience.has("super") || audience.allowsSchoolBranding);
  // From here on the limits concern school admins alone; other users go on to the later checks.
  if (!audience.isSchoolAdmin()) return true;
  // A panel without a folder compares as different from "scholen" and passes. For a school admin
  // these two pages stay closed even when a permission record grants the view.
  return p.folder != "scholen" && p.route != R::omgeving;
}

// Tells whether the always-visible flag counts for this user. Unlike the role rule, a false here
// isn't a refusal: tenantPanelIsVisible() goes on to the "super" claim and the folder right.
bool alwaysVisibleRuleAllows(const AdminPanel& p, const AdminAudience& audience) {
  const bool boardOrSuper = audience.has("badmin") || audience.has("super");
  if (isPolicyRoute(p.route)) return boardOrSuper || audience.isSchoolAdmin();
  switch (p.route) {
    case R::branding:
    case R::templates:
    case R::tools:
    case R::prompts:
    case R::pii:
    case R::waarschuwingen:
    case R::permissies:
    case R::omgeving:
      return boardOrSuper;
    case R::schoolTemplates:
    case R::schoolPrompts:
      return audience.isSchoolAdmin();
    case R::schoolBranding:
      return audience.isSchoolAdmin() && (audience.has("super") || audience.allowsSchoolBranding);
    // For other routes the flag was set by tenantCatalogue() under its own conditions, so it is
    // taken as it stands.
    default:
      return true;
  }
}

// Follows the path tenant, folder, view through the permission record and denies as soon as a step
// is missing or has the wrong type. With {"tenant": {"videos": {"view": true}}} the folder
// "videos" is allowed and "accounts" is not; a view of "true" as text doesn't count.
bool folderViewAllowed(const std::string& folder, const AdminAudience& audience) {
  if (!audience.permission) return false;
  const auto* tenant = audience.permission->member("tenant");
  if (!tenant || !tenant->isObject()) return false;
  const auto* entry = tenant->member(folder);
  if (!entry || !entry->isObject()) return false;
  const auto* view = entry->member("view");
  return view && view->boolValue() == true;
}

// The order is 99 throughout and this list isn't sorted, so panels appear within their area in the
// order in which they are added here.
std::vector<AdminPanel> centralCatalogue(DesktopBrand brand) {
  const bool school = brand == DesktopBrand::school;
  std::vector<AdminPanel> out{
      panel(R::klanten, "klanten", A::centralCustomers, "PANELS.KLANTEN", "PANELS_DESC.KLANTEN", "briefcase", 99),
      panel(R::omgevingen, "tenants", A::centralCustomers, "PANELS.OMGEVINGEN", "PANELS_DESC.OMGEVINGEN", "gearshape.2",
            99),
      panel(R::accounts, "accounts", A::centralCustomers, "PANELS.ACCOUNTS", "PANELS_DESC.ACCOUNTS",
            "person.crop.circle.badge.checkmark", 99),
      panel(R::logboek, "logboek", A::centralCustomers, "SYSTEM_LOGBOOK.TITLE", "SYSTEM_LOGBOOK.DESCRIPTION",
            "list.bullet.rectangle", 99),
      panel(R::notities, "notities", A::centralCustomers, "PANELS.NOTITIES", "PANELS_DESC.NOTITIES", "note.text", 99),
  };
  if (school)
    out.push_back(panel(R::duo, "klanten", A::centralCustomers, "PANELS.DUO", "PANELS_DESC.DUO", "building.columns", 99));
  out.push_back(panel(R::facturatie, "abonnementen", A::centralFinance, "PANELS.FACTURATIE", "PANELS_DESC.FACTURATIE",
                      "doc.plaintext", 99));
  out.push_back(panel(R::verbruik, "verbruik", A::centralFinance, "AI_USAGE.TITLE",
                      "PANELS_DESC.AI_VERBRUIK_OMGEVINGEN", "chart.bar", 99));
  out.push_back(panel(R::apiVoorschotten, "abonnementen", A::centralFinance, "PANELS.API_VOORSCHOTTEN",
                      "PANELS_DESC.API_VOORSCHOTTEN", "creditcard", 99));
  out.push_back(panel(R::documentatie, "documentatie", A::centralContent, "PANELS.KENNISBANK", "PANELS_DESC.KENNISBANK",
                      "books.vertical", 99));
  out.push_back(panel(R::videos, "videos", A::centralContent, "PANELS.VIDEOS", "PANELS_DESC.VIDEOS", "play.rectangle", 99));
  out.push_back(panel(R::bestanden, "bestanden", A::centralContent, "PANELS.BESTANDEN", "PANELS_DESC.BESTANDEN",
                      "folder", 99));
  out.push_back(panel(R::nieuws, "nieuws", A::centralContent, "PANELS.NIEUWS", "PANELS_DESC.NIEUWS", "newspaper", 99));
  if (school)
    out.push_back(panel(R::nieuwsbrieven, "nieuwsbrieven", A::centralContent, "NEWSLETTERS.TITLE", "NEWSLETTERS.TITLE",
                        "envelope", 99));
  out.push_back(panel(R::modellen, "modellen", A::centralSystem, "PANELS.MODELLEN", "PANELS_DESC.MODELLEN", "cpu", 99));
  out.push_back(panel(R::permissies, "permissies", A::centralSystem, "PANELS.PERMISIES", "PANELS_DESC.PERMISIES",
                      "person.badge.key", 99));
  return out;
}

// Works from claims and doesn't read the permission record. "super" isn't a master key here: it
// opens the routes that name it below, but the accounts page, for example, still needs
// "management".
bool centralRuleAllows(const AdminPanel& p, const AdminAudience& audience) {
  const auto has = [&](std::string_view claim) { return audience.has(claim); };
  // Routes with a rule of their own go before the folder rules. The advances page shows why: its
  // folder "abonnementen" would open it to "finance", while it is meant for "super" here.
  switch (p.route) {
    case R::nieuwsbrieven:
      return audience.brand == DesktopBrand::school && has("super");
    case R::logboek:
      // Needs the tenant "default" besides one of the three claims.
      return audience.tenant == "default" && (has("super") || has("support") || has("management"));
    case R::verbruik:
    case R::apiVoorschotten:
      return has("super");
    default:
      break;
  }
  const std::string folder = p.folder.value_or("");
  if (folder == "accounts" || folder == "permissies") return has("management");
  if (folder == "bestanden" || folder == "modellen" || folder == "tenants") return has("support");
  if (folder == "documentatie") return has("videos") || has("content");
  if (folder == "videos") return has("videos");
  if (folder == "abonnementen") return has("finance");
  if (folder == "klanten" || folder == "notities") return has("accountbeheer");
  if (folder == "nieuws") return has("content");
  // A new panel whose folder isn't named above ends up here and is shown whatever the user's
  // claims, so add a rule together with the panel.
  return true;
}

}  // namespace

std::span<const AdminRoute> allAdminRoutes() noexcept { return kRouteOrder; }

// Searches the table from the top and gives an empty view for a route that isn't in it. The text
// lives as long as the program, so the view can be kept.
std::string_view rawValue(AdminRoute route) noexcept {
  for (const auto& [r, raw] : kRoutes)
    if (r == route) return raw;
  return {};
}

// The match is exact, including case and hyphens: "ai-beleid" gives the route, "aiBeleid" gives
// nothing.
std::optional<AdminRoute> adminRouteFromRawValue(std::string_view raw) noexcept {
  for (const auto& [r, value] : kRoutes)
    if (value == raw) return r;
  return std::nullopt;
}

// Pages whose access depends on the administrator's role alone. Both rule functions above consult
// this set, so adding a route here overrides its folder right. The set is built at the first call
// and kept, so the reference stays valid.
const std::unordered_set<AdminRoute>& policyRoutes() {
  static const std::unordered_set<AdminRoute> routes{R::aiBeleid, R::themawaarschuwingen, R::wekelijkseRapporten,
                                                     R::toegangstijden, R::features};
  return routes;
}

const std::unordered_set<AdminRoute>& uncountedRoutes() {
  static const std::unordered_set<AdminRoute> routes{R::logboek,         R::nieuwsbrieven,       R::apiVoorschot,
                                                     R::apiVoorschotten, R::themawaarschuwingen, R::wekelijkseRapporten,
                                                     R::duo,             R::chats,               R::factuurverwerking};
  return routes;
}

std::span<const AdminArea> allAdminAreas() noexcept { return kAreaOrder; }

std::string_view rawValue(AdminArea area) noexcept {
  for (const auto& row : kAreas)
    if (row.area == area) return row.id;
  return {};
}

std::optional<AdminArea> adminAreaFromRawValue(std::string_view raw) noexcept {
  for (const auto& row : kAreas)
    if (row.id == raw) return row.area;
  return std::nullopt;
}

// Central areas share a symbol with a related tenant area. There is no default case, so a compiler
// that checks enum switches can point out a new area; the return at the end covers values outside
// the enum.
std::string_view systemImage(AdminArea area) noexcept {
  switch (area) {
    case AdminArea::registratie:
    case AdminArea::centralCustomers:
      return "building.2";
    case AdminArea::deelnemers:
      return "person.2";
    case AdminArea::contentLeren:
    case AdminArea::centralContent:
      return "graduationcap";
    case AdminArea::aiControles:
      return "brain";
    case AdminArea::kosten:
    case AdminArea::centralFinance:
      return "eurosign.circle";
    case AdminArea::veiligheidPrivacy:
    case AdminArea::centralSystem:
      return "lock.shield";
    case AdminArea::maatwerkModules:
      return "puzzlepiece.extension";
  }
  return "";
}

std::string_view titleKey(AdminArea area) noexcept {
  for (const auto& row : kAreas)
    if (row.area == area) return row.titleKey;
  return {};
}

// A claim counts when it is the Boolean true. A missing claim, or one of another type, is the same
// as not having it.
bool AdminAudience::has(std::string_view claim) const {
  const auto* value = claims.member(claim);
  return value && value->boolValue() == true;
}
bool AdminAudience::isAdmin() const { return has("admin") || has("badmin") || has("super"); }
// The lowest of the three administrator roles: "admin" together with "badmin" or "super" is not a
// school admin, so the limits for school admins don't apply to that user.
bool AdminAudience::isSchoolAdmin() const { return has("admin") && !has("badmin") && !has("super"); }
bool AdminAudience::isSchoolEditionOrPlatformAdmin() const {
  return brand == DesktopBrand::school || has("super");
}

// The checks run from refusal to grant. The role rule can end it at once; then come two routes
// with their own answer, the always-visible flag, "super", and last the folder right, which is
// what remains for ordinary users.
bool tenantPanelIsVisible(const AdminPanel& p, const AdminAudience& audience) {
  if (!roleRuleAllows(p, audience)) return false;
  // Decided here in full. Its folder is "chatberichten", so without this a view right on the chat
  // messages would show the advance page too. A "badmin" gets it in the school edition, a "super"
  // in either.
  if (p.route == R::apiVoorschot)
    return audience.isSchoolEditionOrPlatformAdmin() && (audience.has("badmin") || audience.has("super"));
  if (p.route == R::factuurverwerking) return true;
  if (p.alwaysVisible && alwaysVisibleRuleAllows(p, audience)) return true;
  if (audience.has("super")) return true;
  if (!p.folder) return false;
  return folderViewAllowed(*p.folder, audience);
}

std::vector<AdminSection> tenantAdminSections(const AdminAudience& audience) {
  // Such a user gets the login codes page and nothing else, without a visibility check.
  // basePanels() has that page in the school edition alone, so in another edition the result is
  // empty.
  if (audience.ownLessonGroups) {
    for (auto& p : basePanels(audience.brand))
      if (p.route == R::lesgroepen) return {AdminSection{p.area, {std::move(p)}}};
    return {};
  }
  const auto panels = tenantCatalogue(audience);
  std::vector<AdminSection> out;
  // The outer loop fixes the order of the sections, while the panels inside keep the order of the
  // sorted catalogue. Areas with nothing to show are left out, so a section is never empty.
  for (const AdminArea area : kTenantAreas) {
    std::vector<AdminPanel> shown;
    for (const auto& p : panels)
      if (p.area == area && tenantPanelIsVisible(p, audience)) shown.push_back(p);
    if (!shown.empty()) out.emplace_back(area, std::move(shown));
  }
  return out;
}

// The same grouping as for a tenant, with the central areas and the claim rule. ownLessonGroups
// and the permission record play no part here.
std::vector<AdminSection> centralAdminSections(const AdminAudience& audience) {
  const auto panels = centralCatalogue(audience.brand);
  std::vector<AdminSection> out;
  for (const AdminArea area : kCentralAreas) {
    std::vector<AdminPanel> shown;
    for (const auto& p : panels)
      if (p.area == area && centralRuleAllows(p, audience)) shown.push_back(p);
    if (!shown.empty()) out.emplace_back(area, std::move(shown));
  }
  return out;
}

std::vector<AdminSection> adminSections(const AdminAudience& audience) {
  return audience.isCentral() ? centralAdminSections(audience) : tenantAdminSections(audience);
}

// Rebuilds the sections at each call, so build them once when looking up many routes. An empty
// result means the page doesn't exist for this user or is hidden from them, without telling which.
// The panel is returned as a copy, since the sections are gone afterwards.
std::optional<AdminPanel> adminPanelFor(AdminRoute route, const AdminAudience& audience) {
  for (const auto& [area, panels] : adminSections(audience))
    for (const auto& p : panels)
      if (p.route == route) return p;
  return std::nullopt;
}

}  // namespace corvane::app::admin
