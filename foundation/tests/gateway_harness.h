#pragma once

// The gateway and transport suites run the same bodies on the local backend
// and on the Firebase implementation against the loopback fake.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend_test_support.h"
#include "corvane/backend/backend.h"
#include "corvane/core/json_value.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::foundation::testing {

using backend::testing::TestCallable;

class GatewayHarness {
 public:
  virtual ~GatewayHarness() = default;
  virtual backend::Backend& backend() = 0;
  // Makes `name` callable in europe-west1.
  virtual void registerCallable(const std::string& name, TestCallable handler) = 0;
  virtual void signIn(const std::string& uid) = 0;

  // Writes the flags document of the function groups.
  void writeFlags(const core::JSONValue& fields);
};

struct GatewayFactory {
  std::string name;
  std::function<std::unique_ptr<GatewayHarness>(const std::filesystem::path& folder)> make;
};

std::vector<GatewayFactory> gatewayFactories();

inline std::string gatewayFactoryName(const ::testing::TestParamInfo<GatewayFactory>& info) {
  return info.param.name;
}

class GatewayTest : public ::testing::TestWithParam<GatewayFactory> {
 protected:
  void SetUp() override;
  void TearDown() override;
  GatewayHarness& harness() { return *harness_; }
  backend::Backend& backend() { return harness_->backend(); }

 private:
  corvane::testing::TempDir folder_;
  std::unique_ptr<GatewayHarness> harness_;
};

}  // namespace corvane::foundation::testing
