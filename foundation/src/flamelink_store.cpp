#include "corvane/foundation/flamelink_store.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <utility>

#include "corvane/backend/backend_error.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/foundation_error.h"
#include "corvane/foundation/identifiers.h"

namespace corvane::foundation {
namespace {

using backend::BackendError;
using backend::BackendErrorCode;
using backend::DocumentData;
using backend::DocumentValue;
using backend::FieldPath;
using backend::Timestamp;

constexpr std::string_view kMeta = "_fl_meta_";
constexpr std::string_view kRetentionSchema = "dataRetentie";
constexpr std::string_view kLessons = "lessen";
constexpr std::string_view kChats = "chats";

// The first and last second documents can hold: 0001-01-01T00:00:00Z and
// 9999-12-31T23:59:59Z.
constexpr std::int64_t kMinStoredSeconds = -62'135'596'800;
constexpr std::int64_t kMaxStoredSeconds = 253'402'300'799;

bool isLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(std::int64_t year, int month0) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month0 == 1 && isLeapYear(year) ? 29 : kDays[month0];
}

// "6", "+6", "-6"; nothing else (no spaces, no empty text, no overflow).
std::optional<std::int64_t> parseDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Parse the magnitude as unsigned so that the most negative value fits.
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (magnitude > kMax + 1) return std::nullopt;
    return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                 : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > kMax) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

std::optional<std::int64_t> wholeMonths(const DocumentValue& retention) {
  switch (retention.kind()) {
    case DocumentValue::Kind::integer:
      return retention.integerValue();
    case DocumentValue::Kind::doubleValue: {
      const double value = *retention.numberValue();
      // [-2^63, 2^63): the doubles that convert to int64 without overflow.
      if (!std::isfinite(value) || std::trunc(value) != value) return std::nullopt;
      if (value < -9223372036854775808.0 || value >= 9223372036854775808.0) return std::nullopt;
      return static_cast<std::int64_t>(value);
    }
    case DocumentValue::Kind::string:
      return parseDecimal(*retention.stringValue());
    default:
      return std::nullopt;
  }
}

// mktime of local calendar fields; none when the C library cannot form it.
std::optional<std::int64_t> localSeconds(std::tm fields) {
  fields.tm_isdst = -1;
  fields.tm_wday = -1;
  const std::time_t seconds = std::mktime(&fields);
  if (fields.tm_wday == -1) return std::nullopt;
  return static_cast<std::int64_t>(seconds);
}

std::optional<Timestamp> storable(std::int64_t seconds, std::int32_t nanos) {
  if (seconds < kMinStoredSeconds || seconds > kMaxStoredSeconds) return std::nullopt;
  return Timestamp{seconds, nanos};
}

DocumentValue timestampOrNull(const std::optional<Timestamp>& time) {
  return time ? DocumentValue(*time) : DocumentValue(nullptr);
}

// The updates that set-with-merge would make: one field path per leaf, nested
// maps descended into, so fields next to them stay.
void appendLeafPaths(const DocumentData& data, std::vector<std::string>& prefix,
                     std::vector<std::pair<FieldPath, DocumentValue>>& out) {
  for (const auto& [key, value] : data) {
    prefix.push_back(key);
    const auto* members = value.mapValue();
    if (members != nullptr && !members->empty()) {
      appendLeafPaths(*members, prefix, out);
    } else {
      out.emplace_back(FieldPath::fromSegments(prefix), value);
    }
    prefix.pop_back();
  }
}

std::vector<std::pair<FieldPath, DocumentValue>> touchOnlyUpdate(const DocumentData& fieldsWithoutMeta,
                                                                 std::string_view status) {
  std::vector<std::pair<FieldPath, DocumentValue>> updates;
  std::vector<std::string> prefix;
  appendLeafPaths(fieldsWithoutMeta, prefix, updates);
  updates.emplace_back(FieldPath::fromSegments({std::string(kMeta), "lastModifiedDate"}),
                       DocumentValue::serverTimestamp());
  updates.emplace_back(FieldPath::fromSegments({std::string(kMeta), "status"}), DocumentValue(std::string(status)));
  return updates;
}

// "_fl_meta_"."createdBy" of the caller's own fields, if they hold one.
std::optional<DocumentValue> callerCreator(const RecordFields& fields) {
  const auto it = fields.find(kMeta);
  if (it == fields.end()) return std::nullopt;
  const auto meta = strippingAbsentValue(it->second);
  if (!meta) return std::nullopt;
  const DocumentValue* creator = meta->member("createdBy");
  if (creator == nullptr) return std::nullopt;
  return *creator;
}

