// Schools from the national school registry: the board's locations read
// page by page through the backend, with the latest pupil counts, less the
// schools the tenant has; and their import as school records.

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "admin/model/admin_records.h"
#include "admin/model/native_admin_model.h"
#include "admin/values/name_based_uuid.h"
#include "admin/values/school_registry.h"
#include "corvane/backend/document_snapshot.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentValue;
using backend::FieldPath;
using core::JSONValue;

// Rows asked for in one request. fetchAllDuoRecords moves on by the rows it received, so a shorter
// page leaves no gap.
constexpr std::int64_t kPage = 5000;
// Tested after a page is added: twenty full pages of 5000 make 100,000 rows, which ends the
// reading.
constexpr std::size_t kMostRows = 99'999;
// Holds for both the listing and the import. Their error messages spell out 1000, so they change
// along with it.
constexpr std::size_t kMostLocations = 1000;

struct LocationResource {
  const char* kind;
  const char* resource;
};
// loadDuoImport compares the kinds as text: "mbo" gets no pupil counts, "voortgezet" the secondary
// table, and the other two share the primary one.
constexpr LocationResource kLocationResources[] = {{"basis", "adressen_bo:vestigingen"},
                                                   {"speciaal", "adressen_so:vestigingen"},
                                                   {"voortgezet", "adressen_vo:vestigingen"},
                                                   {"mbo", "adressen_mbo:instellingen"}};

// A whole decimal number, optionally signed, in the 64-bit range.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
  std::size_t at = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    at = 1;
  }
  // Empty text and a lone sign both end here, as no digit follows.
  if (at >= text.size()) return std::nullopt;
  std::uint64_t value = 0;
  // The negative side reaches one further: 9223372036854775808 against 9223372036854775807.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(text[at] - '0');
    // Tested before multiplying, so value can't pass the limit or wrap. With 922337203685477580
    // read so far and a positive limit, a 7 still fits, since (limit - 7) / 10 is that same
    // number; an 8 gives one less and is refused.
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  // The magnitude 2^63 has no positive int64 counterpart to negate, so the minimum is returned
  // directly.
  if (negative) return value == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                          : -static_cast<std::int64_t>(value);
  return static_cast<std::int64_t>(value);
}

// A missing member and one that is no string both give empty text, so the caller needs just one
// empty() test.
std::string stringMember(const JSONValue& map, std::string_view key) {
  const auto* value = map.member(key);
  return value && value->isString() ? *value->stringValue() : std::string();
}

}  // namespace

// Reads one page and returns its rows with the total the registry reports. The total stays empty
// when the answer has no finite number for it, which fetchAllDuoRecords takes as the end of the
// data.
std::pair<std::vector<JSONValue>, std::optional<std::int64_t>> NativeAdminModel::searchDuoDatastore(
    const std::string& resource, std::int64_t offset, const std::optional<JSONValue>& filters,
    const std::optional<std::string>& sort, std::int64_t limit, std::stop_token stop) {
  auto payload = JSONValue::object(
      {{"resourceKey", resource}, {"limit", static_cast<double>(limit)}, {"offset", static_cast<double>(offset)}});
  if (filters) payload["filters"] = *filters;
  if (sort) payload["sort"] = *sort;
  const JSONValue answer = services_.call("duoCkanDatastoreSearch", payload, 60.0, stop);
  // Access is checked again after the wait, before any of the answer is used.
  ensureAccess();
  const auto* success = answer.member("success");
  const auto* result = answer.member("result");
  const auto* records = result && result->isObject() ? result->member("records") : nullptr;
  // Comparing with an optional true refuses a success member that is no boolean as well as a false
  // one.
  if (!answer.isObject() || !success || success->boolValue() != std::optional<bool>(true) || !records ||
      !records->isArray())
    throw unavailable("the registry answered in another shape");
  std::vector<JSONValue> rows;
  for (const auto& row : *records->arrayValue()) {
    if (!row.isObject()) throw unavailable("a registry row is no map");
    rows.push_back(row);
  }
  std::optional<std::int64_t> total;
  if (const auto* count = result->member("total"); count && count->numberValue() && std::isfinite(*count->numberValue()))
    total = static_cast<std::int64_t>(*count->numberValue());
  return {std::move(rows), total};
}

// The offset of each request is the number of rows collected so far. With a total of 12,000 and
// full pages the offsets are 0, 5000 and 10,000, and the last page brings 2000 rows.
std::vector<JSONValue> NativeAdminModel::fetchAllDuoRecords(const std::string& resource, const JSONValue& filters,
                                                            std::stop_token stop) {
  std::vector<JSONValue> rows;
  auto [page, total] = searchDuoDatastore(resource, 0, filters, std::nullopt, kPage, stop);
  for (;;) {
    const bool empty = page.empty();
    for (auto& row : page) rows.push_back(std::move(row));
    // An empty page must end the loop even below the total: the offset would not move and the same
    // request would repeat.
    if (!total || empty || static_cast<std::int64_t>(rows.size()) >= *total || rows.size() > kMostRows) break;
    std::tie(page, total) =
        searchDuoDatastore(resource, static_cast<std::int64_t>(rows.size()), filters, std::nullopt, kPage, stop);
  }
  return rows;
}

