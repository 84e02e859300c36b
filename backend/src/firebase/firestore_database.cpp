/*
 * Implements a document database over the Firestore REST interface: single reads, queries,
 * aggregations, batched commits, transactions and polled listeners. Each call builds its JSON
 * body, takes its HTTP request from request(), sends it, and turns a bad status or an unusable
 * answer into a BackendError. Transactions read under a server-side id, buffer their writes and
 * hand them to the same commitWrites() that plain batches use. Listeners are served by one poller
 * thread that repeats ordinary reads, compares each result with the last one and posts changes to
 * callbacks_. The listener table and the kick flag are shared between threads under mutex_, which
 * is not held during requests.
 */
#include "firebase/firestore_database.h"

#include <algorithm>
#include <random>
#include <thread>
#include <utility>

#include "firebase/firebase_auth.h"
#include "firebase/rest_support.h"
#include "firebase/wire_encoding.h"

namespace corvane::backend::firebase {
namespace {

using core::JSONValue;

// The fallback host, used when the configuration leaves firestoreBaseUrl empty.
constexpr std::string_view kFirestoreBase = "https://firestore.googleapis.com";
constexpr auto kFirestoreRequestTimeout = std::chrono::seconds(60);

// Takes the server-timestamp markers out of `data` and records where they
// were; the server fills them in as field transforms.
void extractServerTimestamps(DocumentData& data, const std::vector<std::string>& prefix,
                             std::vector<FieldPath>& transforms) {
  // The iterator advances by hand because erase() already returns the next element. For {n: 1, a:
  // {t: marker}} this leaves {n: 1, a: {}} and records a.t; the emptied map stays behind, which
  // matters to the order of steps for a merge in encodeFirestoreWrites().
  for (auto it = data.begin(); it != data.end();) {
    auto path = prefix;
    path.push_back(it->first);
    auto& value = it->second;
    if (value.kind() == DocumentValue::Kind::serverTimestamp) {
      transforms.push_back(FieldPath::fromSegments(std::move(path)));
      it = data.erase(it);
      continue;
    }
    // The recursion gets the full path so far, so a marker deep in nested maps is recorded
    // relative to the document root and not to its own map. An array element has no field path a
    // transform could name, hence the refusal below.
    if (auto* map = value.mutableMap()) {
      extractServerTimestamps(*map, path, transforms);
    } else if (const auto* array = value.arrayValue()) {
      for (const auto& e : *array)
        if (e.kind() == DocumentValue::Kind::serverTimestamp)
          throw BackendError(BackendErrorCode::invalidArgument,
                             "A server timestamp cannot be an array element.");
    }
    ++it;
  }
}

// The field mask of a merge: every leaf the data names. Empty maps are
// leaves; server timestamps are left to their transforms.
void mergeMask(const DocumentData& data, const std::vector<std::string>& prefix,
               std::vector<FieldPath>& mask) {
  // For {a: 1, b: {c: 2, d: {}}, t: marker} the mask becomes a, b.c and b.d. Listing b itself
  // would make the server replace the whole of b and lose its stored siblings of c and d.
  for (const auto& [key, value] : data) {
    auto path = prefix;
    path.push_back(key);
    if (value.kind() == DocumentValue::Kind::serverTimestamp) continue;
    if (const auto* map = value.mapValue(); map && !map->empty()) {
      mergeMask(*map, path, mask);
    } else {
      mask.push_back(FieldPath::fromSegments(std::move(path)));
    }
  }
}

// Puts `value` at `path` inside `data`, creating maps on the way.
void placeAt(DocumentData& data, const std::vector<std::string>& path, DocumentValue value) {
  // `path` must have at least one segment. An existing map on the way is kept, so a.b followed by
  // a.c ends as {a: {b: …, c: …}}; anything else found there is replaced by an empty map, so a
  // later path wins over an earlier scalar at its parent.
  DocumentData* level = &data;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    auto& slot = (*level)[path[i]];
    if (!slot.mapValue()) slot = DocumentValue(DocumentValue::Map{});
    level = slot.mutableMap();
  }
  (*level)[path.back()] = std::move(value);
}

JSONValue fieldPathList(const std::vector<FieldPath>& paths) {
  JSONValue::Array out;
  for (const auto& p : paths) out.emplace_back(encodeFieldPath(p));
  return JSONValue(std::move(out));
}

// The server-timestamp markers' transforms, then the write's own: a
// deleteField is a masked path without a value instead.
JSONValue::Array transformsJson(const std::vector<FieldPath>& serverTimes, const std::vector<FieldTransform>& transforms,
                                std::vector<FieldPath>* mask, const FirestoreNames& names) {
  // `mask` is an output as well: each deleteField is appended to it, so the caller must finish
  // this call before it encodes the mask. With a null mask, as in a full set, a deleteField adds
  // nothing, since replacing the document drops fields it does not name.
  JSONValue::Array out;
  for (const auto& p : serverTimes)
    out.push_back(JSONValue::object({{"fieldPath", encodeFieldPath(p)}, {"setToServerValue", "REQUEST_TIME"}}));
  for (const auto& t : transforms) {
    JSONValue entry = JSONValue::object({{"fieldPath", encodeFieldPath(t.field)}});
    switch (t.op) {
      case FieldTransform::Op::increment: entry["increment"] = encodeFirestoreValue(t.operand, names); break;
      case FieldTransform::Op::arrayUnion:
        // The encoder yields {"arrayValue": {"values": …}}, while the transform takes the inner
        // object directly, so one level is peeled off. The operand must therefore be an array
        // value.
        entry["appendMissingElements"] = *encodeFirestoreValue(t.operand, names).member("arrayValue");
        break;
      case FieldTransform::Op::arrayRemove:
        entry["removeAllFromArray"] = *encodeFirestoreValue(t.operand, names).member("arrayValue");
        break;
      case FieldTransform::Op::deleteField:
        if (mask) mask->push_back(t.field);
        // This continues the for loop, not the switch, so the entry begun above is dropped and no
        // transform is sent for the field. The masked path without a value is what makes the
        // server delete it.
        continue;
    }
    out.push_back(std::move(entry));
  }
  return out;
}

JSONValue updateWrite(const std::string& name, DocumentData data, const std::optional<std::vector<FieldPath>>& mask,
                      JSONValue::Array transforms, std::optional<bool> exists, const FirestoreNames& names) {
  JSONValue write = JSONValue::object(
      {{"update", JSONValue::object({{"name", name}, {"fields", encodeFirestoreFields(data, names)}})}});
  // An absent mask and an empty one mean different things. Without a mask the write replaces the
  // whole document; an empty mask is still sent and leaves the stored fields alone, which is what
  // an update made up of nothing but transforms needs.
  if (mask) write["updateMask"] = JSONValue::object({{"fieldPaths", fieldPathList(*mask)}});
  if (!transforms.empty()) write["updateTransforms"] = JSONValue(std::move(transforms));
  // The precondition sets the kinds of write apart: create passes false and fails on an existing
  // document, update passes true and fails on a missing one, and set passes nothing and accepts
  // both.
  if (exists) write["currentDocument"] = JSONValue::object({{"exists", *exists}});
  return write;
}

}  // namespace

