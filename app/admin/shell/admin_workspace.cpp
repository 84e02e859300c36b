/*
 * Holds the state behind the administration window: the administered tenant and school, the open
 * page, and the directory search. Construction and each tenant switch go through adopt, which
 * replaces the models, rebuilds the audience, drops the open page and starts loadTenantData. Slow
 * reads run in jobs_ and report back with a generation number, so an answer that a newer read has
 * overtaken is dropped. Page changes asked for by the user pass whenScreenLeft first when edits
 * could be lost. AdminHub hands the workspace to the views and can put off making it until the
 * first read.
 */
#include "admin/shell/admin_workspace.h"

#include <algorithm>
#include <future>

#include "admin/model/admin_records.h"
#include "admin/model/admin_services.h"
#include "admin/model/admin_types.h"
#include "admin/shell/admin_organization_model.h"
#include "admin/shell/admin_refresh.h"
#include "admin/shell/admin_screens.h"
#include "admin/shell/admin_tenants_model.h"
#include "admin/model/native_tenant_model.h"
#include "admin/values/admin_text.h"
#include "corvane/foundation/edition_text_key.h"
#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/local_environment_title.h"
#include "corvane/foundation/native_brand.h"
#include "ui/background_jobs.h"
#include "ui/qt_conversions.h"
#include "ui/unsaved_edits.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentValue;
using backend::FieldPath;
using core::JSONValue;

// The panel filter, the length test of showsResults and searchKey share this form of the query, so
// they agree on what counts as the same text: " Jan " and "jan" are one search.
std::string lowerTrimmed(const QString& text) { return lowerCased(trimmedWhitespace(text.toStdString())); }

std::string typeIcon(const std::string& type) {
  if (type == "school") return "building.columns";
  if (type == "board") return "building.2";
  if (type == "employee") return "person.text.rectangle";
  return "person";
}

// What one run of loadTenantData brings back from its job. The job fills it without touching the
// workspace, and the success callback applies it. On a teacher's own lesson groups only the
// schools are filled and the other fields keep these defaults.
struct TenantData {
  std::vector<AdminSchool> schools;
  bool direverAllowed = false;
  bool invoiceAvailable = false;
  std::optional<std::int64_t> budgetAlerts;  // none: keep what is shown
  std::map<AdminRoute, std::int64_t> counts;
  bool tenantsLoaded = false;
  std::exception_ptr tenantsFailure;  // the list's own failure; the rest stands
};

}  // namespace

// The order of the steps counts: makeModel dereferences services_, and adopt at once starts the
// first reading of tenant data, so these two come last.
AdminWorkspace::AdminWorkspace(Setup setup, QObject* parent)
    : QObject(parent),
      setup_(std::move(setup)),
      texts_(setup_.language),
      ownLessons_(setup_.context.managesOwnLessonGroups()) {
  forms_ = decodeTenantForms(AdminTexts::resource("AdminForms.json"));
  UnsavedEdits::shared().hold(this);
  // An empty tenant id stands for the central tenant. It becomes kCentralTenant here, and the
  // callback given to the services turns that value back into none.
  const std::string authTenant =
      setup_.context.tenant.tenantId.empty() ? std::string(NativeAdminModel::kCentralTenant) : setup_.context.tenant.tenantId;
  services_ = std::make_unique<BackendAdminServices>(
      *setup_.backend, *setup_.gateway,
      [authTenant]() -> std::optional<std::string> {
        if (authTenant == NativeAdminModel::kCentralTenant) return std::nullopt;
        return authTenant;
      },
      [language = setup_.language] { return language; }, std::string(foundation::rawValue(setup_.edition)));
  connect(this, &AdminWorkspace::tenantChanged, this, &AdminWorkspace::subtitleChanged);
  // Each start of a single-shot timer begins the wait anew. Three letters typed 100 ms apart
  // therefore lead to one timeout, 350 ms after the third. The generation is read when the timer
  // fires, so it is that of the latest text.
  searchDelay_.setSingleShot(true);
  searchDelay_.setInterval(350);
  connect(&searchDelay_, &QTimer::timeout, this, [this] { runSearch(searchGeneration_); });
  session::LoginTenant signedIn = setup_.context.tenant;
  signedIn.tenantId = authTenant;
  const std::string tenantForms = AdminTexts::resource("TenantForms.json");
  // A missing form resource reads as empty text and is passed on as none, so the model is not
  // given an empty document to decode.
  tenantModel_ = std::make_unique<NativeTenantModel>(
      *services_, std::move(signedIn), setup_.context.identity,
      tenantForms.empty() ? std::nullopt : std::optional<std::string_view>(tenantForms));
  // root_ is set only here and remains the signed-in tenant's model, while model_ moves along with
  // each switch. At the start both point to the same object.
  root_ = makeModel(setup_.context.tenant);
  adopt(root_);
}

AdminWorkspace::~AdminWorkspace() {
  // The screens (also those handed to deleteLater) go while the models
  // their jobs read are still here.
  qDeleteAll(findChildren<AdminOrganizationModel*>(Qt::FindDirectChildrenOnly));
  qDeleteAll(findChildren<AdminTenantsModel*>(Qt::FindDirectChildrenOnly));
  // A retired screen whose deferred deletion has already run has left a null QPointer behind, and
  // deleting null does nothing, so no screen is deleted twice.
  for (const QPointer<QObject>& screen : retiredScreens_) delete screen.data();
  delete screenModel_.data();
}

