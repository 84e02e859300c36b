/*
 * Runs the tenants screen: the list, the sections of one tenant, the setup wizard and the editor
 * for one form of a tenant. Opening the editor loads the record in a job and fills the field
 * values, login domains and retention entries; the setters change these and note the key in
 * dirty_, and save() builds the written values from both. After a save or a key rotation, a stored
 * tenant is loaded again, so the editor shows what the backend holds. Load numbers from loads_ let
 * a callback recognise that its editor was closed or replaced. While saving_ is set, opening,
 * closing and editing are refused.
 */
#include "admin/tenants/tenants_screen_model.h"

#include <algorithm>
#include <utility>

#include <QUrl>

#include "admin/model/native_tenant_model.h"
#include "admin/shell/admin_tenants_model.h"
#include "admin/shell/admin_texts.h"
#include "admin/shell/admin_workspace.h"
#include "admin/tenants/tenant_editor_values.h"
#include "admin/tenants/tenant_setup_model.h"
#include "admin/values/admin_text.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/native_brand.h"
#include "rendering/url_opener.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// These two kinds hold a Boolean. setValue() relies on this to choose the stored type, and to
// decide whether the rows must be announced as changed.
bool isFlagField(const TenantFormField& field) { return field.kind == "boolean" || field.kind == "provider"; }

// The text a field shows for a stored value.
std::string shownValue(const JSONValue* value) {
  if (!value || value->isNull()) return {};
  if (const auto* text = value->stringValue()) return *text;
  // A number shows as its JSON text, so 12 becomes "12".
  if (value->isNumber()) return value->jsonString();
  // Booleans, lists and maps give no text; a Boolean reaches the view through "checked" instead.
  return {};
}

}  // namespace

// What the load job brings back. An empty `record` means that nothing is stored for this form yet.
// A failure to read the schools travels in `schoolError` beside the record, so it does not cost
// the whole load.
struct TenantsScreenModel::Loaded {
  std::optional<NativeTenantRecord> record;
  std::vector<AdminSchool> schools;
  std::optional<std::string> schoolError;
};

TenantsScreenModel::TenantsScreenModel(AdminWorkspace& workspace, QObject* parent)
    : QObject(parent),
      workspace_(workspace),
      model_(workspace.tenantModel()),
      admin_(workspace.model()),
      texts_(workspace.texts()),
      schoolEdition_(workspace.setup().edition == foundation::DesktopBrand::school) {
  list_ = new AdminTenantsModel(model_, admin_, texts_, schoolEdition_, this);
  if (model_.canOpen()) list_->load();
  // The list is read again after each successful save, so a changed title or a new tenant appears
  // there.
  connect(this, &TenantsScreenModel::saved, list_, &AdminTenantsModel::load);
  // The sections show the tenant as the list read it last.
  connect(list_, &AdminTenantsModel::rowsChanged, this, [this] {
    // Without open sections there is nothing to refresh.
    if (sectionsSource_) Q_EMIT sectionsChanged();
  });
}

QString TenantsScreenModel::toSectionsID() const {
  return sectionsSource_ ? toQString(sectionsSource_->id) : QString();
}

// Keeps a copy of the record, so the sections survive a reload of the list. An unknown id leaves
// the open sections as they are.
void TenantsScreenModel::openSections(const QString& tenantID) {
  for (const auto& record : model_.tenants())
    if (record.id == tenantID.toStdString()) {
      sectionsSource_ = record;
      Q_EMIT sectionsChanged();
      return;
    }
}

void TenantsScreenModel::closeSections() {
  if (!sectionsSource_) return;
  sectionsSource_.reset();
  Q_EMIT sectionsChanged();
}

QVariantMap TenantsScreenModel::sections() const {
  if (!sectionsSource_) return {};
  // Starts from the copy taken at opening and prefers the record the list holds now. If the tenant
  // is no longer in the list, the copy is still shown.
  NativeTenantRecord current = *sectionsSource_;
  for (const auto& record : model_.tenants())
    if (record.id == current.id) current = record;
  QVariantList forms;
  for (const auto& form : usableForms())
    forms.push_back(QVariantMap{{"id", toQString(form.id)}, {"title", text(form.title)}});
  return QVariantMap{{"id", toQString(current.id)},
                     {"title", toQString(tenantTitle(current.data))},
                     {"active", isPublishedRecord(current.data)},
                     {"canSwitchActive", list_->canSwitchActive()},
                     {"forms", forms}};
}