JSONValue encodeFirestoreWrites(const WriteBatch& batch, std::string_view databaseName,
                                const FirestoreNames& names) {
  if (batch.size() > WriteBatch::kMaxWrites)
    throw BackendError(BackendErrorCode::invalidArgument, "A batch holds at most 500 writes.");
  JSONValue::Array writes;
  for (const auto& write : batch.writes()) {
    checkWrite(write);
    const std::string name = names.document(databaseName, writePath(write));
    if (const auto* set = std::get_if<SetWrite>(&write)) {
      // A copy, because the batch is const and may be encoded again, and because extraction
      // removes the markers from what it is given.
      DocumentData data = set->data;
      std::optional<std::vector<FieldPath>> mask;
      if (set->merge) {
        mask.emplace();
        // The mask is taken from the original data, before extraction. For {a: {t: marker}} the
        // original yields no masked path, whereas the extracted {a: {}} would count as an empty
        // leaf, and masking a would wipe the fields stored under it.
        mergeMask(set->data, {}, *mask);
      }
      std::vector<FieldPath> serverTimes;
      extractServerTimestamps(data, {}, serverTimes);
      // Must come before updateWrite(), since it may add deleted fields to the mask. The mask
      // pointer is null for a set that does not merge.
      auto transforms = transformsJson(serverTimes, set->transforms, mask ? &*mask : nullptr, names);
      writes.push_back(updateWrite(name, std::move(data), mask, std::move(transforms), std::nullopt, names));
    } else if (const auto* create = std::get_if<CreateWrite>(&write)) {
      DocumentData data = create->data;
      std::vector<FieldPath> serverTimes;
      extractServerTimestamps(data, {}, serverTimes);
      writes.push_back(
          updateWrite(name, std::move(data), std::nullopt, transformsJson(serverTimes, {}, nullptr, names), false, names));
    } else if (const auto* update = std::get_if<UpdateWrite>(&write)) {
      DocumentData data;
      std::vector<FieldPath> mask;
      std::vector<FieldPath> serverTimes;
      for (const auto& [field, value] : update->fields) {
        if (field.isDocumentId())
          throw BackendError(BackendErrorCode::invalidArgument, "The document id cannot be updated.");
        // A field that is itself a marker goes to the transforms alone. In the mask without a
        // value it would be a deletion.
        if (value.kind() == DocumentValue::Kind::serverTimestamp) {
          serverTimes.push_back(field);
          continue;
        }
        DocumentValue stored = value;
        // Markers nested in a map value are pulled out under the field's own segments: updating
        // a.b with {t: marker, n: 1} stores {n: 1} at a.b and adds a transform for a.b.t. The
        // field stays masked, so the old map at a.b is replaced as a whole.
        if (auto* map = stored.mutableMap()) extractServerTimestamps(*map, field.segments(), serverTimes);
        mask.push_back(field);
        placeAt(data, field.segments(), std::move(stored));
      }
      auto transforms = transformsJson(serverTimes, update->transforms, &mask, names);
      writes.push_back(updateWrite(name, std::move(data), mask, std::move(transforms), true, names));
    } else {
      writes.push_back(JSONValue::object({{"delete", name}}));
    }
  }
  return JSONValue(std::move(writes));
}

