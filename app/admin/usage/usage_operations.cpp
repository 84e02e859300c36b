/*
 * Runs the calls and queries behind the usage, budget and logbook screens. Callables go through
 * callBudgetFunction or callBillingFunction, which decide who may call which name; the load and
 * save functions on top of them build the payload and unpack the answer. Tenants and a user's own
 * logbook entries come from database queries instead and are turned into insight records with a
 * "scopeName" to show. Failures leave these functions as exceptions, except in saveUsagePrice,
 * which reports through its result and the model. The month key functions need no model and work
 * in UTC.
 */
#include "admin/usage/usage_operations.h"

#include <algorithm>
#include <array>
#include <ctime>

#include "admin/model/admin_records.h"
#include "admin/model/admin_operation_frame.h"
#include "admin/model/admin_types.h"
#include "admin/usage/usage_price_form.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/query.h"
#include "ui/name_order.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentValue;
using backend::FieldPath;
using backend::Source;
using core::JSONValue;

// A name that is not in this list is refused before any call, so a new budget callable has to be
// added here. callBudgetFunction lets the chat report through without consulting the list.
constexpr std::array<std::string_view, 6> kBudgetCallables{
    "getSchoolChatReport",    "getSchoolBudgetReport",   "saveSchoolBudget",
    "saveCostSettings",       "acknowledgeBudgetAlerts", "saveBudgetAlertRecipients"};
// "listAdminLogbook" is not listed because callBillingFunction handles it in a branch of its own.
// Being listed is not enough for access: the role checks there still apply.
constexpr std::array<std::string_view, 8> kBillingCallables{
    "getTenantApiPrepaymentOverview", "getUsageComparison", "listUsagePrices", "saveUsagePrice",
    "getAllTenantsCosts",             "getInvoices",        "getSubscriptions", "updateInvoice"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

JSONValue resultMap(JSONValue answer) {
  if (!answer.isObject()) throw unavailable("the callable's answer is not a map");
  return answer;
}

// The array under `key` when every element is a map.
std::vector<JSONValue> mapList(const JSONValue& answer, std::string_view key) {
  // One element of the wrong type rejects the whole list, so a caller never takes a partial list
  // for a complete one. An empty array is valid and gives an empty vector.
  const auto* list = answer.member(key);
  if (list == nullptr || !list->isArray()) throw unavailable("the answer has no list under " + std::string(key));
  std::vector<JSONValue> out;
  out.reserve(list->arrayValue()->size());
  for (const auto& element : *list->arrayValue()) {
    if (!element.isObject()) throw unavailable("an element under " + std::string(key) + " is not a map");
    out.push_back(element);
  }
  return out;
}

// Works on a copy and treats anything but an object as an empty one, so the result is always an
// object with the member set.
JSONValue withMember(const JSONValue& map, const std::string& key, JSONValue value) {
  JSONValue out = map.isObject() ? map : JSONValue::object();
  out[key] = std::move(value);
  return out;
}

JSONValue withoutMember(const JSONValue& map, std::string_view key) {
  if (!map.isObject()) return JSONValue::object();
  // The members are copied before the erase, so the caller's map stays as it was; an absent key
  // changes nothing.
  JSONValue::Object members = *map.objectValue();
  members.erase(key);
  return JSONValue(std::move(members));
}

// Whole seconds, UTC: "2025-03-07T09:15:00Z".
std::string internetDateTime(const backend::Timestamp& time) {
  const std::time_t seconds = static_cast<std::time_t>(time.seconds);
  std::tm parts{};
  // gmtime_r writes into the local struct, whereas gmtime shares one static buffer between
  // threads, and these functions run on job threads.
  gmtime_r(&seconds, &parts);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return out;
}

}  // namespace

bool isMonthKey(std::string_view text) noexcept {
  // The length is checked first, which keeps the fixed indexes here and below in range.
  if (text.size() != 7 || text[4] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6})
    if (text[i] < '0' || text[i] > '9') return false;
  // "2026-12" gives 1 * 10 + 2 = 12 and passes; "2026-00" and "2026-13" get past the digit check
  // and fail on the range.
  const int month = (text[5] - '0') * 10 + (text[6] - '0');
  return month >= 1 && month <= 12;
}

std::string monthKeyOf(std::chrono::system_clock::time_point time) {
  // floor goes to the earlier day also for times before 1970, where a truncating cast would give
  // the day after.
  const auto days = std::chrono::floor<std::chrono::days>(time);
  const std::chrono::year_month_day date{days};
  return monthKey(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())));
}

std::vector<std::string> recentMonthKeys(std::chrono::system_clock::time_point now) {
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(now)};
  const int year = static_cast<int>(date.year());
  const int month = static_cast<int>(static_cast<unsigned>(date.month()));
  std::vector<std::string> keys;
  // Offset 0 is the month of now, so the newest key comes first: in March 2026 the list runs from
  // "2026-03" back to "2025-04".
  for (int offset = 0; offset < 12; ++offset) keys.push_back(monthKeyBefore(year, month, offset));
  return keys;
}

