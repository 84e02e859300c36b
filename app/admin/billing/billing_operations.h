#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "admin/billing/billing_records.h"
#include "admin/values/insight_records.h"
#include "corvane/foundation/desktop_brand.h"

namespace corvane::app::admin {
class NativeAdminModel;
}

namespace corvane::app::admin::billing {

// The billing operations of the platform's own staff over the
// administration model: the customer subscriptions ("abonnementen" with
// their "klanten" of the central database, read from the server only), the
// month's AI costs with the draft invoices of the bookkeeping service, a
// customer's billing entries, the push of one tenant's costs into its draft
// invoice and the active switch of a subscription. Each starts with the
// access guard and requires "super"; the guard runs again after every read.
// Every refusal throws unavailable(). Blocking: run them on a job thread.

// The published production subscriptions (only the active ones when
// asked), each joined with its published customer, sorted by display name.
std::vector<NativeInsightRecord> loadSubscriptions(NativeAdminModel& model, bool activeOnly, std::stop_token stop = {});
// One subscription read afresh as a row's data; none when it is missing or
// not a published production subscription with a valid tenant.
std::optional<JSONValue> loadSubscription(NativeAdminModel& model, const std::string& id, std::stop_token stop = {});
// The "costs" of the rows' distinct tenants for the month, with the month's
// "invoices" of the edition's bookkeeping added.
JSONValue loadTenantCosts(NativeAdminModel& model, const std::vector<NativeInsightRecord>& rows, bool previousMonth, std::stop_token stop = {});
// The entries of the subscription's customer; refused when its customer is
// not the one the row shows.
std::vector<BillingEntry> loadBillingEntries(NativeAdminModel& model, const std::string& subscriptionID,
                                             const JSONValue& row, std::stop_token stop = {});
// Rebuilds the subscription's invoice update from fresh data and sends it
// only when it equals `expectedPayload`, the one the administrator
// confirmed; then the model's notice. Run it inside the operation frame.
void updateInvoice(NativeAdminModel& model, const std::string& subscriptionID, const JSONValue& row,
                   bool previousMonth, const JSONValue& expectedPayload,
                   std::stop_token stop = {});
// Writes "isActief" (with the author and the server time in "_fl_meta_")
// in one transaction, only while the stored tenant and flag are the ones
// the row shows; refused for a malformed id. The body of the screen's
// operation: run it inside the operation frame, which gives the notice.
void writeSubscriptionActive(NativeAdminModel& model, const std::string& id, const JSONValue& row, bool active,
                             std::stop_token stop = {});

// The prepayment overview of an environment: the own one without a key,
// another only for "super"; the answer must report success.
JSONValue loadPrepaymentOverview(NativeAdminModel& model, const std::optional<std::string>& tenant,
                                 std::stop_token stop = {});

}  // namespace corvane::app::admin::billing