struct FirestoreDatabase::Listener {
  CallbackThread::Owner owner = 0;
  // One of path and query is set, by listenDocument() or listenQuery(), and pollOne() uses path to
  // tell which kind it has. The matching callback is set with it.
  std::optional<DocumentPath> path;
  std::optional<Query> query;
  DocumentListener onDocument;
  QueryListener onQuery;
  ListenErrorHandler onError;
  // Touched by the poller thread only.
  std::optional<DocumentSnapshot> lastDocument;
  std::optional<QuerySnapshot> lastQuery;
  // A failed listener stays in the table until its registration is removed; pollLoop() merely
  // skips it.
  bool failed = false;
  // Polls in a row that found nothing new, and when the next is due.
  int quietPolls = 0;
  // Written and read under mutex_, as is quietPolls, which kick() resets from other threads.
  std::chrono::steady_clock::time_point due{};
};

std::chrono::milliseconds listenerPollDelay(std::chrono::milliseconds base, int quietPolls) {
  // Doubles the base for each quiet poll: 0 gives the base, 1 twice, 2 four times, as far as the
  // cap allows. The loop stops once the factor reaches the cap, so a long quiet spell cannot
  // overflow it, and the min() holds even for a cap that is not a power of two.
  int factor = 1;
  for (int i = 0; i < quietPolls && factor < kMaxListenerBackoff; ++i) factor *= 2;
  return base * std::min(factor, kMaxListenerBackoff);
}

bool sameDocumentVersions(const QuerySnapshot& a, const QuerySnapshot& b) {
  if (a.documents.size() != b.documents.size()) return false;
  // Compared position by position, so the same documents in another order count as a change, as
  // they should for an ordered query.
  for (std::size_t i = 0; i < a.documents.size(); ++i) {
    const auto& x = a.documents[i];
    const auto& y = b.documents[i];
    if (x.path != y.path || x.updateTime != y.updateTime || x.exists() != y.exists()) return false;
    // Without update times (never from the service) the fields decide.
    if (!x.updateTime && x.data != y.data) return false;
  }
  return true;
}

namespace {

// The reads and buffered writes of one attempt.
class FirestoreTransaction final : public Transaction {
 public:
  FirestoreTransaction(FirestoreDatabase& db, std::string id, std::stop_token stop)
      : db_(db), id_(std::move(id)), stop_(std::move(stop)) {}