// The tenant administered comes in as the argument, but authTenant is taken from the sign-in and
// does not follow it. The model is watched before it is handed out, so its first change is already
// reported.
std::shared_ptr<NativeAdminModel> AdminWorkspace::makeModel(session::LoginTenant tenant) {
  const std::string authTenant =
      setup_.context.tenant.tenantId.empty() ? std::string(NativeAdminModel::kCentralTenant) : setup_.context.tenant.tenantId;
  auto model = std::make_shared<NativeAdminModel>(*services_, std::move(tenant), setup_.context.identity,
                                                  setup_.context.session, authTenant, ownLessons_);
  watch(*model);
  return model;
}

void AdminWorkspace::watch(NativeAdminModel& watched) {
  // Told on the thread that changed it; the views hear it on theirs, while
  // this workspace is there (the guard is taken here and read there).
  const QPointer<AdminWorkspace> guard(this);
  // The model goes in as a bare pointer because the posted call merely compares it with root_ and
  // model_ and never dereferences it. The comparison therefore holds up even when that model is no
  // longer the current one.
  watched.setObserver([this, guard, watched = &watched](NativeAdminModel::Field field) {
    postGuarded(guard, [this, field, watched] {
      // This stands before the test for the current model: after a switch root_ is no longer
      // model_, yet its list of tenants still feeds the switcher.
      if (field == NativeAdminModel::Field::adminTenants && watched == root_.get()) Q_EMIT tenantsChanged();
      // The models of tenants left behind say nothing more.
      if (watched != model_.get()) return;
      Q_EMIT messagesChanged();
      // The subtitle names the selected school.
      if (field == NativeAdminModel::Field::schoolID || field == NativeAdminModel::Field::schools) {
        Q_EMIT subtitleChanged();
        Q_EMIT schoolsChanged();
      }
      // The records of a form follow the selected school.
      if (field == NativeAdminModel::Field::schoolID && organization_ && !organization_->editorOpen()) organization_->load();
      if (field == NativeAdminModel::Field::busy && organization_) organization_->modelBusyChanged();
      if ((field == NativeAdminModel::Field::importCompleted || field == NativeAdminModel::Field::importTotal ||
           field == NativeAdminModel::Field::importFailures) &&
          organization_)
        organization_->modelImportChanged();
    });
  });
}

// keep is taken by value, which matters because switchTenantTo passes selection_ itself and
// setSelection empties that below. With a reference the route to reopen would be lost before it is
// looked at.
void AdminWorkspace::adopt(std::shared_ptr<NativeAdminModel> model, std::optional<AdminRoute> keep) {
  model_ = std::move(model);
  allSchoolsChosen_ = false;
  // Earlier models stay alive in this list after model_ has moved on. The screens built over them
  // were given plain references and are only marked for deletion, so they may outlast the switch
  // for a moment.
  models_.push_back(model_);
  // The administered tenant's knowledge and published content go with it.
  knowledge_ = std::make_shared<NativeKnowledgeModel>(*services_, model_->tenant(), setup_.context.identity,
                                                      setup_.context.session);
  inspiration_ = std::make_shared<PublishedContentModel>(*services_, model_->tenant());
  contentModels_.push_back(knowledge_);
  contentModels_.push_back(inspiration_);
  // The audience has to be new before a selection is tried, since adminPanelFor judges the kept
  // route by it.
  audience_ = audienceFor(*model_);
  // Numbers of the former tenant must not show beside the new tenant's panels. Until the load
  // returns, the tiles have no count and the chats panel has no alerts.
  counts_.clear();
  budgetAlerts_ = 0;
  // The panels are made anew over the new model; a route the new catalogue
  // lacks gives the overview.
  setSelection(std::nullopt);
  if (keep && adminPanelFor(*keep, audience_)) setSelection(keep);
  // A teacher's own lesson groups are the one page there is.
  if (ownLessons_) setSelection(AdminRoute::lesgroepen);
  Q_EMIT tenantChanged();
  Q_EMIT schoolsChanged();
  Q_EMIT sectionsChanged();
  Q_EMIT messagesChanged();
  loadTenantData();
  restartSearch();
}

AdminAudience AdminWorkspace::audienceFor(const NativeAdminModel& model) const {
  AdminAudience audience;
  // Claims that are not a JSON object are replaced by an empty object, so whoever reads the
  // audience can look up members without testing the type.
  audience.claims = setup_.context.claims.isObject() ? setup_.context.claims : JSONValue::object();
  audience.tenant = model.tenantKey();
  audience.brand = setup_.edition;
  audience.ownLessonGroups = ownLessons_;
  if (setup_.context.session.permissions) audience.permission = backend::documentDataToJSON(*setup_.context.session.permissions);
  // The signed-in tenant's branding choice, also after a switch; the coding
  // interface and invoice processing stay off until their checks allow them.
  const JSONValue tenant = backend::documentDataToJSON(setup_.context.session.tenant);
  if (const auto* branding = tenant.member("branding"); branding && branding->isObject())
    audience.allowsSchoolBranding = branding->flag("allowSchoolBranding").value_or(false);
  return audience;
}