TenantsScreenModel::~TenantsScreenModel() = default;

// The address depends on the edition this workspace is set up for. An edition without a brand
// gives an empty text, and openLicenceTerms() then does nothing.
QString TenantsScreenModel::licenceTermsURL() const {
  const auto brand = foundation::NativeBrand::fromRawValue(foundation::rawValue(workspace_.setup().edition));
  return brand ? toQString(brand->licenceTermsURL()) : QString();
}

void TenantsScreenModel::openLicenceTerms() const {
  const QString address = licenceTermsURL();
  // Strict parsing turns a malformed address into an invalid URL instead of having Qt correct it.
  if (!address.isEmpty()) rendering::UrlOpener::system().open(QUrl(address, QUrl::StrictMode));
}

QObject* TenantsScreenModel::list() const { return list_; }
// Also requires the "tenants" form to exist, which openCreate() relies on when it sets form_.
bool TenantsScreenModel::canCreate() const { return model_.isSuper() && formWithID(model_.forms(), "tenants"); }
bool TenantsScreenModel::canSetUp() const { return model_.isSuper(); }
QObject* TenantsScreenModel::setup() const { return setup_.data(); }

void TenantsScreenModel::openSetup() {
  // One wizard at a time, and not beside an open editor.
  if (!canSetUp() || setup_ || editing_) return;
  setup_ = new TenantSetupModel(model_, admin_, texts_, this);
  setup_->loadCustomers();
  Q_EMIT setupChanged();
}

void TenantsScreenModel::closeSetup() {
  // A running setup call keeps the wizard open, so its outcome can still be shown.
  if (setup_ && setup_->busy()) return;
  if (!dropSheet(setup_)) return;
  Q_EMIT setupChanged();
  // The setup steps run on the backend without passing through the list, so the list has to be
  // read again.
  list_->load();
}

QString TenantsScreenModel::text(const std::string& key) const { return toQString(texts_.text(key)); }

// Without super rights, forms marked `superOnly` and the subscription form are left out. The order
// of the model's forms is kept, which matters because openEditor() takes the first one when no
// form is named.
std::vector<TenantFormSchema> TenantsScreenModel::usableForms() const {
  std::vector<TenantFormSchema> out;
  for (const auto& form : model_.forms())
    if (model_.isSuper() || (!form.superOnly && form.id != "abonnementen")) out.push_back(form);
  return out;
}

QString TenantsScreenModel::editorTitle() const {
  if (!form_) return {};
  // A new tenant has no name yet, so it gets a fixed title. Otherwise the form's title is followed
  // by " · " and the tenant's title, or stands alone when that is empty.
  if (creating() && form_->id == "tenants") return text("ADMIN.TENANTS.NEW");
  const std::string title = tenantTitle(tenant_.data);
  return text(form_->title) + (title.empty() ? QString() : QStringLiteral(" · ") + toQString(title));
}

QVariantList TenantsScreenModel::editorForms() const {
  QVariantList out;
  // While a new tenant is being created there is no stored tenant whose other forms could be
  // opened, so no forms are offered.
  if (!editing_ || (creating() && form_ && form_->id == "tenants" && tenant_.id.empty())) return out;
  for (const auto& form : usableForms())
    out.push_back(QVariantMap{{"id", toQString(form.id)}, {"title", text(form.title)}});
  return out;
}

QVariantList TenantsScreenModel::fields() const {
  QVariantList out;
  if (!form_) return out;
  for (const auto& field : form_->fields) {
    QVariantList options;
    for (const auto& option : field.options.value_or(std::vector<TenantFormOption>{}))
      options.push_back(QVariantMap{{"value", toQString(option.value)}, {"label", toQString(option.label)}});
    const auto* value = values_.member(field.key);
    // A secret gives the view two things: "hint" is the mask of the stored value, "value" only
    // what was typed in this session.
    const bool secret = field.kind == "secret";
    // A stored secret shows only as its mask; what is typed stays typed.
    const std::string stored = previous_ ? previous_->data.string(field.key).value_or("") : std::string();
    // An untouched secret shows an empty value, even though values_ may hold the stored one. Once
    // its key is in dirty_, the typed text shows. Other kinds show their value either way.
    const std::string shown = !secret ? shownValue(value) : dirty_.contains(field.key) ? shownValue(value) : std::string();
    out.push_back(QVariantMap{
        {"key", toQString(field.key)},
        {"label", text(field.label)},
        {"kind", toQString(field.kind)},
        {"required", field.required},
        // Fixed once stored; a subscription only for platform staff.
        {"locked", (field.immutable && !creating()) || (form_->id == "abonnementen" && !model_.isSuper())},
        {"value", toQString(shown)},
        {"secret", secret},
        {"hint", secret ? toQString(maskedSecret(stored)) : QString()},
        {"checked", value && value->isBool() && *value->boolValue()},
        {"options", options},
    });
  }
  return out;
}