  DocumentSnapshot get(const DocumentPath& path) override {
    // Reads are refused once a write is buffered, because the buffer is not consulted: a read
    // after a write would return the stored document without the transaction's own change.
    if (!writes_.empty())
      throw BackendError(BackendErrorCode::invalidArgument,
                         "A transaction must do all its reads before its writes.");
    return db_.getInTransaction(path, id_, stop_);
  }
  void set(DocumentPath path, DocumentData data) override { writes_.set(std::move(path), std::move(data)); }
  void setMerge(DocumentPath path, DocumentData data) override {
    writes_.setMerge(std::move(path), std::move(data));
  }
  void update(DocumentPath path, std::vector<std::pair<FieldPath, DocumentValue>> fields) override {
    writes_.update(std::move(path), std::move(fields));
  }
  void create(DocumentPath path, DocumentData data) override { writes_.create(std::move(path), std::move(data)); }
  void remove(DocumentPath path) override { writes_.remove(std::move(path)); }
  void apply(Write write) override { writes_.add(std::move(write)); }
  QuerySnapshot getQuery(const Query& query) override {
    if (!writes_.empty())
      throw BackendError(BackendErrorCode::invalidArgument,
                         "A transaction must do all its reads before its writes.");
    return db_.runQuery(query, id_, stop_);
  }

  // Handed to commitWrites() once the body has returned. Until then nothing the body wrote has
  // reached the server, so an attempt can be discarded without undoing any write.
  const WriteBatch& writes() const noexcept { return writes_; }

 private:
  FirestoreDatabase& db_;
  std::string id_;
  std::stop_token stop_;
  WriteBatch writes_;
};

}  // namespace

FirestoreDatabase::FirestoreDatabase(core::HttpClient& http, const FirebaseConfig& firebase,
                                     FirebaseAuth& auth, std::string name,
                                     std::chrono::milliseconds pollInterval)
    : http_(http),
      firebase_(firebase),
      auth_(auth),
      name_(std::move(name)),
      names_(firebase.projectId),
      baseUrl_(firebase.firestoreBaseUrl.empty() ? std::string(kFirestoreBase) : firebase.firestoreBaseUrl),
      pollInterval_(pollInterval) {
  validateDatabaseName(name_);
  // Started last, when the name has been validated and the body has nothing left to set up,
  // because the thread uses this object at once. A bad database name throws before there is a
  // thread to stop.
  poller_ = std::jthread([this](std::stop_token stop) { pollLoop(stop); });
}

FirestoreDatabase::~FirestoreDatabase() {
  // The stop request ends the wait in pollLoop() and is passed on to a read in progress. The
  // thread itself is joined when the jthread member is destroyed, after this body.
  poller_.request_stop();
  wake_.notify_all();
}

core::HttpRequest FirestoreDatabase::request(std::string method, std::string urlPath, std::stop_token stop) {
  core::HttpRequest request;
  request.method = std::move(method);
  request.url = joinUrl(baseUrl_, "v1/" + urlPath);
  request.headers = {{"Content-Type", "application/json"}};
  // The token is asked for anew on each request and may be absent, in which case the request goes
  // out without an Authorization header.
  if (const auto token = auth_.bearerToken(stop)) request.headers.emplace_back("Authorization", "Bearer " + *token);
  addAppCheckHeader(request.headers, firebase_);
  // The service routes requests for a named database by this header; the
  // official clients send it for every database but the default one.
  if (name_ != kDefaultDatabase)
    request.headers.emplace_back("x-goog-request-params",
                                 "project_id=" + percentEncode(firebase_.projectId) + "&database_id=" + percentEncode(name_));
  request.timeout = kFirestoreRequestTimeout;
  return request;
}

core::HttpResponse FirestoreDatabase::send(const core::HttpRequest& request, std::string_view what,
                                           std::stop_token stop) {
  return sendRequest(http_, request, what, stop);
}

std::string FirestoreDatabase::parentUrlPath(const Query& query) const {
  // A collection group is queried from the root, over all descendants.
  if (query.isCollectionGroup()) return names_.documentsRootUrlPath(name_);
  const auto& collection = query.collection();
  // For a collection such as a/b/c the parent is the document a/b; a top-level collection hangs
  // off the documents root.
  return collection.hasParent() ? names_.documentUrlPath(name_, collection.parent())
                                : names_.documentsRootUrlPath(name_);
}

DocumentSnapshot FirestoreDatabase::get(const DocumentPath& path, Source, std::stop_token stop) {
  return batchGet(path, std::nullopt, stop);
}

DocumentSnapshot FirestoreDatabase::getInTransaction(const DocumentPath& path, const std::string& transaction,
                                                     std::stop_token stop) {
  return batchGet(path, transaction, stop);
}

