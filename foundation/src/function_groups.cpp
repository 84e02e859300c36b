/*
 * Holds the function groups, turns them and the route rows into lookup maps, and decides from the
 * flag values whether a group is on for a tenant. Each map is built once, on first use, and its
 * views point into the static tables. The envelope puts an action and its data into the one JSON
 * object that a group function receives.
 */
#include "corvane/foundation/function_groups.h"

#include <array>

#include "function_group_routes.h"

namespace corvane::foundation {
namespace {

constexpr std::array<FunctionGroup, 7> kGroups{{
    {"chat", "backendChat"},
    {"account", "backendAccount"},
    {"content", "backendContent"},
    {"files", "backendFiles"},
    {"billing", "backendBilling"},
    {"admin", "backendAdmin"},
    {"sync", "backendSync"},
}};

}  // namespace

std::span<const FunctionGroup> functionGroupTable() noexcept { return kGroups; }

std::span<const FunctionGroupRoute> functionGroupRouteTable() noexcept { return detail::kFunctionGroupRouteRows; }

const std::unordered_map<std::string_view, std::string_view>& functionGroupFunctions() {
  static const auto map = [] {
    std::unordered_map<std::string_view, std::string_view> built;
    for (const auto& group : kGroups) built.emplace(group.key, group.function);
    return built;
  }();
  return map;
}

const std::unordered_map<std::string_view, std::string_view>& functionGroupRoutes() {
  static const auto map = [] {
    std::unordered_map<std::string_view, std::string_view> built;
    built.reserve(detail::kRouteCount);
    // emplace keeps the first row when a name occurs twice.
    for (const auto& row : detail::kFunctionGroupRouteRows) built.emplace(row.name, row.group);
    return built;
  }();
  return map;
}

SharedFlagValues::SharedFlagValues(core::JSONObject values)
    : values_(std::make_shared<const core::JSONObject>(std::move(values))) {}

// Absent values leave the pointer null, which value() answers by throwing; an empty object is a
// different state.
SharedFlagValues::SharedFlagValues(std::optional<core::JSONObject> values) {
  if (values) values_ = std::make_shared<const core::JSONObject>(std::move(*values));
}

const core::JSONObject& SharedFlagValues::value() const {
  if (!values_) throw std::bad_optional_access();
  return *values_;
}

// A boolean field counts for everyone, a list only for the tenants it names: with ["a", "b"],
// tenant "b" is on, while "B" and a caller without a tenant are off. Missing values, a missing
// field or another type mean off.
bool FunctionGroupFlags::isEnabled(std::string_view group, const std::optional<std::string>& tenant) const {
  if (!values || values->empty()) return false;
  const core::JSONValue* field = values->find(group);
  if (field == nullptr) return false;
  if (const auto* list = field->arrayValue()) {
    if (!tenant) return false;
    for (const auto& element : *list) {
      // Byte-exact: tenant keys are identifiers, not prose.
      if (const auto* text = element.stringValue(); text != nullptr && *text == *tenant) return true;
    }
    return false;
  }
  if (const auto flag = field->boolValue()) return *flag;
  return false;
}

core::JSONValue FunctionGroupEnvelope::jsonValue() const {
  return core::JSONValue::object({{"action", action}, {"data", data}});
}

core::JSONValue FunctionGroupEnvelope::payload(std::string_view action, const std::optional<core::JSONValue>& payload) {
  return FunctionGroupEnvelope{std::string(action), payload.value_or(core::JSONValue())}.jsonValue();
}

}  // namespace corvane::foundation
