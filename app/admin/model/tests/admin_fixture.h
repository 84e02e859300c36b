#pragma once

// A tenant "schoola" with two schools, roles, people and login accounts,
// on either backend, and a model for an administrator of it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "admin/model/native_admin_model.h"
#include "admin_test_services.h"
#include "record_test_backends.h"

namespace corvane::app::admin::testing {

using foundation::testing::StoreBackend;
using foundation::testing::StoreBackendKind;

inline constexpr const char* kTenant = "schoola";
inline constexpr const char* kAuthTenant = "tenant-a";
inline constexpr const char* kAdminUid = "admin-1";

backend::DocumentData cmsMeta(const std::string& schema, const std::string& status = "publish",
                              const std::string& locale = kTenant);
backend::DocumentValue ref(const std::string& database, const std::string& path);

class AdminFixture : public ::testing::TestWithParam<StoreBackendKind> {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<NativeAdminModel> makeModel(std::vector<std::string> roles = {"admin"},
                                              std::string tenantKey = kTenant,
                                              std::string authenticatedTenant = kAuthTenant,
                                              std::optional<session::SchoolSession> session = std::nullopt,
                                              bool ownLessonMode = false);
  // Schools s1 "Noord" and s2 "Zuid"; roles docent, leerling (granted by
  // "admin") and bestuur (by "badmin"); employee ann and student bob at s1,
  // employee eve at s2; their accounts and the administrator's own.
  void seedTenant();
  backend::DocumentDatabase& tenantDb();
  backend::DocumentDatabase& defaultDb();
  void put(backend::DocumentDatabase& db, const std::string& path, backend::DocumentData data);
  std::optional<backend::DocumentData> read(backend::DocumentDatabase& db, const std::string& path);
  AdminAccount accountRow(const std::string& id);
  void registerCallable(const std::string& name, foundation::testing::Callable handler) {
    store_->registerCallable(name, std::move(handler));
  }

  std::unique_ptr<foundation::testing::ScratchFolder> folder_;
  std::unique_ptr<StoreBackend> store_;
  std::unique_ptr<TestAdminServices> services_;
};

std::string backendName(const ::testing::TestParamInfo<StoreBackendKind>& info);

}  // namespace corvane::app::admin::testing
