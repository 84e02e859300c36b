#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>

#include "corvane/backend/backend_error.h"
#include "corvane/backend/document_path.h"
#include "corvane/backend/document_snapshot.h"
#include "corvane/backend/listener_registration.h"
#include "corvane/backend/query.h"
#include "corvane/backend/write_batch.h"

namespace corvane::backend {

// Where a read may be answered from. The local backend has only one source;
// the remote one answers `server` reads never from its cache.
enum class Source { defaultSource, server };

struct CommitResult {
  // The commit time the server-timestamp markers of this commit became.
  Timestamp commitTime;
};

// The reads and buffered writes of one transaction attempt. Reads must come
// before writes. Writes apply only when the attempt commits.
class Transaction {
 public:
  virtual ~Transaction() = default;
  virtual DocumentSnapshot get(const DocumentPath& path) = 0;
  virtual void set(DocumentPath path, DocumentData data) = 0;
  virtual void setMerge(DocumentPath path, DocumentData data) = 0;
  virtual void update(DocumentPath path,
                      std::vector<std::pair<FieldPath, DocumentValue>> fields) = 0;
  virtual void create(DocumentPath path, DocumentData data) = 0;
  virtual void remove(DocumentPath path) = 0;
  // Any write, field transforms included (checked as WriteBatch::add
  // checks it).
  virtual void apply(Write write);
  // A query read in the transaction, before its writes: the attempt
  // commits only while the query still gives the same documents in the
  // same versions. failedPrecondition where a transaction cannot query.
  virtual QuerySnapshot getQuery(const Query& query);
  void update(DocumentPath path, std::vector<std::pair<FieldPath, DocumentValue>> fields,
              std::vector<FieldTransform> transforms) {
    apply(UpdateWrite{std::move(path), std::move(fields), std::move(transforms)});
  }
};

struct TransactionOptions {
  // Attempts before BackendError(aborted) is passed to the caller.
  int maxAttempts = 5;
};

// One aggregation of a query's documents: count, or the sum or average of
// a numeric field (other values are skipped). A sum of integers is an
// integer (a double once one double or an overflow joins in); an average is
// a double, or null when no document has a number there.
struct AggregateField {
  enum class Op { count, sum, average };
  Op op = Op::count;
  std::optional<FieldPath> field;
  std::string alias;

  static AggregateField count(std::string alias = "count") { return {Op::count, std::nullopt, std::move(alias)}; }
  static AggregateField sum(FieldPath field, std::string alias) { return {Op::sum, std::move(field), std::move(alias)}; }
  static AggregateField average(FieldPath field, std::string alias) {
    return {Op::average, std::move(field), std::move(alias)};
  }
};
// Alias -> value.
using AggregateResult = std::map<std::string, DocumentValue, std::less<>>;

// The aggregations over documents already read (the default of
// DocumentDatabase::aggregate, and the local backend's).
AggregateResult aggregateDocuments(const std::vector<DocumentSnapshot>& documents,
                                   const std::vector<AggregateField>& fields);

using DocumentListener = std::function<void(const DocumentSnapshot&)>;
using QueryListener = std::function<void(const QuerySnapshot&)>;
// A listener that fails is told once and then receives nothing more.
using ListenErrorHandler = std::function<void(const BackendError&)>;

// One named document database ("(default)" or a tenant's).
//
// Blocking: every call blocks the calling thread; call from a worker thread.
// Calls that take a stop token throw BackendError(cancelled) when it
// triggers. Thread-safe.
//
// Listeners: the first snapshot is delivered soon after registration, then
// one after every commit that changes the result (the local backend after
// each commit that touches the collection/document). Callbacks run on a
// notifier thread of the database, one at a time, never while the store's
// lock is held, so a callback may call back into the database.
class DocumentDatabase {
 public:
  virtual ~DocumentDatabase() = default;

  virtual const std::string& name() const noexcept = 0;

  // A missing document gives a snapshot without data, not an error.
  virtual DocumentSnapshot get(const DocumentPath& path, Source source = Source::defaultSource,
                               std::stop_token stop = {}) = 0;
  virtual QuerySnapshot query(const Query& query, Source source = Source::defaultSource,
                              std::stop_token stop = {}) = 0;
  // Number of documents the query (its filters and limit) gives.
  virtual std::int64_t count(const Query& query, std::stop_token stop = {}) = 0;

  // The aggregations over the documents the query gives (its filters,
  // cursors and limit); BackendError(invalidArgument) for none or a
  // duplicate alias.
  virtual AggregateResult aggregate(const Query& query, const std::vector<AggregateField>& fields,
                                    std::stop_token stop = {});

  // Atomic: all writes or none. An empty batch is a valid no-op commit.
  virtual CommitResult commit(const WriteBatch& batch, std::stop_token stop = {}) = 0;

  // Runs `body` until its attempt commits without conflict (a document it
  // read was changed by someone else). `body` may run several times and must
  // not have other side effects; an exception from `body` ends the
  // transaction with nothing written and is passed on.
  virtual CommitResult runTransaction(const std::function<void(Transaction&)>& body,
                                      TransactionOptions options = {},
                                      std::stop_token stop = {}) = 0;

  virtual ListenerRegistration listenDocument(const DocumentPath& path, DocumentListener onSnapshot,
                                              ListenErrorHandler onError = {}) = 0;
  virtual ListenerRegistration listenQuery(const Query& query, QueryListener onSnapshot,
                                           ListenErrorHandler onError = {}) = 0;
};

}  // namespace corvane::backend