// Reads all that the panels need in one job and applies it in one callback. The job holds shared
// pointers to both models, so they stay alive even if the workspace switches or goes on to another
// load meanwhile.
void AdminWorkspace::loadTenantData() {
  // Numbers this load. If load 4 is still running when a switch starts load 5, the answer to 4
  // finds 5 here and is dropped; otherwise the old tenant's counts and rights would land on the
  // new one.
  const int generation = ++dataGeneration_;
  std::shared_ptr<NativeAdminModel> model = model_;
  std::shared_ptr<NativeAdminModel> root = root_;
  // Asked here, before the job starts, because the job works from its captures alone and does not
  // reach into the workspace.
  const bool mayList = canSwitchTenant();
  jobs_.run(
      this,
      [model, root, audience = audience_, mayList, session = setup_.context.session](std::stop_token stop) {
        model->ensureAccess(model->lessonGroupLevel());
        TenantData data;
        std::vector<AdminSchool> schools;
        const auto found = model->db().query(model->publishedQuery("scholen").orderBy(FieldPath("naam")),
                                             backend::Source::server, stop);
        for (const auto& document : found.documents) schools.push_back(adminSchool(document));
        data.schools = visibleSchools(schools, model->identity().roles, session.allSchoolIDs);
        // A teacher on their own lesson groups needs their schools only.
        if (model->ownLessonMode()) {
          model->ensureAccess(model->lessonGroupLevel());
          return data;
        }
        // The rest of the scope: the roles an administrator may grant and the
        // retention that every new record's "vervaltOp" follows.
        model->loadRolesAndRetention(stop);
        // The two checks at once; the counts then see the panels they allow.
        auto invoice = std::async(std::launch::async, [&] { return resolveInvoiceAvailable(*model, audience, stop); });
        // The other check runs meanwhile on its own thread and borrows model, audience and stop by
        // reference. That holds even if this call throws: the future of an async launch waits for
        // its task when destroyed, and it goes before the things borrowed.
        data.direverAllowed = resolveDireverAllowed(*model, audience, session.allSchoolIDs, stop);
        data.invoiceAvailable = invoice.get();
        // The captured audience still has the two flags as they were before the checks. The counts
        // and alerts get a copy with the fresh answers, and audience_ itself is updated later, in
        // the callback.
        AdminAudience checked = audience;
        checked.direverAllowed = data.direverAllowed;
        checked.invoiceAvailable = data.invoiceAvailable;
        data.budgetAlerts = unseenBudgetAlerts(*model, checked, std::chrono::system_clock::now(), stop);
        data.counts = adminSectionCounts(*model, checked, stop);
        // The tenants a central super administrator may switch to, kept by
        // the signed-in tenant's model; a failure there leaves the list.
        if (mayList) {
          try {
            root->loadAdminTenants(stop);
            data.tenantsLoaded = true;
          } catch (const std::exception&) {
            data.tenantsFailure = std::current_exception();
          }
        }
        // Access is asked for once more after the reading, as it was before, so the result does
        // not rest on an answer given before a series of slow queries.
        model->ensureAccess();
        return data;
      },
      [this, generation, model](TenantData data) {
        if (generation != dataGeneration_) return;
        const std::string selected = model->schoolID();
        // All schools (the empty id), once chosen, stays chosen; before any
        // choice the own school (else the first) is taken.
        const bool stillThere = (selected.empty() && allSchoolsChosen_ && offersAllSchools()) ||
                                std::any_of(data.schools.begin(), data.schools.end(),
                                            [&](const AdminSchool& s) { return s.id == selected; });
        model->setSchools(data.schools);
        if (!stillThere) {
          // With schools a and b, nothing chosen and b as the session's own school, b is taken. If
          // the own school is c, which is not in the list, a is taken. Without schools the id
          // stays empty.
          const auto own = setup_.context.session.schoolID;
          const bool ownThere = own && std::any_of(data.schools.begin(), data.schools.end(),
                                                   [&](const AdminSchool& s) { return s.id == *own; });
          model->setSchoolID(ownThere ? *own : (data.schools.empty() ? std::string() : data.schools.front().id));
        }
        model->setLoaded(true);
        Q_EMIT tenantChanged();  // the subtitle names the selected school
        // The two panels that depend on these checks can appear from here on. The sections are
        // announced further down, once the counts are in place too, so the views read both
        // together.
        audience_.direverAllowed = data.direverAllowed;
        audience_.invoiceAvailable = data.invoiceAvailable;
        counts_ = std::move(data.counts);
        if (data.budgetAlerts) budgetAlerts_ = *data.budgetAlerts;
        if (data.tenantsLoaded) Q_EMIT tenantsChanged();
        if (data.tenantsFailure) {
          tenantError_ = toQString(foundation::nativeErrorMessage(data.tenantsFailure));
          Q_EMIT tenantErrorChanged();
        } else if (!tenantError_.isEmpty() && !switching_) {
          // A load that succeeds takes away the error of an earlier one. During a switch the
          // message is left alone, as switchTenantTo does its own clearing.
          tenantError_.clear();
          Q_EMIT tenantErrorChanged();
        }
        Q_EMIT sectionsChanged();
        Q_EMIT schoolsChanged();
        if (generation == switchData_) endSwitch();
      },
      [this, generation](std::exception_ptr error) {
        if (generation != dataGeneration_) return;
        tenantError_ = toQString(foundation::nativeErrorMessage(error));
        Q_EMIT tenantErrorChanged();
        // A failed load ends the switch as well. If switching_ stayed on, switchTenantTo would
        // turn away later requests.
        if (generation == switchData_) endSwitch();
      });
}

// Filters the panels by the query. An area whose title matches keeps all its panels; otherwise a
// panel stays on the strength of its own title, and an area left without panels is dropped. The
// panels can be moved out because sections is a local copy.
std::vector<AdminSection> AdminWorkspace::visibleSections() const {
  auto sections = adminSections(audience_);
  const std::string wanted = lowerTrimmed(query_);
  if (wanted.empty()) return sections;
  std::vector<AdminSection> out;
  for (auto& [area, panels] : sections) {
    const bool areaMatches = lowerCased(texts_.text(titleKey(area))).find(wanted) != std::string::npos;
    std::vector<AdminPanel> kept;
    for (auto& panel : panels)
      if (areaMatches || lowerCased(texts_.text(panel.titleKey)).find(wanted) != std::string::npos)
        kept.push_back(std::move(panel));
    if (!kept.empty()) out.emplace_back(area, std::move(kept));
  }
  return out;
}

