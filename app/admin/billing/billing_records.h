#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/values/insight_records.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin::billing {

using core::JSONValue;

// The bookkeeping service whose invoice pages the billing screens link to.
inline constexpr std::string_view kBookkeepingDomain = "moneybird.com";

// The address of an invoice page, only when it is "https" (exactly), has a
// host that is the bookkeeping service's domain or one below it (compared
// lower-cased) and carries no user name or password; none for anything
// else, which callers then show without a link.
std::optional<std::string> trustedInvoiceURL(std::string_view address);

// One billing entry (subscription) of a customer as the bookkeeping service
// holds it: its id and the service's record unchanged.
struct BillingEntry {
  std::string id;
  JSONValue data = JSONValue::object();
  friend bool operator==(const BillingEntry&, const BillingEntry&) = default;
};

// The entries of the "subscriptions" value of "getSubscriptions": the maps
// with a non-empty text id, the first of each id, in list order. Anything
// other than a list of maps gives none.
std::vector<BillingEntry> parseBillingEntries(const JSONValue* subscriptions);
// "subscription_products" when a list of maps, else "details" when one,
// else none.
std::vector<JSONValue> billingEntryLines(const JSONValue& data);
// The first line's product title, else its description, else the entry's
// "reference", else its id.
std::string billingEntryTitle(const BillingEntry& entry);
// The three rows of a line: the title (product title, else description),
// "<price> × <amount>" (amount "1" by default) and "<discount>%" ("0" by
// default). Only texts count; a number reads as missing.
std::array<std::string, 3> billingLineView(const JSONValue& line);

// The customer document id of a subscription: "klant" must be a list of one
// map with "collection" "klanten" and a non-empty "docId" without "/".
std::optional<std::string> customerReferenceID(const JSONValue& subscription);

// A subscription as a row of the invoice administration (document id and
// fields, the published customers by id): "_nativeTenant" and "scopeName"
// from the "_fl_meta_" locale, and the customer's "companyName",
// "_nativeCustomer" and "_nativeCustomerID" when its customer is among them.
// None when the locale is not a valid tenant id.
std::optional<NativeInsightRecord> subscriptionRow(const std::string& id, const JSONValue& fields,
                                                   const std::map<std::string, JSONValue>& customers);
// The rows in natural order of their display names; equal names keep their
// order.
void sortSubscriptionRows(std::vector<NativeInsightRecord>& rows);

// The text under `key` of a map; empty when missing or not a text.
std::string textOf(const JSONValue& map, std::string_view key);
// A number in its plain form: 12 for an integral value, else its shortest
// decimal form (12.5); no grouping, a point as separator.
std::string plainNumber(double value);

// --- the invoice administration's readings of a row against the month's
// billing data ("costs", "usdToEurRate", "invoices")

// The five AI providers in the order the invoices carry them.
const std::array<std::string_view, 5>& aiProviderKeys();

// The first invoice whose "contact_id" is the row customer's "moneybirdId".
std::optional<JSONValue> invoiceForRow(const JSONValue& row, const JSONValue* billing);
// The cost map of the row's tenant.
std::optional<JSONValue> costsForRow(const JSONValue& row, const JSONValue* billing);
// The "updateInvoice" payload of the row; a row with one is updatable.
std::optional<JSONValue> invoiceUpdateForRow(const JSONValue& row, const JSONValue* billing);

struct ProviderCostLine {
  std::string text;
  bool failed = false;
  friend bool operator==(const ProviderCostLine&, const ProviderCostLine&) = default;
};
// "<provider>: <error>" (failed), "<provider>: <cost> <currency>" or
// "<provider>: —".
ProviderCostLine providerCostLine(const JSONValue& costs, std::string_view provider);
// "<invoice_id or id> · <invoice_date>".
std::string invoiceHeadline(const JSONValue& invoice);
// The upper-cased state, "UNKNOWN" without one.
std::string invoiceStateSuffix(const JSONValue& invoice);
// "<total_price_incl_tax> <currency or EUR>" when the total is a text.
std::optional<std::string> invoiceAmountLine(const JSONValue& invoice);

// --- the API prepayment overview

// "INCLUDED_PAID", "INCLUDED_UNPAID" or "NOT_INCLUDED".
std::string boardOfficeCode(const JSONValue& boardOffice);
// "<description> · <percentage>%".
std::string discountLine(const JSONValue& discount);
// The reason suffix: "-" as "_", upper-cased; "NOT_AVAILABLE" without one.
std::string prepaymentReasonSuffix(const JSONValue& overview);
// The customer's "companyName", else the tenant's "title", else empty.
std::string prepaymentTitle(const JSONValue& overview);

// One of the six subscription rows: its key and, when set, the value as
// shown or, for the form and board office, the text key of the value.
struct SubscriptionDetailRow {
  std::string key;
  std::optional<std::string> value;
  bool valueIsTextKey = false;
  friend bool operator==(const SubscriptionDetailRow&, const SubscriptionDetailRow&) = default;
};
std::vector<SubscriptionDetailRow> subscriptionDetailRows(const JSONValue& overview);
// The elements under `key` when every one is a map; none otherwise.
std::vector<JSONValue> mapsUnder(const JSONValue& map, std::string_view key);

}  // namespace corvane::app::admin::billing
