/*
 * Turns loosely structured JSON from the database and the billing calls into rows, titles and
 * amounts for display, and decides which bookkeeping addresses may be opened. The functions work
 * on their arguments alone and mostly answer missing data with a fallback text, an empty list or
 * no result. subscriptionRow adds the _native members that invoiceForRow and costsForRow later
 * look up, so those two need a row built by it or by loadSubscription. invoiceUpdateForRow then
 * combines both results with the exchange rate into a payload.
 */
#include "admin/billing/billing_records.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "admin/model/admin_records.h"
#include "admin/model/native_admin_model.h"
#include "admin/model/native_tenant_model.h"
#include "admin/values/admin_text.h"
#include "admin/values/invoice_payload.h"
#include "ui/name_order.h"

namespace corvane::app::admin::billing {
namespace {

// Folds "missing" and "not an object" into one null result, so callers need a single test. The
// pointer refers into the map and must not outlive it.
const JSONValue* mapMember(const JSONValue& map, std::string_view key) {
  const JSONValue* value = map.member(key);
  return value != nullptr && value->isObject() ? value : nullptr;
}

// One element that is not an object rejects the whole list, while an empty list is accepted.
// Callers can then read each element as an object without testing it.
bool isListOfMaps(const JSONValue* value) {
  if (value == nullptr || !value->isArray()) return false;
  return std::all_of(value->arrayValue()->begin(), value->arrayValue()->end(),
                     [](const JSONValue& element) { return element.isObject(); });
}

// Changes only the bytes A to Z, whatever the locale, so other bytes in a host name stay as they
// are and cannot become letters of the expected domain.
std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::optional<std::string> trustedInvoiceURL(std::string_view address) {
  constexpr std::string_view prefix = "https://";
  if (address.substr(0, prefix.size()) != prefix) return std::nullopt;
  // The bytes must be unsigned: with a signed char, those above 0x7f would be negative and count
  // as control characters. The backslash matters because browsers may read it as a slash, which
  // would end the host at another place than the parsing below does.
  for (const unsigned char c : address)
    if (c <= 0x20 || c == 0x7f || c == '\\' || c == '<' || c == '>' || c == '"' || c == '`' || c == '{' ||
        c == '}' || c == '|' || c == '^')
      return std::nullopt;
  const std::string_view rest = address.substr(prefix.size());
  // The authority ends at the first slash, question mark or hash, or at the end of the text. An @
  // in a later path or query is therefore allowed, while one before the host is refused, as the
  // real host would follow it.
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return std::nullopt;  // user name or password
  std::string_view host = authority;
  if (const auto colon = host.find(':'); colon != std::string_view::npos) {
    const std::string_view port = host.substr(colon + 1);
    // The split is at the first colon, so "host:80:90" leaves "80:90" as port and is refused for
    // its second colon. An empty port, as in "host:", passes.
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    host = host.substr(0, colon);
  }
  if (host.empty()) return std::nullopt;
  const std::string lowered = asciiLower(host);
  const std::string domain(kBookkeepingDomain);
  // The dot is part of the compared suffix, so a name that merely ends in the same letters is not
  // a subdomain. For a domain "d.e", "x.d.e" matches ".d.e" from position 1, while "xd.e" has 4
  // characters, not more than 4, and is refused.
  const bool inside = lowered == domain || (lowered.size() > domain.size() + 1 &&
                                            lowered.compare(lowered.size() - domain.size() - 1, std::string::npos,
                                                            "." + domain) == 0);
  if (!inside) return std::nullopt;
  // The address goes back in its original spelling, because paths can be case-sensitive; the
  // lowered copy serves only the comparison.
  return std::string(address);
}

std::vector<BillingEntry> parseBillingEntries(const JSONValue* subscriptions) {
  std::vector<BillingEntry> out;
  if (!isListOfMaps(subscriptions)) return out;
  std::set<std::string> seen;
  for (const auto& element : *subscriptions->arrayValue()) {
    const std::string id = textOf(element, "id");
    // Entries without a text id are dropped, and of equal ids the first is kept: 7, 8, 7 gives two
    // entries in the order 7, 8.
    if (id.empty() || !seen.insert(id).second) continue;
    out.push_back({id, element});
  }
  return out;
}

std::vector<JSONValue> billingEntryLines(const JSONValue& data) {
  for (const std::string_view key : {"subscription_products", "details"}) {
    const JSONValue* lines = data.member(key);
    // The first key holding a list of objects wins even when that list is empty, so an empty
    // "subscription_products" hides any "details".
    if (isListOfMaps(lines)) return *lines->arrayValue();
  }
  return {};
}

std::string billingEntryTitle(const BillingEntry& entry) {
  const auto lines = billingEntryLines(entry.data);
  // Only the first line can name the entry: its product title, then its description. After that
  // come the entry's reference and finally its id, which parseBillingEntries guarantees is not
  // empty.
  if (!lines.empty()) {
    if (const JSONValue* product = mapMember(lines.front(), "product"))
      if (const auto title = product->string("title")) return *title;
    if (const auto description = lines.front().string("description")) return *description;
  }
  if (const auto reference = entry.data.string("reference")) return *reference;
  return entry.id;
}

std::array<std::string, 3> billingLineView(const JSONValue& line) {
  const JSONValue* product = mapMember(line, "product");
  std::string title;
  if (product != nullptr && product->string("title")) title = *product->string("title");
  else title = textOf(line, "description");
  const std::string price = product != nullptr ? textOf(*product, "price") : std::string();
  // A missing amount counts as 1 and a missing discount as 0: a product with price "10.00" and
  // neither of them gives "10.00 × 1" and "0%". Without a product the price part stays empty.
  const std::string amount = line.string("amount").value_or("1");
  return {title, price + " \u00d7 " + amount, line.string("discount").value_or("0") + "%"};
}

std::optional<std::string> customerReferenceID(const JSONValue& subscription) {
  return subscriptionCustomerId(subscription);
}

std::optional<NativeInsightRecord> subscriptionRow(const std::string& id, const JSONValue& fields,
                                                   const std::map<std::string, JSONValue>& customers) {
  const JSONValue* meta = mapMember(fields, "_fl_meta_");
  if (meta == nullptr) return std::nullopt;
  const auto locale = meta->string("locale");
  if (!locale || !isDocumentID(*locale)) return std::nullopt;
  JSONValue data = fields;
  data["_nativeTenant"] = JSONValue(*locale);
  // The locale is the provisional name, replaced below when the joined customer has a companyName.
  // A customer reference that is not in the map leaves the row without _nativeCustomer, and
  // invoiceForRow then finds nothing for it.
  data["scopeName"] = JSONValue(*locale);
  if (const auto customerID = customerReferenceID(fields)) {
    if (const auto found = customers.find(*customerID); found != customers.end()) {
      data["_nativeCustomer"] = found->second;
      data["_nativeCustomerID"] = JSONValue(*customerID);
      if (const auto name = found->second.string("companyName")) data["scopeName"] = JSONValue(*name);
    }
  }
  return NativeInsightRecord{id, std::move(data)};
}

void sortSubscriptionRows(std::vector<NativeInsightRecord>& rows) {
  NameOrder().sort(rows, [](const NativeInsightRecord& row) { return insightDisplayName(row.id, row.data); });
}

// Makes an absent member and an empty text look the same; use string() directly where that
// difference counts.
std::string textOf(const JSONValue& map, std::string_view key) { return map.string(key).value_or(""); }

std::string plainNumber(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  // Whole values are written without a fraction, so 12.0 gives "12" and 12.5 takes the branch
  // below. The bound keeps the cast well inside the range of long long, where an out-of-range
  // conversion would be undefined.
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    const long long whole = static_cast<long long>(value);
    return std::to_string(whole);
  }
  char buffer[64];
  // to_chars writes the shortest text that reads back as the same double, independent of the
  // locale, and 64 bytes are ample for it. It adds no terminating zero, so the string must end at
  // result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// --- invoice administration

const std::array<std::string_view, 5>& aiProviderKeys() { return invoiceProviderKeys(); }

std::optional<JSONValue> invoiceForRow(const JSONValue& row, const JSONValue* billing) {
  const JSONValue* customer = mapMember(row, "_nativeCustomer");
  if (customer == nullptr) return std::nullopt;
  const std::string contact = textOf(*customer, "moneybirdId");
  // An empty contact has to stop here, or it would match an invoice whose contact_id is empty as
  // well. With several invoices for one contact, the first in the list is taken.
  if (contact.empty() || billing == nullptr) return std::nullopt;
  const JSONValue* invoices = billing->member("invoices");
  if (!isListOfMaps(invoices)) return std::nullopt;
  for (const auto& invoice : *invoices->arrayValue())
    if (invoice.string("contact_id") == contact) return invoice;
  return std::nullopt;
}

std::optional<JSONValue> costsForRow(const JSONValue& row, const JSONValue* billing) {
  if (billing == nullptr) return std::nullopt;
  const JSONValue* costs = mapMember(*billing, "costs");
  if (costs == nullptr || costs->objectValue()->empty()) return std::nullopt;
  const JSONValue* tenant = mapMember(*costs, textOf(row, "_nativeTenant"));
  if (tenant == nullptr) return std::nullopt;
  return *tenant;
}

std::optional<JSONValue> invoiceUpdateForRow(const JSONValue& row, const JSONValue* billing) {
  const auto invoice = invoiceForRow(row, billing);
  const auto costs = costsForRow(row, billing);
  if (!invoice || !costs) return std::nullopt;
  // billing can be dereferenced here because both helpers return nothing for a null billing, which
  // has already ended the function. updateInvoice goes through the same steps on fresh data and
  // compares whole payloads, so the two must stay in step.
  const auto rate = billing->number("usdToEurRate");
  if (!rate) return std::nullopt;
  return invoiceUpdatePayload(*invoice, *costs, *rate);
}

ProviderCostLine providerCostLine(const JSONValue& costs, std::string_view provider) {
  const std::string head = std::string(provider) + ": ";
  // A reported error takes precedence over a cost present for the same provider. Otherwise a cost
  // of 3.0 in USD for provider p reads "p: 3 USD", and a provider without a numeric cost gets a
  // dash.
  if (const JSONValue* errors = mapMember(costs, "providerErrors")) {
    const std::string error = textOf(*errors, provider);
    if (!error.empty()) return {head + error, true};
  }
  if (const JSONValue* entry = mapMember(costs, provider))
    if (const auto cost = entry->number("cost")) return {head + plainNumber(*cost) + " " + textOf(*entry, "currency")};
  return {head + "\u2014"};
}

std::string invoiceHeadline(const JSONValue& invoice) {
  std::string number = invoice.string("invoice_id").value_or(textOf(invoice, "id"));
  return number + " \u00b7 " + textOf(invoice, "invoice_date");
}

std::string invoiceStateSuffix(const JSONValue& invoice) {
  return upperCased(invoice.string("state").value_or("unknown"));
}

std::optional<std::string> invoiceAmountLine(const JSONValue& invoice) {
  // The total is shown as the text received, without parsing or rounding; when it is missing there
  // is no line at all, while a missing currency becomes EUR.
  const auto total = invoice.string("total_price_incl_tax");
  if (!total) return std::nullopt;
  return *total + " " + invoice.string("currency").value_or("EUR");
}

// --- prepayment overview

std::string boardOfficeCode(const JSONValue& boardOffice) {
  // Absent flags count as false: without "meegeteld" the office is not included, whatever
  // "betaald" says, and without "betaald" it is unpaid.
  if (boardOffice.flag("meegeteld") != true) return "NOT_INCLUDED";
  return boardOffice.flag("betaald") == true ? "INCLUDED_PAID" : "INCLUDED_UNPAID";
}

std::string discountLine(const JSONValue& discount) {
  const auto percentage = discount.number("percentage");
  return textOf(discount, "description") + " \u00b7 " + (percentage ? plainNumber(*percentage) : "0") + "%";
}

std::string prepaymentReasonSuffix(const JSONValue& overview) {
  std::string reason = overview.string("reason").value_or("not-available");
  // Text keys use underscores, so the default "not-available" ends up as "NOT_AVAILABLE".
  std::replace(reason.begin(), reason.end(), '-', '_');
  return upperCased(reason);
}

std::string prepaymentTitle(const JSONValue& overview) {
  if (const JSONValue* customer = mapMember(overview, "klant"))
    if (const auto name = customer->string("companyName")) return *name;
  if (const JSONValue* tenant = mapMember(overview, "tenant"))
    if (const auto title = tenant->string("title")) return *title;
  return {};
}

std::vector<SubscriptionDetailRow> subscriptionDetailRows(const JSONValue& overview) {
  const JSONValue* found = mapMember(overview, "subscriptionDetails");
  // A missing details object is replaced by an empty one, so the same six rows appear in the same
  // order, with no value where nothing is known. The last member of a row is true where the value
  // is composed as a text key and not as plain text.
  const JSONValue details = found != nullptr ? *found : JSONValue::object();
  std::vector<SubscriptionDetailRow> rows;
  const auto text = [&](const char* key, const char* source) {
    rows.push_back({key, details.string(source), false});
  };
  text("SUBSCRIPTION_START_DATE", "subscriptionStartDate");
  if (const auto form = details.string("subscriptionForm"))
    rows.push_back({"SUBSCRIPTION_FORM", "API_PREPAYMENT.SUBSCRIPTION_KIND." + upperCased(*form), true});
  else
    rows.push_back({"SUBSCRIPTION_FORM", std::nullopt, false});
  text("PLANNED_API_SETTLEMENT_INVOICE_DATE", "plannedApiSettlementInvoiceDate");
  const auto seats = details.number("velmoraSeats");
  // The explicit optional is required: a plain string and nullopt have no common type for the
  // conditional operator.
  rows.push_back({"VELMORA_SEATS", seats ? std::optional<std::string>(plainNumber(*seats)) : std::nullopt, false});
  if (const JSONValue* office = mapMember(details, "boardOffice"))
    rows.push_back({"BOARD_OFFICE_INCLUDED", "API_PREPAYMENT.BOARD_OFFICE." + boardOfficeCode(*office), true});
  else
    rows.push_back({"BOARD_OFFICE_INCLUDED", std::nullopt, false});
  text("EDUCATION_SECTOR", "educationSector");
  return rows;
}

std::vector<JSONValue> mapsUnder(const JSONValue& map, std::string_view key) {
  const JSONValue* list = map.member(key);
  // One element that is not an object empties the whole result instead of being skipped.
  if (!isListOfMaps(list)) return {};
  return *list->arrayValue();
}

}  // namespace corvane::app::admin::billing
