#include "admin/model/native_tenant_model.h"

#include <algorithm>

#include "admin/model/admin_records.h"
#include "admin/model/native_admin_model.h"
#include "corvane/backend/document_database.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin {
namespace {

using backend::CollectionPath;
using backend::DocumentPath;
using backend::DocumentValue;
using backend::FieldPath;
using backend::Query;
using backend::Source;
using core::JSONValue;

constexpr std::string_view kCentral = "default";

NativeTenantRecord recordOf(const backend::DocumentSnapshot& document) {
  return {document.id(), document.data ? backend::documentDataToJSON(*document.data) : JSONValue::object()};
}

std::string tenantKey(const NativeTenantRecord& record) { return record.data.string("tenant").value_or(""); }

bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::optional<std::string> subscriptionCustomerId(const JSONValue& subscription) {
  const auto* klant = subscription.member("klant");
  if (!klant || !klant->isArray() || klant->arrayValue()->size() != 1) return std::nullopt;
  const auto& reference = klant->arrayValue()->front();
  const auto id = reference.string("docId");
  if (reference.string("collection") != std::optional<std::string>("klanten") || !id || id->empty() ||
      id->find('/') != std::string::npos)
    return std::nullopt;
  return id;
}

NativeTenantModel::NativeTenantModel(AdminServices& services, session::LoginTenant authTenant,
                                     const session::LoginIdentity& identity, std::optional<std::string_view> formsJSON)
    : services_(services),
      authTenant_(std::move(authTenant)),
      roles_(identity.roles),
      isSuper_(contains(identity.roles, "super")),
      canOpen_(isSuper_ || contains(identity.roles, "badmin")),
      owner_([&] {
        const auto user = services.currentUser();
        return user ? user->uid : std::string();
      }()),
      forms_(formsJSON ? decodeTenantForms(*formsJSON) : std::vector<TenantFormSchema>{}) {}

bool NativeTenantModel::hasRole(std::string_view role) const { return contains(roles_, role); }

std::vector<NativeTenantRecord> NativeTenantModel::tenants() const {
  std::lock_guard lock(mutex_);
  return tenants_;
}
bool NativeTenantModel::loading() const {
  std::lock_guard lock(mutex_);
  return loading_;
}
bool NativeTenantModel::saving() const {
  std::lock_guard lock(mutex_);
  return saving_;
}
std::optional<std::string> NativeTenantModel::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void NativeTenantModel::setObserver(Observer observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

void NativeTenantModel::set(Field field, const std::function<bool()>& change) {
  Observer observer;
  {
    std::lock_guard lock(mutex_);
    if (!change()) return;
    observer = observer_;
  }
  if (observer) observer(field);
}

bool NativeTenantModel::begin(bool& flag) {
  Observer observer;
  {
    std::lock_guard lock(mutex_);
    if (loading_ || saving_) return false;
    flag = true;
    observer = observer_;
  }
  if (observer) observer(&flag == &loading_ ? Field::loading : Field::saving);
  return true;
}

void NativeTenantModel::ensureAccess() const {
  if (!canOpen_ || owner_.empty()) throw AccountLoadFailure::accountMissing();
  const auto user = services_.currentUser();
  if (!user || user->uid != owner_) throw AccountLoadFailure::accountMissing();
  if (user->tenantId.value_or(std::string(kCentral)) != authTenant_.tenantId) throw AccountLoadFailure::accountMissing();
}

std::pair<std::string, std::string> NativeTenantModel::screenTitle() const {
  if (isSuper_ && tenants().size() != 1) return {"PANELS.OMGEVINGEN", "Tenant"};
  return {"ADMIN.POLICY_COMMON.ENVIRONMENT", "Admin"};
}

void NativeTenantModel::loadTenants(std::stop_token stop) {
  // Checked and claimed at once: a second load or a write cannot start in
  // between.
  if (!begin(loading_)) return;
  set(Field::error, [&] { return std::exchange(error_, std::nullopt).has_value(); });
  std::vector<NativeTenantRecord> found;
  try {
    ensureAccess();
    for (const char* status : {"publish", "review"}) {
      auto query = Query(CollectionPath("tenants"))
                       .whereEqualTo(FieldPath("_fl_meta_.env"), DocumentValue("production"))
                       .whereEqualTo(FieldPath("_fl_meta_.schema"), DocumentValue("tenant"))
                       .whereEqualTo(FieldPath("_fl_meta_.status"), DocumentValue(status));
      if (!isSuper_) query = query.whereEqualTo(FieldPath("_fl_meta_.locale"), DocumentValue(authTenant_.tenant));
      const auto answer = global().query(query, Source::server, stop);
      ensureAccess();
      for (const auto& document : answer.documents) found.push_back(recordOf(document));
    }
    std::stable_sort(found.begin(), found.end(), [](const NativeTenantRecord& a, const NativeTenantRecord& b) {
      return compareNames(tenantTitle(a.data), tenantTitle(b.data)) < 0;
    });
  } catch (const std::exception& failure) {
    found.clear();  // a half-loaded list is not shown
    const std::string message = foundation::nativeErrorMessage(failure);
    set(Field::error, [&] { return std::exchange(error_, message) != message; });
  }
  set(Field::tenants, [&] {
    if (tenants_ == found) return false;
    tenants_ = std::move(found);
    return true;
  });
  set(Field::loading, [&] { return std::exchange(loading_, false); });
}

std::optional<NativeTenantRecord> NativeTenantModel::loadRecord(const TenantFormSchema& form,
                                                                const NativeTenantRecord& tenant,
                                                                std::stop_token stop) {
  ensureAccess();
  if (form.superOnly && !isSuper_) throw AccountLoadFailure::accountMissing();
  const std::string key = tenantKey(tenant);
  if (form.id == "tenants") {
    if (!isDocumentID(tenant.id)) throw unavailable("the tenant record's id is not an identifier");
    const auto document = global().get(DocumentPath::fromSegments({"tenants", tenant.id}), Source::server, stop);
    ensureAccess();
    if (!document.exists()) throw unavailable("the tenant record is gone");
    auto record = recordOf(document);
    if (record.data.string("tenant") != key) throw unavailable("the tenant record names another tenant");
    return record;
  }
  auto& database = form.database == std::optional<std::string>("tenant") && key != kCentral && isDocumentID(key)
                       ? services_.database(key)
                       : global();
  const auto answer = database.query(Query(CollectionPath(form.id))
                                         .whereEqualTo(FieldPath("_fl_meta_.env"), DocumentValue("production"))
                                         .whereEqualTo(FieldPath("_fl_meta_.locale"), DocumentValue(key))
                                         .whereEqualTo(FieldPath("_fl_meta_.schema"), DocumentValue(form.schema))
                                         .whereEqualTo(FieldPath("_fl_meta_.status"), DocumentValue("publish"))
                                         .limit(2),
                                     Source::server, stop);
  ensureAccess();
  if (answer.documents.size() > 1) throw unavailable("the tenant has two records of the form");
  if (answer.documents.empty()) return std::nullopt;
  return recordOf(answer.documents.front());
}

std::string NativeTenantModel::customerId(const NativeTenantRecord& tenant, std::stop_token stop) {
  ensureAccess();
  if (!isSuper_ && tenantKey(tenant) != authTenant_.tenant) throw unavailable("another tenant's customer");
  const auto form = formWithID(forms_, "abonnementen");
  if (!form) throw unavailable("no subscription form");
  const auto record = loadRecord(*form, tenant, stop);
  if (!record) throw unavailable("the tenant has no subscription");
  auto id = subscriptionCustomerId(record->data);
  if (!id) throw unavailable("the subscription names no customer");
  return *id;
}

std::vector<AdminSchool> NativeTenantModel::loadCustomers(const NativeTenantRecord& tenant, std::stop_token stop) {
  ensureAccess();
  std::vector<AdminSchool> customers;
  if (isSuper_) {
    const auto answer =
        global().query(Query(CollectionPath("klanten")).orderBy(FieldPath("companyName")), Source::server, stop);
    ensureAccess();
    for (const auto& document : answer.documents) {
      const auto* name = document.get(FieldPath("companyName"));
      customers.push_back({document.id(), name && name->stringValue() ? *name->stringValue() : document.id()});
    }
    return customers;
  }
  const std::string id = customerId(tenant, stop);
  const auto document = global().get(DocumentPath::fromSegments({"klanten", id}), Source::server, stop);
  ensureAccess();
  if (!document.exists()) throw unavailable("the customer is gone");
  const auto* name = document.get(FieldPath("companyName"));
  customers.push_back({id, name && name->stringValue() ? *name->stringValue() : id});
  return customers;
}

NativeTenantCounts NativeTenantModel::loadCounts(const JSONValue& tenant, std::stop_token stop) {
  ensureAccess();
  const std::string key = tenant.string("tenant").value_or("");
  if (!isSuper_ && key != authTenant_.tenant) throw unavailable("another tenant's counts");
  if (key != kCentral && !isDocumentID(key)) throw unavailable("the tenant key is not an identifier");
  auto& database = key == kCentral ? global() : services_.database(key);
  std::int64_t counts[3] = {0, 0, 0};
  int at = 0;
  for (const char* collection : {"scholen", "medewerkers", "leerlingen"}) {
    counts[at++] = database.count(Query(CollectionPath(collection))
                                      .whereEqualTo(FieldPath("_fl_meta_.env"), DocumentValue("production"))
                                      .whereEqualTo(FieldPath("_fl_meta_.schema"), DocumentValue(collection))
                                      .whereEqualTo(FieldPath("_fl_meta_.locale"), DocumentValue(key))
                                      .whereEqualTo(FieldPath("_fl_meta_.status"), DocumentValue("publish")),
                                  stop);
    ensureAccess();
  }
  return {counts[0], counts[1], counts[2]};
}

bool NativeTenantModel::setTenantActive(const NativeTenantRecord& tenant, bool active, std::stop_token stop) {
  if (!isSuper_ || active == isPublishedRecord(tenant.data)) return false;
  if (!begin(saving_)) return false;
  set(Field::error, [&] { return std::exchange(error_, std::nullopt).has_value(); });
  bool changed = false;
  try {
    ensureAccess();
    if (!isDocumentID(tenant.id)) throw unavailable("the tenant record's id is not an identifier");
    const auto path = DocumentPath::fromSegments({"tenants", tenant.id});
    global().runTransaction(
        [&](backend::Transaction& transaction) {
          const auto user = services_.currentUser();
          if (!user || user->uid != owner_) throw AccountLoadFailure::accountMissing();
          const auto stored = transaction.get(path);
          if (!stored.exists()) throw unavailable("the tenant record is gone");
          if (!storedTenantMatches(backend::documentDataToJSON(*stored.data), tenant.id, tenant.data))
            throw unavailable("the tenant record changed meanwhile");
          transaction.update(path, {{FieldPath("_fl_meta_.status"), DocumentValue(active ? "publish" : "review")},
                                    {FieldPath("_fl_meta_.lastModifiedDate"), DocumentValue::serverTimestamp()}});
        },
        {}, stop);
    ensureAccess();
    changed = true;
  } catch (const std::exception& failure) {
    const std::string message = foundation::nativeErrorMessage(failure);
    set(Field::error, [&] { return std::exchange(error_, message) != message; });
  }
  set(Field::saving, [&] { return std::exchange(saving_, false); });
  return changed;
}

}  // namespace corvane::app::admin
