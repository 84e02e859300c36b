#pragma once

// The backend behaviour suite runs the same test bodies against every
// implementation. Each implementation provides a BackendFactory and
// instantiates the suite with it:
//
//   INSTANTIATE_TEST_SUITE_P(Local, BackendBehaviourTest,
//                            ::testing::Values(localBackendFactory()),
//                            backendFactoryName);

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "corvane/backend/backend.h"
#include "corvane/core/json_value.h"

namespace corvane::backend::testing {

// A callable as the suite defines it: returns the result or throws
// FunctionsError; `emit` sends a partial message to a streaming caller.
using TestCallable = std::function<core::JSONValue(
    const core::JSONValue& data, const std::function<void(const core::JSONValue&)>& emit)>;

// One backend under test with the test-only powers the suite needs.
class BackendHarness {
 public:
  virtual ~BackendHarness() = default;
  virtual Backend& backend() = 0;
  // Makes `name` callable in the default region.
  virtual void registerCallable(const std::string& name, TestCallable handler) = 0;
  // A custom token the backend accepts for `uid` with these custom claims.
  virtual std::string customToken(const std::string& uid, const core::JSONValue& claims) = 0;
  // Drops the Backend object and makes a new one over the same stored state
  // (files, server), as an application restart does.
  virtual void restart() = 0;
};

struct BackendFactory {
  std::string name;
  // Makes a fresh backend whose local state lives in `folder` (an empty,
  // private temporary folder that outlives the harness).
  std::function<std::unique_ptr<BackendHarness>(const std::filesystem::path& folder)> make;
};

inline std::string backendFactoryName(const ::testing::TestParamInfo<BackendFactory>& info) {
  return info.param.name;
}

// A private temporary folder removed with everything in it on destruction.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
};

// The whole file as text ("" when it cannot be read).
std::string readFileText(const std::filesystem::path& file);

class BackendBehaviourTest : public ::testing::TestWithParam<BackendFactory> {
 protected:
  void SetUp() override;
  void TearDown() override;

  Backend& backend() { return harness_->backend(); }
  DocumentDatabase& db() { return backend().database(); }
  DocumentDatabase& db(std::string_view name) { return backend().database(name); }
  BackendHarness& harness() { return *harness_; }
  const std::filesystem::path& folder() const { return folder_.path(); }

 private:
  TempFolder folder_;
  std::unique_ptr<BackendHarness> harness_;
};

// A stored file's permission bits.
inline mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

}  // namespace corvane::backend::testing
