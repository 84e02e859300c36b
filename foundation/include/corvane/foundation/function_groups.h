#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "corvane/core/json_value.h"

namespace corvane::foundation {

// One grouped function of the backend: the flag key that switches it on and
// the function that serves the group.
struct FunctionGroup {
  std::string_view key;
  std::string_view function;
};

// One row of the routing table: a callable name and the key of the group
// that can serve it.
struct FunctionGroupRoute {
  std::string_view name;
  std::string_view group;
};

// The seven groups, in their fixed order.
std::span<const FunctionGroup> functionGroupTable() noexcept;
// The 198 routed names, sorted by name (byte order), each once.
std::span<const FunctionGroupRoute> functionGroupRouteTable() noexcept;

// The tables as hash maps, built once on first use, read-only afterwards.
const std::unordered_map<std::string_view, std::string_view>& functionGroupFunctions();
const std::unordered_map<std::string_view, std::string_view>& functionGroupRoutes();

// Where the server switches groups on: one field per group key, true for
// every tenant or a list of tenant keys.
inline constexpr std::string_view kFunctionGroupsCollection = "platformConfig";
inline constexpr std::string_view kFunctionGroupsDocument = "functionGroups";

// The fields of the flags document, read like a std::optional. Copies share
// one immutable document, so handing the cached flags to every routing
// decision costs a reference count, not a copy of the document.
class SharedFlagValues {
 public:
  SharedFlagValues() noexcept = default;
  SharedFlagValues(std::nullopt_t) noexcept {}
  SharedFlagValues(core::JSONObject values);
  SharedFlagValues(std::optional<core::JSONObject> values);

  bool has_value() const noexcept { return values_ != nullptr; }
  explicit operator bool() const noexcept { return has_value(); }
  // Like std::optional: only when has_value().
  const core::JSONObject& operator*() const noexcept { return *values_; }
  const core::JSONObject* operator->() const noexcept { return values_.get(); }
  // Throws std::bad_optional_access when absent.
  const core::JSONObject& value() const;
  void reset() noexcept { values_.reset(); }

 private:
  std::shared_ptr<const core::JSONObject> values_;
};

// The fields of the flags document as read; absent when the document does
// not exist or could not be read (every group off).
struct FunctionGroupFlags {
  SharedFlagValues values;

  // A list field: on when one of its strings equals the tenant (never
  // without a tenant); a boolean field: its value; anything else: off.
  bool isEnabled(std::string_view group, const std::optional<std::string>& tenant) const;
};

// Which function to call, and the action for the envelope when a group
// serves the name.
struct RoutingDecision {
  std::string function;
  std::optional<std::string> action;

  friend bool operator==(const RoutingDecision&, const RoutingDecision&) = default;
};

// The request of a grouped function: {"action": name, "data": request}.
struct FunctionGroupEnvelope {
  std::string action;
  core::JSONValue data;

  core::JSONValue jsonValue() const;
  // The one-shot form: a missing payload becomes null, so "data" is always
  // there.
  static core::JSONValue payload(std::string_view action, const std::optional<core::JSONValue>& payload);
};

}  // namespace corvane::foundation
