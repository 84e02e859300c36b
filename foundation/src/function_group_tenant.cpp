#include "corvane/foundation/function_group_tenant.h"

#include <mutex>

namespace corvane::foundation {
namespace {

std::mutex& tenantMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<std::string>& tenantValue() {
  static std::optional<std::string> value;
  return value;
}

}  // namespace

std::optional<std::string> FunctionGroupTenant::current() {
  std::lock_guard lock(tenantMutex());
  return tenantValue();
}

void FunctionGroupTenant::setCurrent(std::optional<std::string> tenant) {
  std::lock_guard lock(tenantMutex());
  tenantValue() = std::move(tenant);
}

}  // namespace corvane::foundation
