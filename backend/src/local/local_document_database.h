#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/document_database.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/clock.h"
#include "corvane/core/data_protection.h"
#include "corvane/core/sqlite_database.h"
#include "local_document_writes.h"
#include "notifier.h"
#include "path_map.h"

namespace corvane::backend::local {

class DataKeySource;

// The stored documents of every database of the file, as a commit holding
// the file's write lock sees them: what no other writer can change before
// the commit ends. Only valid inside a CommitCheck.
class StoredDocuments {
 public:
  virtual ~StoredDocuments() = default;
  // The document of `database` (no data: missing, or unreadable), with the
  // earlier writes of the commit asking when it is that commit's database.
  virtual DocumentSnapshot get(std::string_view database, const DocumentPath& path) = 0;
  // Whether `collection` (as stored, before the commit) of `database` holds
  // a document.
  virtual bool holdsAny(std::string_view database, const CollectionPath& collection) = 0;
};

// Judges one write of a commit inside the commit's write transaction,
// before anything is written: `stored` is the document as the write finds
// it (the commit's earlier writes included; no data: missing or
// unreadable), `documents` reads whatever else the judgement needs. Throws
// to refuse: the commit then writes nothing and the exception is the
// commit's. It must call nothing of any database (the commit holds their
// file's lock).
using CommitCheck =
    std::function<void(const Write& write, const DocumentSnapshot& stored, StoredDocuments& documents)>;

// Shared by every database of one local backend: one commit time source that
// never goes backwards, so commit times are unique and ordered.
class CommitClock {
 public:
  explicit CommitClock(core::Clock& clock) : clock_(clock) {}
  Timestamp next();

 private:
  std::mutex mutex_;
  core::Clock& clock_;
  Timestamp last_{};
};

// One named database of the local backend. The SQLite file is the only
// source of truth: several processes (the app, the developer command, a
// second app instance) may open one data folder, so every read asks the file
// and every commit checks and writes inside one BEGIN IMMEDIATE transaction.
// Each stored row carries a version taken from a file-wide sequence; a
// transaction commits only when the versions it read are still the stored
// ones, whichever process wrote in between.
//
// What is kept in memory is only a cache of what was used: decoded documents
// (reused while their stored version is unchanged) and recent query results
// (dropped at every commit of this process and whenever SQLite's
// data_version says another connection committed). Equality queries are
// answered through expression indexes kept in the file, made for the fields
// queries use.
//
// A commit returns once it is on the disk, as with SQLite's full sync, but
// the disk's flush runs after the database's lock is given back: reads and
// listeners of other threads go on meanwhile (they see the commit, as other
// processes do), instead of waiting out a flush that can take tens of
// milliseconds. The connection writes its log at SQLite's normal sync, so
// a flush that never came loses at most the commits not yet returned, never
// the file's consistency.
class LocalDocumentDatabase final : public DocumentDatabase {
 public:
  // `sqlite` is this database's own connection (its commits must not hide
  // from data_version the commits of the other connections).
  // `keys`: the data key the "apiSleutels" records are sealed with (see
  // local_sealing.h); none: keyless.
  LocalDocumentDatabase(std::string name, std::shared_ptr<core::SQLiteDatabase> sqlite,
                        CommitClock& commitClock, std::shared_ptr<DataKeySource> keys = nullptr);
  ~LocalDocumentDatabase() override;

  // The store's tables (run once per file).
  static const std::vector<std::string>& migrations();
  // Brings the file's document tables to the newest schema (migrations(),
  // a row's times in one column, the field indexes of a store that had
  // them), each step in one write transaction.
  static void migrate(core::SQLiteDatabase& sqlite);
  // Called inside the migration of equality indexes, and inside the one
  // that puts a row's times in one column, after each index it makes again,
  // before the transaction commits: the kill tests stop a process there.
  // None is set in use.
  static void setMigrationStepHook(void (*hook)()) noexcept;
  // Called after a commit gave the lock back, before its flush to the
  // disk: the tests hold a commit there. None is set in use.
  static void setFlushHook(void (*hook)()) noexcept;
  static constexpr std::string_view kStoreName = "backend_documents";

