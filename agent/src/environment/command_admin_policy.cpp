/*
 * Holds the switches for running local commands and derives them from tenant settings, explicit
 * values or a stored JSON record. The settings constructor is lenient and fills in defaults, while
 * fromJSON() throws on a gap. applyingDeviceMode() then returns a copy narrowed by the device's
 * own mode, leaving the source policy as it was.
 */
#include "corvane/agent/environment/command_admin_policy.h"

#include <functional>

#include "corvane/agent/model/decode_error.h"

namespace corvane::agent {

namespace {

// Absent settings, an absent key and a value without a boolean all come back as nothing, so the
// caller's value_or() decides.
std::optional<bool> boolMember(const std::optional<core::JSONValue>& settings, std::string_view key) {
  if (!settings) return std::nullopt;
  const core::JSONValue* member = settings->member(key);
  return member ? member->boolValue() : std::nullopt;
}

// The returned reference points into `value`, which must outlive it. An explicit null counts as
// missing.
const core::JSONValue& required(const core::JSONValue& value, std::string_view key) {
  const core::JSONValue* member = value.member(key);
  if (!member || member->isNull()) {
    throw DecodeError(DecodeErrorCode::missingKey, "CommandAdminPolicy", std::string(key),
                      "CommandAdminPolicy: missing \"" + std::string(key) + "\"");
  }
  return *member;
}

bool requiredBool(const core::JSONValue& value, std::string_view key) {
  auto flag = required(value, key).boolValue();
  if (!flag) {
    throw DecodeError(DecodeErrorCode::wrongType, "CommandAdminPolicy", std::string(key),
                      "CommandAdminPolicy: \"" + std::string(key) + "\" is not a boolean");
  }
  return *flag;
}

}  // namespace

// The defaults depend on the first switch. With no settings at all, the three flags come out true;
// with commands switched off, auto-run is forced off and Office Python stays on only if its own
// setting says true.
CommandAdminPolicy::CommandAdminPolicy(const std::optional<core::JSONValue>& settings) {
  enabled = boolMember(settings, "lokaleCommandosToegestaan").value_or(true);
  if (enabled) {
    autoRunAllowed = boolMember(settings, "lokaleCommandosAutomatischToegestaan").value_or(true);
    officePythonAllowed = boolMember(settings, "lokaleOfficePythonToegestaan").value_or(true);
  } else {
    autoRunAllowed = false;
    officePythonAllowed = boolMember(settings, "lokaleOfficePythonToegestaan").value_or(false);
  }
}

// Auto-run cannot be on while commands are off. Office Python follows `enabledValue` when left
// out, but an explicit true holds even then: (false, true, true) gives enabled false, auto-run
// false, Office Python true.
CommandAdminPolicy::CommandAdminPolicy(bool enabledValue, bool autoRunAllowedValue,
                                       std::optional<bool> officePythonAllowedValue,
                                       bool offlineValue)
    : enabled(enabledValue),
      autoRunAllowed(enabledValue && autoRunAllowedValue),
      officePythonAllowed(officePythonAllowedValue.value_or(enabledValue)),
      offline(offlineValue) {}

CommandAdminPolicy CommandAdminPolicy::applyingDeviceMode(std::string_view mode) const {
  CommandAdminPolicy out = *this;
  if (mode == kTenantMode) {
    out.autoRunAllowed = enabled && autoRunAllowed;
  } else if (mode == kAskMode) {
    out.autoRunAllowed = false;
  } else {
    // A mode that is neither of the two above lands here, misspelled ones included, so an unknown
    // mode denies rather than allows.
    out.enabled = false;
    out.autoRunAllowed = false;
    out.officePythonAllowed = false;
  }
  out.managedCommands = std::string(mode);
  return out;
}

core::JSONValue CommandAdminPolicy::toJSON() const {
  return core::JSONValue::object({{"enabled", enabled},
                                  {"autoRunAllowed", autoRunAllowed},
                                  {"officePythonAllowed", officePythonAllowed},
                                  {"offline", offline},
                                  {"managedCommands", managedCommands}});
}

CommandAdminPolicy CommandAdminPolicy::fromJSON(const core::JSONValue& value) {
  if (!value.isObject()) {
    throw DecodeError(DecodeErrorCode::notAnObject, "CommandAdminPolicy", "",
                      "CommandAdminPolicy: not an object");
  }
  CommandAdminPolicy out;
  out.enabled = requiredBool(value, "enabled");
  out.autoRunAllowed = requiredBool(value, "autoRunAllowed");
  out.officePythonAllowed = requiredBool(value, "officePythonAllowed");
  out.offline = requiredBool(value, "offline");
  const std::string* mode = required(value, "managedCommands").stringValue();
  if (!mode) {
    throw DecodeError(DecodeErrorCode::wrongType, "CommandAdminPolicy", "managedCommands",
                      "CommandAdminPolicy: \"managedCommands\" is not a string");
  }
  out.managedCommands = *mode;
  return out;
}

// The order of the flags counts: true, true, false, true runs 1, 32, 992, 30753 before the mode's
// hash is added.
std::size_t CommandAdminPolicy::hash() const noexcept {
  std::size_t h = 0;
  for (bool flag : {enabled, autoRunAllowed, officePythonAllowed, offline}) h = h * 31 + (flag ? 1 : 0);
  return h * 31 + std::hash<std::string>{}(managedCommands);
}

}  // namespace corvane::agent