QVariantList AdminWorkspace::sections() const { return sectionsMap(visibleSections()); }
// Unlike sections(), this does not look at the query, so a search narrows the overview and leaves
// the navigation whole.
QVariantList AdminWorkspace::sidebar() const { return sectionsMap(adminSections(audience_)); }

QVariantList AdminWorkspace::sectionsMap(const std::vector<AdminSection>& sections) const {
  QVariantList out;
  for (const auto& [area, panels] : sections) {
    QVariantList tiles;
    for (const auto& panel : panels) {
      // A route without a count gives an invalid QVariant and not 0, so a view can tell "not
      // counted" from "none there".
      const auto count = counts_.find(panel.route);
      tiles.push_back(QVariantMap{
          {"route", toQString(rawValue(panel.route))},
          {"title", toQString(texts_.text(panel.titleKey))},
          {"description", toQString(texts_.text(panel.descriptionKey))},
          {"icon", toQString(panel.systemImage)},
          {"count", count == counts_.end() ? QVariant() : QVariant(static_cast<qlonglong>(count->second))},
          {"alerts", panel.route == AdminRoute::chats ? static_cast<qlonglong>(budgetAlerts_) : 0LL},
      });
    }
    out.push_back(QVariantMap{{"id", toQString(rawValue(area))},
                              {"title", toQString(texts_.text(titleKey(area)))},
                              {"icon", toQString(systemImage(area))},
                              {"panels", tiles}});
  }
  return out;
}

void AdminWorkspace::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  Q_EMIT queryChanged();
  Q_EMIT sectionsChanged();
  // Compares the trimmed, lower-case text, so adding a blank to the query refreshes the sections
  // but starts no new call.
  restartSearch();
}

// From two characters on, someone who may search the directory sees the results area, so no empty
// state is due even when no panel matches. For others the filtered panels alone decide.
bool AdminWorkspace::showsEmptyState() const { return !showsResults() && visibleSections().empty(); }

QString AdminWorkspace::emptyStateText() const {
  if (query_.isEmpty()) return toQString(texts_.text("ADMIN.EMPTY_SEARCH_NONE"));
  return toQString(texts_.text("ADMIN.EMPTY_SEARCH", {{"query", query_.toStdString()}}));
}

QString AdminWorkspace::selection() const { return selection_ ? toQString(rawValue(*selection_)) : QString(); }

// A detail page in path_ gives the title before the selection beneath it does. The overview, and a
// route that has no panel for this audience, get the general title.
QString AdminWorkspace::selectionTitle() const {
  const std::optional<AdminRoute> shown = path_.empty() ? selection_ : std::optional<AdminRoute>(path_.back());
  if (shown && *shown != AdminRoute::overview)
    if (const auto panel = adminPanelFor(*shown, audience_)) return toQString(texts_.text(panel->titleKey));
  return toQString(texts_.text("ADMIN.TITLE"));
}

QString AdminWorkspace::subtitle() const {
  const auto& tenant = model_->tenant();
  // A tenant other than the signed-in one, or the central one, is named by its environment.
  // Otherwise the school is named, and an id that matches no school, such as the empty one for all
  // schools, gives an empty subtitle.
  if (tenant.tenant != setup_.context.tenant.tenant || audience_.isCentral())
    return toQString(foundation::shownEnvironmentTitle(tenant.tenant, tenant.titel));
  // A school's own page names that school.
  const std::string selected = path_.empty() ? model_->schoolID() : detailSchool_;
  for (const auto& school : model_->schools())
    if (school.id == selected) return toQString(school.name);
  return {};
}

// The order of the tests decides. A registered screen comes first, and path_ is looked at before
// organization_ because the schools page stays alive beneath a detail page and would otherwise be
// shown in its place.
QString AdminWorkspace::screen() const {
  if (!selection_) return QStringLiteral("overview");
  if (registeredRoute_) return QStringLiteral("registered");
  // The branding and templates of a school without a registered screen.
  if (!path_.empty()) return QStringLiteral("unavailable");
  if (organization_) return QStringLiteral("organization");
  if (tenantList_) return QStringLiteral("tenants");
  if (*selection_ == AdminRoute::documentatie) return QStringLiteral("centralKnowledge");
  return QStringLiteral("unavailable");
}

QString AdminWorkspace::screenSource() const { return screenSource_; }
QObject* AdminWorkspace::screenModel() const { return screenModel_.data(); }

namespace {
// The screens name their unsaved state in one of these properties, on the
// screen's model or on the editor it shows.
bool adminObjectHasUnsavedEdits(const QObject* object) {
  if (object == nullptr) return false;
  // Reading a property that an object does not have gives an invalid QVariant, which counts as
  // false. A screen therefore needs just one of the three names.
  for (const char* name : {"dirty", "hasChanges", "hasUnsavedChanges"})
    if (object->property(name).toBool()) return true;
  return false;
}
}  // namespace

// Asked before a page is left. It covers the registered screen, the editor that screen shows, and
// the two screens the workspace builds itself. A screen that reports its edits in none of these
// ways is left without a question.
bool AdminWorkspace::dirty() const {
  const QObject* screen = screenModel_.data();
  if (adminObjectHasUnsavedEdits(screen)) return true;
  if (screen != nullptr && adminObjectHasUnsavedEdits(screen->property("editor").value<QObject*>())) return true;
  return adminObjectHasUnsavedEdits(organization_.data()) || adminObjectHasUnsavedEdits(tenantList_.data());
}

// Hands the search text of an opened hit to the page once and forgets it, so opening the same
// panel later starts unfiltered. Without a waiting text the answer is empty.
std::string AdminWorkspace::takePendingSearch(AdminRoute route) {
  const auto it = pendingSearch_.find(route);
  if (it == pendingSearch_.end()) return {};
  std::string text = std::move(it->second);
  pendingSearch_.erase(it);
  return text;
}

