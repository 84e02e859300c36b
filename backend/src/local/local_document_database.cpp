#include "local_document_database.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <utility>

#include "corvane/core/sha.h"
#include "corvane/core/unicode.h"
#include "document_codec.h"
#include "local_sealing.h"
#include "local_document_stored_form.h"
#include "query_fingerprint.h"
#include "sqlite_errors.h"
#include "stop_check.h"

namespace corvane::backend::local {
namespace {

using namespace stored_form;

// The service's limits, kept here so that code that works locally also works
// against it.
constexpr std::size_t kMaxDocumentBytes = 1'048'576;
constexpr std::size_t kMaxTransactionWrites = WriteBatch::kMaxWrites;
// Past this many field indexes in one file further fields are scanned.
constexpr std::size_t kMaxFieldIndexes = 32;
// From this many documents a collection's queries on a reference make that
// field's index (see matchesLocked).
constexpr std::int64_t kReferenceIndexFrom = 256;
constexpr std::size_t kMaxCachedDocuments = 20'000;
constexpr std::size_t kMaxCachedQueries = 64;
// Answers longer than this are not kept: asked again unchanged they are
// rare. Every kept answer holds its documents (their paths, and their data
// once the document cache lets them go), so all kept answers together hold
// at most kMaxCachedQueryDocumentsInAll; the oldest go first.
constexpr std::size_t kMaxCachedQueryDocuments = 1'024;
constexpr std::size_t kMaxCachedQueryDocumentsInAll = 4'096;
// The one-off queries remembered, so that one asked again is kept.
constexpr std::size_t kMaxSeenQueries = 64;

}  // namespace

// ---- CommitClock --------------------------------------------------------------

Timestamp CommitClock::next() {
  std::lock_guard lock(mutex_);
  Timestamp now = Timestamp::fromTimePoint(clock_.now());
  now.nanos -= now.nanos % 1000;  // microseconds, as the service keeps them
  if (now <= last_) {
    now = last_;
    now.nanos += 1000;
    if (now.nanos >= 1'000'000'000) {
      now.nanos -= 1'000'000'000;
      now.seconds += 1;
    }
  }
  last_ = now;
  return now;
}

// ---- LocalDocumentDatabase ------------------------------------------------------

namespace {
std::atomic<void (*)()> flushHook{nullptr};
}  // namespace

void LocalDocumentDatabase::setFlushHook(void (*hook)()) noexcept {
  flushHook.store(hook, std::memory_order_release);
}

LocalDocumentDatabase::LocalDocumentDatabase(std::string name, std::shared_ptr<core::SQLiteDatabase> sqlite,
                                             CommitClock& commitClock, std::shared_ptr<DataKeySource> keys)
    : name_(std::move(name)), sqlite_(std::move(sqlite)), commitClock_(commitClock), keys_(std::move(keys)),
      anchor_(std::make_shared<Anchor>()) {
  anchor_->database = this;
  // The connection reads the schema, the field indexes and the file's
  // data_version now rather than in the first query.
  try {
    if (sqlite_->path() != ":memory:") {
      // Commits write the log without a flush of their own: commit() and
      // the transactions flush it once the lock is given back.
      sqlite_->exec("PRAGMA synchronous = NORMAL");
      // Decoded documents and query answers are kept here already: SQLite's
      // own page cache (2 MB by default) would keep every page a listener's
      // queries read for the life of the connection a second time. Pages
      // read again come from the system's file cache.
      sqlite_->exec("PRAGMA cache_size = -256");
      logPath_ = sqlite_->path() + "-wal";
    }
    readStoredIndexes();
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  refreshLocked();
  prepareStoredIndexQueries();
  notifier_.setPeriodic(kExternalCheckInterval, [this] { checkExternalChanges(); });
}

LocalDocumentDatabase::~LocalDocumentDatabase() {
  std::lock_guard lock(anchor_->mutex);
  anchor_->database = nullptr;
}

bool LocalDocumentDatabase::refreshLocked() {
  std::optional<std::int64_t> version;
  try {
    // Asked before every read: read in place, without building a row.
    sqlite_->forEachRow("PRAGMA data_version", {}, [&](const core::SQLRowReader& row) {
      if (!version && !row.isNull(0)) version = row.integer(0);
    });
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  if (version == dataVersion_) return false;
  const bool first = !dataVersion_;
  dataVersion_ = version;
  if (first) return false;
  ++generation_;
  ++externalChanges_;
  clearQueryCacheLocked();
  return true;
}

std::uint64_t LocalDocumentDatabase::generation() {
  std::lock_guard lock(mutex_);
  refreshLocked();
  return generation_;
}

const LocalDocumentDatabase::CachedDocument& LocalDocumentDatabase::readLocked(const DocumentPath& path) {
  refreshLocked();
  return readRefreshedLocked(path);
}

const LocalDocumentDatabase::CachedDocument& LocalDocumentDatabase::readRefreshedLocked(const DocumentPath& path) {
  const std::string& key = path.string();
  const std::uint64_t hash = DocumentCache::hashOf(key);
  CachedDocument* found = documentCache_.find(key, hash);
  if (found && found->checkedAt == generation_) return *found;
  std::optional<core::SQLRow> row;
  try {
    row = sqlite_->queryOne(std::string(kDocumentColumns) + "WHERE database = ? AND path = ?", {name_, key});
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  if (documentCache_.size() >= kMaxCachedDocuments) {
    documentCache_.clear();
    found = nullptr;
  }
  CachedDocument& entry = found ? *found : documentCache_.insert(key, hash);
  if (!row) {
    entry = CachedDocument{0, std::nullopt, {}, {}, generation_};
    return entry;
  }
  const std::int64_t version = row->integer("version").value_or(0);
  Timestamp created;
  Timestamp updated;
  if (!unpackTimes(*row, created, updated)) {
    documentCache_.erase(key);
    throw BackendError(BackendErrorCode::corrupt, "stored document " + key + " is unreadable: bad commit times");
  }
  if (!entry.data || entry.version != version || version == 0) {
    const auto data = row->string("data");
    try {
      if (!data) throw BackendError(BackendErrorCode::corrupt, "no stored text");
      entry.data = SharedDocumentData(decodeStored(*data, key));
    } catch (const BackendError& error) {
      documentCache_.erase(key);
      // Without the data key the document is not damaged, only closed.
      if (error.code() == BackendErrorCode::unavailable) throw;
      throw BackendError(BackendErrorCode::corrupt, "stored document " + key + " is unreadable: " + error.what());
    }
  }
  entry.version = version;
  entry.createTime = created;
  entry.updateTime = updated;
  entry.checkedAt = generation_;
  return entry;
}

const core::DataProtection& LocalDocumentDatabase::protection() const {
  return keys_ ? keys_->protection() : core::DataProtection::keyless();
}

DocumentData LocalDocumentDatabase::decodeStored(std::string_view text, std::string_view path) const {
  DocumentData data = decodeDocument(text);
  if (keepsSealedFields(path)) openSealedFields(data, protection(), path);
  return data;
}

std::string LocalDocumentDatabase::encodeStored(const DocumentData& data, std::string_view path) const {
  return encodeDocument(keepsSealedFields(path) ? sealedFields(data, protection()) : data);
}

DocumentSnapshot LocalDocumentDatabase::snapshotLocked(const DocumentPath& path) {
  const CachedDocument& doc = readLocked(path);
  if (!doc.data) return DocumentSnapshot{path, std::nullopt, std::nullopt, std::nullopt};
  return DocumentSnapshot{path, doc.data, doc.createTime, doc.updateTime};
}

void LocalDocumentDatabase::readStoredIndexes() {
  const auto rows = sqlite_->query(
      "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND name LIKE 'backend\\_field\\_%' ESCAPE '\\'");
  for (const auto& row : rows) {
    const auto name = row.string("name");
    const auto sql = row.string("sql");
    if (!name || !sql) continue;
    // An index made some other way is left to the lookup by name.
    if (auto expression = storedIndexExpression(*name, *sql)) storedIndexes_.emplace(std::move(*expression), *name);
  }
}

void LocalDocumentDatabase::prepareStoredIndexQueries() {
  // Run once with NULL for every value, which no row matches: the statement
  // is compiled into the connection's cache and the run touches only the
  // first page of its index. Fewer than the cache holds, so the statements
  // of the first reads are not pushed out.
  constexpr std::size_t kMostPrepared = core::SQLiteDatabase::kStatementCacheSize / 2;
  const std::vector<core::SQLValue> nothing(3);
  std::size_t prepared = 0;
  // A query reads in one read transaction: its statements too.
  try {
    sqlite_->execute("BEGIN");
    sqlite_->execute("COMMIT");
  } catch (const core::SQLiteError&) {
  }
  for (const auto& [expression, name] : storedIndexes_) {
    if (!expression.starts_with(kEqualityExpressionHead)) continue;
    if (prepared++ == kMostPrepared) break;
    const std::string where = std::string(kCollectionCondition) + equalityCondition(expression);
    try {
      sqlite_->forEachRow(selectStatement(name, where, "path", false), nothing, [](const core::SQLRowReader&) {});
    } catch (const core::SQLiteError&) {
      // The first query on the field prepares it and reports what fails.
    }
  }
}

std::optional<LocalDocumentDatabase::FieldIndex> LocalDocumentDatabase::fieldIndexLocked(const FieldPath& field) {
  std::string key = field.string();
  // A field seen before needs no expression built.
  if (auto it = fieldIndexes_.find(key); it != fieldIndexes_.end()) return it->second;
  return expressionIndexLocked(key, fieldExpression(field));
}

std::optional<LocalDocumentDatabase::FieldIndex> LocalDocumentDatabase::expressionIndexLocked(
    const std::string& key, std::optional<std::string> expression) {
  if (auto it = fieldIndexes_.find(key); it != fieldIndexes_.end()) return it->second;
  std::optional<FieldIndex> result;
  if (expression) {
    if (const auto stored = storedIndexes_.find(*expression); stored != storedIndexes_.end()) {
      result = FieldIndex{std::move(*expression), stored->second};
      fieldIndexes_.emplace(key, result);
      return result;
    }
    const std::string name = indexName(*expression);
    try {
      if (indexExistsLocked(name)) {
        result = FieldIndex{*expression, name};
      } else {
        const auto count = sqlite_->queryOne(
            "SELECT count(*) AS n FROM sqlite_master WHERE type = 'index' AND name LIKE 'backend\\_field\\_%' "
            "ESCAPE '\\'");
        if (count && count->integer("n").value_or(0) < static_cast<std::int64_t>(kMaxFieldIndexes)) {
          // IF NOT EXISTS: another process may make it at the same time.
          std::string statement = indexStatement(name, *expression);
          statement.insert(std::string_view("CREATE INDEX ").size(), "IF NOT EXISTS ");
          // Made in a transaction of its own, as outside a query: a query's
          // read transaction ends first (it has read nothing it keeps yet;
          // what it reads next sees the file as it is then) and begins again.
          if (inReadTransaction_) sqlite_->execute("COMMIT");
          try {
            sqlite_->exec(statement);
          } catch (const core::SQLiteError&) {
            if (inReadTransaction_) sqlite_->execute("BEGIN");
            throw;
          }
          if (inReadTransaction_) sqlite_->execute("BEGIN");
          result = FieldIndex{*expression, name};
        }
      }
    } catch (const core::SQLiteError&) {
      // Another process holding the file for long: this query scans, the
      // next one tries again.
      return std::nullopt;
    }
  }
  fieldIndexes_.emplace(key, result);
  return result;
}

std::optional<LocalDocumentDatabase::FieldIndex> LocalDocumentDatabase::rangeIndexLocked(const FieldPath& field,
                                                                                          int rangeClass) {
  std::string key = "range" + std::to_string(rangeClass) + ":" + field.string();
  // A field seen before needs no expression built.
  if (auto it = fieldIndexes_.find(key); it != fieldIndexes_.end()) return it->second;
  return expressionIndexLocked(key, rangeExpression(field, static_cast<RangeClass>(rangeClass)));
}

bool LocalDocumentDatabase::hasFieldIndexLocked(const FieldPath& field) {
  if (auto it = fieldIndexes_.find(field.string()); it != fieldIndexes_.end()) return it->second.has_value();
  const auto expression = fieldExpression(field);
  if (!expression) return false;
  if (storedIndexes_.contains(*expression)) return true;
  try {
    return indexExistsLocked(indexName(*expression));
  } catch (const core::SQLiteError&) {
    return false;
  }
}

bool LocalDocumentDatabase::indexExistsLocked(const std::string& name) {
  return sqlite_->queryOne("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?", {name}).has_value();
}

std::int64_t LocalDocumentDatabase::collectionSizeLocked(const CollectionPath& collection) {
  try {
    const auto row = sqlite_->queryOne(
        "SELECT count(*) AS n FROM backend_documents INDEXED BY backend_documents_by_collection "
        "WHERE database = ? AND collection = ?",
        {name_, collection.string()});
    return row ? row->integer("n").value_or(0) : 0;
  } catch (const core::SQLiteError&) {
    return 0;
  }
}

std::vector<DocumentSnapshot> LocalDocumentDatabase::matchesLocked(const Query& query, bool cursorClassFirst,
                                                                   bool* ordered) {
  if (ordered) *ordered = false;
  // Without statistics SQLite would rather walk the primary key in path
  // order than use an index and sort; the index is named instead.
  std::string index = "backend_documents_by_collection";
  const bool group = query.isCollectionGroup();
  // The statement's text is built in buffers the database keeps: a range
  // index's expression is long, and it appears in it up to three times.
  // Nothing below calls this again before the statement has run.
  std::string& where = whereText_;
  where.assign(kCollectionCondition);
  std::vector<core::SQLValue> params;
  params.reserve(8);
  params.emplace_back(name_);
  params.emplace_back(query.collection().string());
  // A collection group: every collection of the id, at the top or under a
  // document. Its rows are read by scan and sorted afterwards (the path
  // text does not sort as paths do across collections).
  if (group) {
    const std::string suffix = "/" + query.collection().id();
    where = "WHERE database = ? AND (collection = ? OR substr(collection, -?) = ?)";
    params.emplace_back(static_cast<std::int64_t>(suffix.size()));
    params.emplace_back(suffix);
  }
  // Values for the last parameter: each is looked up on its own, in path
  // order, and the runs are merged here (IN would build a temporary table
  // and sort).
  std::vector<core::SQLValue> alternatives;
  std::string& order = orderText_;
  order.assign("path");
  // Set when the rows come in result order, so that reading can stop at the
  // limit: the query's order is the path's, or the one range field's.
  bool resultOrder = false;
  // Set when the statement itself leaves out every row up to the start
  // cursor (a cursor of only the value, excluded).
  bool startExcluded = false;
  const std::vector<QueryOrder> orders = query.effectiveOrders();
  const bool descending = !orders.empty() && orders.back().direction == SortDirection::descending;
  const bool byPath = orders.empty() || (orders.size() == 1 && orders.front().field.isDocumentId());
  // Filters the statement's range already checks exactly, for rows whose
  // value at `exactField` is an integer: the index holds such a value as the
  // integer itself, and SQLite compares two integers as queries do. For any
  // other value (a double's text is read back by SQLite's own conversion)
  // every filter is checked again on the decoded row.
  std::vector<char> settled;
  const FieldPath* exactField = nullptr;
  // Set when, for such rows, the statement also leaves out everything up to
  // the start cursor (a cursor of one integer, excluded) and there is no
  // end cursor: the row is then within the cursors.
  bool startSettled = false;
  const auto settlesStart = [&](const QueryCursor& start, RangeClass kind) {
    return kind == RangeClass::number && !start.inclusive && start.values.size() == 1 &&
           start.values[0].kind() == DocumentValue::Kind::integer && !query.end();
  };

  // A document-id equality or in filter is a lookup by path.
  for (const auto& filter : query.filters()) {
    if (group) break;
    if (!filter.field.isDocumentId() || (filter.op != FilterOperator::equal && filter.op != FilterOperator::in))
      continue;
    const DocumentValue::Array single{filter.value};
    const auto& values = filter.op == FilterOperator::in ? *filter.value.arrayValue() : single;
    for (const auto& v : values)
      if (const auto* ref = v.referenceValue()) alternatives.emplace_back(ref->path);
    if (alternatives.empty()) return {};
    where += " AND path = ?";
    params.push_back(alternatives.front());
    break;
  }

  // Else one equality or in filter is answered through its field's index;
  // the rest are checked on its rows here. A filter on a reference (the chat
  // a message belongs to) is tried first: the first filters are often ones
  // every document shares, such as its environment, and a query answered
  // through those would decode the whole collection to keep a few
  // documents. Making an index reads every stored document, so a reference
  // without one goes first only in a collection large enough to need it.
  if (alternatives.empty() && !group) {
    std::vector<const QueryFilter*> candidates;
    for (const auto& filter : query.filters())
      if ((filter.op == FilterOperator::equal || filter.op == FilterOperator::in) && !filter.field.isDocumentId())
        candidates.push_back(&filter);
    std::optional<bool> large;
    const auto isReference = [](const QueryFilter* f) {
      if (f->op == FilterOperator::equal) return f->value.kind() == DocumentValue::Kind::reference;
      const auto& list = *f->value.arrayValue();
      return !list.empty() && list.front().kind() == DocumentValue::Kind::reference;
    };
    std::stable_partition(candidates.begin(), candidates.end(), [&](const QueryFilter* filter) {
      if (!isReference(filter)) return false;
      if (hasFieldIndexLocked(filter->field)) return true;
      if (!large) large = collectionSizeLocked(query.collection()) >= kReferenceIndexFrom;
      return *large;
    });
    for (const QueryFilter* filter : candidates) {
      const DocumentValue::Array single{filter->value};
      const auto& values = filter->op == FilterOperator::in ? *filter->value.arrayValue() : single;
      std::vector<std::string> texts;
      bool indexable = true;
      for (const auto& v : values) {
        auto equal = equalStoredTexts(v);
        if (!equal) {
          indexable = false;
          break;
        }
        for (auto& t : *equal)
          if (std::find(texts.begin(), texts.end(), t) == texts.end()) texts.push_back(std::move(t));
      }
      if (!indexable || texts.empty()) continue;
      const auto fieldIndex = fieldIndexLocked(filter->field);
      if (!fieldIndex) continue;
      index = fieldIndex->name;
      appendEqualityCondition(where, fieldIndex->expression);
      for (auto& t : texts) alternatives.emplace_back(std::move(t));
      params.push_back(alternatives.front());
      break;
    }
  }

  // Else the range filters on one field, with the start of a cursor on it,
  // are answered through that field's range index: the rows come in the
  // field's order, the query's when it is the only order.
  if (alternatives.empty() && !group) {
    for (const auto& filter : query.filters()) {
      const bool range = filter.op == FilterOperator::lessThan || filter.op == FilterOperator::lessThanOrEqual ||
                         filter.op == FilterOperator::greaterThan ||
                         filter.op == FilterOperator::greaterThanOrEqual;
      if (!range || filter.field.isDocumentId()) continue;
      const auto kind = rangeClassOf(filter.value);
      if (!kind) continue;
      const auto rangeIndex = rangeIndexLocked(filter.field, static_cast<int>(*kind));
      if (!rangeIndex) continue;
      index = rangeIndex->name;
      // Every range filter on this field and class narrows the rows.
      for (const auto& other : query.filters()) {
        if (other.field != filter.field || rangeClassOf(other.value) != kind) continue;
        const char* op = nullptr;
        switch (other.op) {
          case FilterOperator::lessThan: op = " < ?"; break;
          case FilterOperator::lessThanOrEqual: op = " <= ?"; break;
          case FilterOperator::greaterThan: op = " > ?"; break;
          case FilterOperator::greaterThanOrEqual: op = " >= ?"; break;
          default: break;
        }
        if (!op) continue;
        where += " AND ";
        where += rangeIndex->expression;
        where += op;
        params.push_back(rangeKey(other.value));
        if (*kind == RangeClass::number && other.value.kind() == DocumentValue::Kind::integer) {
          settled.resize(query.filters().size());
          settled[static_cast<std::size_t>(&other - query.filters().data())] = 1;
          exactField = &filter.field;
        }
      }
      if (!orders.empty() && orders.front().field == filter.field) {
        // A start cursor on the field bounds it too (inclusively: the
        // cursor itself is checked on the rows).
        const bool down = orders.front().direction == SortDirection::descending;
        if (const auto& start = query.start(); start && !start->values.empty() && rangeClassOf(start->values[0]) == kind) {
          const bool strict = !start->inclusive && start->values.size() == 1;
          where += " AND ";
          where += rangeIndex->expression;
          where += down ? (strict ? " < ?" : " <= ?") : (strict ? " > ?" : " >= ?");
          startExcluded = strict;
          params.push_back(rangeKey(start->values[0]));
          if (settlesStart(*start, *kind)) {
            startSettled = true;
            exactField = &filter.field;
          }
        }
        if (orders.size() == 1 || (orders.size() == 2 && orders[1].field.isDocumentId() &&
                                   orders[1].direction == orders[0].direction)) {
          order.assign(rangeIndex->expression);
          order += down ? " DESC, path DESC" : ", path";
          resultOrder = true;
        }
      }
      break;
    }
  }

  // Else a page of a query ordered by one field, from a start cursor on it:
  // the documents whose value there is of the cursor value's type class
  // come first in the result, in that class's range index order. When
  // they fill the page the rest need not be read; otherwise everything is
  // read again as usual.
  bool classFirst = false;
  if (cursorClassFirst && !group && alternatives.empty() && index == "backend_documents_by_collection" && !orders.empty() &&
      !orders.front().field.isDocumentId() && query.limitCount() && !query.limitsToLast() &&
      (orders.size() == 1 ||
       (orders.size() == 2 && orders[1].field.isDocumentId() && orders[1].direction == orders[0].direction))) {
    const auto& start = query.start();
    const auto kind = start && !start->values.empty() ? rangeClassOf(start->values[0]) : std::nullopt;
    const auto rangeIndex = kind ? rangeIndexLocked(orders[0].field, static_cast<int>(*kind)) : std::nullopt;
    if (rangeIndex) {
      const bool down = orders.front().direction == SortDirection::descending;
      index = rangeIndex->name;
      // Past the cursor itself when it is only the value.
      const bool strict = !start->inclusive && start->values.size() == 1;
      where += " AND ";
      where += rangeIndex->expression;
      where += down ? (strict ? " < ?" : " <= ?") : (strict ? " > ?" : " >= ?");
      startExcluded = strict;
      params.push_back(rangeKey(start->values[0]));
      order.assign(rangeIndex->expression);
      order += down ? " DESC, path DESC" : ", path";
      resultOrder = true;
      classFirst = true;
      if (settlesStart(*start, *kind)) {
        startSettled = true;
        exactField = &orders.front().field;
      }
    }
  }

  // A query in path order starts at its cursor's path, and its rows come
  // in result order from every index (each ends in the path).
  if (byPath && alternatives.size() <= 1 && !group) {
    if (const auto& start = query.start(); start && !start->values.empty()) {
      const DocumentValue& v = start->values.front();
      std::optional<std::string> path;
      if (const auto* ref = v.referenceValue()) path = ref->path;
      if (const auto* id = v.stringValue()) path = query.collection().string() + "/" + *id;
      if (path) {
        where += descending ? " AND path <= ?" : " AND path >= ?";
        params.emplace_back(*path);
      }
    }
    order = descending ? "path DESC" : "path";
    resultOrder = true;
  }
  if (alternatives.size() > 1) {
    order = "path";
    resultOrder = false;
  }

  // With rows in result order a limit ends the reading early; fewer kept
  // than the limit while the rows ran out of it reads again with more.
  std::optional<std::int64_t> sqlLimit;
  if (resultOrder && query.limitCount() && !query.limitsToLast())
    // One more, unless the statement leaves the cursor out: a cursor with
    // a path usually reads its own document first.
    sqlLimit = *query.limitCount() + (startExcluded ? 0 : 1);

  // Whether, for a row whose value at exactField is an integer, the
  // statement has checked everything the query asks of its fields: every
  // filter is settled, and the query orders by no other field (a document
  // without an ordered field is no match).
  bool fieldsSettled = exactField != nullptr && query.anyOf().empty() &&
                       std::all_of(query.orders().begin(), query.orders().end(), [&](const QueryOrder& o) {
                         return o.field.isDocumentId() || o.field == *exactField;
                       });
  for (std::size_t i = 0; fieldsSettled && i < query.filters().size(); ++i)
    fieldsSettled = i < settled.size() && settled[i];
  // Then nothing the query asks needs a row's fields once its value at
  // exactField is known to be an integer: its text is only checked here
  // (which, for a top-level field, sees that value's type) and its fields
  // are made when the caller first reads them. A long answer read in part,
  // or counted, makes no map it does not use.
  const std::string* deferField = fieldsSettled && exactField->segments().size() == 1 &&
                                          !(sqlLimit && !startSettled)
                                      ? &exactField->segments().front()
                                      : nullptr;
  std::int64_t rows = 0;
  std::vector<DocumentSnapshot> out;
  // Rows of one collection are read as its path and an id, not parsed whole.
  const std::string collectionText = group ? std::string() : query.collection().string();
  // Rows are read in place: a query may return many, and each is decoded
  // once (or not at all, when the cache holds its version).
  auto onRow = [&](const core::SQLRowReader& row) {
    // NULL reads as empty text: no path, never shown.
    const std::string_view pathText = row.text(0);
    if (pathText.empty()) return;
    std::optional<DocumentPath> path;
    if (!group) path = DocumentPath::directlyIn(query.collection(), collectionText, pathText);
    if (!path) {
      try {
        path.emplace(pathText);
      } catch (const BackendError&) {
        return;  // not a path this store wrote: never shown
      }
    }
    const std::int64_t version = row.integer(1);
    Timestamp created;
    Timestamp updated;
    // Times this store did not write: a damaged row, never shown (reading
    // it by path reports it by name).
    if (!unpackTimes(row.blob(2), created, updated)) return;
    // A full cache keeps what it holds: a query over many documents would
    // otherwise empty it again and again, paying for every entry each time.
    // Nor do a query's rows look into it then: what it holds is whatever
    // came first, and a read of rows it mostly lacks would pay for a probe
    // of every row to spare the decoding of a few.
    CachedDocument* cached = nullptr;
    if (documentCache_.size() < kMaxCachedDocuments) {
      const std::uint64_t hash = DocumentCache::hashOf(pathText);
      cached = documentCache_.find(pathText, hash);
      if (!cached) cached = &documentCache_.insert(pathText, hash);
    }
    const bool kept = cached != nullptr;
    SharedDocumentData data;
    // Whether the row's value at exactField is an integer, once known.
    std::optional<bool> exactKnown;
    if (kept && cached->data && cached->version == version && version != 0) {
      data = cached->data;
    } else {
      // No stored text (NULL reads as empty) is no document either.
      const std::string_view text = row.text(3);
      char tag = '\0';
      // One damaged row must not hide the rest; reading it by path reports
      // it by name.
      const auto damaged = [&] {
        if (kept) documentCache_.erase(pathText);
      };
      if (keepsSealedFields(pathText)) {
        // Opened here, whole: a field that does not open is an error the
        // reader sees, not a record the answer silently lacks.
        DocumentData fields;
        try {
          fields = decodeDocument(text);
        } catch (const BackendError&) {
          return damaged();
        }
        try {
          openSealedFields(fields, protection(), pathText);
        } catch (...) {
          damaged();
          throw;
        }
        data = SharedDocumentData(std::move(fields));
      } else {
        if (deferField) {
          if (!isStoredDocument(text, *deferField, tag)) return damaged();
          exactKnown = tag == 'i';
        }
        if (exactKnown == true) {
          data = SharedDocumentData(deferDocument(text));
        } else {
          try {
            data = SharedDocumentData(decodeDocument(text));
          } catch (const BackendError&) {
            return damaged();
          }
        }
      }
    }
    if (kept) *cached = CachedDocument{version, data, created, updated, generation_};
    ++rows;
    // Read through const: the cache shares this map, and a writable view
    // would copy it.
    const auto fields = [&]() -> const DocumentData& { return *std::as_const(data); };
    bool exact = false;
    if (exactKnown) {
      exact = *exactKnown;
    } else if (exactField) {
      const DocumentValue* value = Query::findField(fields(), *exactField);
      exact = value && value->kind() == DocumentValue::Kind::integer;
    }
    if (!(exact ? fieldsSettled || query.matchesFields(*path, fields(), settled) : query.matchesFields(*path, fields())))
      return;
    // Made in its place in the answer, and taken back out when the cursors
    // leave it out.
    DocumentSnapshot& snapshot = out.emplace_back(DocumentSnapshot{std::move(*path), std::move(data), created, updated});
    // Rows in result order with a limit: the cursors are checked here, so
    // that the first `limit` kept are the answer.
    if (sqlLimit && !(exact && startSettled) && !query.withinCursors(snapshot)) {
      out.pop_back();
      return;
    }
    if (rowVersions_) rowVersions_->insert_or_assign(std::string(pathText), version);
  };
  try {
    std::string& sql = statementText_;
    selectStatementInto(sql, index, where, order, sqlLimit.has_value());
    // The value the alternatives take turns in, before the limit.
    const std::size_t alternativeAt = params.size() - 1;
    if (sqlLimit) params.emplace_back(*sqlLimit);
    while (true) {
      rows = 0;
      out.clear();
      if (sqlLimit) {
        params.back() = *sqlLimit;
        out.reserve(static_cast<std::size_t>(std::min<std::int64_t>(*sqlLimit, 1024)));
      }
      if (alternatives.size() <= 1) {
        sqlite_->forEachRow(sql, params, onRow);
      } else {
        // The runs read one state of the file, in one read transaction
        // rather than one each (inside a commit's they share that one).
        const bool ownRead = !inWriteTransaction_ && !inReadTransaction_;
        if (ownRead) sqlite_->execute("BEGIN");
        try {
          for (const auto& alternative : alternatives) {
            const auto middle = static_cast<std::ptrdiff_t>(out.size());
            params[alternativeAt] = alternative;
            sqlite_->forEachRow(sql, params, onRow);
            // One collection: path order is the order of the ids, bytewise.
            std::inplace_merge(out.begin(), out.begin() + middle, out.end(), [](const DocumentSnapshot& a,
                                                                                const DocumentSnapshot& b) {
              return a.path.id() < b.path.id();
            });
          }
        } catch (...) {
          if (ownRead) {
            try {
              sqlite_->exec("ROLLBACK");
            } catch (const core::SQLiteError&) {
            }
          }
          throw;
        }
        if (ownRead) sqlite_->execute("COMMIT");
      }
      if (!sqlLimit || rows < *sqlLimit || static_cast<std::int64_t>(out.size()) >= *query.limitCount()) break;
      sqlLimit = *sqlLimit * 4;
    }
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  if (classFirst && static_cast<std::int64_t>(out.size()) < *query.limitCount())
    return matchesLocked(query, false, ordered);
  if (ordered) *ordered = resultOrder && (sqlLimit || (!query.start() && !query.end()));
  return out;
}

std::shared_ptr<const QuerySnapshot> LocalDocumentDatabase::queryLocked(const Query& query, bool keep) {
  query.validate();
  if (inWriteTransaction_ || inReadTransaction_) {
    refreshLocked();
    return queryRefreshedLocked(query, keep);
  }
  // One read transaction for the data_version check and the statements
  // that follow: the file is locked and its WAL looked up once, and every
  // statement of the query (its alternatives, a second read with a larger
  // limit) sees one state of it.
  try {
    sqlite_->execute("BEGIN");
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  struct ReadTransaction {
    LocalDocumentDatabase& database;
    bool open = true;
    explicit ReadTransaction(LocalDocumentDatabase& db) : database(db) { database.inReadTransaction_ = true; }
    ~ReadTransaction() {
      database.inReadTransaction_ = false;
      if (!open) return;
      try {
        database.sqlite_->exec("ROLLBACK");
      } catch (const core::SQLiteError&) {
      }
    }
  } read(*this);
  refreshLocked();
  auto result = queryRefreshedLocked(query, keep);
  read.open = false;
  try {
    sqlite_->execute("COMMIT");
  } catch (const core::SQLiteError& error) {
    // A read transaction's end fails only with the connection: nothing was
    // written, and the answer read stands.
    try {
      sqlite_->exec("ROLLBACK");
    } catch (const core::SQLiteError&) {
    }
    throwBackendError(error);
  }
  return result;
}

void LocalDocumentDatabase::clearQueryCacheLocked() {
  queryCache_.clear();
  queryCacheDocuments_ = 0;
}

void LocalDocumentDatabase::reviseAnswersLocked(const std::vector<WrittenDocument>& written) {
  std::vector<CollectionPath> collections;
  for (const WrittenDocument& document : written) {
    CollectionPath collection = document.path->parent();
    if (std::find(collections.begin(), collections.end(), collection) == collections.end())
      collections.push_back(std::move(collection));
  }
  const auto touched = [&](const Query& query) {
    return std::any_of(collections.begin(), collections.end(), [&](const CollectionPath& collection) {
      return query.isCollectionGroup() ? collection.id() == query.collection().id() : collection == query.collection();
    });
  };
  for (auto it = queryCache_.begin(); it != queryCache_.end();) {
    if (!touched(it->query)) {
      ++it;
      continue;
    }
    // What a fresh read would answer, where that follows from the answer
    // kept and the written documents alone. A document that matches the
    // query's filters now may enter at a place (or push another out past a
    // limit): the answer goes. One that does not match, and was not in the
    // answer, changes nothing, since every row a read gives passes the
    // filters here; one that was in it and no longer matches leaves it, when
    // no limit lets another come in.
    const Query& query = it->query;
    std::shared_ptr<QuerySnapshot> revised;
    bool holds = true;
    for (const WrittenDocument& document : written) {
      if (!query.inCollection(*document.path)) continue;
      if (document.data && query.matchesFields(*document.path, *document.data)) {
        holds = false;
        break;
      }
      const std::vector<DocumentSnapshot>& documents = revised ? revised->documents : it->result->documents;
      const auto held = std::find_if(documents.begin(), documents.end(),
                                     [&](const DocumentSnapshot& d) { return d.path == *document.path; });
      if (held == documents.end()) continue;
      if (query.limitCount()) {
        holds = false;
        break;
      }
      // Listeners may hold the answer kept: a copy is changed, never it.
      if (!revised) revised = std::make_shared<QuerySnapshot>(*it->result);
      revised->documents.erase(revised->documents.begin() + (held - documents.begin()));
    }
    if (!holds) {
      queryCacheDocuments_ -= it->result->documents.size();
      it = queryCache_.erase(it);
      continue;
    }
    if (revised) {
      queryCacheDocuments_ -= it->result->documents.size() - revised->documents.size();
      it->result = std::move(revised);
    }
    ++it;
  }
}

bool LocalDocumentDatabase::seenBeforeLocked(const Query& query, std::uint64_t fingerprint) {
  const auto it = std::find_if(seenQueries_.begin(), seenQueries_.end(), [&](const auto& seen) {
    return seen.first == fingerprint && seen.second == query;
  });
  if (it != seenQueries_.end()) {
    seenQueries_.erase(it);
    return true;
  }
  seenQueries_.emplace_front(fingerprint, query);
  if (seenQueries_.size() > kMaxSeenQueries) seenQueries_.pop_back();
  return false;
}

std::shared_ptr<const QuerySnapshot> LocalDocumentDatabase::queryRefreshedLocked(const Query& query, bool keep) {
  const std::uint64_t fingerprint = queryFingerprint(query);
  for (auto it = queryCache_.begin(); it != queryCache_.end(); ++it) {
    if (it->fingerprint == fingerprint && it->query == query) {
      auto result = it->result;
      if (it != queryCache_.begin()) {
        CachedQuery hit = std::move(*it);
        queryCache_.erase(it);
        queryCache_.push_front(std::move(hit));
      }
      return result;
    }
  }
  auto snapshot = std::make_shared<QuerySnapshot>();
  bool ordered = false;
  snapshot->documents = matchesLocked(query, true, &ordered);
  if (ordered) {
    keepWithinLimit(query, snapshot->documents);
  } else {
    // Often already in path order, the order of a query without orderBy.
    query.orderAndLimit(snapshot->documents);
  }
  std::shared_ptr<const QuerySnapshot> result = std::move(snapshot);
  if (result->documents.size() > kMaxCachedQueryDocuments) return result;
  // A one-off read (a page, a search) is kept only when it is asked again:
  // keeping every answer would copy each one out and free it again later.
  if (!keep && !seenBeforeLocked(query, fingerprint)) return result;
  queryCache_.push_front(CachedQuery{fingerprint, query, result});
  queryCacheDocuments_ += result->documents.size();
  while (queryCache_.size() > kMaxCachedQueries || queryCacheDocuments_ > kMaxCachedQueryDocumentsInAll) {
    queryCacheDocuments_ -= queryCache_.back().result->documents.size();
    queryCache_.pop_back();
  }
  return result;
}

DocumentSnapshot LocalDocumentDatabase::get(const DocumentPath& path, Source, std::stop_token stop) {
  checkStop(stop);
  std::lock_guard lock(mutex_);
  return snapshotLocked(path);
}

QuerySnapshot LocalDocumentDatabase::query(const Query& query, Source, std::stop_token stop) {
  checkStop(stop);
  std::lock_guard lock(mutex_);
  std::shared_ptr<const QuerySnapshot> result = queryLocked(query);
  // An answer nothing else holds (the cache did not keep it) is handed
  // over instead of copied; it was made writable, so this is sound.
  if (result.use_count() == 1) return std::move(*std::const_pointer_cast<QuerySnapshot>(result));
  return *result;
}

std::int64_t LocalDocumentDatabase::count(const Query& query, std::stop_token stop) {
  checkStop(stop);
  std::lock_guard lock(mutex_);
  query.validate();
  refreshLocked();
  if (query.start() || query.end()) return static_cast<std::int64_t>(queryRefreshedLocked(query)->size());
  auto n = static_cast<std::int64_t>(matchesLocked(query).size());
  if (query.limitCount()) n = std::min(n, *query.limitCount());
  return n;
}

CommitResult LocalDocumentDatabase::commit(const WriteBatch& batch, std::stop_token stop) {
  return commitChecked(batch, nullptr, stop);
}

CommitResult LocalDocumentDatabase::commitChecked(const WriteBatch& batch, const CommitCheck& check,
                                                  std::stop_token stop) {
  checkStop(stop);
  CommitResult result;
  bool wrote = false;
  {
    std::lock_guard lock(mutex_);
    result = *commitLocked(batch.writes(), nullptr, nullptr, check ? &check : nullptr);
    wrote = takeUnflushedLocked();
  }
  if (wrote) flushCommitted();
  return result;
}

bool LocalDocumentDatabase::takeUnflushedLocked() noexcept { return std::exchange(unflushed_, false); }

void LocalDocumentDatabase::flushCommitted() {
  if (logPath_.empty()) return;
  if (auto* hook = flushHook.load(std::memory_order_acquire)) hook();
  const auto fail = [](const std::string& what, int error) {
    throw BackendError(BackendErrorCode::unavailable,
                       "the commit could not be brought to the disk (" + what + "): " + std::strerror(error));
  };
  // Any descriptor of the log flushes its data. SQLite keeps no lock on the
  // log's descriptors, so closing this one takes none of its locks away.
  const int log = ::open(logPath_.c_str(), O_RDONLY | O_CLOEXEC);
  if (log < 0) fail("opening the log", errno);
  const int flushed = ::fdatasync(log);
  const int error = errno;
  ::close(log);
  if (flushed != 0) fail("flushing the log", error);
  if (folderFlushed_.load(std::memory_order_acquire)) return;
  const std::string folder = std::filesystem::path(logPath_).parent_path().string();
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) fail("opening its folder", errno);
  const int synced = ::fsync(dir);
  const int dirError = errno;
  ::close(dir);
  if (synced != 0) fail("flushing its folder", dirError);
  folderFlushed_.store(true, std::memory_order_release);
}

std::optional<CommitResult> LocalDocumentDatabase::commitLocked(const std::vector<Write>& writes,
                                                                const ReadVersions* reads, const ReadQueries* queries,
                                                                const CommitCheck* check) {
  checkWrites(writes);
  // The file may have moved on since the last read: cached query results
  // must not survive what this commit is about to see.
  refreshLocked();

  struct Change {
    std::optional<DocumentData> data;  // nothing: deleted
    Timestamp createTime;
  };
  std::map<DocumentPath, Change> changes;
  std::optional<Timestamp> commitTime;
  try {
    sqlite_->exec("BEGIN IMMEDIATE");
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  // Queries run from here on (the checks below, the listeners' reads after
  // the commit) open no transaction of their own.
  struct WriteTransactionMark {
    bool& mark;
    explicit WriteTransactionMark(bool& flag) : mark(flag) { mark = true; }
    ~WriteTransactionMark() { mark = false; }
  } writeTransactionMark(inWriteTransaction_);
  try {
    if (reads) {
      for (const auto& [path, version] : *reads) {
        const auto row = sqlite_->queryOne("SELECT version FROM backend_documents WHERE database = ? AND path = ?",
                                           {name_, path.string()});
        const std::optional<std::int64_t> now =
            row ? std::optional(row->integer("version").value_or(0)) : std::nullopt;
        if (now != version) {
          sqlite_->exec("ROLLBACK");
          return std::nullopt;
        }
      }
    }
    if (queries && !queries->empty()) {
      // Inside the write lock: what the file holds now is what the writes
      // build on. A document that came into a query's result (or left it)
      // since the read is a conflict, as a changed version is.
      refreshLocked();
      for (const auto& [query, paths] : *queries) {
        const auto now = queryRefreshedLocked(query);
        const bool same = now->documents.size() == paths.size() &&
                          std::equal(paths.begin(), paths.end(), now->documents.begin(),
                                     [](const DocumentPath& p, const DocumentSnapshot& d) { return p == d.path; });
        if (!same) {
          sqlite_->exec("ROLLBACK");
          return std::nullopt;
        }
      }
    }
    commitTime = commitClock_.next();
    // The stored state a write builds on: this commit's earlier writes, or
    // the file (read inside the write lock, so no other process slips in).
    struct Current {
      const DocumentData* data = nullptr;
      Timestamp createTime;
      bool damaged = false;
    };
    std::map<DocumentPath, DocumentData> loaded;
    auto current = [&](const DocumentPath& path) -> Current {
      if (auto it = changes.find(path); it != changes.end())
        return Current{it->second.data ? &*it->second.data : nullptr, it->second.createTime, false};
      const auto row = sqlite_->queryOne(
          "SELECT data, times FROM backend_documents WHERE database = ? AND path = ?", {name_, path.string()});
      if (!row) return Current{};
      Current out;
      Timestamp updated;
      // Times that cannot be read make the document unreadable, as its text.
      if (!unpackTimes(*row, out.createTime, updated)) {
        out.createTime = *commitTime;
        out.damaged = true;
        return out;
      }
      try {
        const auto text = row->string("data");
        if (!text) throw BackendError(BackendErrorCode::corrupt, "no stored text");
        out.data = &loaded.insert_or_assign(path, decodeStored(*text, path.string())).first->second;
      } catch (const BackendError&) {
        out.damaged = true;
      }
      return out;
    };
    auto needData = [](const Current& c, const DocumentPath& path) {
      if (c.damaged)
        throw BackendError(BackendErrorCode::corrupt, "stored document " + path.string() + " is unreadable");
    };
    auto store = [&](const DocumentPath& path, DocumentData data, const Current& existing) {
      resolveServerTimestamps(data, *commitTime);
      for (auto& [k, v] : data) nameReferenceDatabases(v);
      if (documentSize(path, data) > kMaxDocumentBytes)
        invalid("document " + path.string() + " is larger than 1 MiB");
      const bool exists = existing.data || existing.damaged;
      changes.insert_or_assign(path, Change{std::move(data), exists ? existing.createTime : *commitTime});
    };
    // What a check reads: the file as this write transaction sees it, with
    // this commit's earlier writes to its own database.
    class CheckedDocuments final : public StoredDocuments {
     public:
      CheckedDocuments(LocalDocumentDatabase& database, const std::function<Current(const DocumentPath&)>& current)
          : database_(database), current_(current) {}
      DocumentSnapshot get(std::string_view database, const DocumentPath& path) override {
        if (database == database_.name_) return snapshotOf(path, current_(path));
        const auto row = database_.sqlite_->queryOne(
            "SELECT data, times FROM backend_documents WHERE database = ? AND path = ?",
            {std::string(database), path.string()});
        DocumentSnapshot out{path, {}, std::nullopt, std::nullopt, {}};
        Timestamp created;
        Timestamp updated;
        if (!row || !unpackTimes(*row, created, updated)) return out;
        try {
          const auto text = row->string("data");
          if (!text) return out;
          out.data = SharedDocumentData(database_.decodeStored(*text, path.string()));
        } catch (const BackendError&) {
          return out;
        }
        out.createTime = created;
        out.updateTime = updated;
        return out;
      }
      bool holdsAny(std::string_view database, const CollectionPath& collection) override {
        return database_.sqlite_
            ->queryOne("SELECT 1 AS found FROM backend_documents WHERE database = ? AND collection = ? LIMIT 1",
                       {std::string(database), collection.string()})
            .has_value();
      }
      static DocumentSnapshot snapshotOf(const DocumentPath& path, const Current& found) {
        DocumentSnapshot out{path, {}, std::nullopt, std::nullopt, {}};
        // An unreadable document counts as missing, so that a write may
        // replace it.
        if (found.data == nullptr) return out;
        out.data = SharedDocumentData(*found.data);
        out.createTime = found.createTime;
        return out;
      }

     private:
      LocalDocumentDatabase& database_;
      const std::function<Current(const DocumentPath&)>& current_;
    };
    const std::function<Current(const DocumentPath&)> currentOf = current;
    CheckedDocuments checked(*this, currentOf);
    for (const auto& write : writes) {
      if (check != nullptr) {
        const DocumentPath& path = writePath(write);
        (*check)(write, CheckedDocuments::snapshotOf(path, current(path)), checked);
      }
      std::visit(
          [&](const auto& w) {
            using W = std::decay_t<decltype(w)>;
            const Current existing = current(w.path);
            const bool exists = existing.data || existing.damaged;
            if constexpr (std::is_same_v<W, SetWrite>) {
              if (w.merge && exists) {
                needData(existing, w.path);
                store(w.path, writtenDocument(write, existing.data), existing);
              } else {
                store(w.path, writtenDocument(write, nullptr), existing);
              }
            } else if constexpr (std::is_same_v<W, UpdateWrite>) {
              if (!exists)
                throw BackendError(BackendErrorCode::notFound, "no document to update: " + w.path.string());
              needData(existing, w.path);
              store(w.path, writtenDocument(write, existing.data), existing);
            } else if constexpr (std::is_same_v<W, CreateWrite>) {
              if (exists)
                throw BackendError(BackendErrorCode::alreadyExists, "document already exists: " + w.path.string());
              store(w.path, w.data, existing);
            } else {
              changes.insert_or_assign(w.path, Change{std::nullopt, {}});
            }
          },
          write);
    }
    if (!changes.empty()) {
      const auto sequence = sqlite_->queryOne(
          "UPDATE backend_document_sequence SET value = value + 1 WHERE id = 1 RETURNING value");
      const std::int64_t version = sequence ? sequence->integer("value").value_or(0) : 0;
      if (version <= 0) throw BackendError(BackendErrorCode::corrupt, "the document sequence is missing");
      for (const auto& [path, change] : changes) {
        if (change.data) {
          sqlite_->execute(
              "INSERT OR REPLACE INTO backend_documents (database, path, collection, data, times, version) "
              "VALUES (?, ?, ?, ?, ?, ?)",
              {name_, path.string(), path.parent().string(), encodeStored(*change.data, path.string()),
               packTimes(change.createTime, *commitTime), version});
        } else {
          sqlite_->execute("DELETE FROM backend_documents WHERE database = ? AND path = ?", {name_, path.string()});
        }
      }
    }
    sqlite_->exec("COMMIT");
    if (!changes.empty()) unflushed_ = true;
  } catch (const core::SQLiteError& error) {
    try {
      sqlite_->exec("ROLLBACK");
    } catch (const core::SQLiteError&) {
    }
    throwBackendError(error);
  } catch (...) {
    try {
      sqlite_->exec("ROLLBACK");
    } catch (const core::SQLiteError&) {
    }
    throw;
  }

  std::vector<DocumentPath> changed;
  changed.reserve(changes.size());
  for (auto& [path, change] : changes) changed.push_back(path);
  if (!changed.empty()) {
    ++generation_;
    std::vector<WrittenDocument> written;
    written.reserve(changes.size());
    for (const auto& [path, change] : changes) written.push_back({&path, change.data ? &*change.data : nullptr});
    reviseAnswersLocked(written);
  }
  notifyLocked(&changed);
  return CommitResult{*commitTime};
}

// ---- transactions -------------------------------------------------------------

class LocalDocumentDatabase::LocalTransaction final : public Transaction {
 public:
  LocalTransaction(LocalDocumentDatabase& database, const CommitCheck* check) : database_(database), check_(check) {}

  DocumentSnapshot get(const DocumentPath& path) override {
    if (!writes_.empty()) invalid("a transaction must do all its reads before its writes");
    std::lock_guard lock(database_.mutex_);
    const CachedDocument& doc = database_.readLocked(path);
    reads_.insert_or_assign(path, doc.data ? std::optional(doc.version) : std::nullopt);
    if (!doc.data) return DocumentSnapshot{path, std::nullopt, std::nullopt, std::nullopt};
    return DocumentSnapshot{path, doc.data, doc.createTime, doc.updateTime};
  }
  void set(DocumentPath path, DocumentData data) override {
    checkRoom();
    writes_.emplace_back(SetWrite{std::move(path), std::move(data), false, {}});
  }
  void setMerge(DocumentPath path, DocumentData data) override {
    checkRoom();
    writes_.emplace_back(SetWrite{std::move(path), std::move(data), true, {}});
  }
  void update(DocumentPath path, std::vector<std::pair<FieldPath, DocumentValue>> fields) override {
    checkRoom();
    if (fields.empty()) invalid("an update needs at least one field");
    writes_.emplace_back(UpdateWrite{std::move(path), std::move(fields), {}});
  }
  void apply(Write write) override {
    checkRoom();
    checkWrite(write);
    writes_.push_back(std::move(write));
  }
  QuerySnapshot getQuery(const Query& query) override {
    if (!writes_.empty()) invalid("a transaction must do all its reads before its writes");
    std::lock_guard lock(database_.mutex_);
    query.validate();
    database_.refreshLocked();
    // Read from the file, not from a kept answer, noting the version of
    // each row as it is read: the document cache may hold none of them.
    std::map<std::string, std::int64_t, std::less<>> versions;
    database_.rowVersions_ = &versions;
    QuerySnapshot result;
    try {
      result.documents = database_.matchesLocked(query);
    } catch (...) {
      database_.rowVersions_ = nullptr;
      throw;
    }
    database_.rowVersions_ = nullptr;
    query.orderAndLimit(result.documents);
    std::vector<DocumentPath> paths;
    for (const auto& doc : result.documents) {
      const auto version = versions.find(doc.path.string());
      reads_.insert_or_assign(doc.path, version != versions.end() ? std::optional(version->second) : std::nullopt);
      paths.push_back(doc.path);
    }
    queries_.emplace_back(query, std::move(paths));
    return result;
  }
  void create(DocumentPath path, DocumentData data) override {
    checkRoom();
    writes_.emplace_back(CreateWrite{std::move(path), std::move(data)});
  }
  void remove(DocumentPath path) override {
    checkRoom();
    writes_.emplace_back(DeleteWrite{std::move(path)});
  }

  // Nothing when a document read has changed since; the commit otherwise.
  std::optional<CommitResult> tryCommit() {
    std::optional<CommitResult> result;
    bool wrote = false;
    {
      std::lock_guard lock(database_.mutex_);
      result = database_.commitLocked(writes_, &reads_, &queries_, check_);
      wrote = database_.takeUnflushedLocked();
    }
    if (wrote) database_.flushCommitted();
    return result;
  }

 private:
  // The same limit as a batch: a transaction is one commit.
  void checkRoom() const {
    if (writes_.size() >= kMaxTransactionWrites) invalid("a transaction holds at most 500 writes");
  }

  LocalDocumentDatabase& database_;
  const CommitCheck* check_;
  ReadVersions reads_;
  ReadQueries queries_;
  std::vector<Write> writes_;
};

CommitResult LocalDocumentDatabase::runTransaction(const std::function<void(Transaction&)>& body,
                                                   TransactionOptions options, std::stop_token stop) {
  return runCheckedTransaction(body, options, nullptr, stop);
}

CommitResult LocalDocumentDatabase::runCheckedTransaction(const std::function<void(Transaction&)>& body,
                                                          TransactionOptions options, const CommitCheck& check,
                                                          std::stop_token stop) {
  const int attempts = std::max(1, options.maxAttempts);
  std::minstd_rand jitter(std::random_device{}());
  for (int attempt = 0; attempt < attempts; ++attempt) {
    checkStop(stop);
    if (attempt > 0) {
      // Writers that just collided would collide again at once; a random
      // pause, growing with each attempt, lets one of them through.
      const int ceiling = std::min(1000 << std::min(attempt, 6), 50'000);
      std::this_thread::sleep_for(std::chrono::microseconds(jitter() % static_cast<unsigned>(ceiling)));
    }
    LocalTransaction transaction(*this, check ? &check : nullptr);
    body(transaction);
    if (auto result = transaction.tryCommit()) return *result;
  }
  throw BackendError(BackendErrorCode::aborted,
                     "transaction gave up after " + std::to_string(attempts) + " conflicting attempts");
}

}  // namespace corvane::backend::local
