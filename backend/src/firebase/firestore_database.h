#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/core/http_client.h"
#include "firebase/callback_thread.h"
#include "firebase/firestore_codec.h"

namespace corvane::backend::firebase {

class FirebaseAuth;

// The REST form of a batch's writes: {"update", "updateMask",
// "updateTransforms", "currentDocument"} or {"delete"} each.
core::JSONValue encodeFirestoreWrites(const WriteBatch& batch, std::string_view databaseName,
                                      const FirestoreNames& names);

// How long a listener waits before it polls again after `quietPolls` polls
// in a row found nothing new: `base` doubled each time, at most
// kMaxListenerBackoff times `base`.
inline constexpr int kMaxListenerBackoff = 4;
std::chrono::milliseconds listenerPollDelay(std::chrono::milliseconds base, int quietPolls);

// Whether two results hold the same documents at the same versions: the
// server gives every write a new update time, so equal times mean equal
// fields.
bool sameDocumentVersions(const QuerySnapshot& a, const QuerySnapshot& b);

// One named database over Firestore REST v1. Reads always go to the server
// (there is no cache), so Source::server and the default are the same.
// Listeners poll: a snapshot is delivered first and then only when the
// result differs from the last one delivered (by update times). A listener
// whose result stays the same polls less often (see listenerPollDelay);
// our own commits make every listener look again at once. The REST API has
// no streaming Listen, so others' changes arrive at the next poll, and each
// poll reads the whole result.
class FirestoreDatabase final : public DocumentDatabase {
 public:
  FirestoreDatabase(core::HttpClient& http, const FirebaseConfig& firebase, FirebaseAuth& auth,
                    std::string name, std::chrono::milliseconds pollInterval);
  ~FirestoreDatabase() override;

  const std::string& name() const noexcept override { return name_; }
  DocumentSnapshot get(const DocumentPath& path, Source source = Source::defaultSource,
                       std::stop_token stop = {}) override;
  QuerySnapshot query(const Query& query, Source source = Source::defaultSource,
                      std::stop_token stop = {}) override;
  std::int64_t count(const Query& query, std::stop_token stop = {}) override;
  AggregateResult aggregate(const Query& query, const std::vector<AggregateField>& fields,
                            std::stop_token stop = {}) override;
  CommitResult commit(const WriteBatch& batch, std::stop_token stop = {}) override;
  CommitResult runTransaction(const std::function<void(Transaction&)>& body,
                              TransactionOptions options = {}, std::stop_token stop = {}) override;
  ListenerRegistration listenDocument(const DocumentPath& path, DocumentListener onSnapshot,
                                      ListenErrorHandler onError = {}) override;
  ListenerRegistration listenQuery(const Query& query, QueryListener onSnapshot,
                                   ListenErrorHandler onError = {}) override;

  // Used by the transaction.
  DocumentSnapshot getInTransaction(const DocumentPath& path, const std::string& transaction,
                                    std::stop_token stop);
  QuerySnapshot runQuery(const Query& query, const std::optional<std::string>& transaction, std::stop_token stop);
  CommitResult commitWrites(const WriteBatch& batch, const std::optional<std::string>& transaction,
                            std::stop_token stop);

 private:
  DocumentSnapshot batchGet(const DocumentPath& path, const std::optional<std::string>& transaction,
                            std::stop_token stop);
  struct Listener;

  core::HttpRequest request(std::string method, std::string urlPath, std::stop_token stop);
  core::HttpResponse send(const core::HttpRequest& request, std::string_view what, std::stop_token stop);
  std::string parentUrlPath(const Query& query) const;
  void kick();
  void pollLoop(std::stop_token stop);
  // Whether the listener was told something (a new snapshot or an error).
  bool pollOne(Listener& listener, std::stop_token stop);
  ListenerRegistration addListener(std::shared_ptr<Listener> listener);

  core::HttpClient& http_;
  FirebaseConfig firebase_;
  FirebaseAuth& auth_;
  std::string name_;
  FirestoreNames names_;
  std::string baseUrl_;
  std::chrono::milliseconds pollInterval_;

  std::mutex mutex_;
  std::condition_variable_any wake_;
  bool kicked_ = false;
  std::map<CallbackThread::Owner, std::shared_ptr<Listener>> listeners_;
  CallbackThread callbacks_;
  std::jthread poller_;
};

}  // namespace corvane::backend::firebase