bool isCancellation(const BackendError& error) { return error.code() == BackendErrorCode::cancelled; }

}  // namespace

FlamelinkStore::FlamelinkStore(backend::Backend& backend, std::string uid, std::string tenant, core::Clock& clock)
    : backend_(backend), uid_(std::move(uid)), tenant_(std::move(tenant)), clock_(clock) {
  if (!isSafeIdentifier(uid_)) {
    throw FoundationError(FoundationErrorCode::invalidIdentifier,
                          "Invalid user id: only letters, digits, '_' and '-' (1 to 128) are allowed.");
  }
  if (!isSafeIdentifier(tenant_)) {
    throw FoundationError(FoundationErrorCode::invalidIdentifier,
                          "Invalid tenant key: only letters, digits, '_' and '-' (1 to 128) are allowed.");
  }
}

FlamelinkStore::FlamelinkStore(backend::Backend& backend, const SignedInContext& context, core::Clock& clock)
    : FlamelinkStore(backend, context.uid, context.tenant.tenant, clock) {}

const std::set<std::string, std::less<>>& FlamelinkStore::tenantCollections() {
  static const std::set<std::string, std::less<>> kSchemas = {
      "assistenten", "bestanden", "chatberichten", "chats",     "documentatie", "documentTaken",
      "groepen",     "leerlingen", "lessen",       "lesgroepen", "limieten",    "logboeken",
      "medewerkers", "modellen",  "permissies",    "scholen",   "vakken",       "videos"};
  return kSchemas;
}

backend::DocumentDatabase& FlamelinkStore::database(std::string_view schema) const {
  if (tenant_ == kDefaultTenant || !tenantCollections().contains(schema)) return backend_.database();
  // The tenant key names the database unchanged; one that cannot be a
  // database name must not fall back to another database.
  if (!backend::isValidDatabaseName(tenant_)) {
    throw FoundationError(FoundationErrorCode::invalidIdentifier,
                          "Invalid tenant key: a tenant database name has only lower-case letters, digits and '-'.");
  }
  return backend_.database(tenant_);
}

backend::CollectionPath FlamelinkStore::collectionPath(std::string_view schema) {
  // Every segment must be a safe identifier, so a schema can name only the
  // collection it spells: no empty or dot segments, no reserved names.
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = schema.find('/', start);
    const std::string_view segment = schema.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (!isSafeIdentifier(segment) || !backend::isValidId(segment)) {
      throw FoundationError(FoundationErrorCode::invalidIdentifier,
                            "Invalid schema: each part of the collection path must be 1 to 128 letters, digits, '_' "
                            "or '-'.");
    }
    segments.emplace_back(segment);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (segments.size() % 2 == 0) {
    throw FoundationError(FoundationErrorCode::invalidIdentifier,
                          "Invalid schema: a collection path has an odd number of parts.");
  }
  return backend::CollectionPath::fromSegments(std::move(segments));
}

backend::Query FlamelinkStore::query(std::string_view schema) const {
  return backend::Query(collectionPath(schema))
      .whereEqualTo(FieldPath("_fl_meta_.env"), "production")
      .whereEqualTo(FieldPath("_fl_meta_.status"), std::string(kStatusPublished))
      .whereEqualTo(FieldPath("_fl_meta_.locale"), tenant_)
      .whereEqualTo(FieldPath("_fl_meta_.schema"), std::string(schema));
}

backend::DocumentPath FlamelinkStore::recordPath(std::string_view schema, std::string_view id) const {
  auto collection = collectionPath(schema);
  requireSafeIdentifier(id, "record id");
  if (!backend::isValidId(id)) {
    throw FoundationError(FoundationErrorCode::invalidIdentifier, "Invalid record id: the name is reserved.");
  }
  return collection.document(id);
}

DocumentData FlamelinkStore::cmsMeta(std::string_view schema, std::string_view id, std::string_view status) const {
  return DocumentData{
      {"createdBy", uid_},
      {"createdDate", DocumentValue::serverTimestamp()},
      {"lastModifiedDate", DocumentValue::serverTimestamp()},
      {"env", "production"},
      {"locale", tenant_},
      {"schema", std::string(schema)},
      {"schemaType", "collection"},
      {"status", std::string(status)},
      {"docId", std::string(id)},
      {"fl_id", std::string(id)},
  };
}

DocumentData FlamelinkStore::newRecord(std::string_view schema, std::string_view id, const RecordFields& fields,
                                       std::string_view status, bool lookUpExpiry, std::stop_token stop) {
  DocumentData record = strippingAbsentValues(fields);
  record["id"] = std::string(id);
  record[std::string(kMeta)] = cmsMeta(schema, id, status);
  record["vervaltOp"] = lookUpExpiry ? timestampOrNull(retentionExpiry(schema, stop)) : DocumentValue(nullptr);
  return record;
}

