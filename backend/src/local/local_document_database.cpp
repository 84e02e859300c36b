#include "local_document_database.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "document_codec.h"
#include "sqlite_errors.h"

namespace corvane::backend::local {
namespace {

constexpr std::size_t kMaxDocumentBytes = 1'048'576;

void checkStop(const std::stop_token& stop) {
  if (stop.stop_requested()) throw BackendError(BackendErrorCode::cancelled, "cancelled");
}

[[noreturn]] void invalid(const std::string& message) {
  throw BackendError(BackendErrorCode::invalidArgument, message);
}

// Refuses values the platform refuses, so code that works locally also works
// against the real service.
void checkValue(const DocumentValue& value, bool insideArray, int depth) {
  if (depth > 20) invalid("document nests maps and arrays deeper than 20 levels");
  switch (value.kind()) {
    case DocumentValue::Kind::serverTimestamp:
      if (insideArray) invalid("a server timestamp cannot be stored inside an array");
      break;
    case DocumentValue::Kind::reference: {
      const auto& ref = *value.referenceValue();
      if (!isValidDatabaseName(ref.database)) invalid("reference names an invalid database");
      try {
        DocumentPath checked(ref.path);
      } catch (const BackendError&) {
        invalid("reference \"" + ref.path.substr(0, 80) + "\" is not a document path");
      }
      break;
    }
    case DocumentValue::Kind::array:
      for (const auto& e : *value.arrayValue()) {
        if (e.kind() == DocumentValue::Kind::array) invalid("arrays cannot directly contain arrays");
        checkValue(e, true, depth + 1);
      }
      break;
    case DocumentValue::Kind::map:
      for (const auto& [k, v] : *value.mapValue()) {
        if (k.empty()) invalid("field names cannot be empty");
        checkValue(v, insideArray, depth + 1);
      }
      break;
    default: break;
  }
}

void checkData(const DocumentData& data) {
  for (const auto& [k, v] : data) {
    if (k.empty()) invalid("field names cannot be empty");
    checkValue(v, false, 1);
  }
}

void resolveServerTimestamps(DocumentValue& value, const Timestamp& commitTime) {
  if (value.kind() == DocumentValue::Kind::serverTimestamp) {
    value = DocumentValue(commitTime);
  } else if (auto* map = value.mutableMap()) {
    for (auto& [k, v] : *map) resolveServerTimestamps(v, commitTime);
  }
}

void resolveServerTimestamps(DocumentData& data, const Timestamp& commitTime) {
  for (auto& [k, v] : data) resolveServerTimestamps(v, commitTime);
}

void mergeInto(DocumentData& base, const DocumentData& update) {
  for (const auto& [key, value] : update) {
    auto it = base.find(key);
    if (it != base.end() && it->second.mapValue() && value.mapValue()) {
      mergeInto(*it->second.mutableMap(), *value.mapValue());
    } else {
      base.insert_or_assign(key, value);
    }
  }
}

void setAtPath(DocumentData& data, const FieldPath& field, const DocumentValue& value) {
  if (field.isDocumentId()) invalid("cannot write the document id field");
  DocumentData* map = &data;
  const auto& segments = field.segments();
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    DocumentValue& next = (*map)[segments[i]];
    if (!next.mapValue()) next = DocumentValue(DocumentData{});
    map = next.mutableMap();
  }
  map->insert_or_assign(segments.back(), value);
}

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

const std::vector<std::string>& LocalDocumentDatabase::migrations() {
  static const std::vector<std::string> kMigrations = {
      "CREATE TABLE backend_documents ("
      "  database TEXT NOT NULL,"
      "  path TEXT NOT NULL,"
      "  collection TEXT NOT NULL,"
      "  data TEXT NOT NULL,"
      "  create_seconds INTEGER NOT NULL, create_nanos INTEGER NOT NULL,"
      "  update_seconds INTEGER NOT NULL, update_nanos INTEGER NOT NULL,"
      "  PRIMARY KEY (database, path)) WITHOUT ROWID;"
      "CREATE INDEX backend_documents_by_collection ON backend_documents(database, collection);",
  };
  return kMigrations;
}

LocalDocumentDatabase::LocalDocumentDatabase(std::string name, std::shared_ptr<core::SQLiteDatabase> sqlite,
                                             CommitClock& commitClock)
    : name_(std::move(name)), sqlite_(std::move(sqlite)), commitClock_(commitClock),
      anchor_(std::make_shared<Anchor>()) {
  anchor_->database = this;
  load();
}

LocalDocumentDatabase::~LocalDocumentDatabase() {
  std::lock_guard lock(anchor_->mutex);
  anchor_->database = nullptr;
}

void LocalDocumentDatabase::load() {
  std::vector<core::SQLRow> rows;
  try {
    rows = sqlite_->query(
        "SELECT path, data, create_seconds, create_nanos, update_seconds, update_nanos "
        "FROM backend_documents WHERE database = ?",
        {name_});
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }
  for (const auto& row : rows) {
    const auto path = row.string("path");
    const auto data = row.string("data");
    if (!path || !data) throw BackendError(BackendErrorCode::corrupt, "stored document row is unreadable");
    std::optional<DocumentPath> documentPath;
    try {
      documentPath.emplace(*path);
    } catch (const BackendError&) {
      throw BackendError(BackendErrorCode::corrupt, "stored document path is invalid");
    }
    StoredDocument doc{*documentPath, decodeDocument(*data),
                       Timestamp{row.integer("create_seconds").value_or(0),
                                 static_cast<std::int32_t>(row.integer("create_nanos").value_or(0))},
                       Timestamp{row.integer("update_seconds").value_or(0),
                                 static_cast<std::int32_t>(row.integer("update_nanos").value_or(0))}};
    putLocked(collections_[documentPath->parent().string()], std::move(doc));
  }
}

const LocalDocumentDatabase::StoredDocument* LocalDocumentDatabase::find(const DocumentPath& path) const {
  auto c = collections_.find(path.parent().string());
  if (c == collections_.end()) return nullptr;
  auto d = c->second.documents.find(path.id());
  return d == c->second.documents.end() ? nullptr : &d->second;
}

DocumentSnapshot LocalDocumentDatabase::snapshotLocked(const DocumentPath& path) const {
  const StoredDocument* doc = find(path);
  if (!doc) return DocumentSnapshot{path, std::nullopt, std::nullopt, std::nullopt};
  return DocumentSnapshot{path, doc->data, doc->createTime, doc->updateTime};
}

QuerySnapshot LocalDocumentDatabase::queryLocked(const Query& query) const {
  query.validate();
  QuerySnapshot out;
  forEachMatchLocked(query, [&](const StoredDocument& doc) {
    out.documents.push_back(DocumentSnapshot{doc.path, doc.data, doc.createTime, doc.updateTime});
  });
  // Already in path order, the order of a query without orderBy.
  query.orderAndLimit(out.documents);
  return out;
}

template <class F>
void LocalDocumentDatabase::forEachMatchLocked(const Query& query, F&& found) const {
  auto c = collections_.find(query.collection().string());
  if (c == collections_.end()) return;
  const Collection& collection = c->second;
  // Every document of a collection is inside the query's collection, so only
  // the fields need checking.
  auto visit = [&](const StoredDocument& doc) {
    if (query.matchesFields(doc.path, *doc.data)) found(doc);
  };
  const auto& filters = query.filters();
  const auto keyed = std::find_if(filters.begin(), filters.end(), [](const QueryFilter& f) {
    return f.op == FilterOperator::equal && !f.field.isDocumentId();
  });
  if (keyed != filters.end()) {
    if (const FieldIndex* index = indexLocked(collection, keyed->field)) {
      auto hit = index->find(keyed->value);
      if (hit == index->end()) return;
      for (const auto& [id, doc] : hit->second) visit(*doc);
      return;
    }
  }
  for (const auto& [id, doc] : collection.documents) visit(doc);
}

const LocalDocumentDatabase::FieldIndex* LocalDocumentDatabase::indexLocked(const Collection& collection,
                                                                            const FieldPath& field) const {
  auto it = collection.indexes.find(field);
  if (it != collection.indexes.end()) return &it->second;
  if (collection.indexes.size() >= kMaxIndexesPerCollection) return nullptr;
  FieldIndex& index = collection.indexes[field];
  for (const auto& [id, doc] : collection.documents) indexDocument(index, field, doc);
  return &index;
}

void LocalDocumentDatabase::indexDocument(FieldIndex& index, const FieldPath& field, const StoredDocument& doc) {
  if (const DocumentValue* value = Query::findField(*doc.data, field))
    index.try_emplace(*value).first->second.insert_or_assign(doc.path.id(), &doc);
}

void LocalDocumentDatabase::unindexDocument(FieldIndex& index, const FieldPath& field, const StoredDocument& doc) {
  const DocumentValue* value = Query::findField(*doc.data, field);
  if (!value) return;
  auto it = index.find(*value);
  if (it == index.end()) return;
  it->second.erase(doc.path.id());
  if (it->second.empty()) index.erase(it);
}

void LocalDocumentDatabase::putLocked(Collection& collection, StoredDocument doc) {
  auto existing = collection.documents.find(doc.path.id());
  if (existing != collection.documents.end()) {
    for (auto& [field, index] : collection.indexes) unindexDocument(index, field, existing->second);
    existing->second = std::move(doc);
  } else {
    existing = collection.documents.emplace(doc.path.id(), std::move(doc)).first;
  }
  for (auto& [field, index] : collection.indexes) indexDocument(index, field, existing->second);
}

void LocalDocumentDatabase::eraseLocked(Collection& collection, const std::string& id) {
  auto existing = collection.documents.find(id);
  if (existing == collection.documents.end()) return;
  for (auto& [field, index] : collection.indexes) unindexDocument(index, field, existing->second);
  collection.documents.erase(existing);
}

DocumentSnapshot LocalDocumentDatabase::get(const DocumentPath& path, Source, std::stop_token stop) {
  checkStop(stop);
  std::lock_guard lock(mutex_);
  return snapshotLocked(path);
}

QuerySnapshot LocalDocumentDatabase::query(const Query& query, Source, std::stop_token stop) {
  checkStop(stop);
  std::lock_guard lock(mutex_);
  return queryLocked(query);
}

std::int64_t LocalDocumentDatabase::count(const Query& query, std::stop_token stop) {
  checkStop(stop);
  std::lock_guard lock(mutex_);
  query.validate();
  std::int64_t n = 0;
  forEachMatchLocked(query, [&](const StoredDocument&) { ++n; });
  if (query.limitCount()) n = std::min(n, *query.limitCount());
  return n;
}

CommitResult LocalDocumentDatabase::commit(const WriteBatch& batch, std::stop_token stop) {
  checkStop(stop);
  std::lock_guard lock(mutex_);
  return commitLocked(batch.writes());
}

CommitResult LocalDocumentDatabase::commitLocked(const std::vector<Write>& writes) {
  for (const auto& write : writes) {
    if (const auto* set = std::get_if<SetWrite>(&write)) checkData(set->data);
    if (const auto* create = std::get_if<CreateWrite>(&write)) checkData(create->data);
    if (const auto* update = std::get_if<UpdateWrite>(&write))
      for (const auto& [field, value] : update->fields) checkValue(value, false, 1);
  }

  const Timestamp commitTime = commitClock_.next();
  std::map<DocumentPath, std::optional<StoredDocument>> changes;
  auto current = [&](const DocumentPath& path) -> const StoredDocument* {
    auto it = changes.find(path);
    if (it != changes.end()) return it->second ? &*it->second : nullptr;
    return find(path);
  };
  auto store = [&](const DocumentPath& path, DocumentData data) {
    resolveServerTimestamps(data, commitTime);
    const StoredDocument* existing = current(path);
    const Timestamp created = existing ? existing->createTime : commitTime;
    changes.insert_or_assign(path, StoredDocument{path, std::move(data), created, commitTime});
  };

  for (const auto& write : writes) {
    std::visit(
        [&](const auto& w) {
          using W = std::decay_t<decltype(w)>;
          const StoredDocument* existing = current(w.path);
          if constexpr (std::is_same_v<W, SetWrite>) {
            if (w.merge && existing) {
              DocumentData merged = *existing->data;
              mergeInto(merged, w.data);
              store(w.path, std::move(merged));
            } else {
              store(w.path, w.data);
            }
          } else if constexpr (std::is_same_v<W, UpdateWrite>) {
            if (!existing)
              throw BackendError(BackendErrorCode::notFound, "no document to update: " + w.path.string());
            DocumentData updated = *existing->data;
            for (const auto& [field, value] : w.fields) setAtPath(updated, field, value);
            store(w.path, std::move(updated));
          } else if constexpr (std::is_same_v<W, CreateWrite>) {
            if (existing)
              throw BackendError(BackendErrorCode::alreadyExists, "document already exists: " + w.path.string());
            store(w.path, w.data);
          } else {
            changes.insert_or_assign(w.path, std::nullopt);
          }
        },
        write);
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> encoded;
  encoded.reserve(changes.size());
  for (const auto& [path, doc] : changes) {
    std::optional<std::string> text;
    if (doc) {
      text = encodeDocument(*doc->data);
      if (text->size() > kMaxDocumentBytes) invalid("document " + path.string() + " is larger than 1 MiB");
    }
    encoded.emplace_back(path.string(), std::move(text));
  }

  try {
    auto writeRows = [&] {
      std::size_t i = 0;
      for (const auto& [path, doc] : changes) {
        const auto& [pathText, text] = encoded[i++];
        if (doc) {
          sqlite_->execute(
              "INSERT OR REPLACE INTO backend_documents (database, path, collection, data, create_seconds, "
              "create_nanos, update_seconds, update_nanos) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
              {name_, pathText, path.parent().string(), *text, doc->createTime.seconds, doc->createTime.nanos,
               doc->updateTime.seconds, doc->updateTime.nanos});
        } else {
          sqlite_->execute("DELETE FROM backend_documents WHERE database = ? AND path = ?", {name_, pathText});
        }
      }
    };
    // One statement is atomic by itself; the savepoint around it would only
    // cost two more statements per commit.
    if (changes.size() == 1)
      writeRows();
    else
      sqlite_->transaction(writeRows);
  } catch (const core::SQLiteError& error) {
    throwBackendError(error);
  }

  std::vector<DocumentPath> changed;
  changed.reserve(changes.size());
  for (auto& [path, doc] : changes) {
    auto& collection = collections_[path.parent().string()];
    if (doc)
      putLocked(collection, std::move(*doc));
    else
      eraseLocked(collection, path.id());
    changed.push_back(path);
  }
  notifyLocked(changed);
  return CommitResult{commitTime};
}

void LocalDocumentDatabase::notifyLocked(const std::vector<DocumentPath>& changed) {
  if (changed.empty()) return;
  for (auto& [id, watch] : documentWatches_) {
    if (std::find(changed.begin(), changed.end(), watch.path) == changed.end()) continue;
    notifier_.post([subscription = watch.subscription, callback = watch.onSnapshot,
                    snapshot = snapshotLocked(watch.path)] {
      subscription->deliver([&] { callback(snapshot); });
    });
  }
  std::set<CollectionPath> collections;
  for (const auto& path : changed) collections.insert(path.parent());
  // Listeners often share a query (several views of one list): run each
  // distinct query once and hand every such listener the same snapshot.
  std::vector<std::pair<const Query*, std::shared_ptr<const QuerySnapshot>>> results;
  for (auto& [id, watch] : queryWatches_) {
    if (!collections.contains(watch.query.collection())) continue;
    auto result = std::find_if(results.begin(), results.end(),
                               [&](const auto& r) { return *r.first == watch.query; });
    if (result == results.end()) {
      results.emplace_back(&watch.query, std::make_shared<const QuerySnapshot>(queryLocked(watch.query)));
      result = std::prev(results.end());
    }
    const auto& snapshot = result->second;
    if (watch.lastDelivered && *watch.lastDelivered == *snapshot) continue;
    watch.lastDelivered = snapshot;
    notifier_.post([subscription = watch.subscription, callback = watch.onSnapshot, snapshot] {
      subscription->deliver([&] { callback(*snapshot); });
    });
  }
}

ListenerRegistration LocalDocumentDatabase::makeRegistration(std::uint64_t id,
                                                             std::shared_ptr<Notifier::Subscription> subscription) {
  std::weak_ptr<Anchor> anchor = anchor_;
  return ListenerRegistration([anchor, id, subscription] {
    if (auto alive = anchor.lock()) {
      std::lock_guard lock(alive->mutex);
      if (alive->database) alive->database->removeWatch(id);
    }
    subscription->cancel();
  });
}

ListenerRegistration LocalDocumentDatabase::listenDocument(const DocumentPath& path, DocumentListener onSnapshot,
                                                           ListenErrorHandler) {
  auto subscription = std::make_shared<Notifier::Subscription>();
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    id = nextWatchId_++;
    auto& watch = documentWatches_.emplace(id, DocumentWatch{path, std::move(onSnapshot), subscription}).first->second;
    notifier_.post([subscription, callback = watch.onSnapshot, snapshot = snapshotLocked(path)] {
      subscription->deliver([&] { callback(snapshot); });
    });
  }
  return makeRegistration(id, std::move(subscription));
}

ListenerRegistration LocalDocumentDatabase::listenQuery(const Query& query, QueryListener onSnapshot,
                                                        ListenErrorHandler) {
  auto subscription = std::make_shared<Notifier::Subscription>();
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    // Refuses a bad query before registering.
    auto first = std::make_shared<const QuerySnapshot>(queryLocked(query));
    id = nextWatchId_++;
    auto& watch =
        queryWatches_.emplace(id, QueryWatch{query, std::move(onSnapshot), subscription, first}).first->second;
    notifier_.post([subscription, callback = watch.onSnapshot, snapshot = std::move(first)] {
      subscription->deliver([&] { callback(*snapshot); });
    });
  }
  return makeRegistration(id, std::move(subscription));
}

