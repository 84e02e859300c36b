#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include "admin/model/native_admin_model.h"
#include "admin/model/native_content_models.h"
#include "admin/shell/admin_directory.h"
#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_texts.h"
#include "admin/values/admin_route.h"
#include "admin/values/tenant_forms.h"
#include "session/signed_in_context.h"

namespace corvane::foundation {
class FunctionGateway;
}
namespace corvane::backend {
class Backend;
}

namespace corvane::app::admin {

class AdminOrganizationModel;
class AdminTenantsModel;
class NativeTenantModel;

// The administration area of one window: the administration model of the
// tenant being administered, who is looking, the overview's tiles and
// their filter, the directory search, the selected route and its panel, and
// the switch to another tenant for platform administrators.
class AdminWorkspace final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(bool showsEmptyState READ showsEmptyState NOTIFY sectionsChanged)
  Q_PROPERTY(QString emptyStateText READ emptyStateText NOTIFY sectionsChanged)
  Q_PROPERTY(QString selection READ selection NOTIFY selectionChanged)
  Q_PROPERTY(QString selectionTitle READ selectionTitle NOTIFY selectionChanged)
  Q_PROPERTY(QString screen READ screen NOTIFY selectionChanged)
  Q_PROPERTY(QObject* organization READ organization NOTIFY selectionChanged)
  Q_PROPERTY(QObject* tenantList READ tenantList NOTIFY selectionChanged)
  // The view and model of a route whose screen an area registered
  // (admin_screens.h); empty and null for the other screens.
  Q_PROPERTY(QString screenSource READ screenSource NOTIFY selectionChanged)
  Q_PROPERTY(QObject* screenModel READ screenModel NOTIFY selectionChanged)
  Q_PROPERTY(QString tenantKey READ tenantKey NOTIFY tenantChanged)
  Q_PROPERTY(QString tenantTitle READ tenantTitle NOTIFY tenantChanged)
  // The administered tenant's title when it is not the signed-in one (or is
  // the central one), else the selected school's name.
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY subtitleChanged)
  Q_PROPERTY(QVariantList tenants READ tenants NOTIFY tenantsChanged)
  Q_PROPERTY(bool canSwitchTenant READ canSwitchTenant NOTIFY tenantsChanged)
  Q_PROPERTY(QString tenantError READ tenantError NOTIFY tenantErrorChanged)
  Q_PROPERTY(QString modelError READ modelError NOTIFY messagesChanged)
  Q_PROPERTY(QString modelNotice READ modelNotice NOTIFY messagesChanged)
  Q_PROPERTY(bool searchOffered READ searchOffered NOTIFY tenantChanged)
  Q_PROPERTY(bool showsResults READ showsResults NOTIFY searchChanged)
  Q_PROPERTY(bool searching READ searching NOTIFY searchChanged)
  Q_PROPERTY(bool searchFailed READ searchFailed NOTIFY searchChanged)
  Q_PROPERTY(QVariantList hits READ hits NOTIFY searchChanged)
  // This month's unseen budget alerts (the chats tile's badge).
  Q_PROPERTY(qint64 budgetAlerts READ budgetAlerts NOTIFY sectionsChanged)
  // The sidebar's sections: those of the overview, whatever its filter.
  Q_PROPERTY(QVariantList sidebar READ sidebar NOTIFY sectionsChanged)
  // True from a tenant switch's start until the new tenant's data is in.
  Q_PROPERTY(bool switchingTenant READ switchingTenant NOTIFY switchingTenantChanged)
  // The school picker: shown with two or more schools (or one, for who may
  // switch tenants); its items ({id, name}), the all-schools item (empty id)
  // first for a central super administrator; the selected school's id.
  Q_PROPERTY(bool showsSchoolPicker READ showsSchoolPicker NOTIFY schoolsChanged)
  Q_PROPERTY(QVariantList schoolChoices READ schoolChoices NOTIFY schoolsChanged)
  Q_PROPERTY(QString schoolID READ schoolID WRITE setSchoolID NOTIFY schoolsChanged)
  Q_PROPERTY(QString schoolPickerLabel READ schoolPickerLabel CONSTANT)
  // A teacher who is no administrator, on their own lesson groups: the
  // lesson groups are the one page (no overview, no way back, no search).
  Q_PROPERTY(bool ownLessonGroups READ ownLessonGroups CONSTANT)
  // Whether the shown screen (its editor, the organisation's editor) holds
  // edits not saved yet: read when the window is about to leave them
  // behind (quitting, signing out; see UnsavedEdits, which holds this).
  Q_PROPERTY(bool dirty READ dirty NOTIFY selectionChanged)

 public:
  struct Setup {
    session::SignedInContext context;
    backend::Backend* backend = nullptr;
    foundation::FunctionGateway* gateway = nullptr;
    std::string language = "nl";
    foundation::DesktopBrand edition = foundation::DesktopBrand::school;
  };

  explicit AdminWorkspace(Setup setup, QObject* parent = nullptr);
  ~AdminWorkspace() override;

  QVariantList sections() const;
  QString query() const { return query_; }
  void setQuery(const QString& query);
  bool showsEmptyState() const;
  QString emptyStateText() const;
  QString selection() const;
  QString selectionTitle() const;
  // "overview", "organization", "tenants", "centralKnowledge", "registered"
  // (an area's screen, see admin_screens.h) or "unavailable".
  QString screen() const;
  QString screenSource() const;
  QObject* screenModel() const;
  QObject* organization() const;
  // The environments screen of the routes "omgeving" and "omgevingen".
  QObject* tenantList() const;
  QString tenantKey() const { return QString::fromStdString(model_->tenantKey()); }
  QString tenantTitle() const;
  QString subtitle() const;
  QVariantList tenants() const;
  bool canSwitchTenant() const;
  QString tenantError() const { return tenantError_; }
  QString modelError() const;
  QString modelNotice() const;
  bool searchOffered() const;
  bool showsResults() const;
  bool searching() const { return searching_; }
  bool searchFailed() const { return searchFailed_; }
  QVariantList hits() const;
  QVariantList sidebar() const;
  bool switchingTenant() const { return switching_; }
  bool showsSchoolPicker() const;
  QVariantList schoolChoices() const;
  QString schoolID() const;
  // Only a school of the picker's items is taken.
  void setSchoolID(const QString& id);
  QString schoolPickerLabel() const;
  // The choice of every school (every location outside the school edition).
  QString allSchoolsLabel() const;
  bool ownLessonGroups() const { return ownLessons_; }
  bool dirty() const;

  Q_INVOKABLE QString text(const QString& key, const QVariantMap& params = {}) const;
  // The key of a text the organisation editions say in words of their own
  // (foundation::editionTextKey): the screens' texts about the staff.
  Q_INVOKABLE QString editionTextKey(const QString& key) const;
  // The text of that key: a text about the staff in the edition's words.
  Q_INVOKABLE QString editionText(const QString& key, const QVariantMap& params = {}) const;
  Q_INVOKABLE void select(const QString& route);
  Q_INVOKABLE void showOverview();
  // A school's branding or document templates ("school-branding",
  // "school-templates") as a page above the schools; only from there.
  Q_INVOKABLE void openSchoolDetail(const QString& route, const QString& schoolID);
  // The page below: the panel under a detail page, else the overview.
  Q_INVOKABLE void back();
  Q_INVOKABLE void retrySearch();
  Q_INVOKABLE void openHit(int index);
  // A tenant of the list; an unknown key sets tenantError and changes
  // nothing. See switchTenantTo.
  Q_INVOKABLE void switchTenant(const QString& key);
  // The message bar's close: the model's error and notice go.
  Q_INVOKABLE void clearMessages();

  // For the views and tests.
  NativeAdminModel& model() { return *model_; }
  // The knowledge and published content of the administered tenant;
  // replaced with the administration model by a tenant switch.
  NativeKnowledgeModel& knowledge() { return *knowledge_; }
  PublishedContentModel& inspiration() { return *inspiration_; }
  // The tenant administration of the signed-in user; never replaced.
  NativeTenantModel& tenantModel() { return *tenantModel_; }
  const AdminAudience& audience() const { return audience_; }
  std::optional<AdminRoute> selectedRoute() const { return selection_; }
  const std::vector<AdminRoute>& path() const { return path_; }
  const std::map<AdminRoute, std::int64_t>& counts() const { return counts_; }
  qint64 budgetAlerts() const { return budgetAlerts_; }
  void setSelection(std::optional<AdminRoute> route);
  // Opens the panel of a directory hit, first switching to its tenant when
  // that is another one; a tenant missing from the list is looked up once
  // in a reloaded list (a tenant still missing ends the opening).
  void open(const AdminSearchHit& hit);
  // Makes the models of `target` (through the signed-in tenant's model,
  // which refuses while an operation runs on it) and installs them; keeps
  // the selected route when the new tenant's catalogue has it. Ignored
  // while a switch runs; a failure leaves everything and sets tenantError.
  // `then` runs once it has ended (also when nothing was switched).
  void switchTenantTo(const session::LoginTenant& target, std::function<void()> then = {});
  // For the makers of registered screens.
  const Setup& setup() const { return setup_; }
  const AdminTexts& texts() const { return texts_; }
  // The school whose detail page is shown ("school-branding",
  // "school-templates"); empty on the other pages.
  const std::string& detailSchool() const { return detailSchool_; }
  // The search text a directory hit left for `route`'s screen, once.
  std::string takePendingSearch(AdminRoute route);
  std::string searchKey() const;

 Q_SIGNALS:
  void sectionsChanged();
  void queryChanged();
  void selectionChanged();
  void tenantChanged();
  void subtitleChanged();
  void tenantsChanged();
  void tenantErrorChanged();
  void messagesChanged();
  void searchChanged();
  void switchingTenantChanged();
  void schoolsChanged();

 private:
  // Runs `leave` now, or, with unsaved edits on the shown screen, once the
  // user chose to discard them (the window's question).
  void whenScreenLeft(std::function<void()> leave);

  std::shared_ptr<NativeAdminModel> makeModel(session::LoginTenant tenant);
  void watch(NativeAdminModel& model);
  // Installs `model`; `keep` stays selected when the new audience has it.
  void adopt(std::shared_ptr<NativeAdminModel> model, std::optional<AdminRoute> keep = std::nullopt);
  QVariantList sectionsMap(const std::vector<AdminSection>& sections) const;
  bool offersAllSchools() const;
  void endSwitch();
  AdminAudience audienceFor(const NativeAdminModel& model) const;
  std::vector<AdminSection> visibleSections() const;
  void loadTenantData();
  void restartSearch();
  void runSearch(int generation);
  // A notice belongs to the page that made it: it goes when another page
  // is shown (an error stays until it is closed).
  void dropScreenNotice();
  // Makes (or drops) the model of the registered screen now shown.
  void refreshRegisteredScreen();

  Setup setup_;
  AdminTexts texts_;
  const bool ownLessons_;
  std::vector<TenantFormSchema> forms_;
  std::unique_ptr<AdminServices> services_;
  // The model of the tenant signed in to; switching makes a model of the
  // other tenant and keeps this one for the switch rule.
  std::shared_ptr<NativeAdminModel> root_;
  std::shared_ptr<NativeAdminModel> model_;
  // Every model made, kept while screens and jobs may still hold it.
  std::vector<std::shared_ptr<NativeAdminModel>> models_;
  std::shared_ptr<NativeKnowledgeModel> knowledge_;
  std::shared_ptr<PublishedContentModel> inspiration_;
  std::vector<std::shared_ptr<void>> contentModels_;
  AdminAudience audience_;
  QString query_;
  std::optional<AdminRoute> selection_;
  std::vector<AdminRoute> path_;  // detail pages above the selection, last on top
  std::string detailSchool_;      // the school the detail pages are of
  std::map<AdminRoute, std::int64_t> counts_;
  std::int64_t budgetAlerts_ = 0;
  std::map<AdminRoute, std::string> pendingSearch_;
  QString tenantError_;
  bool switching_ = false;
  // The generation of the data read for the tenant a switch installed: its
  // end ends the switch (an earlier read's end does not).
  int switchData_ = -1;
  bool allSchoolsChosen_ = false;  // the picker's all-schools item was chosen
  QPointer<AdminOrganizationModel> organization_;
  std::unique_ptr<NativeTenantModel> tenantModel_;
  QPointer<AdminTenantsModel> tenantList_;
  std::optional<AdminRoute> registeredRoute_;  // the route the registered screen is of
  QString screenSource_;
  QPointer<QObject> screenModel_;
  // The screens left for deleteLater that have not gone yet: they go with
  // this workspace's own, before its models.
  std::vector<QPointer<QObject>> retiredScreens_;
  int dataGeneration_ = 0;

  // The directory search.
  std::string runKey_;
  int retry_ = 0;
  int searchGeneration_ = 0;
  bool searching_ = false;
  bool searchFailed_ = false;
  std::vector<AdminSearchHit> hits_;
  QTimer searchDelay_;

  AdminJobs jobs_;  // last: joined before the models go
};

// The workspace of the window, for the views (the QML singleton AdminHub).
class AdminHub final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* workspace READ workspace NOTIFY workspaceChanged)
 public:
  using Maker = std::function<AdminWorkspace*(QObject* parent)>;

  static AdminHub& shared();
  QObject* workspace() const { return adminWorkspace(); }
  // The workspace; a pending maker makes it now.
  AdminWorkspace* adminWorkspace() const;
  // The workspace when it has been made; never makes one.
  AdminWorkspace* madeWorkspace() const { return workspace_.data(); }
  // Held, not owned: it goes with its parent.
  void setWorkspace(AdminWorkspace* workspace);
  // The workspace made on its first read (when the administration area is
  // first opened), as a child of `parent`; the maker goes with the parent.
  // The window's start so does not read the administration's tables or
  // load its tenant's data.
  void setWorkspaceMaker(QObject* parent, Maker maker);
 Q_SIGNALS:
  void workspaceChanged();

 private:
  void hold(AdminWorkspace* workspace);
  void dropMaker();

  QPointer<AdminWorkspace> workspace_;
  QPointer<QObject> makerParent_;
  Maker maker_;
};

}  // namespace corvane::app::admin