std::optional<DocumentData> FlamelinkStore::mergedMeta(backend::DocumentDatabase& db,
                                                       const backend::DocumentPath& path, std::string_view schema,
                                                       std::string_view status, const RecordFields& fields,
                                                       std::stop_token stop) const {
  DocumentData existing;
  try {
    const auto snapshot = db.get(path, backend::Source::defaultSource, stop);
    if (snapshot.exists()) {
      const auto it = snapshot.data->find(kMeta);
      if (it != snapshot.data->end() && it->second.mapValue() != nullptr) existing = *it->second.mapValue();
    }
  } catch (const BackendError& error) {
    if (isCancellation(error)) throw;
    return std::nullopt;
  }
  DocumentData merged;
  for (auto& [key, built] : cmsMeta(schema, path.id(), kStatusPublished)) {
    if (const auto it = existing.find(key); it != existing.end()) {
      merged[key] = it->second;
    } else if (key == "createdBy") {
      merged[key] = callerCreator(fields).value_or(DocumentValue(""));
    } else {
      merged[key] = std::move(built);
    }
  }
  merged["lastModifiedDate"] = DocumentValue::serverTimestamp();
  merged["status"] = std::string(status);
  return merged;
}

void FlamelinkStore::create(std::string_view schema, std::string_view id, const RecordFields& fields,
                            std::string_view status, std::stop_token stop) {
  const auto path = recordPath(schema, id);
  auto& db = database(schema);
  DocumentData record = newRecord(schema, id, fields, status, schema != kLessons, stop);
  if (schema == kChats) record["chatberichtAttachmentMigrationVersion"] = std::int64_t{1};
  db.commit(backend::WriteBatch().set(path, std::move(record)), stop);
}

void FlamelinkStore::upsert(std::string_view schema, std::string_view id, const RecordFields& fields,
                            std::string_view status, std::stop_token stop) {
  const auto path = recordPath(schema, id);
  auto& db = database(schema);
  DocumentData record = strippingAbsentValues(fields);
  if (auto meta = mergedMeta(db, path, schema, status, fields, stop)) {
    record[std::string(kMeta)] = std::move(*meta);
    db.commit(backend::WriteBatch().setMerge(path, std::move(record)), stop);
    return;
  }
  // The stored record could not be read, so its creator and creation date
  // are unknown: touch only what every upsert changes, and build the whole
  // metadata only once the record turns out not to exist.
  record.erase(std::string(kMeta));
  try {
    db.commit(backend::WriteBatch().update(path, touchOnlyUpdate(record, status)), stop);
  } catch (const BackendError& error) {
    if (error.code() != BackendErrorCode::notFound) throw;
    DocumentData meta = cmsMeta(schema, id, status);
    meta["createdBy"] = callerCreator(fields).value_or(DocumentValue(""));
    record[std::string(kMeta)] = std::move(meta);
    db.commit(backend::WriteBatch().setMerge(path, std::move(record)), stop);
  }
}

void FlamelinkStore::update(std::string_view schema, std::string_view id, const RecordFields& fields,
                            std::string_view status, std::stop_token stop) {
  const auto path = recordPath(schema, id);
  auto& db = database(schema);
  std::vector<std::pair<FieldPath, DocumentValue>> updates;
  // A caller's key is one field, taken literally as create and upsert take
  // it: read as a dotted path, "_fl_meta_.createdBy" would rewrite the
  // metadata the store manages. Only the store writes that metadata.
  for (auto& [key, value] : strippingAbsentValues(fields)) {
    if (key == kMeta) {
      throw BackendError(BackendErrorCode::invalidArgument,
                         "the field \"_fl_meta_\" is managed by the store and cannot be updated");
    }
    updates.emplace_back(FieldPath::fromSegments({key}), std::move(value));
  }
  updates.emplace_back(FieldPath::fromSegments({std::string(kMeta), "lastModifiedDate"}),
                       DocumentValue::serverTimestamp());
  updates.emplace_back(FieldPath::fromSegments({std::string(kMeta), "status"}), std::string(status));
  db.commit(backend::WriteBatch().update(path, std::move(updates)), stop);
}