QVariantList TenantsScreenModel::domains() const {
  QVariantList out;
  // domains_ is filled from the record whatever the form, so this check keeps the domains out of
  // forms that do not show them.
  if (!showsDomains()) return out;
  for (const auto& entry : domains_)
    out.push_back(QVariantMap{{"domain", toQString(domainValue(entry, "domein"))},
                              {"accountType", toQString(domainAccountType(entry))},
                              {"schoolId", toQString(domainValue(entry, "schoolId"))}});
  return out;
}

QVariantList TenantsScreenModel::accountTypes() const {
  QVariantList out;
  for (const auto& option : accountTypeOptions(schoolEdition_))
    out.push_back(QVariantMap{{"value", toQString(option.value)}, {"label", text(option.textKey)}});
  return out;
}

QVariantList TenantsScreenModel::schoolOptions() const {
  // The first option has an empty value and stands for all schools; it is there even when the
  // schools could not be loaded.
  QVariantList out{QVariantMap{{"value", QString()}, {"label", text("KENNISBANK.ALL")}}};
  for (const auto& [id, name] : schools_) out.push_back(QVariantMap{{"value", toQString(id)}, {"label", toQString(name)}});
  return out;
}

QVariantList TenantsScreenModel::retention() const {
  QVariantList out;
  if (!showsRetention()) return out;
  for (const auto& entry : retention_)
    out.push_back(QVariantMap{{"label", text(retentionCollectionLabelKey(entry))}, {"period", toQString(retentionPeriod(entry))}});
  return out;
}

QVariantList TenantsScreenModel::retentionPeriodOptions() const {
  QVariantList out;
  for (const auto& option : retentionPeriods())
    out.push_back(QVariantMap{{"value", toQString(option.value)}, {"label", text(option.textKey)}});
  return out;
}

// The order matters: form_ is checked before it is read. A stored record needs at least one key in
// dirty_, while a form with nothing stored can be saved untouched once it is complete.
bool TenantsScreenModel::canSave() const {
  if (!editing_ || editorLoading_ || saving_ || !form_) return false;
  // Only platform staff change a subscription.
  if (form_->id == "abonnementen" && !model_.isSuper()) return false;
  if (!isFormComplete(*form_, values_)) return false;
  // A new tenant has to pass this check on top of the form's own completeness.
  if (creating() && form_->id == "tenants" && !isValidTenantRecord(values_)) return false;
  // A stored record is written only once something was changed.
  return !previous_ || !dirty_.empty();
}

void TenantsScreenModel::openEditor(const QString& tenantID, const QString& formID) {
  if (saving_) return;
  // Held in a local so that the iterator found below and the end it is compared with belong to the
  // same list.
  const auto tenants = model_.tenants();
  const auto tenant = std::find_if(tenants.begin(), tenants.end(),
                                   [&](const NativeTenantRecord& r) { return r.id == tenantID.toStdString(); });
  if (tenant == tenants.end()) return;
  const auto forms = usableForms();
  // An empty form id means the first usable form. With no usable forms, begin() equals end() and
  // the check below returns.
  const auto form = formID.isEmpty() ? forms.begin()
                                     : std::find_if(forms.begin(), forms.end(), [&](const TenantFormSchema& f) {
                                         return f.id == formID.toStdString();
                                       });
  if (form == forms.end()) return;
  startLoad(*tenant, *form);
}

// Clears the content of the editor but leaves tenant_, form_ and the flags to the caller.
// startLoad() depends on that, because its arguments may be tenant_ and *form_ themselves.
void TenantsScreenModel::emptyEditor() {
  previous_.reset();
  values_ = JSONValue::object();
  domains_.clear();
  retention_.clear();
  schools_.clear();
  schoolError_.clear();
  dirty_.clear();
  editorError_.clear();
}