void AdminWorkspace::refreshRegisteredScreen() {
  // The page on top: a detail page above the selection, else the selection.
  std::optional<AdminRoute> shown = path_.empty() ? selection_ : std::optional<AdminRoute>(path_.back());
  std::optional<AdminScreen> screen;
  // The screens the workspace builds itself come first.
  if (shown && !(path_.empty() && (organization_ || tenantList_))) screen = adminScreenFor(*shown);
  // The same route with a living model is left as it is, so a repeated call does not throw away
  // what the page holds. A tenant switch still gets a new model, since adopt first selects nothing
  // and so clears the route.
  if (screen && shown == registeredRoute_ && screenModel_) return;
  if (screenModel_) {
    // Kept until it goes: a job of it may still run, and must end before
    // this workspace's models do.
    std::erase_if(retiredScreens_, [](const QPointer<QObject>& gone) { return gone.isNull(); });
    retiredScreens_.push_back(screenModel_);
    screenModel_->deleteLater();
  }
  screenModel_.clear();
  registeredRoute_.reset();
  screenSource_.clear();
  // With nothing registered the three fields stay empty, and screen() falls through to the
  // workspace's own screens.
  if (!screen) return;
  registeredRoute_ = shown;
  screenSource_ = screen->qml;
  if (screen->make) screenModel_ = screen->make(*this, this);
}

QObject* AdminWorkspace::organization() const { return organization_.data(); }
QObject* AdminWorkspace::tenantList() const { return tenantList_.data(); }

// Drops the open page without asking about unsaved edits; select and showOverview do the asking.
// An equal route returns at once, so opening the same page anew takes a detour through no
// selection, as adopt and open make it.
void AdminWorkspace::setSelection(std::optional<AdminRoute> route) {
  if (route == selection_) return;
  selection_ = route;
  dropScreenNotice();
  path_.clear();
  detailSchool_.clear();
  // deleteLater lets a call still running in the screen finish before the object goes. Clearing
  // the pointer makes it count as gone right away, for dirty() and the views alike.
  if (organization_) organization_->deleteLater();
  organization_.clear();
  if (tenantList_) tenantList_->deleteLater();
  tenantList_.clear();
  // The environments screen of its own area when one is registered.
  if (route && (*route == AdminRoute::omgeving || *route == AdminRoute::omgevingen) && tenantModel_->canOpen() &&
      !adminScreenFor(*route)) {
    tenantList_ = new AdminTenantsModel(*tenantModel_, *model_, texts_,
                                        setup_.edition == foundation::DesktopBrand::school, this);
    tenantList_->load();
  }
  if (route && (*route == AdminRoute::scholen || *route == AdminRoute::vakken)) {
    // The route's raw value doubles as the id of the form. If the resource has no such form, no
    // organization screen is made and screen() decides what shows instead.
    if (auto form = formWithID(forms_, rawValue(*route))) {
      QString pending;
      if (const auto it = pendingSearch_.find(*route); it != pendingSearch_.end()) {
        pending = toQString(it->second);
        pendingSearch_.erase(it);
      }
      organization_ = new AdminOrganizationModel(*model_, texts_, std::move(*form), pending, this);
      if (const auto brand = foundation::NativeBrand::fromRawValue(foundation::rawValue(setup_.edition)))
        organization_->setCompanionOrigin("https://" + brand->companionHosts()[0]);
      // A saved record can change the list of schools, the panel counts and the name in the
      // subtitle, so the tenant's data is read again after it.
      connect(organization_.data(), &AdminOrganizationModel::saved, this, [this] { loadTenantData(); });
      organization_->load();
    }
  }
  // Has to follow the two blocks above, because it gives way to organization_ and tenantList_. The
  // views are told last, when all parts of the page agree.
  refreshRegisteredScreen();
  Q_EMIT selectionChanged();
}

// Opens the branding or the templates of one school on top of the schools page. Another route,
// another page, a detail page already open or a school not in the current list is ignored. As
// path_ grows nowhere else, it holds one entry at most. organization_ lives on beneath, so back()
// finds it as it was.
void AdminWorkspace::openSchoolDetail(const QString& route, const QString& schoolID) {
  const auto detail = adminRouteFromRawValue(route.toStdString());
  if (!detail || (*detail != AdminRoute::schoolBranding && *detail != AdminRoute::schoolTemplates)) return;
  if (selection_ != AdminRoute::scholen || !organization_ || !path_.empty()) return;
  const std::string id = schoolID.toStdString();
  const auto schools = model_->schools();
  if (std::none_of(schools.begin(), schools.end(), [&](const AdminSchool& s) { return s.id == id; })) return;
  path_.push_back(*detail);
  detailSchool_ = id;
  dropScreenNotice();
  refreshRegisteredScreen();
  Q_EMIT selectionChanged();
  Q_EMIT subtitleChanged();
}

// Runs leave at once when there is nothing to lose, otherwise when UnsavedEdits calls back. That
// can be much later, so the workspace is held by a QPointer and leave is skipped if it has gone;
// callers may therefore capture this.
void AdminWorkspace::whenScreenLeft(std::function<void()> leave) {
  if (!dirty()) return leave();
  QPointer<AdminWorkspace> self(this);
  UnsavedEdits::shared().whenLeft([self, leave = std::move(leave)] {
    if (self) leave();
  }, true);
}

void AdminWorkspace::back() {
  if (ownLessons_) return;
  // Comes in here again once the edits are dealt with, and then looks at dirty() and path_ afresh.
  if (dirty()) return whenScreenLeft([this] { back(); });
  if (path_.empty()) {
    showOverview();
    return;
  }
  path_.pop_back();
  if (path_.empty()) detailSchool_.clear();
  dropScreenNotice();
  refreshRegisteredScreen();
  Q_EMIT selectionChanged();
  Q_EMIT subtitleChanged();
}