// Reads one document through batchGet, as the official clients do: its
// answer names a missing document as "missing", while a 404 means the
// request itself found nothing to read from (a database that does not
// exist), which must not look like an empty database.
DocumentSnapshot FirestoreDatabase::batchGet(const DocumentPath& path, const std::optional<std::string>& transaction,
                                             std::stop_token stop) {
  const std::string name = names_.document(name_, path);
  JSONValue body = JSONValue::object({{"documents", JSONValue::array({JSONValue(name)})}});
  // With a transaction id the read belongs to that transaction; without one it stands alone.
  if (transaction) body["transaction"] = *transaction;
  auto req = request("POST", names_.documentsRootUrlPath(name_) + ":batchGet", stop);
  req.body = body.jsonString();
  const auto what = "Reading " + path.string();
  const auto response = send(req, what, stop);
  if (!response.ok()) throw backendErrorFor(response, what);
  const auto answer = jsonBody(response, what);
  const auto* elements = answer.arrayValue();
  if (!elements) throw BackendError(BackendErrorCode::internal, what + ": the answer is not a list");
  for (const auto& element : *elements) {
    // The HTTP status was already good here, so an error inside the list is wrapped as a 500
    // response to pass through the same mapping as a failed request.
    if (element.member("error")) throw backendErrorFor(core::HttpResponse{500, {}, element.jsonString()}, what);
    if (const auto* found = element.member("found")) return decodeFirestoreDocument(*found, names_);
    // The name must match the requested one, so an element about another document is skipped and
    // ends in the error below if nothing else answers.
    if (const auto missing = element.string("missing"); missing && *missing == name)
      return DocumentSnapshot{path, std::nullopt, std::nullopt, std::nullopt};
  }
  throw BackendError(BackendErrorCode::internal, what + ": the answer names neither the document nor its absence");
}

QuerySnapshot FirestoreDatabase::query(const Query& query, Source, std::stop_token stop) {
  return runQuery(query, std::nullopt, stop);
}

QuerySnapshot FirestoreDatabase::runQuery(const Query& query, const std::optional<std::string>& transaction,
                                          std::stop_token stop) {
  if (query.limitsToLast() && query.orders().empty())
    throw BackendError(BackendErrorCode::invalidArgument, "limitToLast needs an orderBy.");
  auto req = request("POST", parentUrlPath(query) + ":runQuery", stop);
  JSONValue body = JSONValue::object({{"structuredQuery", encodeStructuredQuery(query, name_, names_)}});
  if (transaction) body["transaction"] = *transaction;
  req.body = body.jsonString();
  const auto what = "Querying " + query.collection().string();
  const auto response = send(req, what, stop);
  if (!response.ok()) throw backendErrorFor(response, what);
  const auto answer = jsonBody(response, what);
  QuerySnapshot snapshot;
  const auto* elements = answer.arrayValue();
  if (!elements) throw BackendError(BackendErrorCode::internal, what + ": the answer is not a list");
  for (const auto& element : *elements) {
    if (element.member("error")) throw backendErrorFor(core::HttpResponse{500, {}, element.jsonString()}, what);
    // Elements without a document are passed over, so a query that matches nothing yields an empty
    // snapshot and not an error.
    if (const auto* document = element.member("document"))
      snapshot.documents.push_back(decodeFirestoreDocument(*document, names_));
  }
  // encodeStructuredQuery() reversed the orders to let the server's limit pick the last documents;
  // this restores the order the caller asked for. With values 1 to 5 and a limit of 2, the server
  // sends 5, 4 and the caller gets 4, 5.
  if (query.limitsToLast()) std::reverse(snapshot.documents.begin(), snapshot.documents.end());
  return snapshot;
}

std::int64_t FirestoreDatabase::count(const Query& query, std::stop_token stop) {
  const auto result = aggregate(query, {AggregateField::count()}, stop);
  // aggregate() has already thrown if the alias is missing, so what is left to check is that the
  // value is an integer.
  if (const auto n = result.at("count").integerValue()) return *n;
  throw BackendError(BackendErrorCode::internal, "Counting " + query.collection().string() + ": the answer has no count");
}