// Works in two steps: a probe finds the newest year, then only that year's rows are fetched and
// turned into counts.
std::pair<std::map<std::string, double, std::less<>>, std::optional<std::int64_t>> NativeAdminModel::loadDuoPupilCounts(
    bool secondary, std::stop_token stop) {
  const std::string resource = secondary ? "leerlingen_vo:onderwijstype" : "leerlingen_po:totaal";
  const std::string yearColumn = secondary ? "SCHOOLJAAR" : "PEILJAAR";
  // Sorted by year descending with a limit of one, so the single row returned carries the latest
  // year.
  const auto probe = searchDuoDatastore(resource, 0, std::nullopt, yearColumn + " desc", 1, stop).first;
  const auto year = duoCountYear(JSONValue(probe), secondary);
  // Without a year there is nothing to filter on, so the large fetch is skipped and the counts
  // stay empty.
  if (!year) return {{}, std::nullopt};
  const auto rows = fetchAllDuoRecords(resource, JSONValue::object({{yearColumn, static_cast<double>(*year)}}), stop);
  return {duoPupilCounts(JSONValue(rows), secondary), year};
}

// Reads only; the records it returns are stored later by importDuoSchools. The role is tested
// before the first backend call.
NativeAdminModel::DuoImport NativeAdminModel::loadDuoImport(std::stop_token stop) {
  ensureAccess();
  if (!hasRole("super")) throw unavailable("the registry import is a platform administrator's");
  const JSONValue context = services_.call("getDuoImportContext", JSONValue::object({{"tenant", tenant_.tenant}}),
                                           std::nullopt, stop);
  ensureAccess();
  const auto* bestuur = context.isObject() ? context.member("bestuur") : nullptr;
  if (!bestuur || !bestuur->isObject()) throw unavailable("no board for this tenant");
  // The cell is read as text and must be a whole number throughout: "41a" or an empty cell is
  // refused.
  const auto board = wholeNumber(duoCellText(bestuur->member("nummer")));
  if (!board) throw unavailable("the board has no number");

  std::vector<JSONValue> locations;
  // Keyed by whether the table is the secondary one, so "basis" and "speciaal" load the primary
  // counts once between them.
  std::map<bool, std::pair<std::map<std::string, double, std::less<>>, std::optional<std::int64_t>>> counts;
  for (const auto& [kind, resource] : kLocationResources) {
    const auto rows = fetchAllDuoRecords(resource, JSONValue::object({{"BEVOEGD GEZAG NUMMER", static_cast<double>(*board)}}), stop);
    // Skipping here also saves the count requests for a kind in which the board has no locations.
    if (rows.empty()) continue;
    std::pair<std::map<std::string, double, std::less<>>, std::optional<std::int64_t>> table;
    // Wrapped in a string_view because comparing the bare pointers would compare addresses, not
    // text.
    if (std::string_view(kind) != "mbo") {
      const bool secondary = std::string_view(kind) == "voortgezet";
      if (const auto it = counts.find(secondary); it != counts.end()) {
        table = it->second;
      } else {
        try {
          table = loadDuoPupilCounts(secondary, stop);
          // Stored only after the load succeeded, so a failed load leaves no entry that a later
          // kind would mistake for a result.
          counts[secondary] = table;
        } catch (...) {
          // The locations go on without counts; the next level tries again.
          ensureAccess();
        }
      }
    }
    for (const auto& row : rows)
      locations.push_back(addDuoPupilCount(makeDuoSchoolRow(row, kind), kind, table.first, table.second));
  }
  // One set serves all four kinds, so the filter judges a row against the whole board and not just
  // its own resource.
  std::set<std::string, std::less<>> seen;
  std::vector<JSONValue> kept;
  for (auto& location : locations)
    if (isImportableDuoRow(location, seen)) kept.push_back(std::move(location));
  // Stable, so rows that compare equal keep the order in which the registry gave them.
  std::stable_sort(kept.begin(), kept.end(), duoRowOrder);
  // Counted before the tenant's own schools are taken out, so a board with 1001 locations is
  // refused even if most of them exist already.
  if (kept.size() > kMostLocations) throw unavailable("the board has more than 1000 locations");

  const auto schools = db().query(publishedQuery("scholen"), backend::Source::server, stop);
  ensureAccess();
  // Holds the brinNummer values of the tenant's schools. Schools without a text value there are
  // passed over and exclude no location.
  std::set<std::string, std::less<>> existing;
  for (const auto& document : schools.documents)
    if (document.exists())
      if (const auto* brin = document.get(FieldPath("brinNummer")); brin && brin->stringValue())
        existing.insert(*brin->stringValue());

  DuoImport out;
  out.board = duoCellText(bestuur->member("naam"));
  for (auto& location : kept) {
    const auto* number = location.member("vestigingsNummer");
    // The location number is what gets matched against the stored brinNummer values; a row without
    // one can't be matched and is dropped.
    if (!number || !number->isString() || existing.contains(*number->stringValue())) continue;
    const auto* name = location.member("vestigingsNaam");
    // The location number stands in for a missing name.
    JSONValue shown = name && name->isString() ? *name : *number;  // copied before the map grows
    location["naam"] = std::move(shown);
    // Derived from the row key and the tenant, so the same location gets the same id on each load.
    // importDuoSchools recomputes it from the record's data and refuses a mismatch; both sides
    // must therefore build it alike.
    const std::string id = adminNameBasedID(duoRowKey(location) + tenant_.tenant);
    out.records.push_back(AdminManagedRecord{id, backend::documentDataFromJSON(location)});
  }
  return out;
}