// Text that names no route gives none, and selecting none opens the overview.
void AdminWorkspace::select(const QString& route) {
  const auto chosen = adminRouteFromRawValue(route.toStdString());
  whenScreenLeft([this, chosen] { setSelection(chosen); });
}
void AdminWorkspace::showOverview() {
  if (!ownLessons_) whenScreenLeft([this] { setSelection(std::nullopt); });
}

QString AdminWorkspace::tenantTitle() const {
  const auto& tenant = model_->tenant();
  return toQString(tenant.titel.empty() ? tenant.tenant : foundation::shownEnvironmentTitle(tenant.tenant, tenant.titel));
}

QVariantList AdminWorkspace::tenants() const {
  QVariantList out;
  // The list comes from root_ and not from the administered tenant, so it remains complete after a
  // switch.
  if (!canSwitchTenant()) return out;
  for (const auto& tenant : root_->adminTenants())
    out.push_back(QVariantMap{{"key", toQString(tenant.tenant)}, {"title", toQString(tenant.titel.empty() ? tenant.tenant : foundation::shownEnvironmentTitle(tenant.tenant, tenant.titel))}});
  return out;
}

// Asks root_ and not model_, so a central super administrator who has moved to a school's tenant
// can still go back or on to another.
bool AdminWorkspace::canSwitchTenant() const {
  return root_->hasRole("super") && root_->tenantKey() == NativeAdminModel::kCentralTenant;
}

void AdminWorkspace::switchTenant(const QString& key) {
  if (!canSwitchTenant() || switching_ || key.toStdString() == model_->tenantKey()) return;
  // The whole method runs again after the question, so the conditions and the list of tenants are
  // read anew and not remembered from before it.
  if (dirty()) return whenScreenLeft([this, key] { switchTenant(key); });
  const auto tenants = root_->adminTenants();
  const auto it = std::find_if(tenants.begin(), tenants.end(), [&](const auto& t) { return t.tenant == key.toStdString(); });
  if (it == tenants.end()) {
    tenantError_ = toQString(texts_.text("ADMIN.TENANT_UNKNOWN"));
    Q_EMIT tenantErrorChanged();
    return;
  }
  switchTenantTo(*it);
}

// Opens the target in a job, then adopts the new model. then is called on each way out: nothing to
// switch, success and failure. On success that is right after adopt, while the new tenant's data
// is still being read.
void AdminWorkspace::switchTenantTo(const session::LoginTenant& target, std::function<void()> then) {
  const auto finish = [then] {
    if (then) then();
  };
  if (switching_ || target.tenant == model_->tenantKey()) {
    finish();
    return;
  }
  // Set before the job starts, so a second request is turned away while the first is under way.
  switching_ = true;
  Q_EMIT switchingTenantChanged();
  std::shared_ptr<NativeAdminModel> controlling = root_;
  std::shared_ptr<NativeAdminModel> current = model_;
  jobs_.run(
      this,
      [controlling, current, target](std::stop_token stop) {
        // Work running on the administered tenant's model is not cut off.
        if (current->busy()) throw unavailable("a tenant switch waits until the running operation has ended");
        // The new model is opened from root_, so going from one school's tenant to another starts
        // from the signed-in tenant again.
        return std::shared_ptr<NativeAdminModel>(controlling->open(target, stop));
      },
      [this, finish](std::shared_ptr<NativeAdminModel> opened) {
        // This model comes from open and not from makeModel, so it has no observer yet. It gets
        // one before adopt starts loading into it.
        watch(*opened);
        adopt(std::move(opened), selection_);
        // Has to come after adopt, whose loadTenantData has just raised dataGeneration_. Taken
        // earlier it would name the old tenant's load, and the end of the new one would not end
        // the switch.
        switchData_ = dataGeneration_;  // the new tenant's data, read by adopt
        if (!tenantError_.isEmpty()) {
          tenantError_.clear();
          Q_EMIT tenantErrorChanged();
        }
        // switching_ ends with the new tenant's data (loadTenantData).
        finish();
      },
      [this, finish](std::exception_ptr error) {
        // model_ has not been touched at this point, so the former tenant stays open with its
        // page. No load follows, which is why switching_ ends here and not in endSwitch.
        tenantError_ = toQString(foundation::nativeErrorMessage(error));
        Q_EMIT tenantErrorChanged();
        switching_ = false;
        Q_EMIT switchingTenantChanged();
        finish();
      });
}

// Forgets which load the switch was waiting for. Both outcomes of that load come here, and a call
// without a running switch announces nothing.
void AdminWorkspace::endSwitch() {
  switchData_ = -1;
  if (!switching_) return;
  switching_ = false;
  Q_EMIT switchingTenantChanged();
}

bool AdminWorkspace::offersAllSchools() const {
  return root_->hasRole("super") && root_->authenticatedTenantID() == NativeAdminModel::kCentralTenant;
}

// One school is no choice for an ordinary administrator, so the picker needs two. A central super
// administrator sees it from one school on. Without schools it is hidden for both.
bool AdminWorkspace::showsSchoolPicker() const {
  const auto count = model_->schools().size();
  return count > 1 || (canSwitchTenant() && count >= 1);
}

QVariantList AdminWorkspace::schoolChoices() const {
  QVariantList out;
  if (offersAllSchools())
    out.push_back(QVariantMap{{"id", QString()}, {"name", allSchoolsLabel()}});
  for (const auto& school : model_->schools()) out.push_back(QVariantMap{{"id", toQString(school.id)}, {"name", toQString(school.name)}});
  return out;
}

QString AdminWorkspace::schoolID() const { return toQString(model_->schoolID()); }