  const std::string& name() const noexcept override { return name_; }
  DocumentSnapshot get(const DocumentPath& path, Source source, std::stop_token stop) override;
  QuerySnapshot query(const Query& query, Source source, std::stop_token stop) override;
  std::int64_t count(const Query& query, std::stop_token stop) override;
  CommitResult commit(const WriteBatch& batch, std::stop_token stop) override;
  CommitResult runTransaction(const std::function<void(Transaction&)>& body, TransactionOptions options,
                              std::stop_token stop) override;
  // The same, each write judged by `check` in the commit's write
  // transaction (a transaction's at each of its attempts).
  CommitResult commitChecked(const WriteBatch& batch, const CommitCheck& check, std::stop_token stop);
  CommitResult runCheckedTransaction(const std::function<void(Transaction&)>& body, TransactionOptions options,
                                     const CommitCheck& check, std::stop_token stop);
  ListenerRegistration listenDocument(const DocumentPath& path, DocumentListener onSnapshot,
                                      ListenErrorHandler onError) override;
  ListenerRegistration listenQuery(const Query& query, QueryListener onSnapshot,
                                   ListenErrorHandler onError) override;

  // Stays the same only while the file takes no commit (of this
  // connection or any other, in any process): what was worked out from its
  // documents holds while it does.
  std::uint64_t generation();

  // How often listeners look for commits of other processes.
  static constexpr std::chrono::milliseconds kExternalCheckInterval{100};

 private:
  // A document as last read from the file.
  struct CachedDocument {
    // 0 for a missing document.
    std::int64_t version = 0;
    SharedDocumentData data;
    Timestamp createTime;
    Timestamp updateTime;
    // The generation at which the file last agreed with this entry.
    std::uint64_t checkedAt = 0;
  };
  struct CachedQuery {
    // queryFingerprint(query): compared before the query itself.
    std::uint64_t fingerprint = 0;
    Query query;
    std::shared_ptr<const QuerySnapshot> result;
  };
  // Versions a transaction read (nullopt: the document was missing).
  using ReadVersions = std::map<DocumentPath, std::optional<std::int64_t>>;

  struct DocumentWatch {
    DocumentPath path;
    // Shared with the deliveries in flight: each copies a pointer, not the
    // callback and what it captured.
    std::shared_ptr<const DocumentListener> onSnapshot;
    std::shared_ptr<const ListenErrorHandler> onError;
    std::shared_ptr<Notifier::Subscription> subscription;
    std::optional<DocumentSnapshot> lastDelivered;
  };
  struct QueryWatch {
    Query query;
    std::shared_ptr<const QueryListener> onSnapshot;
    std::shared_ptr<const ListenErrorHandler> onError;
    std::shared_ptr<Notifier::Subscription> subscription;
    // Shared with the deliveries in flight.
    std::shared_ptr<const QuerySnapshot> lastDelivered;
  };

  class LocalTransaction;
  friend class LocalTransaction;

  // Steps of migrate(), each in one write transaction: documents keyed by
  // an integer; equality indexes holding a number in one form.
  static void migrateToIntegerKey(core::SQLiteDatabase& sqlite);
  static void indexNumbersInOneForm(core::SQLiteDatabase& sqlite);
  // The documents table with a row's create and update times in one
  // column (`times`) instead of four: a query reads four columns a row,
  // not seven.
  static void keepTimesInOneColumn(core::SQLiteDatabase& sqlite);
  static bool hasTimesColumn(core::SQLiteDatabase& sqlite);
  // The field indexes on the documents table: each one's name and its
  // statement.
  static std::vector<std::pair<std::string, std::string>> storedFieldIndexStatements(core::SQLiteDatabase& sqlite);
  // Makes again each index of `indexes` the file lacks (after its table was
  // replaced); `stepHook`: the migration step hook runs after each one.
  static void remakeFieldIndexes(core::SQLiteDatabase& sqlite,
                                 const std::vector<std::pair<std::string, std::string>>& indexes, bool stepHook);

