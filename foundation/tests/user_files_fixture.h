#pragma once

// The user's files on either backend: the processing function
// "verwerkBestand" records its calls and answers `answer_`; the clock and
// the ids are the test's.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "corvane/backend/query.h"
#include "corvane/core/clock.h"
#include "corvane/core/json_value.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/function_gateway.h"
#include "record_test_backends.h"

namespace corvane::foundation::testing {

class UserFilesTest : public ::testing::TestWithParam<StoreBackendKind> {
 protected:
  void SetUp() override {
    store_backend_ = GetParam().make(folder_.path() / "backend");
    gateway_ = std::make_unique<FunctionGateway>(backend());
    store_backend_->registerCallable("verwerkBestand", [this](const core::JSONValue& data) {
      calls_.push_back(data);
      return answer_;
    });
  }
  void TearDown() override {
    gateway_.reset();
    store_backend_.reset();
  }

  backend::Backend& backend() { return store_backend_->backend(); }
  // How many records the "bestanden" collection holds.
  std::size_t fileRecords() {
    return backend().database().query(backend::Query(backend::CollectionPath("bestanden"))).size();
  }

  core::ManualClock clock_;
  core::SequenceUuidSource uuids_;
  ScratchFolder folder_;
  std::unique_ptr<StoreBackend> store_backend_;
  std::unique_ptr<FunctionGateway> gateway_;
  core::JSONValue answer_ = core::JSONValue::object({{"success", true}});
  std::vector<core::JSONValue> calls_;
};

}  // namespace corvane::foundation::testing