// Schools are stored one at a time, not as one transaction. An exception ends the run, what was
// stored before it stays, and the completed count shows how far it came.
void NativeAdminModel::importDuoSchools(const std::vector<AdminManagedRecord>& records, std::stop_token stop) {
  if (!hasRole("super")) throw unavailable("the registry import is a platform administrator's");
  std::set<std::string> ids;
  for (const auto& record : records) ids.insert(record.id);
  // Fewer ids than records means a duplicate: three records with two ids are refused.
  if (records.empty() || records.size() > kMostLocations || ids.size() != records.size())
    throw unavailable("one to 1000 distinct schools import at once");
  // Reset only after the batch checks, so a refused batch leaves the earlier progress figures
  // alone.
  setImportTotal(static_cast<std::int64_t>(records.size()));
  setImportCompleted(0);
  setImportFailures({});
  for (const auto& record : records) {
    ensureAccess();
    const JSONValue location = backend::documentDataToJSON(record.data);
    if (record.id != adminNameBasedID(duoRowKey(location) + tenant_.tenant))
      throw unavailable("the school's id does not match its registry entry");
    if (stringMember(location, "vestigingsNummer").empty()) throw unavailable("the school has no location number");
    const auto path = DocumentPath::fromSegments({"scholen", record.id});
    DocumentData fields = backend::documentDataFromJSON(makeDuoImportRecord(location, record.id));
    // Read from the server, as the answer chooses between merging into a stored school and
    // creating a new one.
    const auto stored = db().get(path, backend::Source::server, stop);
    if (stored.exists()) {
      ensureAccess();
      // Stays empty when the stored school has no metadata map; makeCmsMeta then starts without
      // earlier values.
      std::optional<DocumentData> previous;
      if (const auto it = stored.data->find("_fl_meta_"); it != stored.data->end() && it->second.mapValue())
        previous = *it->second.mapValue();
      DocumentData meta = makeCmsMeta(previous, record.id, "scholen", tenant_.tenant, uid_, "publish");
      meta["lastModifiedDate"] = DocumentValue::serverTimestamp();
      // A creation date already in the metadata is kept; only a missing one is filled in.
      if (!meta.contains("createdDate")) meta["createdDate"] = DocumentValue::serverTimestamp();
      fields["_fl_meta_"] = DocumentValue(std::move(meta));
      // A merge leaves stored fields alone that the import does not name.
      db().runTransaction([&](backend::Transaction& transaction) { transaction.setMerge(path, fields); }, {}, stop);
    } else {
      // Empty lists are set just for a new school; doing this in the branch above would wipe the
      // lists of an existing one.
      fields["leerlingen"] = DocumentValue(DocumentValue::Array{});
      fields["medewerkers"] = DocumentValue(DocumentValue::Array{});
      DocumentData meta = makeCmsMeta(std::nullopt, record.id, "scholen", tenant_.tenant, uid_, "publish");
      meta["createdDate"] = DocumentValue::serverTimestamp();
      meta["lastModifiedDate"] = DocumentValue::serverTimestamp();
      fields["_fl_meta_"] = DocumentValue(std::move(meta));
      fields["vervaltOp"] = retentionExpiry("scholen");
      // Another client may have created the school since the read above, hence a conditional
      // create rather than a plain write.
      createIfAbsent(db(), path, std::move(fields), stop);
    }
    setImportCompleted(importCompleted() + 1);
  }
  // Reached only after the whole batch went through, so the count in the notice equals the number
  // of records.
  setLoaded(false);
  setNotice(adminText("ADMIN.DUO_IMPORT.IMPORTED", {{"aantal", std::to_string(importCompleted())}}));
}

}  // namespace corvane::app::admin