  const core::DataProtection& protection() const;
  // A stored row's fields, its sealed fields opened; the stored text of a
  // document, its fields to seal sealed (see local_sealing.h).
  DocumentData decodeStored(std::string_view text, std::string_view path) const;
  std::string encodeStored(const DocumentData& data, std::string_view path) const;

  // Notes commits of other connections (data_version); true when there were.
  bool refreshLocked();
  // The stored document (and its version), read through the cache.
  const CachedDocument& readLocked(const DocumentPath& path);
  DocumentSnapshot snapshotLocked(const DocumentPath& path);
  // `keep`: the answer goes in the query cache (a listener's); else only a
  // query asked before lately is kept. Outside a commit the data_version
  // check and every statement of the query read in one read transaction.
  std::shared_ptr<const QuerySnapshot> queryLocked(const Query& query, bool keep = false);
  // The same, for a caller that ran refreshLocked() in this hold of the
  // lock (asking the file for data_version once, not once per listener).
  const CachedDocument& readRefreshedLocked(const DocumentPath& path);
  std::shared_ptr<const QuerySnapshot> queryRefreshedLocked(const Query& query, bool keep = false);
  void clearQueryCacheLocked();
  // A document a commit of this connection wrote, as stored (no data:
  // deleted).
  struct WrittenDocument {
    const DocumentPath* path = nullptr;
    const DocumentData* data = nullptr;
  };
  // Brings the kept answers up to date with a commit of `written`. Only the
  // answers of the collections the paths are directly in and of the
  // collection groups of those ids may change: a query only ever answers
  // with documents directly in its collection (or, for a group, in
  // collections of its id). Of those, an answer stays, without the written
  // documents that left it, when that is what a fresh read gives (see the
  // function), and goes otherwise. Changes this connection did not make
  // (refreshLocked) name no paths and drop every answer.
  void reviseAnswersLocked(const std::vector<WrittenDocument>& written);
  // Whether `query` (of `fingerprint`) was asked lately; remembers it when
  // not.
  bool seenBeforeLocked(const Query& query, std::uint64_t fingerprint);
  // The matching documents (for a query with a limit, possibly only the
  // first `limit` of its result within its cursors). `cursorClassFirst`
  // lets a query ordered by a field start with the documents of its start
  // cursor's type class (see the function). `ordered`, when given, is set
  // when the documents came in the query's order with its cursors checked:
  // only its limit is left to apply.
  std::vector<DocumentSnapshot> matchesLocked(const Query& query, bool cursorClassFirst = true,
                                              bool* ordered = nullptr);
  // An index for equality queries on one field: the indexed expression and
  // the index's name.
  struct FieldIndex {
    std::string expression;
    std::string name;
  };
  // `field`'s index, made when missing; nothing when the field cannot be
  // indexed (or too many indexes exist).
  std::optional<FieldIndex> fieldIndexLocked(const FieldPath& field);
  // The index on `expression` (cached under `key`), made when missing.
  std::optional<FieldIndex> expressionIndexLocked(const std::string& key, std::optional<std::string> expression);
  // The range index of one type class of `field` (see RangeClass), made when
  // missing.
  std::optional<FieldIndex> rangeIndexLocked(const FieldPath& field, int rangeClass);
  // Whether the file holds `field`'s index already; makes none.
  bool hasFieldIndexLocked(const FieldPath& field);
  bool indexExistsLocked(const std::string& name);
  // The field indexes the file holds, read once at open.
  void readStoredIndexes();
  // Prepares, at open, the statement of an equality query through each
  // stored field index, so that a first query does not pay for it.
  void prepareStoredIndexQueries();
  std::int64_t collectionSizeLocked(const CollectionPath& collection);
  // Applies the writes atomically; with `reads`, only when every version
  // read is still the stored one (nothing otherwise).
  // The documents (paths) a transaction's query gave.
  using ReadQueries = std::vector<std::pair<Query, std::vector<DocumentPath>>>;
  // `check`, when given, judges each write inside the write transaction.
  std::optional<CommitResult> commitLocked(const std::vector<Write>& writes, const ReadVersions* reads,
                                           const ReadQueries* queries = nullptr, const CommitCheck* check = nullptr);
  void notifyLocked(const std::vector<DocumentPath>* changed);
  // Whether a commit wrote since the last call (and forgets it).
  bool takeUnflushedLocked() noexcept;
  // Brings the commits written so far to the disk: the write-ahead log's
  // data (and its folder's entry, the first time). Called without the lock.
  void flushCommitted();
  void checkExternalChanges();
  void removeWatch(std::uint64_t id);
  ListenerRegistration makeRegistration(std::uint64_t id, std::shared_ptr<Notifier::Subscription> subscription);

