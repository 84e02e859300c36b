/*
 * Supplies the two backends that the shared store tests run on, and their scratch folder. Each
 * kind pairs a name with a factory that opens a fresh backend on the given folder; a test then
 * works through backend() and adds functions with registerCallable. Both adapters drop the extra
 * argument their side passes to a handler, so the same Callable fits either one.
 */
#include "record_test_backends.h"

#include <stdlib.h>

#include <system_error>

#include "corvane/backend/firebase/firebase_options.h"
#include "corvane/backend/local_backend.h"
#include "firebase_fake_server.h"

namespace corvane::foundation::testing {
namespace {

class LocalStoreBackend final : public StoreBackend {
 public:
  explicit LocalStoreBackend(const std::filesystem::path& folder) {
    backend::BackendConfig config;
    config.dataFolder = folder;
    backend_ = backend::LocalBackend::open(config);
  }
  backend::Backend& backend() override { return *backend_; }
  void registerCallable(const std::string& name, Callable handler) override {
    backend_->localFunctions().registerHandler(
        name, [handler = std::move(handler)](const core::JSONValue& data, const backend::CallContext&) {
          return handler(data);
        });
  }

 private:
  std::unique_ptr<backend::LocalBackend> backend_;
};

// Forgets whatever is saved: load finds nothing even after a save, so no sign-in carries over
// between backends.
class NoCredentials final : public backend::CredentialStore {
 public:
  std::optional<std::string> load(const std::string&) override { return std::nullopt; }
  void save(const std::string&, const std::string&) override {}
  void erase(const std::string&) override {}
};

class FirebaseStoreBackend final : public StoreBackend {
 public:
  explicit FirebaseStoreBackend(const std::filesystem::path& folder) {
    // The tenant databases these suites use are made as they are named.
    fake_.createDatabasesOnDemand();
    backend::BackendConfig config;
    config.dataFolder = folder;
    // The config holds a pointer to the member, so credentials_ has to outlive backend_.
    config.credentials = &credentials_;
    config.firebase = fake_.config();
    backend::firebase::FirebaseOptions options;
    // Uploads above this go through a resumable session in several chunks,
    // so progress is reported more than once.
    options.resumableThreshold = 100'000;
    // This is 262,144 bytes, so an upload of 600,000 bytes takes three chunks, while one of
    // 150,000 is above the threshold yet fits in a single chunk.
    options.chunkSize = 256u << 10;
    backend_ = backend::firebase::makeFirebaseBackend(*config.firebase, config, options);
  }
  // The backend has to go while the fake server and the credentials still exist. Declaring
  // backend_ last gives the same order; keep both if members are moved.
  ~FirebaseStoreBackend() override { backend_.reset(); }
  backend::Backend& backend() override { return *backend_; }
  void registerCallable(const std::string& name, Callable handler) override {
    fake_.registerCallable(name, [handler = std::move(handler)](const core::JSONValue& data,
                                                                const std::function<void(const core::JSONValue&)>&) {
      return handler(data);
    });
  }

 private:
  backend::testing::FakeFirebase fake_;
  NoCredentials credentials_;
  std::unique_ptr<backend::Backend> backend_;
};

}  // namespace

StoreBackendKind localStoreBackend() {
  return {"Local", [](const std::filesystem::path& folder) -> std::unique_ptr<StoreBackend> {
            return std::make_unique<LocalStoreBackend>(folder);
          }};
}

StoreBackendKind firebaseStoreBackend() {
  return {"Firebase", [](const std::filesystem::path& folder) -> std::unique_ptr<StoreBackend> {
            return std::make_unique<FirebaseStoreBackend>(folder);
          }};
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "corvane-foundation-XXXXXX").string();
  // mkdtemp overwrites the X's in the buffer itself, so the pattern must be a modifiable string,
  // and path_ can be set only after the call has succeeded.
  if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace corvane::foundation::testing