AggregateResult FirestoreDatabase::aggregate(const Query& query, const std::vector<AggregateField>& fields,
                                             std::stop_token stop) {
  // The checks of the interface, before anything is sent.
  aggregateDocuments({}, fields);
  JSONValue::Array aggregations;
  for (const auto& f : fields) {
    JSONValue a = JSONValue::object({{"alias", f.alias}});
    if (f.op == AggregateField::Op::count) {
      a["count"] = JSONValue::object();
    } else {
      a[f.op == AggregateField::Op::sum ? "sum" : "avg"] =
          JSONValue::object({{"field", JSONValue::object({{"fieldPath", encodeFieldPath(*f.field)}})}});
    }
    aggregations.push_back(std::move(a));
  }
  auto req = request("POST", parentUrlPath(query) + ":runAggregationQuery", stop);
  req.body = JSONValue::object(
                 {{"structuredAggregationQuery",
                   JSONValue::object({{"structuredQuery", encodeStructuredQuery(query, name_, names_)},
                                      {"aggregations", JSONValue(std::move(aggregations))}})}})
                 .jsonString();
  const auto what = "Aggregating " + query.collection().string();
  const auto response = send(req, what, stop);
  if (!response.ok()) throw backendErrorFor(response, what);
  const auto answer = jsonBody(response, what);
  if (const auto* elements = answer.arrayValue()) {
    for (const auto& element : *elements) {
      const auto* result = element.member("result");
      const auto* values = result ? result->member("aggregateFields") : nullptr;
      // Elements that carry no aggregate fields are skipped, and the first one that does supplies
      // the result. Every requested alias must then be present, so a partial answer is an error
      // and not a shorter result.
      if (!values) continue;
      AggregateResult out;
      for (const auto& f : fields) {
        const auto* value = values->member(f.alias);
        if (!value) throw BackendError(BackendErrorCode::internal, what + ": the answer lacks " + f.alias);
        out.insert_or_assign(f.alias, decodeFirestoreValue(*value, names_));
      }
      return out;
    }
  }
  throw BackendError(BackendErrorCode::internal, what + ": the answer has no result");
}

CommitResult FirestoreDatabase::commitWrites(const WriteBatch& batch, const std::optional<std::string>& transaction,
                                             std::stop_token stop) {
  // Encoding comes first, so an invalid batch throws before a token is fetched or anything is
  // sent.
  JSONValue body = JSONValue::object({{"writes", encodeFirestoreWrites(batch, name_, names_)}});
  if (transaction) body["transaction"] = *transaction;
  auto req = request("POST", names_.documentsRootUrlPath(name_) + ":commit", stop);
  req.body = body.jsonString();
  const auto response = send(req, "Commit", stop);
  if (!response.ok()) throw backendErrorFor(response, "Commit");
  const auto answer = jsonBody(response, "Commit");
  const auto commitTime = answer.string("commitTime");
  const auto parsed = commitTime ? Timestamp::parseRfc3339(*commitTime) : std::nullopt;
  if (!parsed) throw BackendError(BackendErrorCode::internal, "Commit: the answer has no commit time");
  // Makes the listeners poll now, so that they notice this commit without waiting out their
  // back-off.
  kick();
  return CommitResult{*parsed};
}

CommitResult FirestoreDatabase::commit(const WriteBatch& batch, std::stop_token stop) {
  return commitWrites(batch, std::nullopt, stop);
}