  // Lets a registration that outlives the database find out it is gone.
  struct Anchor {
    std::mutex mutex;
    LocalDocumentDatabase* database = nullptr;
  };

  std::string name_;
  std::shared_ptr<core::SQLiteDatabase> sqlite_;
  CommitClock& commitClock_;
  std::shared_ptr<DataKeySource> keys_;
  std::shared_ptr<Anchor> anchor_;

  // Guards everything below and the use of sqlite_.
  mutable std::mutex mutex_;
  std::optional<std::int64_t> dataVersion_;
  // Moves at every commit seen, ours or another connection's.
  std::uint64_t generation_ = 1;
  // Moves only for commits of other connections; the listeners' check
  // compares it with what they last looked at.
  std::uint64_t externalChanges_ = 0;
  std::uint64_t externalChangesNotified_ = 0;
  // Set while commitLocked holds the file's write transaction.
  bool inWriteTransaction_ = false;
  // Set by a commit that wrote, until its caller flushes it.
  bool unflushed_ = false;
  // The connection's write-ahead log; empty for a database in memory.
  std::string logPath_;
  // Whether the log's folder entry has been flushed once (the log is made
  // with the file's first write).
  std::atomic<bool> folderFlushed_{false};
  // Set while a query reads inside a read transaction of its own (see
  // queryLocked).
  bool inReadTransaction_ = false;
  // Looked up by the path text a row gives, without copying it first.
  using DocumentCache = PathMap<CachedDocument>;
  DocumentCache documentCache_;
  std::deque<CachedQuery> queryCache_;
  // While a transaction's query runs: the version of each row it gives.
  std::map<std::string, std::int64_t, std::less<>>* rowVersions_ = nullptr;
  // The documents of the answers in queryCache_.
  std::size_t queryCacheDocuments_ = 0;
  // Where matchesLocked builds its statement's text, kept from one query
  // to the next so that the text needs no fresh memory.
  std::string whereText_;
  std::string orderText_;
  std::string statementText_;
  // The one-off queries lately asked whose answers were not kept.
  std::deque<std::pair<std::uint64_t, Query>> seenQueries_;
  // Field path text -> its index (or nothing: not indexable).
  std::map<std::string, std::optional<FieldIndex>> fieldIndexes_;
  // Indexed expression -> index name, for the field indexes the file held
  // at open: a first query on such a field asks the file nothing more.
  // Indexes are only ever added, so an expression missing here is looked
  // up in the file before one is made.
  std::map<std::string, std::string, std::less<>> storedIndexes_;

  std::uint64_t nextWatchId_ = 1;
  std::map<std::uint64_t, DocumentWatch> documentWatches_;
  std::map<std::uint64_t, QueryWatch> queryWatches_;

  // Last: stopped first, before the state its callbacks read goes away.
  Notifier notifier_;
};

}  // namespace corvane::backend::local
