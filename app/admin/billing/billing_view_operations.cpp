/*
 * Fetches one tenant's billing data from two sources: the CRM snapshot by a query on the central
 * database, the rest through named backend calls. The backend calls go through callChecked(),
 * which settles access and success before a method looks at the contents. Methods that need the
 * customer resolve its id through the tenant model first and send it as "klantId". No state
 * changes between calls, so the methods can be used in any order.
 */
#include "admin/billing/billing_view_operations.h"

#include "admin/model/admin_types.h"
#include "admin/model/native_tenant_model.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/query.h"

namespace corvane::app::admin::billing {

using backend::CollectionPath;
using backend::DocumentValue;
using backend::FieldPath;
using backend::Source;

// The comparison is exact, so "Portal" is refused; an accepted value is sent to the backend
// unchanged.
bool isPortalPage(std::string_view type) { return type == "portal" || type == "invoices" || type == "subscriptions"; }

// The tenant model and the database are kept as references and must outlive this object.
TenantBilling::TenantBilling(NativeTenantModel& tenants, backend::DocumentDatabase& central, Call call)
    : tenants_(tenants), central_(central), call_(std::move(call)) {}

JSONValue TenantBilling::callChecked(const std::string& name, const JSONValue& payload, std::stop_token stop) const {
  JSONValue answer = call_(name, payload, stop);
  // The call blocks, and access may have been lost meanwhile, so it is checked again before the
  // answer is looked at.
  tenants_.ensureAccess();
  // "success" must be present and true; a missing flag is refused just like false.
  if (!answer.isObject() || answer.flag("success") != std::optional<bool>(true))
    throw unavailable("the billing service did not answer with success");
  return answer;
}

std::optional<SubscriptionDetails> TenantBilling::subscriptionDetails(const NativeTenantRecord& tenant,
                                                                      std::stop_token stop) const {
  tenants_.ensureAccess();
  const std::string key = tenant.data.string("tenant").value_or("");
  if (key.empty()) throw unavailable("the tenant has no key");
  // Anyone but a super administrator may read only the tenant they are signed in to; this is
  // settled before the query is sent.
  if (!tenants_.isSuper() && key != tenants_.authTenant().tenant) throw unavailable("another tenant's details");
  const auto answer = central_.query(
      backend::Query(CollectionPath("abonnementsgegevens")).whereEqualTo(FieldPath("_fl_meta_.locale"), DocumentValue(key)),
      Source::server, stop);
  tenants_.ensureAccess();
  for (const auto& document : answer.documents) {
    // The query matches on the locale field, which several documents could share; the one whose id
    // is also the key counts. A tenant without such a document gives none rather than an
    // exception.
    if (document.id() != key || !document.data) continue;
    // A stored timestamp reads as its internet date-time text here.
    return SubscriptionDetails::fromSnapshot(backend::documentDataToJSON(*document.data));
  }
  return std::nullopt;
}

std::pair<std::vector<BillingEntry>, std::vector<BillingEntry>> TenantBilling::subscriptions(
    const NativeTenantRecord& tenant, std::stop_token stop) const {
  const std::string customer = tenants_.customerId(tenant, stop);
  const JSONValue answer = callChecked("getSubscriptions", JSONValue::object({{"klantId", customer}}), stop);
  const JSONValue* data = answer.member("data");
  if (data == nullptr || !data->isObject()) throw unavailable("the subscriptions answer holds no data");
  // A missing list arrives as null and becomes an empty vector, so a customer with only invoices
  // still gets an answer; only a missing "data" map is an error.
  return {parseBillingEntries(data->member("subscriptions")), parseBillingEntries(data->member("recurringInvoices"))};
}

std::string TenantBilling::customerPortalURL(const NativeTenantRecord& tenant, const std::string& type,
                                             const std::optional<std::string>& subscriptionID,
                                             std::stop_token stop) const {
  // Tested first, so an unknown page costs neither a customer lookup nor a backend call.
  if (!isPortalPage(type)) throw unavailable("not a portal page");
  const std::string customer = tenants_.customerId(tenant, stop);
  JSONValue payload = JSONValue::object({{"klantId", customer}, {"type", type}});
  // The key is left out entirely when no subscription is given, rather than sent empty.
  if (subscriptionID) payload["subscriptionId"] = JSONValue(*subscriptionID);
  const JSONValue answer = callChecked("getCustomerPortalUrl", payload, stop);
  // The backend's address is not passed on as it came: one with "http", a foreign host or a user
  // name gives none here and ends in the exception below.
  const auto url = trustedInvoiceURL(answer.string("url").value_or(""));
  if (!url) throw unavailable("the portal link is not one of the bookkeeping service");
  return *url;
}

}  // namespace corvane::app::admin::billing
