#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "corvane/backend/backend.h"
#include "corvane/core/json_value.h"

namespace corvane::foundation {
class FunctionGateway;
}

namespace corvane::app::admin {

// The backend's current user as the access guard compares it.
struct AdminAuthUser {
  std::string uid;
  std::optional<std::string> tenantId;  // absent for users of the central tenant
  std::optional<std::string> email{};
  friend bool operator==(const AdminAuthUser&, const AdminAuthUser&) = default;
};

// What the administration model needs of the running application. Every
// call may block (backend reads, callables) except currentUser(), which
// reads local state. Thread-safe.
class AdminServices {
 public:
  virtual ~AdminServices() = default;
  // Absent: the default database; otherwise the tenant's named database.
  virtual backend::DocumentDatabase& database(std::optional<std::string_view> name) = 0;
  // Absent after sign-out.
  virtual std::optional<AdminAuthUser> currentUser() const = 0;
  // The callable `name` in europe-west1, through the function-group
  // routing; `timeoutSeconds` absent is the client's default. The
  // callable's FunctionsError passes unchanged. Returns the result's data.
  virtual core::JSONValue call(const std::string& name, const core::JSONValue& data,
                               std::optional<double> timeoutSeconds, std::stop_token stop = {}) = 0;
  // The interface language stored under "native.language", "nl" when none.
  virtual std::string language() const = 0;
  // The edition's raw value: "school", "corporate" or "public".
  virtual std::string edition() const = 0;
};

// Over one backend and its callable gateway; the current user's tenant id
// comes from `tenantOf` (the sign-in keeps it beside the backend's user).
class BackendAdminServices final : public AdminServices {
 public:
  using TenantSource = std::function<std::optional<std::string>()>;
  using TextSource = std::function<std::string()>;
  BackendAdminServices(backend::Backend& backend, foundation::FunctionGateway& gateway, TenantSource tenantOf,
                       TextSource language, std::string edition);

  backend::DocumentDatabase& database(std::optional<std::string_view> name) override;
  std::optional<AdminAuthUser> currentUser() const override;
  core::JSONValue call(const std::string& name, const core::JSONValue& data, std::optional<double> timeoutSeconds,
                       std::stop_token stop = {}) override;
  std::string language() const override;
  std::string edition() const override { return edition_; }

 private:
  backend::Backend& backend_;
  foundation::FunctionGateway& gateway_;
  TenantSource tenantOf_;
  TextSource language_;
  std::string edition_;
};

}  // namespace corvane::app::admin
