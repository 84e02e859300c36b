// A second process saving a record of the embedded backend through the
// guarded write: admin_save_peer <data folder> <new name>. Waits for a line
// on standard input, then saves; exits 0 when its save won, 3 when it was
// refused as stale, 4 on any other failure.

#include <iostream>
#include <string>

#include "admin/model/native_admin_model.h"
#include "admin_test_services.h"
#include "corvane/backend/local_backend.h"

int main(int argc, char** argv) {
  using namespace corvane;
  if (argc != 3) return 4;
  try {
    backend::BackendConfig config;
    config.dataFolder = argv[1];
    auto local = backend::LocalBackend::open(config);
    app::admin::testing::TestAdminServices services(*local);
    services.signIn("admin-1", std::string("tenant-a"));
    app::session::LoginTenant tenant;
    tenant.tenant = "schoola";
    tenant.tenantId = "tenant-a";
    app::session::LoginIdentity identity;
    identity.roles = {"admin"};
    app::admin::NativeAdminModel model(services, tenant, identity, {}, "tenant-a");
    // Touch the database before the start signal, so both peers race only
    // on the save.
    model.db().get(backend::DocumentPath("groepen/g1"));
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    app::admin::GuardedWrite write{backend::DocumentPath("groepen/g1")};
    write.schema = "groepen";
    write.expected = {{backend::FieldPath("naam"), backend::DocumentValue("3A")}};
    write.changes = {{backend::FieldPath("naam"), backend::DocumentValue(std::string(argv[2]))}};
    model.guardedWrite(model.db(), write);
    return 0;
  } catch (const foundation::FileFailure& failure) {
    return failure.code() == foundation::FileFailureCode::unavailable ? 3 : 4;
  } catch (const std::exception& error) {
    std::cerr << error.what() << std::endl;
    return 4;
  }
}
