/*
 * Reads and changes billing data along two routes: queries, reads and a transaction on the model's
 * central database, and callBillingFunction for costs, invoices, billing entries and the
 * prepayment overview. Subscriptions leave here as JSON with added members such as _nativeTenant
 * and _nativeCustomerID. Later calls take such a row back, as the state the administrator saw, and
 * compare it with a fresh read before acting. updateInvoice chains the most steps:
 * loadSubscription, then loadTenantCosts, then the helpers that pick the invoice and costs and
 * build the payload.
 */
#include "admin/billing/billing_operations.h"

#include <algorithm>
#include <map>
#include <set>

#include "admin/model/admin_types.h"
#include "admin/model/native_admin_model.h"
#include "admin/usage/usage_operations.h"
#include "admin/values/invoice_payload.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/query.h"

namespace corvane::app::admin::billing {
namespace {

using backend::CollectionPath;
using backend::DocumentPath;
using backend::DocumentValue;
using backend::FieldPath;
using backend::Source;

void billingGuard(NativeAdminModel& model) {
  model.ensureAccess();
  if (!hasSuperAccess(model)) throw unavailable("billing is for central administrators with the role super");
}

// The collection name doubles as the required schema, so a document in "klanten" matches only when
// its metadata also says "klanten". publishedAs repeats these three conditions for documents read
// by path; change both together, or the list and the single read will disagree on what is
// published.
backend::Query publishedCollection(std::string_view collection) {
  return backend::Query(CollectionPath(std::string(collection)))
      .whereEqualTo(FieldPath("_fl_meta_.env"), DocumentValue("production"))
      .whereEqualTo(FieldPath("_fl_meta_.schema"), DocumentValue(std::string(collection)))
      .whereEqualTo(FieldPath("_fl_meta_.status"), DocumentValue("publish"));
}

// Null or non-object metadata gives false, so a caller can pass the result of member() unchecked
// and may dereference it once this has returned true.
bool publishedAs(const JSONValue* meta, std::string_view schema) {
  return meta != nullptr && meta->isObject() && meta->string("env") == "production" &&
         meta->string("schema") == std::string(schema) && meta->string("status") == "publish";
}

// Keeps an absent member distinct from an empty text, which the comparisons of stored and shown
// values rely on.
std::optional<std::string> textMember(const JSONValue& map, std::string_view key) { return map.string(key); }

}  // namespace

std::vector<NativeInsightRecord> loadSubscriptions(NativeAdminModel& model, bool activeOnly, std::stop_token stop) {
  billingGuard(model);
  auto query = publishedCollection("abonnementen");
  if (activeOnly) query = query.whereEqualTo(FieldPath("isActief"), DocumentValue(true));
  const auto subscriptions = model.global().query(query, Source::server, stop);
  // The query blocks and access may end during the wait, so it is checked again before the result
  // is used or another read starts.
  model.ensureAccess();
  const auto customers = model.global().query(publishedCollection("klanten"), Source::server, stop);
  model.ensureAccess();
  // All published customers are read once and joined in memory by id, instead of one read per
  // subscription. A subscription whose customer is not in this map still gets a row, without the
  // customer members.
  std::map<std::string, JSONValue> byID;
  for (const auto& customer : customers.documents)
    if (customer.data) byID.emplace(customer.id(), backend::documentDataToJSON(*customer.data));
  std::vector<NativeInsightRecord> rows;
  for (const auto& document : subscriptions.documents) {
    if (!document.data) continue;
    // A record without a valid locale gives no row and is left out; it does not fail the whole
    // list.
    if (auto row = subscriptionRow(document.id(), backend::documentDataToJSON(*document.data), byID))
      rows.push_back(std::move(*row));
  }
  sortSubscriptionRows(rows);
  return rows;
}

std::optional<JSONValue> loadSubscription(NativeAdminModel& model, const std::string& id, std::stop_token stop) {
  billingGuard(model);
  // The id becomes part of a document path below, so its form is checked before the path is built.
  if (!isDocumentID(id)) throw unavailable("not a subscription id");
  const auto snapshot = model.global().get(DocumentPath("abonnementen/" + id), Source::server, stop);
  model.ensureAccess();
  if (!snapshot.exists()) return std::nullopt;
  JSONValue data = backend::documentDataToJSON(*snapshot.data);
  const JSONValue* meta = data.member("_fl_meta_");
  // A read by path passes no query filter, so the published state has to be tested here.
  if (!publishedAs(meta, "abonnementen")) return std::nullopt;
  // The locale is taken out before data is modified, because meta points into data and must not be
  // used after members are added.
  const auto locale = meta->string("locale");
  if (!locale || !isDocumentID(*locale)) return std::nullopt;
  data["_nativeTenant"] = JSONValue(*locale);
  // Without a usable customer the subscription is still returned, just without the customer
  // members. A scopeName already stored is kept here and the locale only fills a gap, whereas with
  // a customer scopeName is overwritten.
  const auto withoutCustomer = [&] {
    if (data.member("scopeName") == nullptr) data["scopeName"] = JSONValue(*locale);
    return data;
  };
  const auto customerID = customerReferenceID(data);
  if (!customerID) return withoutCustomer();
  const auto customer = model.global().get(DocumentPath("klanten/" + *customerID), Source::server, stop);
  model.ensureAccess();
  if (!customer.exists()) return withoutCustomer();
  const JSONValue fields = backend::documentDataToJSON(*customer.data);
  if (!publishedAs(fields.member("_fl_meta_"), "klanten")) return withoutCustomer();
  data["_nativeCustomer"] = fields;
  data["_nativeCustomerID"] = JSONValue(*customerID);
  data["scopeName"] = JSONValue(fields.string("companyName").value_or(*locale));
  return data;
}

JSONValue loadTenantCosts(NativeAdminModel& model, const std::vector<NativeInsightRecord>& rows, bool previousMonth, std::stop_token stop) {
  // The set removes duplicates: rows of tenants b, a and b request the costs of a and b once each.
  std::set<std::string> tenants;
  for (const auto& row : rows)
    if (const auto tenant = row.data.string("_nativeTenant")) tenants.insert(*tenant);
  if (tenants.empty()) throw unavailable("no tenant to fetch costs for");
  JSONValue ids = JSONValue::array();
  for (const auto& tenant : tenants) {
    // One malformed id refuses the whole request before any remote call is made.
    if (!isDocumentID(tenant)) throw unavailable("not a tenant id: " + tenant);
    ids.push_back(JSONValue(tenant));
  }
  const JSONValue costs = callBillingFunction(
      model, "getAllTenantsCosts",
      JSONValue::object({{"tenantIds", ids}, {"environment", "production"}, {"isPreviousMonth", previousMonth}}), stop);
  // An edition value that names no known brand falls back to school, and that brand's title
  // selects the invoices.
  const auto edition =
      foundation::desktopBrandFromRawValue(model.services().edition()).value_or(foundation::DesktopBrand::school);
  const JSONValue invoices = callBillingFunction(
      model, "getInvoices",
      JSONValue::object({{"isPreviousMonth", previousMonth},
                         {"environmentTitle", std::string(foundation::appTitle(edition))}}),
      stop);
  // An empty invoice list passes this check, since all_of is true for no elements; the lack of an
  // invoice then shows only when one is looked up for a row.
  const JSONValue* list = invoices.member("data");
  const JSONValue* costMap = costs.member("costs");
  if (list == nullptr || !list->isArray() ||
      !std::all_of(list->arrayValue()->begin(), list->arrayValue()->end(), [](const JSONValue& e) { return e.isObject(); }))
    throw unavailable("the invoices answer holds no list of invoices");
  if (costMap == nullptr || !costMap->isObject()) throw unavailable("the costs answer holds no cost map");
  // The result is the inner object of the costs answer, not the answer itself. The helpers read
  // "costs" (by tenant), "usdToEurRate" and "invoices" side by side from it, so the invoices must
  // be added at this level.
  JSONValue out = *costMap;
  out["invoices"] = *list;
  return out;
}

std::vector<BillingEntry> loadBillingEntries(NativeAdminModel& model, const std::string& subscriptionID,
                                             const JSONValue& row, std::stop_token stop) {
  const auto fresh = loadSubscription(model, subscriptionID, stop);
  if (!fresh) throw unavailable("the subscription is gone or unpublished");
  const auto stored = textMember(*fresh, "_nativeCustomerID");
  // Two absent ids compare equal and pass here, which is why a missing customer is refused
  // separately on the next line.
  if (stored != textMember(row, "_nativeCustomerID")) throw unavailable("the subscription's customer changed");
  if (!stored) throw unavailable("the subscription has no customer");
  const JSONValue answer = callBillingFunction(model, "getSubscriptions", JSONValue::object({{"klantId", *stored}}), stop);
  const JSONValue* data = answer.member("data");
  // The flag is optional, so an answer without "success" is refused just like one that says false.
  if (answer.flag("success") != true || data == nullptr || !data->isObject())
    throw unavailable("the billing entries answer is not a success");
  return parseBillingEntries(data->member("subscriptions"));
}

void updateInvoice(NativeAdminModel& model, const std::string& subscriptionID, const JSONValue& row,
                   bool previousMonth, const JSONValue& expectedPayload,
                   std::stop_token stop) {
  const auto fresh = loadSubscription(model, subscriptionID, stop);
  if (!fresh) throw unavailable("the subscription is gone or unpublished");
  if (textMember(*fresh, "_nativeTenant") != textMember(row, "_nativeTenant"))
    throw unavailable("the subscription's tenant changed");
  const JSONValue* customer = fresh->member("_nativeCustomer");
  const std::string contact = customer != nullptr && customer->isObject() ? textOf(*customer, "moneybirdId") : "";
  // Checked before the costs are loaded, so a customer without a contact costs no remote calls.
  if (contact.empty()) throw unavailable("the customer has no bookkeeping contact");
  // A list of one row limits the costs to this tenant. The fresh record is passed, not the row
  // shown, so nothing stale enters the payload.
  const JSONValue billing =
      loadTenantCosts(model, {NativeInsightRecord{subscriptionID, *fresh}}, previousMonth, stop);
  const auto invoice = invoiceForRow(*fresh, &billing);
  if (!invoice) throw unavailable("no invoice of the customer's contact");
  const auto costs = costsForRow(*fresh, &billing);
  if (!costs) throw unavailable("no costs of the tenant");
  const auto rate = billing.number("usdToEurRate");
  if (!rate) throw unavailable("no exchange rate");
  const auto payload = invoiceUpdatePayload(*invoice, *costs, *rate);
  if (!payload) throw unavailable("the invoice cannot take these costs");
  // Only exactly what the administrator confirmed is sent.
  if (!(*payload == expectedPayload)) throw unavailable("the costs or the invoice changed since they were shown");
  (void)callBillingFunction(model, "updateInvoice", *payload, stop);
  // Reached only when the update call returned without throwing, so a failed update leaves no
  // success notice.
  model.setNotice(model.adminText("SHARED.BILLING.MESSAGES.INVOICE_UPDATED_SUCCESS"));
}

void writeSubscriptionActive(NativeAdminModel& model, const std::string& id, const JSONValue& row, bool active,
                             std::stop_token stop) {
  billingGuard(model);
  if (!isDocumentID(id)) throw unavailable("not a subscription id");
  // These values are taken from the row once, outside the transaction, while the stored ones are
  // read inside it. Should the body run again, it compares the same shown state with a newly read
  // document.
  const std::string tenant = textMember(row, "_nativeTenant").value_or("");
  const std::optional<bool> shown = row.flag("isActief");
  const std::string uid = model.uid();
  const DocumentPath path("abonnementen/" + id);
  model.global().runTransaction(
      [&](backend::Transaction& transaction) {
        const auto snapshot = transaction.get(path);
        // A missing document becomes an empty object and so fails the publishedAs test below,
        // without a branch of its own.
        const JSONValue data = snapshot.exists() ? backend::documentDataToJSON(*snapshot.data) : JSONValue::object();
        const JSONValue* meta = data.member("_fl_meta_");
        const JSONValue metaMap = meta != nullptr && meta->isObject() ? *meta : JSONValue::object();
        if (!publishedAs(&metaMap, "abonnementen")) throw unavailable("not a published subscription");
        if (metaMap.string("locale") != tenant) throw unavailable("the subscription's tenant changed");
        // Both sides are optional, so a row that showed no flag matches only a document that still
        // has none. If the row showed true and someone has since stored false, the write is
        // refused.
        if (data.flag("isActief") != shown) throw unavailable("the subscription's state changed meanwhile");
        // Dotted paths name single fields inside _fl_meta_; the env, schema, status and locale
        // checked above are not among the values written.
        transaction.update(path, {{FieldPath("isActief"), DocumentValue(active)},
                                  {FieldPath("_fl_meta_.lastModifiedBy"), DocumentValue(uid)},
                                  {FieldPath("_fl_meta_.lastModifiedDate"), DocumentValue::serverTimestamp()}});
      },
      {}, stop);
}

JSONValue loadPrepaymentOverview(NativeAdminModel& model, const std::optional<std::string>& tenant,
                                 std::stop_token stop) {
  // The role is needed as soon as a tenant is given, even if it equals the model's own key; only
  // an omitted tenant skips this test.
  if (tenant && !hasSuperAccess(model)) throw unavailable("another environment's overview needs the role super");
  const std::string key = tenant.value_or(model.tenantKey());
  if (!isDocumentID(key)) throw unavailable("not an environment key");
  JSONValue answer =
      callBillingFunction(model, "getTenantApiPrepaymentOverview", JSONValue::object({{"tenant", key}}), stop);
  if (answer.flag("success") != true) throw unavailable("the prepayment overview reports no success");
  return answer;
}

}  // namespace corvane::app::admin::billing
