#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "admin/shell/admin_jobs.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/values/tenant_forms.h"
#include "admin/values/tenant_records.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

class AdminWorkspace;
class AdminTenantsModel;
class NativeTenantModel;
class AdminTexts;
class TenantSetupModel;

// The environments screen: the tenant list (search, state, counts, the
// active switch of platform administrators) and the editor of one record
// of a tenant through one of the tenant forms: the tenant record itself
// with its login domains, its subscription, its retention periods. A save
// writes only the keys the user changed and is refused when someone else
// changed one of them meanwhile; the editor then keeps what was typed.
class TenantsScreenModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* list READ list CONSTANT)
  Q_PROPERTY(bool canCreate READ canCreate CONSTANT)
  // The new-tenant wizard while it is open (platform administrators).
  Q_PROPERTY(bool canSetUp READ canSetUp CONSTANT)
  Q_PROPERTY(QObject* setup READ setup NOTIFY setupChanged)
  Q_PROPERTY(bool editing READ editing NOTIFY editorChanged)
  // Whether the open editor holds changed values not saved yet.
  Q_PROPERTY(bool dirty READ dirty NOTIFY editorChanged)
  Q_PROPERTY(bool editorLoading READ editorLoading NOTIFY editorChanged)
  Q_PROPERTY(bool creating READ creating NOTIFY editorChanged)
  Q_PROPERTY(QString editorTitle READ editorTitle NOTIFY editorChanged)
  Q_PROPERTY(QString editorFormID READ editorFormID NOTIFY editorChanged)
  Q_PROPERTY(QString editorTenantID READ editorTenantID NOTIFY editorChanged)
  Q_PROPERTY(QVariantList editorForms READ editorForms NOTIFY editorChanged)
  Q_PROPERTY(QVariantList fields READ fields NOTIFY rowsChanged)
  Q_PROPERTY(bool showsDomains READ showsDomains NOTIFY editorChanged)
  Q_PROPERTY(QVariantList domains READ domains NOTIFY rowsChanged)
  Q_PROPERTY(QVariantList accountTypes READ accountTypes CONSTANT)
  Q_PROPERTY(QVariantList schoolOptions READ schoolOptions NOTIFY rowsChanged)
  // Why the tenant's schools could not be read; the login domains then
  // offer no school choice.
  Q_PROPERTY(QString schoolError READ schoolError NOTIFY editorChanged)
  Q_PROPERTY(bool showsRetention READ showsRetention NOTIFY editorChanged)
  Q_PROPERTY(QVariantList retention READ retention NOTIFY rowsChanged)
  Q_PROPERTY(QVariantList retentionPeriods READ retentionPeriodOptions CONSTANT)
  Q_PROPERTY(bool saving READ saving NOTIFY editorChanged)
  Q_PROPERTY(bool canSave READ canSave NOTIFY editorChanged)
  Q_PROPERTY(QString editorError READ editorError NOTIFY editorChanged)
  // The rotation of the tenant's OpenAI key on its stored API-key record
  // (platform administrators), asked for first; `savedNotice` after it worked.
  Q_PROPERTY(bool showsRotation READ showsRotation NOTIFY editorChanged)
  Q_PROPERTY(bool canRotate READ canRotate NOTIFY editorChanged)
  Q_PROPERTY(bool rotationAsked READ rotationAsked NOTIFY editorChanged)
  Q_PROPERTY(QString rotationMessage READ rotationMessage NOTIFY editorChanged)
  Q_PROPERTY(bool savedNotice READ savedNotice NOTIFY editorChanged)
  // The licence terms of the running edition's website, which a
  // subscription and a new tenant accept.
  Q_PROPERTY(QString licenceTermsURL READ licenceTermsURL CONSTANT)
  // The sections of the tenant a row opened (empty id: none is open), from
  // the fresh list once it reloaded: {"id", "title", "active", "canSwitchActive",
  // "forms": [{"id", "title"}]}, the forms the user may open in the editor.
  Q_PROPERTY(QString sectionsTenantID READ sectionsTenantID NOTIFY sectionsChanged)
  Q_PROPERTY(QVariantMap sections READ sections NOTIFY sectionsChanged)

 public:
  TenantsScreenModel(AdminWorkspace& workspace, QObject* parent = nullptr);
  ~TenantsScreenModel() override;

  QObject* list() const;
  bool canCreate() const;
  bool canSetUp() const;
  QObject* setup() const;
  bool editing() const { return editing_; }
  bool dirty() const { return editing_ && !dirty_.empty(); }
  bool editorLoading() const { return editorLoading_; }
  bool creating() const { return !previous_.has_value(); }
  QString editorTitle() const;
  QString editorFormID() const { return QString::fromStdString(form_ ? form_->id : std::string()); }
  QString editorTenantID() const { return QString::fromStdString(tenant_.id); }
  QVariantList editorForms() const;
  QVariantList fields() const;
  bool showsDomains() const { return form_ && form_->id == "tenants"; }
  QVariantList domains() const;
  QVariantList accountTypes() const;
  QVariantList schoolOptions() const;
  QString schoolError() const { return schoolError_; }
  bool showsRetention() const { return form_ && form_->id == "dataRetentie"; }
  QVariantList retention() const;
  QVariantList retentionPeriodOptions() const;
  bool saving() const { return saving_; }
  bool canSave() const;
  QString editorError() const { return editorError_; }
  bool showsRotation() const;
  bool canRotate() const;
  bool rotationAsked() const { return rotationAsked_; }
  QString rotationMessage() const;
  bool savedNotice() const { return saved_; }
  QString licenceTermsURL() const;
  QString sectionsTenantID() const { return toSectionsID(); }
  QVariantMap sections() const;

  // The tenant's record of `formID` ("tenants" first when the user may
  // use it); a record the tenant lacks yet is made on save.
  Q_INVOKABLE void openEditor(const QString& tenantID, const QString& formID = {});
  // A new tenant record (platform administrators).
  Q_INVOKABLE void openCreate();
  // The sections of one listed tenant: its status, billing and settings.
  Q_INVOKABLE void openSections(const QString& tenantID);
  Q_INVOKABLE void closeSections();
  Q_INVOKABLE void closeEditor();
  // Opens licenceTermsURL in the browser.
  Q_INVOKABLE void openLicenceTerms() const;
  Q_INVOKABLE void setValue(const QString& key, const QVariant& value);
  Q_INVOKABLE void addDomain();
  Q_INVOKABLE void removeDomain(int index);
  Q_INVOKABLE void setDomainValue(int index, const QString& key, const QString& value);
  Q_INVOKABLE void setRetentionPeriod(int index, const QString& value);
  Q_INVOKABLE void save();
  Q_INVOKABLE void askRotation();
  Q_INVOKABLE void cancelRotation();
  // Asks the backend for a new OpenAI key of the record's project; the
  // record is read again after it and the editor shows it saved.
  Q_INVOKABLE void rotateKey();
  Q_INVOKABLE void openSetup();
  // Closes the wizard (not while a setup call runs); the list reloads.
  Q_INVOKABLE void closeSetup();

  // The values a save writes (for the tests as well): the changed fields
  // (every field of a new record), the login domains when new or changed,
  // the retention periods of a retention record always.
  core::JSONValue saveValues() const;

 Q_SIGNALS:
  void editorChanged();
  // The rows of the fields, domains and periods: not for a typed text,
  // which the view's field already shows (its row stays as it is).
  void rowsChanged();
  // A record was written; the list reloads.
  void saved();
  void setupChanged();
  void sectionsChanged();

 private:
  struct Loaded;
  void startLoad(const NativeTenantRecord& tenant, const TenantFormSchema& form);
  // The editor's record, values, lists and messages emptied.
  void emptyEditor();
  std::vector<TenantFormSchema> usableForms() const;
  QString text(const std::string& key) const;
  QString toSectionsID() const;

  AdminWorkspace& workspace_;
  NativeTenantModel& model_;
  // The operation frame of the saves and the key rotation: its busy flag
  // and its access guard.
  NativeAdminModel& admin_;
  const AdminTexts& texts_;
  AdminTenantsModel* list_ = nullptr;
  QPointer<TenantSetupModel> setup_;
  const bool schoolEdition_;

  bool editing_ = false;
  bool editorLoading_ = false;
  bool saving_ = false;
  bool rotationAsked_ = false;
  bool saved_ = false;
  bool savedAfterLoad_ = false;
  QString editorError_;
  AdminLoads loads_;
  NativeTenantRecord tenant_;
  std::optional<TenantFormSchema> form_;
  std::optional<NativeTenantRecord> previous_;
  core::JSONValue values_ = core::JSONValue::object();
  std::vector<core::JSONValue> domains_;
  std::vector<core::JSONValue> retention_;
  std::vector<std::pair<std::string, std::string>> schools_;
  std::set<std::string> dirty_;
  QString schoolError_;
  // The record of the row that opened the sections.
  std::optional<NativeTenantRecord> sectionsSource_;

  AdminJobs jobs_;  // last: joined before the rest goes
};

}  // namespace corvane::app::admin