void LocalDocumentDatabase::removeWatch(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  documentWatches_.erase(id);
  queryWatches_.erase(id);
}

// ---- transactions -------------------------------------------------------------

class LocalDocumentDatabase::LocalTransaction final : public Transaction {
 public:
  explicit LocalTransaction(LocalDocumentDatabase& database) : database_(database) {}

  DocumentSnapshot get(const DocumentPath& path) override {
    if (!writes_.empty()) invalid("a transaction must do all its reads before its writes");
    std::lock_guard lock(database_.mutex_);
    DocumentSnapshot snapshot = database_.snapshotLocked(path);
    reads_.insert_or_assign(path, snapshot.updateTime);
    return snapshot;
  }
  void set(DocumentPath path, DocumentData data) override {
    writes_.emplace_back(SetWrite{std::move(path), std::move(data), false});
  }
  void setMerge(DocumentPath path, DocumentData data) override {
    writes_.emplace_back(SetWrite{std::move(path), std::move(data), true});
  }
  void update(DocumentPath path, std::vector<std::pair<FieldPath, DocumentValue>> fields) override {
    writes_.emplace_back(UpdateWrite{std::move(path), std::move(fields)});
  }
  void create(DocumentPath path, DocumentData data) override {
    writes_.emplace_back(CreateWrite{std::move(path), std::move(data)});
  }
  void remove(DocumentPath path) override { writes_.emplace_back(DeleteWrite{std::move(path)}); }

  // Nothing when a document read has changed since; the commit otherwise.
  std::optional<CommitResult> tryCommit() {
    std::lock_guard lock(database_.mutex_);
    for (const auto& [path, updateTime] : reads_) {
      const StoredDocument* now = database_.find(path);
      const std::optional<Timestamp> current = now ? std::optional(now->updateTime) : std::nullopt;
      if (current != updateTime) return std::nullopt;
    }
    return database_.commitLocked(writes_);
  }

 private:
  LocalDocumentDatabase& database_;
  std::map<DocumentPath, std::optional<Timestamp>> reads_;
  std::vector<Write> writes_;
};

CommitResult LocalDocumentDatabase::runTransaction(const std::function<void(Transaction&)>& body,
                                                   TransactionOptions options, std::stop_token stop) {
  const int attempts = std::max(1, options.maxAttempts);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    checkStop(stop);
    LocalTransaction transaction(*this);
    body(transaction);
    if (auto result = transaction.tryCommit()) return *result;
  }
  throw BackendError(BackendErrorCode::aborted,
                     "transaction gave up after " + std::to_string(attempts) + " conflicting attempts");
}

}  // namespace corvane::backend::local
