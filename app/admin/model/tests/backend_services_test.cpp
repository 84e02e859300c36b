// The model's services over the application's own backend: the signed-in
// user of the backend's auth, the tenant the sign-in keeps, the callables
// through the gateway.

#include <gtest/gtest.h>

#include "admin/model/native_admin_model.h"
#include "corvane/backend/local_backend.h"
#include "corvane/foundation/function_gateway.h"
#include "record_test_backends.h"

namespace corvane::app::admin {
namespace {

// The model is built over a real local backend in a scratch folder. The two lambdas capture
// tenantId and language by reference, so assigning the locals later changes what the services
// report on the next call, without rebuilding services or model.
TEST(BackendAdminServices, TheGuardFollowsTheBackendsSignIn) {
  foundation::testing::ScratchFolder folder;
  backend::BackendConfig config;
  config.dataFolder = folder.path();
  auto local = backend::LocalBackend::open(config);
  foundation::FunctionGateway gateway(*local);
  std::optional<std::string> tenantId = std::string("tenant-a");
  std::string language;
  BackendAdminServices services(
      *local, gateway, [&] { return tenantId; }, [&] { return language; }, "school");
  local->auth().signInWithCustomToken(local->createCustomToken("admin-1"));

  session::LoginTenant tenant;
  tenant.tenant = "schoola";
  tenant.tenantId = "tenant-a";
  session::LoginIdentity identity;
  identity.roles = {"admin"};
  NativeAdminModel model(services, tenant, identity, {}, "tenant-a");
  EXPECT_EQ(model.uid(), "admin-1");
  EXPECT_NO_THROW(model.ensureAccess());
  EXPECT_EQ(&model.db(), &local->database("schoola"));
  EXPECT_EQ(&model.global(), &local->database());
  // No language has been assigned yet, and the services answer nl.
  EXPECT_EQ(services.language(), "nl");

  local->localFunctions().registerHandler("welkomMail", [](const core::JSONValue& data, const backend::CallContext&) {
    // The reply counts the ids it was sent, so l1 and l2 come back as sent 2 and the notice proves
    // that both request and answer got through.
    return core::JSONValue::object({{"sent", data.member("leerlingIds")->arrayValue()->size()}, {"skipped", 0}});
  });
  language = "en";
  model.sendWelcomeMail({}, {"l1", "l2"});
  EXPECT_EQ(model.notice(), "Welcome mail: 2 sent, 0 skipped.");

  // Only the tenant differs now, the user is still signed in. It is put back before the sign-out,
  // so the second refusal comes from the missing user alone.
  tenantId = std::string("tenant-b");
  EXPECT_THROW(model.ensureAccess(), AccountLoadFailure);
  tenantId = std::string("tenant-a");
  local->auth().signOut();
  EXPECT_THROW(model.ensureAccess(), AccountLoadFailure);
}

}  // namespace
}  // namespace corvane::app::admin
