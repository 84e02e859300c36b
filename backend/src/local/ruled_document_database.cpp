/*
 * Puts the access rules in front of an inner database. Reads take the caller, ask the rules about
 * the database as a whole, let inner_ do the work and then judge the documents that came back,
 * because the rules look at a snapshot's contents. Writes are judged by a check handed to inner_
 * along with the commit. RuledTransaction does the read side for a transaction body, while
 * listeners that need document rules judge at delivery, for the caller captured when they were
 * made. Those callbacks also capture this object, so it must outlive them.
 */
#include "ruled_document_database.h"

#include <map>
#include <memory>
#include <mutex>

#include "corvane/backend/backend_error.h"

namespace corvane::backend::local {
namespace {

// Only a top-level collection counts: the one-segment test keeps out a subcollection such as
// "a/b/chats", even though its id matches.
bool isChatCollection(const CollectionPath& collection) {
  return collection.segments().size() == 1 && (collection.id() == "chats" || collection.id() == "chatberichten");
}

// A transaction of the inner database whose reads the rules check; its
// writes the commit's check judges.
class RuledTransaction final : public Transaction {
 public:
  RuledTransaction(Transaction& inner, DocumentDatabase& database, const AccessRules& rules, const RuleCaller* caller)
      : inner_(inner), database_(database), rules_(rules), caller_(caller) {}

  // The read comes first because the rule is asked about the snapshot itself; when checkRead
  // throws, the body never receives it.
  DocumentSnapshot get(const DocumentPath& path) override {
    DocumentSnapshot snapshot = inner_.get(path);
    rules_.checkRead(caller_, database_.name(), snapshot);
    return snapshot;
  }
  // Unlike RuledDocumentDatabase::query, which drops unreadable documents, one unreadable document
  // here fails the whole read. The database check is made separately so that it also applies when
  // the result is empty and the loop asks nothing.
  QuerySnapshot getQuery(const Query& query) override {
    QuerySnapshot snapshot = inner_.getQuery(query);
    rules_.checkDatabase(caller_, database_.name());
    for (const auto& document : snapshot.documents) rules_.checkRead(caller_, database_.name(), document);
    return snapshot;
  }
  void set(DocumentPath path, DocumentData data) override { apply(SetWrite{std::move(path), std::move(data), false, {}}); }
  void setMerge(DocumentPath path, DocumentData data) override {
    apply(SetWrite{std::move(path), std::move(data), true, {}});
  }
  void update(DocumentPath path, std::vector<std::pair<FieldPath, DocumentValue>> fields) override {
    apply(UpdateWrite{std::move(path), std::move(fields), {}});
  }
  void create(DocumentPath path, DocumentData data) override { apply(CreateWrite{std::move(path), std::move(data)}); }
  void remove(DocumentPath path) override { apply(DeleteWrite{std::move(path)}); }
  // The other write methods build a Write and come through here, so this is the one place where a
  // transaction's writes reach inner_. No rule is asked at this point.
  void apply(Write write) override { inner_.apply(std::move(write)); }

