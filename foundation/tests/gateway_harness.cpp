/*
 * Runs one set of gateway tests against two backends, a local one in a folder and the Firebase
 * implementation talking to a fake server. Each harness hides how its backend registers callables
 * and signs a user in, while shared steps such as writing the flags go through the common backend
 * interface. The fixture picks a factory by test parameter, builds the harness on its temporary
 * folder and clears the current tenant around each test.
 */
#include "gateway_harness.h"

#include <map>
#include <mutex>

#include "corvane/backend/local_backend.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/function_group_tenant.h"
#include "corvane/foundation/function_groups.h"
#include "firebase_fake_server.h"

namespace corvane::foundation::testing {
namespace {

// Keeps secrets in memory for the life of one harness. Every access takes the lock, so threads may
// share it; an unknown key loads as nullopt.
class MemoryCredentials final : public backend::CredentialStore {
 public:
  std::optional<std::string> load(const std::string& key) override {
    std::lock_guard lock(mutex_);
    const auto it = secrets_.find(key);
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
  }
  void save(const std::string& key, const std::string& secret) override {
    std::lock_guard lock(mutex_);
    secrets_[key] = secret;
  }
  void erase(const std::string& key) override {
    std::lock_guard lock(mutex_);
    secrets_.erase(key);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> secrets_;
};

class LocalHarness final : public GatewayHarness {
 public:
  explicit LocalHarness(const std::filesystem::path& folder) {
    backend::BackendConfig config;
    config.dataFolder = folder;
    backend_ = backend::LocalBackend::open(config);
  }
  backend::Backend& backend() override { return *backend_; }
  void registerCallable(const std::string& name, TestCallable handler) override {
    // The local backend passes a call context where a test handler expects a function for partial
    // results, so this lambda adapts one to the other.
    backend_->localFunctions().registerHandler(
        name, [handler = std::move(handler)](const core::JSONValue& data, const backend::CallContext& context) {
          // The context is captured by reference, so a handler may send partial results only while
          // its call is running.
          return handler(data, [&context](const core::JSONValue& message) {
            // A call may come without a receiver for partial results; the message is then dropped.
            if (context.sendPartial) context.sendPartial(message);
          });
        });
  }
  void signIn(const std::string& uid) override {
    backend_->auth().signInWithCustomToken(backend_->createCustomToken(uid));
  }

 private:
  // Held as the concrete type because registering handlers and creating tokens need more than the
  // Backend interface.
  std::unique_ptr<backend::LocalBackend> backend_;
};

class FirebaseHarness final : public GatewayHarness {
 public:
  explicit FirebaseHarness(const std::filesystem::path& folder) {
    backend::BackendConfig config;
    config.dataFolder = folder;
    // The config gets a bare pointer, so the store must outlive the backend.
    config.credentials = &credentials_;
    fake_.createDatabasesOnDemand();
    backend_ = backend::makeFirebaseBackend(fake_.config(), config);
  }
  backend::Backend& backend() override { return *backend_; }
  void registerCallable(const std::string& name, TestCallable handler) override {
    fake_.registerCallable(name, std::move(handler));
  }
  void signIn(const std::string& uid) override {
    backend_->auth().signInWithCustomToken(fake_.customToken(uid, core::JSONValue::object()));
  }

 private:
  // Members are destroyed in reverse order: the backend goes first, while the credentials and the
  // fake server it was built on still exist.
  backend::testing::FakeFirebase fake_;
  MemoryCredentials credentials_;
  std::unique_ptr<backend::Backend> backend_;
};

}  // namespace

void GatewayHarness::writeFlags(const core::JSONValue& fields) {
  backend::WriteBatch batch;
  batch.set(backend::DocumentPath::fromSegments(
                {std::string(kFunctionGroupsCollection), std::string(kFunctionGroupsDocument)}),
            backend::documentDataFromJSON(fields));
  backend().database().commit(batch);
}

std::vector<GatewayFactory> gatewayFactories() {
  return {
      {"Local", [](const std::filesystem::path& folder) { return std::make_unique<LocalHarness>(folder); }},
      {"Firebase", [](const std::filesystem::path& folder) { return std::make_unique<FirebaseHarness>(folder); }},
  };
}

void GatewayTest::SetUp() {
  // The tenant is static state, so one left by an earlier test would change which groups are on
  // here.
  FunctionGroupTenant::setCurrent(std::nullopt);
  harness_ = GetParam().make(folder_.path());
}

void GatewayTest::TearDown() {
  // Destroy the backend explicitly while its folder still exists.
  harness_.reset();
  FunctionGroupTenant::setCurrent(std::nullopt);
}

}  // namespace corvane::foundation::testing
