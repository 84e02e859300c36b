#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "corvane/core/error.h"
#include "corvane/core/json_value.h"

namespace corvane::settings {

// The errors of the integration operations, each with its user text key.
enum class SettingsErrorCode { access, authorization, invalidServer, secret, cancelled };
std::string_view settingsErrorTextKey(SettingsErrorCode code) noexcept;

class SettingsError : public Error {
 public:
  explicit SettingsError(SettingsErrorCode code) : Error(std::string(settingsErrorTextKey(code))), code_(code) {}
  SettingsErrorCode code() const noexcept { return code_; }

 private:
  SettingsErrorCode code_;
};

// The user text key for a backend call's failure, where there is one: a
// callable this installation's own backend does not serve says so plainly.
std::optional<std::string_view> backendFailureTextKey(const std::exception& error) noexcept;

// The address only when it is https with a host and no user, password or
// fragment (after trimming).
std::optional<std::string> secureRemoteURL(std::string_view text);

// The browser sign-in of a connector or an MCP server: asks the backend to
// start an attempt, shows its page, then asks every second whether the
// attempt has completed, for at most 600 seconds. Blocking: runs on a
// worker thread; every wait and every time comes from the injected clock.
struct SignInPoll {
  static constexpr std::chrono::seconds kInterval{1};
  static constexpr std::chrono::seconds kLimit{600};

  // A backend function: its answer's data, or it throws.
  std::function<core::JSONValue(const std::string& name, const core::JSONValue& payload, std::stop_token)> call;
  // Waits; false when the wait was interrupted.
  std::function<bool(std::chrono::seconds, std::stop_token)> pause;
  std::function<std::chrono::system_clock::time_point()> now;
  // The page of the attempt that waits (none once it ended).
  std::function<void(const std::optional<std::string>& page)> pending;
  // Whether the user cancelled the waiting sign-in.
  std::function<bool()> cancelled;

  // The start answer's "server" map (an empty map when it has none).
  // Throws SettingsError (access, authorization, cancelled) or the
  // backend's error unchanged.
  core::JSONValue authorize(bool connector, const core::JSONValue& payload, bool hasAccess,
                            std::stop_token stop = {}) const;
};

}  // namespace corvane::settings