 private:
  Transaction& inner_;
  DocumentDatabase& database_;
  const AccessRules& rules_;
  const RuleCaller* caller_;
};

}  // namespace

// False means that query and count hand over inner_'s result unfiltered, so a rule that depends on
// single documents of another collection needs a case here. In the default database a "localUsers"
// query is filtered even without a caller, and other queries only with one. In another database, a
// caller's group queries and top-level chat queries are filtered; a plain query of "a/b/chats" is
// not.
bool RuledDocumentDatabase::needsDocumentRules(const RuleCaller* caller, const Query& query) const {
  if (name() == kDefaultDatabase) {
    const bool users = query.isCollectionGroup() ? query.collection().id() == "localUsers"
                                                 : query.collection().segments().size() == 1 &&
                                                       query.collection().id() == "localUsers";
    return users || caller != nullptr;
  }
  return caller != nullptr && (query.isCollectionGroup() || isChatCollection(query.collection()));
}

// Removes from documents only and leaves snapshot.changes as it was, which is why listenQuery
// works out its changes after this call.
void RuledDocumentDatabase::keepReadable(const RuleCaller* caller, QuerySnapshot& snapshot) const {
  std::erase_if(snapshot.documents,
                [&](const DocumentSnapshot& document) { return !rules_.mayRead(caller, name(), document); });
}

DocumentSnapshot RuledDocumentDatabase::get(const DocumentPath& path, Source source, std::stop_token stop) {
  // The optional stays in a local for the whole call, since the rules get a pointer into it; null
  // stands for no caller.
  const auto caller = rules_.caller();
  rules_.checkDatabase(caller ? &*caller : nullptr, name());
  DocumentSnapshot snapshot = inner_.get(path, source, stop);
  rules_.checkRead(caller ? &*caller : nullptr, name(), snapshot);
  return snapshot;
}

QuerySnapshot RuledDocumentDatabase::query(const Query& query, Source source, std::stop_token stop) {
  const auto caller = rules_.caller();
  const RuleCaller* who = caller ? &*caller : nullptr;
  rules_.checkDatabase(who, name());
  QuerySnapshot snapshot = inner_.query(query, source, stop);
  if (needsDocumentRules(who, query)) keepReadable(who, snapshot);
  return snapshot;
}

std::int64_t RuledDocumentDatabase::count(const Query& query, std::stop_token stop) {
  const auto caller = rules_.caller();
  const RuleCaller* who = caller ? &*caller : nullptr;
  rules_.checkDatabase(who, name());
  // inner_ may count by itself only when no document has to be looked at. Otherwise the matches
  // are fetched and filtered first: 10 matches of which 3 are unreadable count as 7.
  if (!needsDocumentRules(who, query)) return inner_.count(query, stop);
  QuerySnapshot snapshot = inner_.query(query, Source::server, stop);
  keepReadable(who, snapshot);
  return static_cast<std::int64_t>(snapshot.size());
}

CommitResult RuledDocumentDatabase::commit(const WriteBatch& batch, std::stop_token stop) {
  return inner_.commitChecked(batch, rules_.commitCheck(rules_.identity(), name()), stop);
}

CommitResult RuledDocumentDatabase::runTransaction(const std::function<void(Transaction&)>& body,
                                                   TransactionOptions options, std::stop_token stop) {
  const auto caller = rules_.caller();
  const RuleCaller* who = caller ? &*caller : nullptr;
  rules_.checkDatabase(who, name());
  // The commit check is built before the body runs, so the identity it judges the writes by is the
  // one at the start of the call, whatever the body does meanwhile.
  return inner_.runCheckedTransaction(
      [&](Transaction& inner) {
        // Made anew on each call of this lambda and only valid within it, because it holds
        // references to that call's inner transaction.
        RuledTransaction transaction(inner, inner_, rules_, who);
        body(transaction);
      },
      options, rules_.commitCheck(rules_.identity(), name()), stop);
}

ListenerRegistration RuledDocumentDatabase::listenDocument(const DocumentPath& path, DocumentListener onSnapshot,
                                                           ListenErrorHandler onError) {
  auto caller = rules_.caller();
  rules_.checkDatabase(caller ? &*caller : nullptr, name());
  // Shared by both callbacks below. Once refused is set, by a refusal or by an error of inner_,
  // neither callback passes anything on again, even if the document becomes readable later.
  struct State {
    std::mutex mutex;
    bool refused = false;
  };
  auto state = std::make_shared<State>();
  auto errors = std::make_shared<ListenErrorHandler>(std::move(onError));
  return inner_.listenDocument(
      path,
      [this, caller, state, errors, onSnapshot = std::move(onSnapshot)](const DocumentSnapshot& snapshot) {
        if (rules_.mayRead(caller ? &*caller : nullptr, name(), snapshot)) {
          {
            // The lock covers only the flag and is released before onSnapshot runs, so the handler
            // is not called with the mutex held.
            std::lock_guard lock(state->mutex);
            if (state->refused) return;
          }
          onSnapshot(snapshot);
          return;
        }
        {
          std::lock_guard lock(state->mutex);
          // exchange tests and sets the flag in one step under the lock, so of several refused
          // snapshots only the first gets past this line to the error handler.
          if (std::exchange(state->refused, true)) return;
        }
        if (*errors)
          (*errors)(BackendError(BackendErrorCode::permissionDenied,
                                 "Missing or insufficient permissions: document \"" + snapshot.path.string() + "\""));
      },
      [state, errors](const BackendError& error) {
        {
          std::lock_guard lock(state->mutex);
          if (std::exchange(state->refused, true)) return;
        }
        if (*errors) (*errors)(error);
      });
}

ListenerRegistration RuledDocumentDatabase::listenQuery(const Query& query, QueryListener onSnapshot,
                                                        ListenErrorHandler onError) {
  auto caller = rules_.caller();
  rules_.checkDatabase(caller ? &*caller : nullptr, name());
  // Decided once, as both the caller and the query are fixed for the listener's life; without
  // document rules the handlers go to inner_ unwrapped.
  if (!needsDocumentRules(caller ? &*caller : nullptr, query))
    return inner_.listenQuery(query, std::move(onSnapshot), std::move(onError));
  // The changes are worked out again between the snapshots as the caller
  // sees them.
  struct State {
    std::mutex mutex;
    std::optional<QuerySnapshot> last;
  };
  auto state = std::make_shared<State>();
  return inner_.listenQuery(
      query,
      [this, caller, state, onSnapshot = std::move(onSnapshot)](const QuerySnapshot& snapshot) {
        // Starts with empty changes: those of inner_ may speak of hidden documents, and the
        // comparison with last needs both sides without changes.
        QuerySnapshot seen{snapshot.documents, snapshot.metadata, {}};
        keepReadable(caller ? &*caller : nullptr, seen);
        {
          std::lock_guard lock(state->mutex);
          // A change only to what the caller may not read shows nothing.
          if (state->last && *state->last == seen) return;
          seen.changes = documentChanges(state->last ? &*state->last : nullptr, seen);
          // Stored without its changes, otherwise the next equal snapshot would compare as
          // different. If A and B are readable and C is not, an edit of C gives the same A and B
          // again and is not delivered, while a change in metadata still is. The first snapshot is
          // delivered even when empty, because last is unset.
          state->last = QuerySnapshot{seen.documents, seen.metadata, {}};
        }
        onSnapshot(seen);
      },
      std::move(onError));
}

}  // namespace corvane::backend::local
