// The application's data key as the developer tools read it for the
// embedded backend's folder: the same key the application keeps, and a
// plain refusal where there is none.

#include "corvane/foundation/app_data_key.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "corvane/core/data_protection.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::foundation {
namespace {

// No keyring answers while it lives; the key file is allowed or not.
class KeyringlessEnvironment {
 public:
  explicit KeyringlessEnvironment(bool allowKeyFile) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    ::setenv("CORVANE_ALLOW_FILE_KEYSTORE", allowKeyFile ? "1" : "0", 1);
  }
  ~KeyringlessEnvironment() {
    restore("DBUS_SESSION_BUS_ADDRESS", bus_);
    restore("CORVANE_ALLOW_FILE_KEYSTORE", allow_);
  }
  KeyringlessEnvironment(const KeyringlessEnvironment&) = delete;
  KeyringlessEnvironment& operator=(const KeyringlessEnvironment&) = delete;

 private:
  static std::optional<std::string> read(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  std::optional<std::string> bus_ = read("DBUS_SESSION_BUS_ADDRESS");
  std::optional<std::string> allow_ = read("CORVANE_ALLOW_FILE_KEYSTORE");
};

TEST(AppDataKeyTest, TheBackendFoldersDataFolderIsTheOneThatHoldsIt) {
  const corvane::testing::TempDir temp;
  const auto data = temp.path() / "data";
  for (const auto& folder : {data / "backend", std::filesystem::path((data / "backend").string() + "/"),
                             data / "x" / ".." / "backend"}) {
    SCOPED_TRACE(folder.string());
    EXPECT_EQ(dataFolderOfBackend(folder), data);
  }
}

// A tool opening the application's backend folder reads the key the
// application made, from the application's own key file.
TEST(AppDataKeyTest, AToolReadsTheKeyTheApplicationKeeps) {
  const corvane::testing::TempDir temp;
  const KeyringlessEnvironment environment(true);
  const auto data = temp.path() / "data";
  const core::SymmetricKey made = loadAppDataKey(data, true);
  EXPECT_TRUE(std::filesystem::exists(data / "keys"));
  const core::SymmetricKey read = dataKeyForBackendFolder(data / "backend");
  EXPECT_EQ(core::DataProtection(read).openString(core::DataProtection(made).sealString("geheim")), "geheim");
}

// Without a keyring and without leave to use the key file there is no key:
// the error says how to get one.
TEST(AppDataKeyTest, WithoutAKeyringOrLeaveForTheKeyFileThereIsNoKey) {
  const corvane::testing::TempDir temp;
  const KeyringlessEnvironment environment(false);
  try {
    (void)dataKeyForBackendFolder(temp.path() / "data" / "backend");
    FAIL() << "a key without a keyring";
  } catch (const core::DataProtectionError& error) {
    EXPECT_NE(std::string(error.what()).find("CORVANE_ALLOW_FILE_KEYSTORE=1"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "data" / "keys"));
}

}  // namespace
}  // namespace corvane::foundation
