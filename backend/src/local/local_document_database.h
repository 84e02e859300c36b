#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "corvane/backend/document_database.h"
#include "corvane/core/clock.h"
#include "corvane/core/sqlite_database.h"
#include "notifier.h"

namespace corvane::backend::local {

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

// One named database of the local backend. SQLite is the durable copy; the
// decoded documents are also kept in memory (loaded at open), which is what
// reads and queries use. Commits write SQLite first and change the memory
// copy only once the SQLite transaction has committed.
class LocalDocumentDatabase final : public DocumentDatabase {
 public:
  // Loads the stored documents of `name`. Throws BackendError(corrupt) for a
  // row that cannot be decoded.
  LocalDocumentDatabase(std::string name, std::shared_ptr<core::SQLiteDatabase> sqlite,
                        CommitClock& commitClock);
  ~LocalDocumentDatabase() override;

  // The store's tables (run once per file).
  static const std::vector<std::string>& migrations();

  const std::string& name() const noexcept override { return name_; }
  DocumentSnapshot get(const DocumentPath& path, Source source, std::stop_token stop) override;
  QuerySnapshot query(const Query& query, Source source, std::stop_token stop) override;
  std::int64_t count(const Query& query, std::stop_token stop) override;
  CommitResult commit(const WriteBatch& batch, std::stop_token stop) override;
  CommitResult runTransaction(const std::function<void(Transaction&)>& body, TransactionOptions options,
                              std::stop_token stop) override;
  ListenerRegistration listenDocument(const DocumentPath& path, DocumentListener onSnapshot,
                                      ListenErrorHandler onError) override;
  ListenerRegistration listenQuery(const Query& query, QueryListener onSnapshot,
                                   ListenErrorHandler onError) override;

 private:
  struct StoredDocument {
    DocumentPath path;
    // Shared with the snapshots handed out; replaced, never changed, by a
    // commit.
    SharedDocumentData data;
    Timestamp createTime;
    Timestamp updateTime;
  };
  struct ValueLess {
    bool operator()(const DocumentValue& a, const DocumentValue& b) const noexcept {
      return compareDocumentValues(a, b) < 0;
    }
  };
  // Field value (query-equal values are one key) -> document id -> document.
  // Lets an equality query visit only the documents it matches.
  using FieldIndex = std::map<DocumentValue, std::map<std::string, const StoredDocument*>, ValueLess>;
  struct Collection {
    // Document id -> document; id order is path order within a collection.
    std::map<std::string, StoredDocument> documents;
    // Made by the first equality query on a field, then kept up to date by
    // every commit; reads build them, hence mutable (guarded by mutex_).
    mutable std::map<FieldPath, FieldIndex> indexes;
  };
  // Past this many indexes a collection's further fields are scanned.
  static constexpr std::size_t kMaxIndexesPerCollection = 16;

  struct DocumentWatch {
    DocumentPath path;
    DocumentListener onSnapshot;
    std::shared_ptr<Notifier::Subscription> subscription;
  };
  struct QueryWatch {
    Query query;
    QueryListener onSnapshot;
    std::shared_ptr<Notifier::Subscription> subscription;
    // Shared with the deliveries in flight.
    std::shared_ptr<const QuerySnapshot> lastDelivered;
  };

  class LocalTransaction;
  friend class LocalTransaction;

  void load();
  const StoredDocument* find(const DocumentPath& path) const;
  DocumentSnapshot snapshotLocked(const DocumentPath& path) const;
  QuerySnapshot queryLocked(const Query& query) const;
  // Calls `found` with each stored document matching `query`, in path order.
  template <class F>
  void forEachMatchLocked(const Query& query, F&& found) const;
  const FieldIndex* indexLocked(const Collection& collection, const FieldPath& field) const;
  static void putLocked(Collection& collection, StoredDocument doc);
  static void eraseLocked(Collection& collection, const std::string& id);
  static void indexDocument(FieldIndex& index, const FieldPath& field, const StoredDocument& doc);
  static void unindexDocument(FieldIndex& index, const FieldPath& field, const StoredDocument& doc);
  // Applies the writes atomically; the caller holds mutex_.
  CommitResult commitLocked(const std::vector<Write>& writes);
  void notifyLocked(const std::vector<DocumentPath>& changed);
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
  std::shared_ptr<Anchor> anchor_;

  mutable std::mutex mutex_;
  // Collection path text -> its documents.
  std::map<std::string, Collection> collections_;
  std::uint64_t nextWatchId_ = 1;
  std::map<std::uint64_t, DocumentWatch> documentWatches_;
  std::map<std::uint64_t, QueryWatch> queryWatches_;

  // Last: stopped first, before the state its callbacks read goes away.
  Notifier notifier_;
};

}  // namespace corvane::backend::local