// An unknown id is ignored, and the empty id is accepted only from someone who is offered all
// schools. No signal is sent here: the change in the model reaches the views through the observer
// set in watch.
void AdminWorkspace::setSchoolID(const QString& id) {
  const std::string wanted = id.toStdString();
  if (wanted == model_->schoolID()) return;
  const auto schools = model_->schools();
  const bool known = wanted.empty() ? offersAllSchools()
                                    : std::any_of(schools.begin(), schools.end(), [&](const AdminSchool& s) { return s.id == wanted; });
  if (!known) return;
  // Without this mark the next loadTenantData would take the empty id for "nothing chosen yet" and
  // put the own or first school in its place.
  allSchoolsChosen_ = wanted.empty();
  model_->setSchoolID(wanted);
}

QString AdminWorkspace::allSchoolsLabel() const {
  return toQString(texts_.text(setup_.edition == foundation::DesktopBrand::school
                                   ? "ADMIN.ALL_SCHOOLS"
                                   : "MEDEWERKER_FORMULIER.FORM.ALL_BRANCHES_LABEL"));
}

QString AdminWorkspace::schoolPickerLabel() const {
  return toQString(texts_.text(setup_.edition == foundation::DesktopBrand::school ? "ADMIN.SCHOOL" : "KENNISBANK.SECTIONS.LOCATION"));
}

QString AdminWorkspace::modelError() const { return toQString(model_->error().value_or("")); }
QString AdminWorkspace::modelNotice() const { return toQString(model_->notice().value_or("")); }

// A notice belongs to the page it was given on and goes when the page changes. An error stays
// until clearMessages.
void AdminWorkspace::dropScreenNotice() {
  if (!model_ || !model_->notice()) return;
  model_->setNotice(std::nullopt);
  Q_EMIT messagesChanged();
}

void AdminWorkspace::clearMessages() {
  if (model_->error()) model_->setError(std::nullopt);
  if (model_->notice()) model_->setNotice(std::nullopt);
  Q_EMIT messagesChanged();
}

bool AdminWorkspace::searchOffered() const { return audience_.isCentral() || audience_.isAdmin(); }

bool AdminWorkspace::showsResults() const {
  // Counts graphemes after trimming, so " a " is one and starts no search, while "ab" is two and
  // does. A letter with a combining accent counts as one.
  return searchOffered() && graphemeCount(lowerTrimmed(query_)) >= 2;
}

QVariantList AdminWorkspace::hits() const {
  QVariantList out;
  for (const auto& hit : hits_) {
    // A staff member's, a school's and a board's hit are named in the
    // edition's words.
    const std::string typeKey = "ADMIN.GLOBAL_SEARCH.TYPES." + upperCased(hit.type);
    const bool editionWords = hit.type == "employee" || hit.type == "school" || hit.type == "board";
    const std::string type = texts_.text(
        editionWords ? foundation::editionTextKey(typeKey, setup_.edition == foundation::DesktopBrand::school)
                     : typeKey);
    // The type "School" with the context "Noord" gives "School · Noord". If either is empty the
    // other stands alone, without the dot.
    std::string second = type;
    if (!hit.context.empty()) second = second.empty() ? hit.context : second + " \u00b7 " + hit.context;
    out.push_back(QVariantMap{{"identity", toQString(hit.identity())},
                              {"label", toQString(hit.label)},
                              {"detail", toQString(second)},
                              {"icon", toQString(typeIcon(hit.type))}});
  }
  return out;
}

// Names one search by all that can change its outcome. The text "Jan" on tenant noord with retry_
// at 2 gives "jan#2#noord". The tenant is part of it so that the same text is searched again after
// a switch.
std::string AdminWorkspace::searchKey() const {
  return lowerTrimmed(query_) + "#" + std::to_string(retry_) + "#" + model_->tenantKey();
}

void AdminWorkspace::restartSearch() {
  const std::string key = searchKey();
  if (key == runKey_) return;
  runKey_ = key;
  // Raised even when no new search follows. A call still running for the former text then finds
  // another number and cannot fill the results that are cleared below.
  ++searchGeneration_;
  searchDelay_.stop();
  if (!showsResults()) {
    hits_.clear();
    searching_ = false;
    searchFailed_ = false;
    Q_EMIT searchChanged();
    return;
  }
  // The earlier hits are left standing while the new search runs and are replaced when its answer
  // or its failure comes in.
  searching_ = true;
  searchFailed_ = false;
  Q_EMIT searchChanged();
  // Typing starts one call once the text has stood still.
  searchDelay_.start();
}

// Sends the text as it stands when the timer fires. The job keeps the model it started with, so
// its call goes out for one and the same tenant even if a switch happens meanwhile.
void AdminWorkspace::runSearch(int generation) {
  if (generation != searchGeneration_) return;
  std::shared_ptr<NativeAdminModel> model = model_;
  const std::string text = lowerTrimmed(query_);
  jobs_.run(
      this,
      [model, text](std::stop_token stop) {
        return adminSearchHits(model->services().call(
            "searchAdminDirectoryFn", JSONValue::object({{"query", text}, {"tenant", model->tenantKey()}}), std::nullopt, stop));
      },
      [this, generation](std::vector<AdminSearchHit> hits) {
        if (generation != searchGeneration_) return;  // a newer text took over
        hits_ = std::move(hits);
        searching_ = false;
        Q_EMIT searchChanged();
      },
      [this, generation](std::exception_ptr) {
        if (generation != searchGeneration_) return;
        hits_.clear();
        searchFailed_ = true;
        searching_ = false;
        Q_EMIT searchChanged();
      });
}

void AdminWorkspace::retrySearch() {
  // Changes the key of an otherwise equal search; without it restartSearch would see nothing new
  // and return.
  ++retry_;
  restartSearch();
}

