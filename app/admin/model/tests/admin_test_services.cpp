/*
 * Runs admin services on a given backend and lets a test slip its own change into a running
 * transaction. Databases are handed out as wrappers, kept one per name, which count transaction
 * attempts and pass the work on. An action given to interfereOnce waits for the next
 * runTransaction and runs after the first document read of its first attempt, so the body holds
 * data that may be out of date. Function calls are recorded, forwarded and followed by an optional
 * hook before the reply returns. State shared between threads is read and changed under a mutex.
 */
#include "admin_test_services.h"

namespace corvane::app::admin::testing {

namespace {

// Runs the test's action once, after the first read of the attempt.
class InterferingTransaction final : public backend::Transaction {
 public:
  InterferingTransaction(backend::Transaction& inner, std::function<void()> afterFirstRead)
      : inner_(inner), afterFirstRead_(std::move(afterFirstRead)) {}
  backend::DocumentSnapshot get(const backend::DocumentPath& path) override {
    // The read comes before the action, so the body gets the state from before the interference.
    auto snapshot = inner_.get(path);
    if (afterFirstRead_) {
      auto action = std::move(afterFirstRead_);
      // Cleared before the action runs, so later reads in this attempt do not start it again.
      afterFirstRead_ = nullptr;
      action();
    }
    return snapshot;
  }
  void set(backend::DocumentPath path, backend::DocumentData data) override { inner_.set(std::move(path), std::move(data)); }
  void setMerge(backend::DocumentPath path, backend::DocumentData data) override {
    inner_.setMerge(std::move(path), std::move(data));
  }
  void update(backend::DocumentPath path,
              std::vector<std::pair<backend::FieldPath, backend::DocumentValue>> fields) override {
    inner_.update(std::move(path), std::move(fields));
  }
  void create(backend::DocumentPath path, backend::DocumentData data) override {
    inner_.create(std::move(path), std::move(data));
  }
  void remove(backend::DocumentPath path) override { inner_.remove(std::move(path)); }
  void apply(backend::Write write) override { inner_.apply(std::move(write)); }
  // A query does not set off the action; only get does.
  backend::QuerySnapshot getQuery(const backend::Query& query) override { return inner_.getQuery(query); }

 private:
  backend::Transaction& inner_;
  std::function<void()> afterFirstRead_;
};

}  // namespace

void InterferingDatabase::interfereOnce(std::function<void(backend::DocumentDatabase&)> action) {
  std::lock_guard lock(mutex_);
  // A second action set before the next transaction replaces the first.
  pending_ = std::move(action);
}

int InterferingDatabase::attempts() const {
  std::lock_guard lock(mutex_);
  return attempts_;
}

backend::CommitResult InterferingDatabase::runTransaction(const std::function<void(backend::Transaction&)>& body,
                                                          backend::TransactionOptions options, std::stop_token stop) {
  std::function<void(backend::DocumentDatabase&)> action;
  {
    // Takes the action out, so a later transaction does not run it again. The lock ends here
    // because the lambda below locks the same mutex.
    std::lock_guard lock(mutex_);
    action = std::move(pending_);
    pending_ = nullptr;
  }
  return inner_.runTransaction(
      [&](backend::Transaction& transaction) {
        {
          std::lock_guard lock(mutex_);
          // Counts each run of the body, retries included, so a test can see that a conflict led
          // to another attempt.
          ++attempts_;
        }
        std::function<void()> once;
        if (action) {
          // The action gets the inner database, so its own writes are neither counted nor
          // interfered with. It is given to the first attempt only; a retry runs undisturbed.
          once = [this, act = std::move(action)] { act(inner_); };
          action = nullptr;
        }
        InterferingTransaction wrapped(transaction, std::move(once));
        body(wrapped);
      },
      options, stop);
}

TestAdminServices::TestAdminServices(backend::Backend& backend) : backend_(backend) {}

void TestAdminServices::signIn(std::string uid, std::optional<std::string> tenantId,
                               std::optional<std::string> email) {
  std::lock_guard lock(mutex_);
  user_ = AdminAuthUser{std::move(uid), std::move(tenantId), std::move(email)};
}

void TestAdminServices::signOut() {
  std::lock_guard lock(mutex_);
  user_.reset();
}

void TestAdminServices::setLanguage(std::string language) {
  std::lock_guard lock(mutex_);
  language_ = std::move(language);
}

void TestAdminServices::setEdition(std::string edition) {
  std::lock_guard lock(mutex_);
  edition_ = std::move(edition);
}

void TestAdminServices::setBeforeReply(std::function<void(const std::string&)> hook) {
  std::lock_guard lock(mutex_);
  beforeReply_ = std::move(hook);
}

std::vector<std::pair<std::string, core::JSONValue>> TestAdminServices::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

InterferingDatabase& TestAdminServices::interfering(std::optional<std::string_view> name) {
  // No name and the default database's own name lead to the same wrapper, and so to one attempt
  // count.
  const std::string key(name.value_or(backend::kDefaultDatabase));
  std::lock_guard lock(mutex_);
  auto& slot = databases_[key];
  // Created on first use and kept, so an action set through interfering meets the transactions run
  // through database.
  if (!slot) slot = std::make_unique<InterferingDatabase>(backend_.database(key));
  return *slot;
}

backend::DocumentDatabase& TestAdminServices::database(std::optional<std::string_view> name) {
  return interfering(name);
}

std::optional<AdminAuthUser> TestAdminServices::currentUser() const {
  std::lock_guard lock(mutex_);
  return user_;
}

core::JSONValue TestAdminServices::call(const std::string& name, const core::JSONValue& data,
                                        std::optional<double> timeoutSeconds, std::stop_token stop) {
  {
    std::lock_guard lock(mutex_);
    // Recorded before the call, so a request that fails is listed too.
    requests_.emplace_back(name, data);
  }
  backend::CallOptions options;
  // Converts seconds to whole milliseconds, dropping the rest: 1.5 becomes 1500.
  if (timeoutSeconds) options.timeout = std::chrono::milliseconds(static_cast<std::int64_t>(*timeoutSeconds * 1000));
  core::JSONValue reply = backend_.functions().call(name, data, options, stop);
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock and run after it, so the hook may call methods such as signIn or
    // signOut that take the same lock.
    hook = beforeReply_;
  }
  if (hook) hook(name);
  return reply;
}

std::string TestAdminServices::language() const {
  std::lock_guard lock(mutex_);
  return language_;
}

std::string TestAdminServices::edition() const {
  std::lock_guard lock(mutex_);
  return edition_;
}

}  // namespace corvane::app::admin::testing