void FlamelinkStore::createAndUpsert(std::string_view schema, std::string_view id, const RecordFields& fields,
                                     std::string_view otherId, const RecordFields& otherFields,
                                     std::stop_token stop) {
  const auto path = recordPath(schema, id);
  const auto otherPath = recordPath(schema, otherId);
  auto& db = database(schema);
  const DocumentData record = newRecord(schema, id, fields, kStatusPublished, true, stop);
  DocumentData other = strippingAbsentValues(otherFields);
  if (auto meta = mergedMeta(db, otherPath, schema, kStatusPublished, otherFields, stop)) {
    other[std::string(kMeta)] = std::move(*meta);
    db.commit(backend::WriteBatch().set(path, record).setMerge(otherPath, std::move(other)), stop);
    return;
  }
  // As in upsert: unknown stored metadata is not overwritten.
  other.erase(std::string(kMeta));
  try {
    db.commit(backend::WriteBatch().set(path, record).update(otherPath, touchOnlyUpdate(other, kStatusPublished)),
              stop);
  } catch (const BackendError& error) {
    if (error.code() != BackendErrorCode::notFound) throw;
    DocumentData meta = cmsMeta(schema, otherId, kStatusPublished);
    meta["createdBy"] = callerCreator(otherFields).value_or(DocumentValue(""));
    other[std::string(kMeta)] = std::move(meta);
    db.commit(backend::WriteBatch().set(path, record).setMerge(otherPath, std::move(other)), stop);
  }
}

std::optional<Timestamp> FlamelinkStore::retentionExpiry(std::string_view schema, std::stop_token stop) {
  std::optional<DocumentData> cache;
  {
    std::lock_guard lock(cacheMutex_);
    cache = retentionCache_;
  }
  if (!cache) {
    DocumentData loaded;
    try {
      const auto result = database(kRetentionSchema).query(query(kRetentionSchema), backend::Source::defaultSource, stop);
      if (!result.empty() && result.documents.front().data) loaded = *result.documents.front().data;
    } catch (const BackendError& error) {
      if (isCancellation(error)) throw;
      // An unreadable retention record means no expiry for this instance.
    }
    std::lock_guard lock(cacheMutex_);
    retentionCache_ = loaded;
    cache = std::move(loaded);
  }
  const auto list = cache->find("bewaartermijn");
  if (list == cache->end() || list->second.arrayValue() == nullptr) return std::nullopt;
  for (const auto& entry : *list->second.arrayValue()) {
    const DocumentValue* collection = entry.member("collectie");
    if (collection == nullptr || collection->stringValue() == nullptr || *collection->stringValue() != schema) continue;
    const DocumentValue* retention = entry.member("retentie");
    return expiryDate(retention != nullptr ? *retention : DocumentValue(nullptr), clock_.now());
  }
  return std::nullopt;
}

std::optional<Timestamp> FlamelinkStore::expiryDate(const DocumentValue& retention, core::Clock::SystemTime now) {
  using namespace std::chrono;
  const auto sinceEpoch = duration_cast<nanoseconds>(now.time_since_epoch());
  const auto wholeSeconds = floor<seconds>(sinceEpoch);
  const auto nanos = static_cast<std::int32_t>((sinceEpoch - wholeSeconds).count());
  const std::time_t current = static_cast<std::time_t>(wholeSeconds.count());
  std::tm local{};
  if (localtime_r(&current, &local) == nullptr) return std::nullopt;

  if (const auto* text = retention.stringValue(); text != nullptr && *text == "summer") {
    std::tm august{};
    august.tm_year = local.tm_mon + 1 > 7 ? local.tm_year + 1 : local.tm_year;
    august.tm_mon = 7;
    august.tm_mday = 1;
    const auto seconds = localSeconds(august);
    if (!seconds) return std::nullopt;
    return storable(*seconds, 0);
  }

  const auto months = wholeMonths(retention);
  if (!months) return std::nullopt;
  std::int64_t monthIndex = 0;  // months since January of year 0
  if (__builtin_mul_overflow(static_cast<std::int64_t>(local.tm_year) + 1900, std::int64_t{12}, &monthIndex) ||
      __builtin_add_overflow(monthIndex, static_cast<std::int64_t>(local.tm_mon), &monthIndex) ||
      __builtin_add_overflow(monthIndex, *months, &monthIndex)) {
    return std::nullopt;
  }
  const std::int64_t year = monthIndex >= 0 ? monthIndex / 12 : -((-monthIndex + 11) / 12);
  const int month0 = static_cast<int>(monthIndex - year * 12);
  if (year < 1 || year > 9999) return std::nullopt;
  std::tm target = local;
  target.tm_year = static_cast<int>(year - 1900);
  target.tm_mon = month0;
  // Calendar months: 31 January plus one month is the last day of February.
  target.tm_mday = std::min(local.tm_mday, daysInMonth(year, month0));
  const auto seconds = localSeconds(target);
  if (!seconds) return std::nullopt;
  return storable(*seconds, nanos);
}

}  // namespace corvane::foundation