void AdminWorkspace::openHit(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= hits_.size()) return;
  // The hit is copied into the callback, because hits_ may have been replaced by the time the
  // question about unsaved edits is answered.
  whenScreenLeft([this, hit = hits_[static_cast<std::size_t>(index)]] { open(hit); });
}

// Leads a hit to its page. A board goes straight to its panel in the current tenant. Other hits
// need a known route and a target tenant: the current one opens at once, another is switched to
// first.
void AdminWorkspace::open(const AdminSearchHit& hit) {
  if (hit.type == "board") {
    setSelection(AdminRoute::klanten);
    return;
  }
  const auto route = adminRouteFromRawValue(adminSearchHitRoute(hit));
  if (!route || !hit.targetTenant) return;
  const auto show = [this, route = *route, search = hit.searchValue] {
    // Stored before the selection is made, since the page picks the text up while it is being
    // built.
    pendingSearch_[route] = search;
    // setSelection ignores an equal route, so a page that is already open is closed first.
    // Otherwise it would go on without the new search text.
    if (selection_ == route) setSelection(std::nullopt);
    setSelection(route);
  };
  if (*hit.targetTenant == model_->tenantKey()) {
    show();
    return;
  }
  if (!canSwitchTenant()) return;
  const auto tenants = root_->adminTenants();
  const auto it = std::find_if(tenants.begin(), tenants.end(), [&](const auto& t) { return t.tenant == *hit.targetTenant; });
  if (it != tenants.end()) {
    switchTenantTo(*it, show);
    return;
  }
  // Not (yet) listed: the list is read again once; still missing, nothing opens.
  std::shared_ptr<NativeAdminModel> root = root_;
  jobs_.run(
      this,
      [root, key = *hit.targetTenant](std::stop_token stop) { return findTenant(*root, key, stop); },
      [this, show](std::optional<session::LoginTenant> found) {
        if (found) switchTenantTo(*found, show);
      },
      [](std::exception_ptr) {});
}

QString AdminWorkspace::editionTextKey(const QString& key) const {
  return toQString(foundation::editionTextKey(key.toStdString(), setup_.edition == foundation::DesktopBrand::school));
}

QString AdminWorkspace::editionText(const QString& key, const QVariantMap& params) const {
  return text(editionTextKey(key), params);
}

QString AdminWorkspace::text(const QString& key, const QVariantMap& params) const {
  foundation::TextParams values;
  // Parameters go in as text: the number 3 becomes "3", and a value that QVariant cannot turn into
  // text becomes an empty string.
  for (auto it = params.begin(); it != params.end(); ++it) values[it.key().toStdString()] = it.value().toString().toStdString();
  return toQString(texts_.text(key.toStdString(), values));
}

AdminHub& AdminHub::shared() {
  static AdminHub hub;
  return hub;
}

// Returns the workspace, making it first if a maker is waiting and its parent still exists.
// Without either the answer is null.
AdminWorkspace* AdminHub::adminWorkspace() const {
  if (workspace_.isNull() && maker_ && !makerParent_.isNull()) {
    // Made on this read; the value the views were told of is this one.
    auto* self = const_cast<AdminHub*>(this);
    // The maker is taken out and dropped before it runs. Should it read adminWorkspace itself,
    // that read finds no maker and gets null, where it would otherwise start making a second
    // workspace.
    const Maker maker = std::move(self->maker_);
    // Read before dropMaker, which clears makerParent_.
    QObject* parent = makerParent_.data();
    self->dropMaker();
    self->hold(maker(parent));
  }
  return workspace_.data();
}

void AdminHub::setWorkspace(AdminWorkspace* workspace) {
  // A workspace given directly replaces a waiting maker, which would otherwise make another one
  // once this workspace is gone.
  dropMaker();
  if (workspace_ == workspace) return;
  hold(workspace);
  Q_EMIT workspaceChanged();
}

// Lets go of the current workspace and stores how to make the next. The change is announced
// although nothing is made yet: a view that reads the workspace in response sets the making off. A
// null parent or an empty maker leaves the hub without a workspace.
void AdminHub::setWorkspaceMaker(QObject* parent, Maker maker) {
  dropMaker();
  hold(nullptr);
  if (parent != nullptr && maker) {
    makerParent_ = parent;
    maker_ = std::move(maker);
    // A window that goes before its workspace was made takes the maker along.
    connect(parent, &QObject::destroyed, this, [this, parent] {
      // A QPointer to the dying object already reads null when destroyed is sent, so null is
      // accepted beside the pointer itself. A different parent set since then is left alone.
      if (makerParent_.isNull() || makerParent_.data() == parent) {
        dropMaker();
        Q_EMIT workspaceChanged();
      }
    });
  }
  Q_EMIT workspaceChanged();
}

void AdminHub::hold(AdminWorkspace* workspace) {
  // The hub must stop listening to the former workspace, or its end would still be reported after
  // another has taken its place. hold announces nothing on a change; that is left to its callers.
  if (workspace_) disconnect(workspace_.data(), &QObject::destroyed, this, nullptr);
  workspace_ = workspace;
  // The views let go of a workspace that goes before they do.
  if (workspace_)
    connect(workspace_.data(), &QObject::destroyed, this, [this, gone = workspace] {
      if (workspace_.isNull() || workspace_.data() == gone) {
        workspace_.clear();
        Q_EMIT workspaceChanged();
      }
    });
}

// Ends the watch on the parent along with the maker. If the connection stayed, the parent's end
// would send workspaceChanged for a maker that is no longer there.
void AdminHub::dropMaker() {
  if (makerParent_) disconnect(makerParent_.data(), &QObject::destroyed, this, nullptr);
  makerParent_.clear();
  maker_ = nullptr;
}

}  // namespace corvane::app::admin