CommitResult FirestoreDatabase::runTransaction(const std::function<void(Transaction&)>& body,
                                               TransactionOptions options, std::stop_token stop) {
  std::optional<std::string> previous;
  // At least one attempt is made, even for a zero or negative setting. The body runs again from
  // the start on each attempt, so its effects outside the transaction must bear repetition.
  const int attempts = std::max(1, options.maxAttempts);
  std::minstd_rand jitter(std::random_device{}());
  for (int attempt = 1;; ++attempt) {
    if (attempt > 1) {
      // Writers that just collided would collide again at once; a random
      // pause, growing with each attempt, lets one of them through.
      const int ceiling = std::min(2000 << std::min(attempt, 8), 500'000);
      // The ceiling is in microseconds: attempt 2 gives 2000 << 2 = 8,000, attempt 7 gives
      // 256,000, and from attempt 8 on 512,000 is cut to 500,000. Bounding the shift keeps the int
      // from overflowing. The pause itself does not watch `stop`, so the token is checked right
      // after it.
      std::this_thread::sleep_for(std::chrono::microseconds(jitter() % static_cast<unsigned>(ceiling)));
      if (stop.stop_requested()) throw BackendError(BackendErrorCode::cancelled, "cancelled");
    }
    JSONValue readWrite = JSONValue::object();
    // Names the attempt this one replaces, so the server can treat the new transaction as its
    // retry.
    if (previous) readWrite["retryTransaction"] = *previous;
    auto begin = request("POST", names_.documentsRootUrlPath(name_) + ":beginTransaction", stop);
    begin.body = JSONValue::object({{"options", JSONValue::object({{"readWrite", readWrite}})}}).jsonString();
    const auto response = send(begin, "Beginning a transaction", stop);
    if (!response.ok()) throw backendErrorFor(response, "Beginning a transaction");
    const auto id = jsonBody(response, "Beginning a transaction").string("transaction");
    if (!id) throw BackendError(BackendErrorCode::internal, "Beginning a transaction: no transaction id");
    previous = *id;

    FirestoreTransaction transaction(*this, *id, stop);
    try {
      body(transaction);
    } catch (...) {
      try {
        // Sent with an empty stop token, because a stop request may be the very reason the body
        // failed, and the rollback should still go out. Its response is not examined.
        auto rollback = request("POST", names_.documentsRootUrlPath(name_) + ":rollback", {});
        rollback.body = JSONValue::object({{"transaction", *id}}).jsonString();
        send(rollback, "Rolling back", {});
      } catch (const std::exception&) {
        // The server drops an unfinished transaction by itself; the body's
        // error is the one the caller must see.
      }
      // A read the server aborted (contention) is retried like a commit.
      try {
        // Rethrows the body's own exception: the inner handler has ended, so that one is current
        // again. This sorts it by type: an aborted BackendError with attempts left starts over,
        // and everything else, including exceptions of other types, leaves runTransaction().
        throw;
      } catch (const BackendError& e) {
        if (e.code() != BackendErrorCode::aborted || attempt >= attempts) throw;
        continue;
      }
    }
    try {
      return commitWrites(transaction.writes(), *id, stop);
    } catch (const BackendError& e) {
      // An aborted commit with attempts left falls out of the handler and back to the top of the
      // loop, where the pause and a new transaction follow.
      if (e.code() != BackendErrorCode::aborted || attempt >= attempts) throw;
    }
  }
}

void FirestoreDatabase::kick() {
  {
    // The flag is set under the lock that the poller holds while testing it, so a kick cannot slip
    // in between its test and its wait.
    std::lock_guard lock(mutex_);
    kicked_ = true;
    for (auto& [owner, listener] : listeners_) listener->quietPolls = 0;
  }
  wake_.notify_all();
}

ListenerRegistration FirestoreDatabase::addListener(std::shared_ptr<Listener> listener) {
  listener->owner = callbacks_.newOwner();
  // Copied out because the pointer is moved into the table below, and the registration needs the
  // id later.
  const auto owner = listener->owner;
  {
    std::lock_guard lock(mutex_);
    listeners_.emplace(owner, std::move(listener));
  }
  kick();
  return ListenerRegistration([this, owner] {
    {
      std::lock_guard lock(mutex_);
      // Erasing comes before forget(): from then on pollOne() posts nothing for this owner, so
      // forget() deals with the last tasks there can be. The closure holds a plain `this`, so the
      // database must still exist when it runs.
      listeners_.erase(owner);
    }
    callbacks_.forget(owner);
  });
}

ListenerRegistration FirestoreDatabase::listenDocument(const DocumentPath& path, DocumentListener onSnapshot,
                                                       ListenErrorHandler onError) {
  auto listener = std::make_shared<Listener>();
  listener->path = path;
  listener->onDocument = std::move(onSnapshot);
  listener->onError = std::move(onError);
  return addListener(std::move(listener));
}

ListenerRegistration FirestoreDatabase::listenQuery(const Query& query, QueryListener onSnapshot,
                                                    ListenErrorHandler onError) {
  // runQuery() checks the same, but there the error would surface on the poller thread and reach
  // onError; here the caller gets it directly.
  if (query.limitsToLast() && query.orders().empty())
    throw BackendError(BackendErrorCode::invalidArgument, "limitToLast needs an orderBy.");
  auto listener = std::make_shared<Listener>();
  listener->query = query;
  listener->onQuery = std::move(onSnapshot);
  listener->onError = std::move(onError);
  return addListener(std::move(listener));
}

bool FirestoreDatabase::pollOne(Listener& listener, std::stop_token stop) {
  // Looks the listener up again, as it may have been removed since pollLoop() copied it. The
  // shared pointer is captured by the posted tasks and keeps the callbacks alive until they have
  // run.
  auto self = [&]() -> std::shared_ptr<Listener> {
    std::lock_guard lock(mutex_);
    const auto it = listeners_.find(listener.owner);
    return it == listeners_.end() ? nullptr : it->second;
  }();
  if (!self) return false;
  // The read below takes a while; a listener removed meanwhile must hear
  // nothing more (its owner may be gone once remove() returned). The check
  // and the post share the lock remove() erases it under, so a task is
  // either posted before (and forgotten by remove()) or not at all.
  const auto tell = [&](std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (listeners_.contains(listener.owner)) callbacks_.post(listener.owner, std::move(task));
  };
  try {
    if (listener.path) {
      auto snapshot = get(*listener.path, Source::server, stop);
      // Equal update times suffice to call the document unchanged. Without one, as for a missing
      // document, the whole snapshots are compared, so a document that stays missing is reported
      // once and then stays quiet.
      if (listener.lastDocument && listener.lastDocument->exists() == snapshot.exists() &&
          listener.lastDocument->updateTime == snapshot.updateTime &&
          (snapshot.updateTime || *listener.lastDocument == snapshot))
        return false;
      listener.lastDocument = snapshot;
      tell([self, snapshot = std::move(snapshot)] { self->onDocument(snapshot); });
    } else {
      auto snapshot = query(*listener.query, Source::server, stop);
      if (listener.lastQuery && sameDocumentVersions(*listener.lastQuery, snapshot)) return false;
      // The changes are worked out against the previous result, so this must precede the
      // assignment to lastQuery. On the first poll there is none and a null pointer is passed.
      snapshot.changes = documentChanges(listener.lastQuery ? &*listener.lastQuery : nullptr, snapshot);
      listener.lastQuery = snapshot;
      tell([self, snapshot = std::move(snapshot)] { self->onQuery(snapshot); });
    }
    return true;
  } catch (const BackendError& e) {
    // Passing trouble is retried at the next poll; anything else ends the
    // listener, which is told once.
    if (e.code() == BackendErrorCode::unavailable || e.code() == BackendErrorCode::deadlineExceeded ||
        e.code() == BackendErrorCode::cancelled)
      return false;
    // Set even without an error handler, so that pollLoop() stops polling this listener either
    // way.
    listener.failed = true;
    if (listener.onError) {
      tell([self, error = e] { self->onError(error); });
    }
    return true;
  }
}

void FirestoreDatabase::pollLoop(std::stop_token stop) {
  using Clock = std::chrono::steady_clock;
  while (!stop.stop_requested()) {
    std::vector<std::shared_ptr<Listener>> current;
    {
      std::unique_lock lock(mutex_);
      // Until the first listener is due, or a kick (a new listener, our own
      // commit) makes every one due now.
      auto until = Clock::now() + pollInterval_;
      // Failed listeners are left out, since their past due times would make the wait return at
      // once, over and over.
      for (const auto& [owner, listener] : listeners_)
        if (!listener->failed) until = std::min(until, listener->due);
      wake_.wait_until(lock, stop, until, [&] { return kicked_; });
      if (stop.stop_requested()) return;
      const bool kicked = kicked_;
      // Cleared under the lock before polling starts. A kick that arrives during the polls sets it
      // again, and the next wait returns at once.
      kicked_ = false;
      const auto now = Clock::now();
      for (const auto& [owner, listener] : listeners_)
        if (!listener->failed && (kicked || listener->due <= now)) current.push_back(listener);
    }
    // Works on the copied pointers with mutex_ released, so slow reads do not hold up callers that
    // add, remove or kick listeners, and a listener removed meanwhile stays valid until the pass
    // ends.
    for (const auto& listener : current) {
      if (stop.stop_requested()) return;
      const bool told = pollOne(*listener, stop);
      std::lock_guard lock(mutex_);
      // A passing error counts as quiet too, so an unreachable service is asked less and less
      // often. The due time is measured from the end of the poll, not its start.
      listener->quietPolls = told ? 0 : listener->quietPolls + 1;
      listener->due = Clock::now() + listenerPollDelay(pollInterval_, listener->quietPolls);
    }
  }
}

}  // namespace corvane::backend::firebase