bool hasSuperAccess(const NativeAdminModel& model) { return model.canOpen() && model.hasRole("super"); }

bool isCentralPlatformStaff(const NativeAdminModel& model) {
  // The roles count only within the central tenant; the same role in another tenant gives false.
  // canOpen is not part of this test, unlike in hasSuperAccess.
  return model.tenantKey() == NativeAdminModel::kCentralTenant &&
         (model.hasRole("super") || model.hasRole("support") || model.hasRole("management"));
}

JSONValue callBudgetFunction(NativeAdminModel& model, const std::string& name, const std::string& month,
                             const std::string& schoolID, const JSONValue& payload, std::stop_token stop) {
  model.ensureAccess();
  if (!model.canOpen()) throw unavailable("budgets are for administrators");
  if (!isMonthKey(month)) throw unavailable("not a month key: " + month);
  // An empty id stands for the whole organisation and is let through; only a given id has to be
  // well formed.
  if (!schoolID.empty() && !isDocumentID(schoolID)) throw unavailable("not a school id");
  const bool allowed =
      name == "getSchoolChatReport" || (model.isSchoolEditionOrSuper() && listed(kBudgetCallables, name));
  if (!allowed) throw unavailable("the budget callable " + name + " is not open to this user");
  JSONValue data = payload.isObject() ? payload : JSONValue::object();
  // Tenant and month are written after the payload is copied, so they replace members of the same
  // name that the caller sent.
  data["tenant"] = JSONValue(model.tenantKey());
  data["month"] = JSONValue(month);
  data = schoolID.empty() ? withoutMember(data, "schoolId") : withMember(data, "schoolId", JSONValue(schoolID));
  JSONValue answer = model.services().call(name, data, std::nullopt, stop);
  // The call blocks, and access may have changed in the meantime, so the answer is handed on only
  // after the guard has passed again.
  model.ensureAccess();
  return resultMap(std::move(answer));
}

JSONValue callBillingFunction(NativeAdminModel& model, const std::string& name, const JSONValue& payload,
                              std::stop_token stop) {
  const bool logbook = name == "listAdminLogbook";
  // The level is chosen once and used for both guards, so the answer is checked against the same
  // rule as the request.
  const AccessLevel level = logbook ? AccessLevel{false, true, false} : AccessLevel::administrators();
  model.ensureAccess(level);
  if (logbook) {
    if (!isCentralPlatformStaff(model))
      throw unavailable("the system logbook is for central platform staff");
  } else {
    if (!model.isSuperOrBoardAdmin()) throw unavailable("billing needs the role super or badmin");
    if (!listed(kBillingCallables, name)) throw unavailable("not a billing callable: " + name);
    // A user with only "badmin" passes the role check above and stops here for every callable but
    // the prepayment overview.
    if (name != "getTenantApiPrepaymentOverview" && !hasSuperAccess(model))
      throw unavailable("the callable " + name + " needs the role super");
  }
  // Only the costs of all tenants get a time limit from here; the other callables are sent without
  // one.
  const std::optional<double> timeout = name == "getAllTenantsCosts" ? std::optional<double>(600) : std::nullopt;
  JSONValue answer = model.services().call(name, payload, timeout, stop);
  model.ensureAccess(level);
  return resultMap(std::move(answer));
}

std::vector<NativeInsightRecord> loadTenantScopes(NativeAdminModel& model, std::stop_token stop) {
  model.ensureAccess();
  if (!hasSuperAccess(model)) throw unavailable("the tenant list needs the role super");
  const auto query = backend::Query(backend::CollectionPath("tenants"))
                         .whereEqualTo(FieldPath("_fl_meta_.env"), DocumentValue("production"))
                         .whereEqualTo(FieldPath("_fl_meta_.status"), DocumentValue("publish"))
                         .whereEqualTo(FieldPath("_fl_meta_.schema"), DocumentValue("tenant"));
  const auto snapshot = model.global().query(query, Source::server, stop);
  model.ensureAccess();
  std::vector<NativeInsightRecord> records;
  for (const auto& document : snapshot.documents) {
    if (!document.data || document.data->empty()) continue;
    JSONValue data = backend::documentDataToJSON(*document.data);
    const auto tenant = data.string("tenant");
    // The record's id is the "tenant" field, not the document's id, so a record without a usable
    // value is skipped instead of failing the whole list.
    if (!tenant || !isDocumentID(*tenant)) continue;
    data["scopeName"] = JSONValue(data.string("titel").value_or(*tenant));
    records.push_back({*tenant, std::move(data)});
  }
  // Sorting waits until "scopeName" is set, because the display name is worked out from the
  // record's finished data.
  NameOrder().sort(records, [](const NativeInsightRecord& record) { return insightDisplayName(record.id, record.data); });
  return records;
}