void TenantsScreenModel::openCreate() {
  if (saving_ || !canCreate()) return;
  // A load still running for another tenant becomes stale and cannot fill the new form. Its
  // callback then no longer clears editorLoading_, which is why that is done below.
  loads_.drop();
  // The empty id marks a tenant that is not stored yet; save() later uses it to decide whether to
  // reload or to close the editor.
  tenant_ = {};
  form_ = formWithID(model_.forms(), "tenants");
  emptyEditor();
  editing_ = true;
  editorLoading_ = false;
  Q_EMIT editorChanged();
  Q_EMIT rowsChanged();
}

// Callable with the editor's own tenant_ and *form_, as after a save. The job gets copies of both,
// so later changes to the editor do not reach it.
void TenantsScreenModel::startLoad(const NativeTenantRecord& tenant, const TenantFormSchema& form) {
  // A new number makes every earlier load stale: when two forms are opened in quick succession,
  // only the second one's answer is taken.
  const int load = loads_.start();
  tenant_ = tenant;
  form_ = form;
  emptyEditor();
  rotationAsked_ = false;
  saved_ = false;
  editing_ = true;
  editorLoading_ = true;
  Q_EMIT editorChanged();
  Q_EMIT rowsChanged();
  NativeTenantModel* model = &model_;
  jobs_.run(
      this,
      [model, tenant, form](std::stop_token stop) {
        Loaded loaded;
        loaded.record = model->loadRecord(form, tenant, stop);
        // Only this form has login domains, and the schools serve as choices for them.
        if (form.id == "tenants") {
          try {
            loaded.schools = model->loadSchools(tenant, stop);
          } catch (const std::exception& failure) {
            loaded.schoolError = foundation::nativeErrorMessage(failure);
          }
        }
        return loaded;
      },
      [this, load](Loaded loaded) {
        // The editor was closed or has moved on to another load, which looks after editorLoading_
        // itself.
        if (!loads_.current(load)) return;
        editorLoading_ = false;
        previous_ = loaded.record;
        // With no stored record the form is filled from an empty object, so it opens blank and
        // ready to be filled in.
        const JSONValue record = previous_ ? previous_->data : JSONValue::object();
        values_ = tenantFormValues(*form_, record);
        domains_ = listOfMaps(record, "domeinen");
        retention_ = retentionOf(record);
        // Appending gives no duplicates, because emptyEditor() cleared the list when this load
        // began.
        for (const auto& school : loaded.schools) schools_.emplace_back(school.id, school.name);
        // The form stays usable; the domains' school pickers are off.
        schoolError_ = toQString(loaded.schoolError.value_or(""));
        // Passes the mark on once. After a save, savedAfterLoad_ is true, startLoad() sets saved_
        // to false, and this line sets it to true again; the next ordinary load finds the mark
        // cleared and shows no saved notice.
        saved_ = std::exchange(savedAfterLoad_, false);
        Q_EMIT editorChanged();
  Q_EMIT rowsChanged();
      },
      [this, load](std::exception_ptr failure) {
        if (!loads_.current(load)) return;
        editorLoading_ = false;
        savedAfterLoad_ = false;
        editorError_ = toQString(texts_.text("ADMIN.LOAD_FAILED", {{"reason", foundation::nativeErrorMessage(failure)}}));
        // editing_ stays true, so the editor remains open with the error, while canSave() refuses
        // without a form.
        form_.reset();  // nothing to edit
        Q_EMIT editorChanged();
  Q_EMIT rowsChanged();
      });
}

void TenantsScreenModel::closeEditor() {
  if (saving_) return;
  // Makes a pending load stale, so it cannot refill the closed editor. Its callback returns early,
  // so editorLoading_ is reset here.
  loads_.drop();
  editing_ = false;
  editorLoading_ = false;
  form_.reset();
  previous_.reset();
  editorError_.clear();
  Q_EMIT editorChanged();
  Q_EMIT rowsChanged();
}

void TenantsScreenModel::setValue(const QString& key, const QVariant& value) {
  if (!form_ || saving_) return;
  const auto field = std::find_if(form_->fields.begin(), form_->fields.end(),
                                  [&](const TenantFormField& f) { return f.key == key.toStdString(); });
  // An immutable field takes a value only while its record is being created. Keys outside the
  // current form are ignored.
  if (field == form_->fields.end() || (field->immutable && !creating())) return;
  values_[field->key] = isFlagField(*field) ? JSONValue(value.toBool()) : JSONValue(value.toString().toStdString());
  // A key stays dirty even when the old value is typed back, since nothing is compared with the
  // stored record. The next load clears it.
  dirty_.insert(field->key);
  saved_ = false;
  Q_EMIT editorChanged();
  // Typed text announces only the editor, not the rows, on each keystroke; a switch or a choice
  // announces both.
  if (isFlagField(*field) || field->kind == "choice") Q_EMIT rowsChanged();
}

