/*
 * Keeps a log of the calls the embedded backend answers and builds two reports from it. A recorder
 * hooked into the backend's functions writes one document per logged call into the logbook of the
 * tenant it acted in. The logbook listing and the usage report later query those same documents,
 * so the field names, the "_fl_meta_" layout and the rule that "error" exists only on failed calls
 * tie writer and readers together. Nothing is held in memory between calls: each report reads the
 * databases again. Recording must be switched on before the calls that are to appear.
 */
#include "local_call_log.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>

#include "corvane/backend/document_database.h"
#include "corvane/backend/query.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/cloud_only_callables.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/identifiers.h"

namespace corvane::foundation {
namespace {

using backend::DocumentValue;
using core::JSONValue;

constexpr std::string_view kLogbookSchema = "logboeken";
constexpr std::size_t kLogbookPage = 50;
// Applied by the query itself, before the type and search filters, so a narrow search looks
// through at most this many of a tenant's newest records in the date range.
constexpr std::size_t kMostLogbookEntriesPerTenant = 1000;

// Calls that only read or keep the session going: no entry of their own.
bool isBookkeepingCall(std::string_view name) {
  // Compared by the whole name, for calls that the prefixes below would not all catch, such as
  // "prepareLocalGenerationPolicy".
  static constexpr std::array<std::string_view, 6> kNames{"checkClosedModeRestrictions", "prepareLocalGenerationPolicy",
                                                          "registerDesktopUse",          "redeemDesktopLoginCode",
                                                          "getMijnLesgroepen",           "searchAdminDirectoryFn"};
  if (std::find(kNames.begin(), kNames.end(), name) != kNames.end()) return true;
  // Plain, case-sensitive prefixes without a word boundary: a new function whose name starts with
  // one of them goes unrecorded, even if it changes data. "generateAIResponse" passes, since "gen"
  // is not "get", and the usage counts depend on that.
  return name.starts_with("list") || name.starts_with("get") || name.starts_with("check");
}

// The tenant a call acted in: the caller's own, else (for a caller not
// bound to one tenant) the one it named. A caller of no tenant writes in no
// tenant's logbook.
std::optional<std::string> callTenant(const JSONValue& data, const backend::CallContext& context) {
  // The caller's own tenant wins over anything in the request, so a caller bound to one tenant
  // cannot write into another's logbook by naming it.
  if (context.tenant && isSafeIdentifier(*context.tenant)) return context.tenant;
  if (!context.everyTenant) return std::nullopt;
  // The first key holding a usable identifier decides: with an unusable "tenant" and a good
  // "locale", the locale is taken. With none, the call goes to the central tenant.
  for (const char* key : {"tenant", "locale", "tenantId"})
    if (const auto named = data.string(key); named && isSafeIdentifier(*named)) return named;
  return std::string(FlamelinkStore::kDefaultTenant);
}

// The recorder and both readers find the database through here, so they agree on where a tenant's
// logbook lives. The store only resolves the schema to a database name; the handle returned is the
// backend's trusted one for that name.
backend::DocumentDatabase& logbookDatabase(backend::LocalBackend& backend, const std::string& uid,
                                           const std::string& tenant) {
  return backend.trustedDatabase(FlamelinkStore(backend, uid, tenant).database(kLogbookSchema).name());
}

// Folds only A to Z; bytes of accented letters stay as they are, so "É" and "é" do not match in a
// search.
std::string lowerText(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

void recordLocalCalls(backend::LocalBackend& backend) {
  // The recorder keeps a reference to the backend, which must stay valid for as long as calls can
  // be recorded. A null `failure` means the call succeeded.
  backend.localFunctions().setCallRecorder([&backend](const std::string& name, const JSONValue& data,
                                                      const backend::CallContext& context,
                                                      const backend::FunctionsError* failure) {
    // The uid goes on to choose the database and is stored as the maker, so a caller without a
    // usable one leaves no record.
    if (!context.user || !isSafeIdentifier(context.user->uid) || isBookkeepingCall(name)) return;
    // What only the cloud backend serves was not done here: the screens'
    // probes of it are no calls of the user's.
    if (failure != nullptr && isCloudOnlyError(*failure)) return;
    const auto tenant = callTenant(data, context);
    if (!tenant) return;
    // One id serves as both the document's path and its "docId", and one clock reading gives both
    // "datum" and "createdDate", so the copies within a record agree.
    const std::string id = core::UuidSource::random().next();
    const auto now = backend::Timestamp::fromTimePoint(std::chrono::system_clock::now());
    backend::DocumentData record{
        {"functieNaam", DocumentValue(name)},
        {"bericht", DocumentValue(name)},
        {"tenant", DocumentValue(*tenant)},
        {"email", DocumentValue(context.claims.string("email").value_or(context.user->email.value_or("")))},
        {"datum", DocumentValue(now.rfc3339())},
        {"_fl_meta_", DocumentValue(DocumentValue::Map{{"createdBy", DocumentValue(context.user->uid)},
                                                       {"createdDate", DocumentValue(now)},
                                                       {"docId", DocumentValue(id)},
                                                       {"env", DocumentValue("production")},
                                                       {"locale", DocumentValue(*tenant)},
                                                       {"schema", DocumentValue(std::string(kLogbookSchema))},
                                                       {"status", DocumentValue("publish")}})}};
    // Added only on failure: the month's count skips any document that has this field at all, so
    // writing it empty on success would bring the usage to zero.
    if (failure != nullptr) record.emplace("error", DocumentValue(std::string(failure->what())));
    logbookDatabase(backend, context.user->uid, *tenant)
        .commit(backend::WriteBatch().set(backend::DocumentPath::fromSegments({std::string(kLogbookSchema), id}),
                                          std::move(record)));
  });
}

JSONValue listLocalLogbook(backend::LocalBackend& backend, const JSONValue& data, const backend::CallContext& context) {
  const auto& caller = backend::requireCaller(context);
  bool staff = false;
  // A claim that is absent counts the same as one that is false.
  for (const char* claim : {"super", "support", "management"}) staff = staff || context.claims.flag(claim) == true;
  // Holding a staff claim is not enough: the caller must also act for every tenant or belong to
  // the central one. A caller with no tenant fails the comparison, as an empty optional never
  // equals a filled one.
  if (!staff || (!context.everyTenant && context.tenant != std::optional<std::string>(FlamelinkStore::kDefaultTenant))) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::permissionDenied,
                                  "The system logbook is for the platform's staff.");
  }
  const std::string type = data.string("type").value_or("all");
  // Cut to 100 bytes first, then lowered; the entry's texts are lowered the same way below.
  const std::string search = lowerText(data.string("search").value_or("").substr(0, 100));
  std::optional<backend::Timestamp> from;
  std::optional<backend::Timestamp> until;
  if (const auto text = data.string("from")) from = backend::Timestamp::parseRfc3339(*text);
  if (const auto text = data.string("until")) until = backend::Timestamp::parseRfc3339(*text);
  std::size_t offset = 0;
  // A missing, negative, non-numeric or too large offset falls back to the first page instead of
  // failing. The upper bound also keeps the conversion to an integer within range.
  if (const JSONValue* cursor = data.member("cursor"); cursor != nullptr && cursor->isObject())
    if (const auto number = cursor->number("offset"); number && *number >= 0 && *number < 1e6)
      offset = static_cast<std::size_t>(*number);
  // A date that was given but did not parse leaves its optional empty, which is how it is told
  // apart from one not given. This runs before any query.
  if ((type != "all" && type != "success" && type != "failure") || (data.string("from") && !from) ||
      (data.string("until") && !until)) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "The logbook filters are not valid.");
  }

  // Every tenant of the installation, the central one included.
  std::vector<std::string> tenants{std::string(FlamelinkStore::kDefaultTenant)};
  const auto listed = backend.trustedDatabase().query(backend::Query(backend::CollectionPath("tenants")),
                                                      backend::Source::defaultSource, context.stop);
  // The central tenant is already in front; adding it again would list its records twice. Ids that
  // are not usable identifiers are left out, as each id goes on to pick a database.
  for (const auto& document : listed.documents)
    if (isSafeIdentifier(document.id()) && document.id() != tenants.front()) tenants.push_back(document.id());

  std::vector<std::pair<backend::Timestamp, JSONValue>> found;
  for (const auto& tenant : tenants) {
    // The filter on locale keeps a tenant's results to its own records, even where a database
    // holds those of others.
    auto query = backend::Query(backend::CollectionPath(std::string(kLogbookSchema)))
                     .whereEqualTo(backend::FieldPath("_fl_meta_.locale"), DocumentValue(tenant))
                     .orderBy(backend::FieldPath("_fl_meta_.createdDate"), backend::SortDirection::descending)
                     .limit(kMostLogbookEntriesPerTenant);
    if (from) query = query.whereGreaterThanOrEqualTo(backend::FieldPath("_fl_meta_.createdDate"), DocumentValue(*from));
    if (until) query = query.whereLessThan(backend::FieldPath("_fl_meta_.createdDate"), DocumentValue(*until));
    const auto result = logbookDatabase(backend, caller.uid, tenant).query(query, backend::Source::defaultSource, context.stop);
    for (const auto& document : result.documents) {
      if (!document.data) continue;
      const JSONValue stored = backend::documentDataToJSON(*document.data);
      const std::string error = stored.string("error").value_or("");
      // An absent error reads as empty text, which stands for success: "failure" drops such a
      // record and "success" keeps it.
      if ((type == "success" && !error.empty()) || (type == "failure" && error.empty())) continue;
      JSONValue entry = JSONValue::object({{"id", document.id()},
                                           {"functieNaam", stored.string("functieNaam").value_or("")},
                                           {"bericht", stored.string("bericht").value_or("")},
                                           {"error", error},
                                           {"email", stored.string("email").value_or("")},
                                           {"tenant", stored.string("tenant").value_or(tenant)},
                                           {"datum", stored.string("datum").value_or("")}});
      // Searches the entry as it will be returned, fallbacks included, so a match is always in a
      // field the screen receives. One matching field is enough: "GENERATE" finds
      // "generateAIResponse".
      if (!search.empty()) {
        bool matches = false;
        for (const char* key : {"functieNaam", "bericht", "error", "email", "tenant"})
          matches = matches || lowerText(entry.string(key).value_or("")).find(search) != std::string::npos;
        if (!matches) continue;
      }
      const DocumentValue* created = document.get(backend::FieldPath("_fl_meta_.createdDate"));
      const auto time = created != nullptr ? created->timestampValue() : std::nullopt;
      // The time is kept beside the entry only for sorting; the entry itself carries "datum" as
      // text.
      found.emplace_back(time.value_or(backend::Timestamp{}), std::move(entry));
    }
  }
  // Each tenant's results arrive sorted, but joined one tenant after another, so the whole needs
  // sorting again. Being stable, it keeps equal times in the same order, so that pages do not
  // shuffle them.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
  JSONValue entries = JSONValue::array();
  // With 120 records and offset 50, this returns numbers 50 to 99 and a cursor of 100; the next
  // page returns 100 to 119 and a null cursor. An offset past the end gives an empty page. Each
  // page repeats the queries, so records added in between shift the positions.
  for (std::size_t i = offset; i < found.size() && i < offset + kLogbookPage; ++i) entries.push_back(found[i].second);
  const bool more = offset + kLogbookPage < found.size();
  return JSONValue::object({{"entries", std::move(entries)},
                            {"cursor", more ? JSONValue::object({{"offset", static_cast<double>(offset + kLogbookPage)}})
                                            : JSONValue()},
                            {"hasMore", more}});
}

