#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "admin/billing/billing_records.h"
#include "admin/billing/subscription_details.h"
#include "admin/values/tenant_records.h"
#include "corvane/core/json_value.h"

namespace corvane::backend {
class DocumentDatabase;
}

namespace corvane::app::admin {
class NativeTenantModel;
}

namespace corvane::app::admin::billing {

// The customer portal pages a link may be asked for.
bool isPortalPage(std::string_view type);

// The billing data of one tenant for its billing page: the CRM details
// ("abonnementsgegevens" of the central database, read from the server),
// the customer's subscriptions and recurring invoices at the bookkeeping
// service, and links into its customer portal. The customer is found
// through the tenant model (its access check; a board administrator only
// for the own tenant); access is checked again when an answer is in. Every
// refusal and malformed answer throws unavailable(). Blocks; run on a job
// thread.
class TenantBilling {
 public:
  using Call = std::function<core::JSONValue(const std::string& name, const core::JSONValue& payload, std::stop_token)>;

  TenantBilling(NativeTenantModel& tenants, backend::DocumentDatabase& central, Call call);

  // The tenant's CRM snapshot (its document id is the tenant key); none
  // when it has none.
  std::optional<SubscriptionDetails> subscriptionDetails(const NativeTenantRecord& tenant, std::stop_token stop = {}) const;
  // The subscriptions and the recurring invoices, each in answer order.
  std::pair<std::vector<BillingEntry>, std::vector<BillingEntry>> subscriptions(const NativeTenantRecord& tenant,
                                                                                std::stop_token stop = {}) const;
  // A portal page ("portal", "invoices" or "subscriptions", for one
  // subscription when given); only an address trustedInvoiceURL accepts.
  std::string customerPortalURL(const NativeTenantRecord& tenant, const std::string& type,
                                const std::optional<std::string>& subscriptionID, std::stop_token stop = {}) const;

 private:
  core::JSONValue callChecked(const std::string& name, const core::JSONValue& payload, std::stop_token stop) const;

  NativeTenantModel& tenants_;
  backend::DocumentDatabase& central_;
  Call call_;
};

}  // namespace corvane::app::admin::billing