void TenantsScreenModel::addDomain() {
  if (!showsDomains() || saving_) return;
  domains_.push_back(newLoginDomain());
  // The domains are not an ordinary field value, so the list is marked under its own key, which
  // canSave() and saveValues() look for.
  dirty_.insert("domeinen");
  Q_EMIT editorChanged();
  Q_EMIT rowsChanged();
}

void TenantsScreenModel::removeDomain(int index) {
  // With three domains the indexes 0 to 2 are accepted; -1 and 3 are ignored, since erasing
  // outside the list would be undefined.
  if (!showsDomains() || saving_ || index < 0 || index >= static_cast<int>(domains_.size())) return;
  domains_.erase(domains_.begin() + index);
  dirty_.insert("domeinen");
  Q_EMIT editorChanged();
  Q_EMIT rowsChanged();
}

void TenantsScreenModel::setDomainValue(int index, const QString& key, const QString& value) {
  // The view may set these three keys of an entry and no others.
  static const std::set<std::string, std::less<>> keys{"domein", "accountType", "schoolId"};
  if (!showsDomains() || saving_ || index < 0 || index >= static_cast<int>(domains_.size()) ||
      !keys.contains(key.toStdString()))
    return;
  domains_[static_cast<std::size_t>(index)] =
      withValue(domains_[static_cast<std::size_t>(index)], key.toStdString(), value.toStdString());
  dirty_.insert("domeinen");
  Q_EMIT editorChanged();
  // The domain name is typed text and announces only the editor; the account type and the school
  // are choices and announce the rows too.
  if (key != "domein") Q_EMIT rowsChanged();
}

void TenantsScreenModel::setRetentionPeriod(int index, const QString& value) {
  if (!showsRetention() || saving_ || index < 0 || index >= static_cast<int>(retention_.size())) return;
  retention_[static_cast<std::size_t>(index)] =
      withValue(retention_[static_cast<std::size_t>(index)], "retentie", value.toStdString());
  // Makes canSave() true for a stored record; saveValues() itself writes the periods without
  // looking at this mark.
  dirty_.insert("bewaartermijn");
  Q_EMIT editorChanged();
  Q_EMIT rowsChanged();
}

JSONValue TenantsScreenModel::saveValues() const {
  if (!form_) return JSONValue::object();
  // The values typed, the set of changed keys and whether a record exists together decide what is
  // written for the fields.
  JSONValue out = tenantFormSaveValues(*form_, values_, dirty_, previous_.has_value());
  // The domains are written as a whole list, not entry by entry. If just the name of a stored
  // tenant was changed, this step adds nothing; if one domain was edited, all of them go along.
  if (form_->id == "tenants" && (creating() || dirty_.contains("domeinen")))
    out["domeinen"] = JSONValue(JSONValue::Array(domains_));
  // The retention form always sends its full list, including the entries left unchanged.
  if (form_->id == "dataRetentie") out["bewaartermijn"] = JSONValue(JSONValue::Array(retention_));
  return out;
}

