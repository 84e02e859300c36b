#pragma once

#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "admin/model/admin_services.h"
#include "admin/model/admin_types.h"
#include "admin/values/tenant_records.h"
#include "session/login_identity.h"
#include "session/login_tenant.h"

namespace corvane::app::admin {

// The administration of tenants (the organisations that each have their
// own environment): who may open it, the tenant records, the tenant form
// definitions, a record of a form, a tenant's customer, and switching a
// tenant between active ("publish") and inactive ("review"). Board
// administrators see their own tenant, platform administrators every one.
//
// Thread-safe; the operations block on the backend (run them on a worker)
// and pass the access guard before their first read and again after every
// answer, so a user who signs out or changes meanwhile stops them. A
// failure throws; busy state and messages are the screens' (the
// administration's operation frame).
class NativeTenantModel {
 public:
  // `formsJSON`: the "TenantForms" resource; missing or malformed leaves
  // the model without forms.
  NativeTenantModel(AdminServices& services, session::LoginTenant authTenant, const session::LoginIdentity& identity,
                    std::optional<std::string_view> formsJSON);

  bool canOpen() const noexcept { return canOpen_; }
  bool isSuper() const noexcept { return isSuper_; }
  const std::string& owner() const noexcept { return owner_; }
  const session::LoginTenant& authTenant() const noexcept { return authTenant_; }
  const std::vector<TenantFormSchema>& forms() const noexcept { return forms_; }
  // The list the last load read (empty after a failed one).
  std::vector<NativeTenantRecord> tenants() const;

  // The sessions' one owner check: the user and sign-in tenant this model
  // was made for are still signed in.
  bool ownerSignedIn() const;
  // Throws AccountLoadFailure(accountMissing) unless the user may open the
  // tenant administration and is still the one signed in, in the same
  // authentication tenant.
  void ensureAccess() const;
  // The title's text key and its table ("Tenant" or "Admin").
  std::pair<std::string, std::string> screenTitle() const;

  // Published, then inactive tenants, sorted by title, kept as `tenants`;
  // a failure empties `tenants` and throws.
  std::vector<NativeTenantRecord> loadTenants(std::stop_token stop = {});
  // The tenant's record of `form`: the tenant record itself for "tenants",
  // else the one published record of the form's collection for the tenant
  // (none when there is none; two fail).
  std::optional<NativeTenantRecord> loadRecord(const TenantFormSchema& form, const NativeTenantRecord& tenant,
                                               std::stop_token stop = {});
  // The customer its subscription refers to.
  std::string customerId(const NativeTenantRecord& tenant, std::stop_token stop = {});
  // Every customer for a platform administrator, else the tenant's own.
  std::vector<AdminSchool> loadCustomers(const NativeTenantRecord& tenant, std::stop_token stop = {});
  // The published schools, employees and students of a tenant, counted by
  // the server; one failing count fails the whole load. Another tenant's
  // counts are a platform administrator's only.
  NativeTenantCounts loadCounts(const core::JSONValue& tenant, std::stop_token stop = {});
  // The published schools of a tenant ({id, "naam"}), by name; another
  // tenant's are a platform administrator's only.
  std::vector<AdminSchool> loadSchools(const NativeTenantRecord& tenant, std::stop_token stop = {});
  // True when the status was changed; false, changing nothing, for anybody
  // but a platform administrator or a tenant already in that state. In one
  // transaction that reads the stored record again and refuses (throws)
  // when it is no longer the one shown. The list runs it in the
  // administration's operation frame (runHeld).
  bool setTenantActive(const NativeTenantRecord& tenant, bool active, std::stop_token stop = {});
  // One action of a customer's tenant setup run through "manageTenantSetup"
  // (300 s): "inspect" with or without the caller's state, any other action
  // only with the state it was based on (`revision` of it goes along as
  // "expectedRevision"). Platform administrators only (unavailable()
  // otherwise). The answer must be a map naming the same customer under
  // "id". The wizard runs it in the administration's operation frame
  // (runHeld).
  core::JSONValue manageTenantSetup(const std::string& customerId, const std::string& action,
                                    const std::optional<std::string>& expectedRevision, const core::JSONValue& input,
                                    std::stop_token stop = {});
  // Asks the backend to replace the tenant's OpenAI key of the API-key
  // record `configId` (`config`: its data, `tenant`: the tenant record's).
  // The request names the current key only by its SHA-256 digest; the key
  // itself never leaves the record. True when the backend answered
  // "persisted": true; false without a call for anybody but a platform
  // administrator. Any other answer or failure throws; the screen runs it
  // in the administration's operation frame (runHeld).
  bool rotateOpenAIKey(const std::string& configId, const core::JSONValue& config, const core::JSONValue& tenant,
                       std::stop_token stop = {});
  // Writes one record of `tenant` through `form`: creates it when
  // `previous` is none (a new tenant too, platform administrators only),
  // else updates the keys of `values`, refused when the stored value of any
  // of them is no longer the one `previous` holds. Only the form's keys are
  // written ("domeinen" for "tenants", "bewaartermijn" for "dataRetentie");
  // a subscription's customer links move with it, all in one transaction.
  // True once written; false, writing nothing, when the user may not write
  // the form. A failure throws and writes nothing; the screen runs it in
  // the administration's operation frame (runHeld).
  bool save(const TenantFormSchema& form, const NativeTenantRecord& tenant,
            const std::optional<NativeTenantRecord>& previous, const core::JSONValue& values, std::stop_token stop = {});

 private:
  bool hasRole(std::string_view role) const;
  backend::DocumentDatabase& global() const { return services_.database(std::nullopt); }

  AdminServices& services_;
  const session::LoginTenant authTenant_;
  const std::vector<std::string> roles_;
  const bool isSuper_;
  const bool canOpen_;
  const std::string owner_;
  const std::vector<TenantFormSchema> forms_;

  mutable std::mutex mutex_;
  std::vector<NativeTenantRecord> tenants_;
};

// A customer's id in a subscription record: "klant" holds exactly one map
// {"collection": "klanten", "docId": id} with a non-empty id without "/".
std::optional<std::string> subscriptionCustomerId(const core::JSONValue& subscription);
// The document id of a new tenant record: the lowercase SHA-256 hex digest
// of "native-tenant:" and the key, so one key always lands on one document.
std::string newTenantDocumentID(std::string_view tenantKey);
// The SHA-256 digest of the UTF-8 text as 64 lowercase hex digits.
std::string lowerHexDigest(std::string_view text);
// A customer's "abonnementen" without the entries that refer to
// `subscriptionId` ("docId", else "id"), then one entry for it when `linked`.
core::JSONValue subscriptionLinks(const core::JSONValue& links, std::string_view subscriptionId, bool linked);

}  // namespace corvane::app::admin
