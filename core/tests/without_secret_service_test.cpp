// Its own test program, run with a library path on which "libsecret-1.so.0"
// is not libsecret: what the keystore does when the system's libsecret
// cannot be used. Nothing in this process may link libsecret itself.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "corvane/core/bytes.h"
#include "corvane/core/data_key_store.h"
#include "corvane/core/secret_store.h"
#include "secret_test_support.h"

namespace corvane::core {
namespace {

using namespace secret_status;
using namespace std::chrono_literals;
using testing_support::ScopedEnvironment;
using testing_support::ScratchFolder;

constexpr const char* kReason = "libsecret-1.so.0 has no function secret_service_get_sync";

bool says(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(WithoutLibsecret, TheSecretServiceIsUnusableAndSaysWhy) {
  const auto unusable = LibsecretSecretStore::unusableBecause();
  ASSERT_TRUE(unusable.has_value());
  EXPECT_TRUE(says(*unusable, kReason)) << *unusable;
  EXPECT_FALSE(LibsecretSecretStore::serviceReachable(100ms));
  EXPECT_FALSE(LibsecretSecretStore::waitForService(100ms));
  LibsecretSecretStore::disconnectService();  // nothing to drop, nothing breaks
}

// Every operation of a store answers "not available" with the reason, each
// time it is asked, and none crashes.
TEST(WithoutLibsecret, EveryOperationIsNotAvailableWithTheReason) {
  ScratchFolder lock("corvane-no-libsecret");
  LibsecretSecretStore::Options options;
  options.lockFolder = lock.path();
  LibsecretSecretStore store(options);
  const SecretItemId id{"corvane.test", "account"};
  const Bytes data{1, 2, 3};
  for (int attempt = 0; attempt < 2; ++attempt) {
    const SecretLookup found = store.copyData(id);
    EXPECT_EQ(found.status, kNotAvailable);
    EXPECT_TRUE(says(found.detail, kReason)) << found.detail;
    const SecretResult added = store.add(id, {}, ByteView(data));
    EXPECT_EQ(added.status, kNotAvailable);
    EXPECT_TRUE(says(added.detail, kReason)) << added.detail;
    const SecretResult removed = store.remove(id);
    EXPECT_EQ(removed.status, kNotAvailable);
    EXPECT_TRUE(says(removed.detail, kReason)) << removed.detail;
  }
  EXPECT_FALSE(KeychainSecrets::read(store, "corvane.test", "account").has_value());
  try {
    KeychainSecrets::save(store, ByteView(data), "corvane.test", "account", SecretAccessibility::whenUnlocked);
    ADD_FAILURE() << "saved without libsecret";
  } catch (const DataProtectionError& e) {
    EXPECT_EQ(e.status(), kNotAvailable);
    EXPECT_TRUE(says(e.what(), kReason)) << e.what();
  }
}

// The keystore's choice: without the file keystore allowed, the clear error
// names the missing library; with it allowed, the private key file is used,
// as when no keyring answers.
TEST(WithoutLibsecret, TheDefaultStoreNamesTheLibraryOrUsesTheAllowedFile) {
  ScratchFolder keys("corvane-no-libsecret-keys");
  ScopedEnvironment notAllowed(std::string(kAllowFileKeystoreVariable), std::nullopt);
  SecretStoreOptions options;
  options.fileStoreFolder = keys.path();
  options.probeTimeout = 100ms;
  try {
    defaultSecretStore(options);
    ADD_FAILURE() << "a store without libsecret and without the file keystore";
  } catch (const DataProtectionError& e) {
    EXPECT_EQ(e.status(), kNotAvailable);
    EXPECT_TRUE(says(e.what(), "libsecret")) << e.what();
    EXPECT_TRUE(says(e.what(), kReason)) << e.what();
    EXPECT_TRUE(says(e.what(), std::string(kAllowFileKeystoreVariable))) << e.what();
  }
  options.allowFileStore = true;
  const auto store = defaultSecretStore(options);
  EXPECT_NE(dynamic_cast<FileSecretStore*>(store.get()), nullptr) << store->description();
}

}  // namespace
}  // namespace corvane::core