void TenantsScreenModel::save() {
  if (!canSave()) return;
  saving_ = true;
  editorError_.clear();
  Q_EMIT editorChanged();
  Q_EMIT rowsChanged();
  // Collected before the job starts, so the job works on fixed values and does not read the
  // editor.
  const JSONValue values = saveValues();
  // A new tenant is the record of its own key.
  NativeTenantRecord tenant = tenant_;
  if (creating() && form_->id == "tenants") tenant.data = JSONValue::object({{"tenant", values.string("tenant").value_or("")}});
  NativeTenantModel* model = &model_;
  NativeAdminModel* admin = &admin_;
  // Takes the current number without starting a load, so the save belongs to the editor as it is
  // now.
  const int load = loads_.latest();
  const auto failed = [this](const std::string& reason) {
    // The editor stays open with what was typed.
    editorError_ = toQString(texts_.text("ADMIN.SAVE_FAILED", {{"reason", reason}}));
  };
  jobs_.run(
      this,
      [model, admin, form = *form_, tenant, previous = previous_, values](std::stop_token stop) {
        // The write runs within the administration's held operation, as the setup calls do.
        return runHeld(*admin, [&] { return model->save(form, tenant, previous, values, stop); });
      },
      [this, load, failed](bool written) {
        // Comes before the stale check: left set, saving_ would block opening, closing and editing
        // from then on.
        saving_ = false;
        if (!loads_.current(load)) return;
        // A false answer is a refusal rather than an error, so it gets its own text. Nothing is
        // reloaded, and dirty_ keeps the changes for another attempt.
        if (!written) {
          failed(texts_.text("ADMIN.TENANTS.NOT_ALLOWED"));
          Q_EMIT editorChanged();
          Q_EMIT rowsChanged();
          return;
        }
        Q_EMIT saved();
        if (!tenant_.id.empty()) {
          // A record of a stored tenant is read again, then shown as saved;
          // only a new tenant closes the editor.
          savedAfterLoad_ = true;
          // The load replaces previous_ and clears dirty_, so the next save compares with what is
          // now stored, and canSave() is false until something is changed again.
          startLoad(tenant_, *form_);
          return;
        }
        editing_ = false;
        form_.reset();
        Q_EMIT editorChanged();
        Q_EMIT rowsChanged();
      },
      [this, load, failed](std::exception_ptr failure) {
        saving_ = false;
        // The message is shown only in the editor that started the save, while saving_ is cleared
        // in either case.
        if (loads_.current(load)) failed(foundation::nativeErrorMessage(failure));
        Q_EMIT editorChanged();
        Q_EMIT rowsChanged();
      });
}

// Needs a stored record of this form, so previous_ can be dereferenced wherever this returned
// true.
bool TenantsScreenModel::showsRotation() const {
  return model_.isSuper() && editing_ && form_ && form_->id == "apiSleutels" && previous_.has_value();
}

bool TenantsScreenModel::canRotate() const {
  // Unsaved changes block the rotation, because the reload that follows it would discard them.
  // showsRotation() stands first since it guarantees the record read at the end.
  return showsRotation() && !editorLoading_ && !saving_ && !admin_.busy() && dirty_.empty() &&
         canRotateOpenAIKey(previous_->data);
}

// Two lines for the confirmation: the tenant's title, then the project id from the stored record.
// The second line is empty when no id is stored.
QString TenantsScreenModel::rotationMessage() const {
  if (!previous_) return {};
  return toQString(tenantTitle(tenant_.data)) + QStringLiteral("\n") + toQString(previous_->data.string("openAiProjectId").value_or(""));
}

// First half of a two-step action: this only raises the question, and rotateKey() does the work
// once it is confirmed.
void TenantsScreenModel::askRotation() {
  if (!canRotate()) return;
  rotationAsked_ = true;
  Q_EMIT editorChanged();
}

void TenantsScreenModel::cancelRotation() {
  rotationAsked_ = false;
  Q_EMIT editorChanged();
}

void TenantsScreenModel::rotateKey() {
  rotationAsked_ = false;
  // Checked again, because the administration may have become busy or a field may have been edited
  // since the question was asked. The question closes either way.
  if (!canRotate()) {
    Q_EMIT editorChanged();
    return;
  }
  saving_ = true;
  editorError_.clear();
  Q_EMIT editorChanged();
  NativeTenantModel* model = &model_;
  NativeAdminModel* admin = &admin_;
  const int load = loads_.latest();
  jobs_.run(
      this,
      [model, admin, record = *previous_, tenant = tenant_.data](std::stop_token stop) {
        // The key itself stays in the record: the request names it by its digest.
        return runHeld(*admin, [&] { return model->rotateOpenAIKey(record.id, record.data, tenant, stop); });
      },
      [this, load](bool rotated) {
        // Cleared before the stale check, as in save(), so that the editor does not stay blocked.
        saving_ = false;
        if (!loads_.current(load)) return;
        if (!rotated) {
          editorError_ = toQString(texts_.text("ADMIN.TENANTS.NOT_ALLOWED"));
          Q_EMIT editorChanged();
          return;
        }
        // Read again (the record now holds the new key), then shown as saved.
        savedAfterLoad_ = true;
        // Needed before any further edit: previous_ and values_ still hold the old key until this
        // load has finished.
        startLoad(tenant_, *form_);
      },
      [this, load](std::exception_ptr failure) {
        saving_ = false;
        if (loads_.current(load)) editorError_ = toQString(foundation::nativeErrorMessage(failure));
        Q_EMIT editorChanged();
      });
}

}  // namespace corvane::app::admin