namespace {

// The start of the month of a "YYYY-MM" key, `offset` months later; none
// for anything else.
std::optional<backend::Timestamp> monthStart(std::string_view key, int offset = 0) {
  if (key.size() != 7 || key[4] != '-') return std::nullopt;
  int year = 0;
  int month = 0;
  // Collects the digits on both sides of the dash: "2024-07" gives year 2024 and month 7.
  for (std::size_t i = 0; i < 7; ++i) {
    if (i == 4) continue;
    if (key[i] < '0' || key[i] > '9') return std::nullopt;
    (i < 4 ? year : month) = (i < 4 ? year : month) * 10 + (key[i] - '0');
  }
  if (month < 1 || month > 12 || year < 2000) return std::nullopt;
  // Months counted from year 0 let an offset cross a year's end. "2024-01" with -2 gives 24288 - 2
  // = 24286, which is year 2023, remainder 10, so November. "2024-12" with 1 gives 24300, which is
  // January 2025.
  const int total = year * 12 + (month - 1) + offset;
  const std::chrono::year_month_day day{std::chrono::year(total / 12), std::chrono::month(static_cast<unsigned>(total % 12 + 1)),
                                        std::chrono::day(1)};
  // Midnight in UTC, so months are cut at UTC boundaries whatever this machine's time zone.
  return backend::Timestamp::fromTimePoint(std::chrono::sys_days(day));
}

// The key must be one that `monthStart` accepts, since its result is used without a check.
std::string monthKeyAt(std::string_view key, int offset) {
  const auto start = monthStart(key, offset);
  const auto days = std::chrono::floor<std::chrono::days>(start->toTimePoint());
  const std::chrono::year_month_day day{days};
  char text[16];
  // The remainders bound the printed width, so the text fits its buffer.
  std::snprintf(text, sizeof text, "%04d-%02u", static_cast<int>(day.year()) % 10000,
                static_cast<unsigned>(day.month()) % 100);
  return text;
}

// "YYYY-MM-DD HH:MM" in this machine's time zone: the embedded backend
// runs where its user is.
std::string localMinuteText(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm parts{};
  // The variant with a caller's buffer, so concurrent calls do not share the library's static one.
  localtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
  return text;
}

// Three answered calls by two users give 3 requests and 2 accounts, as the set holds each uid
// once. The count is a double because it goes straight into JSON.
struct MonthUse {
  double requests = 0;
  std::set<std::string> accounts;
};

// The answered model requests of the tenant's recorded calls in one month.
MonthUse monthUse(backend::LocalBackend& backend, const std::string& uid, const std::string& tenant,
                  std::string_view month, std::stop_token stop) {
  // `month` must already be a valid key. The range runs from its start up to, not including, the
  // next month's start, so a call at midnight between the two counts once. No limit is set, unlike
  // in the listing.
  MonthUse use;
  const auto query = backend::Query(backend::CollectionPath(std::string(kLogbookSchema)))
                         .whereEqualTo(backend::FieldPath("_fl_meta_.locale"), DocumentValue(tenant))
                         .whereEqualTo(backend::FieldPath("functieNaam"), DocumentValue("generateAIResponse"))
                         .whereGreaterThanOrEqualTo(backend::FieldPath("_fl_meta_.createdDate"),
                                                    DocumentValue(*monthStart(month)))
                         .whereLessThan(backend::FieldPath("_fl_meta_.createdDate"), DocumentValue(*monthStart(month, 1)));
  const auto found = logbookDatabase(backend, uid, tenant).query(query, backend::Source::defaultSource, stop);
  for (const auto& document : found.documents) {
    if (!document.data || document.data->contains("error")) continue;
    use.requests += 1;
    if (const DocumentValue* maker = document.get(backend::FieldPath("_fl_meta_.createdBy")); maker && maker->stringValue())
      use.accounts.insert(*maker->stringValue());
  }
  return use;
}

}  // namespace

