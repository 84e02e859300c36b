#pragma once

// What the administration model's tests stand on: the model's services over
// a real backend (the embedded one, or the Firebase implementation against
// its loopback fake) with a signed-in user the test sets, and a database
// that lets a test write between a transaction's read and its commit.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "admin/model/admin_services.h"
#include "corvane/backend/document_database.h"

namespace corvane::app::admin::testing {

// The database of `inner`, except that a test may install `interfere`,
// called once inside the next transaction right after its first read (on
// the transaction's thread): a write made there is a concurrent change the
// transaction must notice.
class InterferingDatabase final : public backend::DocumentDatabase {
 public:
  explicit InterferingDatabase(backend::DocumentDatabase& inner) : inner_(inner) {}
  void interfereOnce(std::function<void(backend::DocumentDatabase& inner)> action);
  // Attempts of the transactions so far (the body's runs).
  int attempts() const;

  const std::string& name() const noexcept override { return inner_.name(); }
  backend::DocumentSnapshot get(const backend::DocumentPath& path, backend::Source source,
                                std::stop_token stop) override {
    return inner_.get(path, source, stop);
  }
  backend::QuerySnapshot query(const backend::Query& query, backend::Source source, std::stop_token stop) override {
    return inner_.query(query, source, stop);
  }
  std::int64_t count(const backend::Query& query, std::stop_token stop) override { return inner_.count(query, stop); }
  backend::AggregateResult aggregate(const backend::Query& query, const std::vector<backend::AggregateField>& fields,
                                     std::stop_token stop) override {
    return inner_.aggregate(query, fields, stop);
  }
  backend::CommitResult commit(const backend::WriteBatch& batch, std::stop_token stop) override {
    return inner_.commit(batch, stop);
  }
  backend::CommitResult runTransaction(const std::function<void(backend::Transaction&)>& body,
                                       backend::TransactionOptions options, std::stop_token stop) override;
  backend::ListenerRegistration listenDocument(const backend::DocumentPath& path, backend::DocumentListener onSnapshot,
                                               backend::ListenErrorHandler onError) override {
    return inner_.listenDocument(path, std::move(onSnapshot), std::move(onError));
  }
  backend::ListenerRegistration listenQuery(const backend::Query& query, backend::QueryListener onSnapshot,
                                            backend::ListenErrorHandler onError) override {
    return inner_.listenQuery(query, std::move(onSnapshot), std::move(onError));
  }

 private:
  backend::DocumentDatabase& inner_;
  mutable std::mutex mutex_;
  std::function<void(backend::DocumentDatabase&)> pending_;
  int attempts_ = 0;
};

// Services over `backend` whose signed-in user the test sets. Callables go
// to the backend's functions by their own name; `beforeReply`, when set,
// runs after a callable answered and before the model sees the answer.
class TestAdminServices final : public AdminServices {
 public:
  explicit TestAdminServices(backend::Backend& backend);

  void signIn(std::string uid, std::optional<std::string> tenantId = std::nullopt,
              std::optional<std::string> email = std::nullopt);
  void signOut();
  void setLanguage(std::string language);
  void setEdition(std::string edition);
  void setBeforeReply(std::function<void(const std::string& name)> hook);
  // Every callable request, in order.
  std::vector<std::pair<std::string, core::JSONValue>> requests() const;
  InterferingDatabase& interfering(std::optional<std::string_view> name = std::nullopt);

  backend::DocumentDatabase& database(std::optional<std::string_view> name) override;
  std::optional<AdminAuthUser> currentUser() const override;
  core::JSONValue call(const std::string& name, const core::JSONValue& data, std::optional<double> timeoutSeconds,
                       std::stop_token stop = {}) override;
  std::string language() const override;
  std::string edition() const override;

 private:
  backend::Backend& backend_;
  mutable std::mutex mutex_;
  std::optional<AdminAuthUser> user_;
  std::string language_ = "nl";
  std::string edition_ = "school";
  std::function<void(const std::string&)> beforeReply_;
  std::vector<std::pair<std::string, core::JSONValue>> requests_;
  std::map<std::string, std::unique_ptr<InterferingDatabase>, std::less<>> databases_;
};

}  // namespace corvane::app::admin::testing