std::vector<JSONValue> loadUsageComparison(NativeAdminModel& model, const std::string& month, const std::string& tenant,
                                           std::stop_token stop) {
  if (!isMonthKey(month)) throw unavailable("not a month key: " + month);
  if (tenant.size() > 150) throw unavailable("the tenant text is too long");
  const JSONValue answer = callBillingFunction(
      model, "getUsageComparison",
      JSONValue::object({{"month", month}, {"tenant", tenant}, {"environment", "production"}}), stop);
  auto rows = mapList(answer, "measurements");
  // A missing flag also compares unequal to false, so only an explicit false is accepted.
  if (answer.flag("invoiceSource") != false) throw unavailable("the usage answer is not a measurement");
  return rows;
}

std::vector<JSONValue> loadUsagePrices(NativeAdminModel& model, std::stop_token stop) {
  return mapList(callBillingFunction(model, "listUsagePrices", JSONValue::object(), stop), "prices");
}

bool saveUsagePrice(NativeAdminModel& model, const PriceFieldValues& values, std::stop_token stop) {
  // This check and the payload check run before the frame, so a refusal touches neither the busy
  // flag nor the messages. callBillingFunction repeats the role check by throwing.
  if (!hasSuperAccess(model)) return false;
  const auto payload = usagePricePayload(values);
  if (!payload) return false;
  return runInFrame(model, [&] {
    const JSONValue answer = callBillingFunction(model, "saveUsagePrice", *payload, stop);
    // The notice is set only after the answer confirms the save; a missing "saved" counts as a
    // failure and throws inside the frame.
    if (answer.flag("saved") != true) throw unavailable("the price was not saved");
    model.setNotice(model.adminText("AI_USAGE.SAVED"));
  });
}

std::vector<NativeInsightRecord> loadOwnLogbook(NativeAdminModel& model, int hours, std::stop_token stop) {
  model.ensureAccess(AccessLevel::teachers());
  // 168 hours is seven days. Zero and negative values are refused, as they would put the start of
  // the period at or after the present.
  if (hours < 1 || hours > 168) throw unavailable("the logbook period is 1 to 168 hours");
  const auto since = backend::Timestamp::fromTimePoint(std::chrono::system_clock::now() - std::chrono::hours(hours));
  // The tenant and creator filters together narrow the entries to this user's own. Ordering by
  // creation date, newest first, means that the limit cuts off the oldest entries of a busy
  // period.
  const auto query = backend::Query(backend::CollectionPath("logboeken"))
                         .whereEqualTo(FieldPath("_fl_meta_.locale"), DocumentValue(model.tenantKey()))
                         .whereEqualTo(FieldPath("_fl_meta_.env"), DocumentValue("production"))
                         .whereEqualTo(FieldPath("_fl_meta_.schema"), DocumentValue("logboeken"))
                         .whereEqualTo(FieldPath("_fl_meta_.createdBy"), DocumentValue(model.uid()))
                         .whereGreaterThanOrEqualTo(FieldPath("_fl_meta_.createdDate"), DocumentValue(since))
                         .orderBy(FieldPath("_fl_meta_.createdDate"), backend::SortDirection::descending)
                         .limit(1000);
  const auto snapshot = model.db().query(query, Source::server, stop);
  model.ensureAccess(AccessLevel::teachers());
  std::vector<NativeInsightRecord> records;
  records.reserve(snapshot.documents.size());
  for (const auto& document : snapshot.documents) {
    // Stands in for a document without data, which still gives a record here, named by its id and
    // without "createdAt". It is a named object so that the reference below stays valid for the
    // whole pass.
    const backend::DocumentData empty;
    const auto& fields = document.data ? *document.data : empty;
    JSONValue data = backend::documentDataToJSON(fields);
    const auto* name = data.member("functieNaam");
    data["scopeName"] = name && name->isString() ? *name : JSONValue(document.id());
    // The date is read from the stored fields, not from the converted JSON, because the conversion
    // needs the timestamp value itself.
    const auto* created = backend::storedField(fields, FieldPath("_fl_meta_.createdDate"));
    if (created && created->timestampValue()) data["createdAt"] = JSONValue(internetDateTime(*created->timestampValue()));
    records.push_back({document.id(), std::move(data)});
  }
  return records;
}

JSONValue loadAdminLogbook(NativeAdminModel& model, const JSONValue& filters, const std::optional<JSONValue>& cursor,
                           std::stop_token stop) {
  // The filters are copied first, so the tenant and cursor set below win over members of the same
  // name. Access is checked in callBillingFunction.
  JSONValue payload = filters.isObject() ? filters : JSONValue::object();
  payload["tenant"] = JSONValue(std::string(NativeAdminModel::kCentralTenant));
  payload["cursor"] = cursor ? *cursor : JSONValue();
  return callBillingFunction(model, "listAdminLogbook", payload, stop);
}

}  // namespace corvane::app::admin