JSONValue localUsageReport(backend::LocalBackend& backend, const std::string& name, const JSONValue& data,
                           const backend::CallContext& context) {
  const auto& caller = backend::requireCaller(context);
  const auto tenant = data.string("tenant");
  const std::string month = data.string("month").value_or("");
  // An absent month becomes empty text, which `monthStart` rejects; this check is what lets the
  // count below use the month's start directly.
  if (!tenant || !isSafeIdentifier(*tenant) || !monthStart(month) ||
      (data.string("schoolId") && !isSafeIdentifier(*data.string("schoolId")))) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::invalidArgument, "A tenant and a month are required.");
  }
  // Access to the tenant and the administrator's claim are separate conditions, and both come
  // before the logbook is read.
  backend::requireCallerIn(context, *tenant);
  bool administrator = false;
  for (const char* claim : {"admin", "badmin", "super"}) administrator = administrator || context.claims.flag(claim) == true;
  if (!administrator) {
    throw backend::FunctionsError(backend::FunctionsErrorCode::permissionDenied, "The AI usage is for administrators.");
  }
  const MonthUse use = monthUse(backend, caller.uid, *tenant, month, context.stop);
  // Decided before "part" is looked at; any other name is answered as the budget report.
  if (name == "getSchoolChatReport") {
    return JSONValue::object({{"messages", use.requests},
                              {"images", 0},
                              {"activeAccounts", static_cast<double>(use.accounts.size())},
                              {"models", JSONValue::array()}});
  }
  const std::string part = data.string("part").value_or("");
  if (part.empty()) {
    // The local model server costs nothing per request.
    return JSONValue::object(
        {{"usageAvailable", true},
         {"showPeople", false},
         {"canEditOrganisation", false},
         {"canEdit", false},
         {"measuredAt", localMinuteText(std::chrono::system_clock::now())},
         {"organisation", JSONValue::object({{"measuredEur", 0}, {"requests", use.requests}, {"unpriced", 0}})},
         {"rows", JSONValue::array()},
         {"models", JSONValue::array()}});
  }
  if (part == "trend") {
    JSONValue trend = JSONValue::array();
    // Oldest first: for "2024-01" the keys are "2023-11", "2023-12" and "2024-01". Each month is a
    // query of its own.
    for (int offset = -2; offset <= 0; ++offset) {
      const std::string key = monthKeyAt(month, offset);
      trend.push_back(JSONValue::object(
          {{"month", key}, {"measuredEur", 0}, {"requests", monthUse(backend, caller.uid, *tenant, key, context.stop).requests}}));
    }
    return JSONValue::object({{"trend", std::move(trend)}});
  }
  if (part == "modelCosts") return JSONValue::object({{"chat", JSONValue::array()}, {"image", JSONValue::array()}});
  if (part == "people") {
    return JSONValue::object({{"people", JSONValue::array()},
                              {"truncated", false},
                              {"canEditOrganisationDefaults", false},
                              {"roleDefaults", JSONValue::object()},
                              {"deviations", JSONValue::array()}});
  }
  if (part == "alerts") return JSONValue::object({{"alerts", JSONValue::array()}});
  if (part == "recipients") return JSONValue::object({{"recipients", JSONValue::array()}, {"candidates", JSONValue::array()}});
  if (part == "settings") return JSONValue::object({{"canEdit", false}, {"showPeople", false}});
  if (part == "history") return JSONValue::object({{"history", JSONValue::array()}});
  // An unknown part gets an empty object, not an error.
  return JSONValue::object();
}

}  // namespace corvane::foundation
