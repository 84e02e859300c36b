#pragma once

#include "access_rules.h"
#include "corvane/backend/document_database.h"
#include "local_document_database.h"

namespace corvane::backend::local {

// One database of the embedded backend as its public interface gives it:
// every call goes to `inner` (the database without rules) once the access
// rules allow it for the signed-in caller. A refused get, write or
// transaction throws BackendError(permissionDenied); a query, count or
// aggregation gives only the documents the caller may read (a query of
// another tenant's database is refused whole); a listener is told
// permissionDenied once for a document it may not read, and a query
// listener's snapshots hold only what the caller may read. A listener keeps
// the caller it was made by.
//
// A write (of a batch or a transaction) is judged inside the write
// transaction of its commit, by the documents as that transaction reads
// them: the one it changes (after the commit's earlier writes) and the
// caller's records the rules look up. No other writer can change them
// between the judgement and the commit.
class RuledDocumentDatabase final : public DocumentDatabase {
 public:
  // `inner` and `rules` must outlive this object.
  RuledDocumentDatabase(LocalDocumentDatabase& inner, AccessRules& rules) : inner_(inner), rules_(rules) {}

  const std::string& name() const noexcept override { return inner_.name(); }
  DocumentSnapshot get(const DocumentPath& path, Source source, std::stop_token stop) override;
  QuerySnapshot query(const Query& query, Source source, std::stop_token stop) override;
  std::int64_t count(const Query& query, std::stop_token stop) override;
  CommitResult commit(const WriteBatch& batch, std::stop_token stop) override;
  CommitResult runTransaction(const std::function<void(Transaction&)>& body, TransactionOptions options,
                              std::stop_token stop) override;
  ListenerRegistration listenDocument(const DocumentPath& path, DocumentListener onSnapshot,
                                      ListenErrorHandler onError) override;
  ListenerRegistration listenQuery(const Query& query, QueryListener onSnapshot, ListenErrorHandler onError) override;

 private:
  // Whether the documents of `query` must be looked at one by one.
  bool needsDocumentRules(const RuleCaller* caller, const Query& query) const;
  void keepReadable(const RuleCaller* caller, QuerySnapshot& snapshot) const;

  LocalDocumentDatabase& inner_;
  AccessRules& rules_;
};

}  // namespace corvane::backend::local
