/*
 * Reads the machine-wide policy file and keeps one copy for the process. A missing file gives the
 * default policy, whereas a file that exists but cannot be read or fully understood gives the
 * restrictive one from unusable(). shared() loads on first use from the path in the shared state,
 * so setSharedPath() has to run before that.
 */
#include "corvane/agent/environment/managed_policy.h"

#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "corvane/core/json_value.h"

namespace corvane::agent {

namespace fs = std::filesystem;

namespace {

// Marks the file as present but invalid and disables commands, so a damaged policy is not mistaken
// for having none.
ManagedPolicy unusable() {
  ManagedPolicy policy;
  policy.updates = ManagedPolicy::UpdateMode::manual;
  policy.checkpointRetentionDays = std::nullopt;
  policy.commands = "disabled";
  policy.invalid = true;
  policy.fileExists = true;
  return policy;
}

// Accepts whole numbers only: 30 passes, 30.5 does not. The 1e15 bound stays below 2^53, where a
// double still holds each integer exactly, and keeps the cast in range.
std::optional<std::int64_t> integral(const core::JSONValue& value) {
  auto number = value.numberValue();
  if (!number || !std::isfinite(*number) || std::trunc(*number) != *number) return std::nullopt;
  if (std::fabs(*number) > 1e15) return std::nullopt;
  return static_cast<std::int64_t>(*number);
}

// The mutex guards only `path`. `policy` is written once inside call_once and can be read without
// the lock afterwards.
struct SharedState {
  std::mutex mutex;
  fs::path path = managedPolicyPath();
  std::once_flag once;
  ManagedPolicy policy;
};

SharedState& sharedState() {
  static SharedState state;
  return state;
}

}  // namespace

std::string_view rawText(ManagedPolicy::UpdateMode mode) noexcept {
  return mode == ManagedPolicy::UpdateMode::manual ? "manual" : "notify";
}

fs::path managedPolicyPath(std::string_view editionFolder) {
  return fs::path("/etc") / std::string(editionFolder) / "policy.json";
}

ManagedPolicy ManagedPolicy::load(const fs::path& path) {
  std::error_code ec;
  // Looks at the entry itself, so a dangling link counts as present and fails at the open below
  // instead of passing for no file.
  auto status = fs::symlink_status(path, ec);
  if (ec || status.type() == fs::file_type::not_found) {
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
      return unusable();  // there may be a file we cannot look at
    }
    return ManagedPolicy{};
  }

  std::ifstream in(path, std::ios::binary);
  if (!in) return unusable();
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return unusable();

  auto parsed = core::JSONValue::tryParse(text.str());
  if (!parsed || !parsed->isObject() || parsed->objectValue()->empty()) return unusable();
  const core::JSONValue& file = *parsed;

  ManagedPolicy policy;
  policy.fileExists = true;

  const core::JSONValue* version = file.member("version");
  // An absent, fractional or non-numeric version is refused along with other numbers, since an
  // empty optional also differs from 1.
  if (!version || integral(*version) != 1) return unusable();

  if (const core::JSONValue* updates = file.member("updates")) {
    const std::string* mode = updates->stringValue();
    if (!mode) return unusable();
    if (*mode == "notify") {
      policy.updates = UpdateMode::notify;
    } else if (*mode == "manual") {
      policy.updates = UpdateMode::manual;
    } else {
      return unusable();
    }
  }

  if (const core::JSONValue* days = file.member("checkpointRetentionDays")) {
    auto value = integral(*days);
    // One bad member rejects the whole file: 0 or 366 days also discards a valid "commands" entry.
    if (!value || *value < 1 || *value > 365) return unusable();
    policy.checkpointRetentionDays = static_cast<int>(*value);
  }

  if (const core::JSONValue* commands = file.member("commands")) {
    const std::string* mode = commands->stringValue();
    if (!mode || (*mode != "tenant" && *mode != "ask" && *mode != "disabled")) return unusable();
    policy.commands = *mode;
  }
  return policy;
}

const ManagedPolicy& ManagedPolicy::shared() {
  SharedState& state = sharedState();
  std::call_once(state.once, [&] {
    fs::path path;
    {
      std::lock_guard lock(state.mutex);
      path = state.path;
    }
    // Loads outside the mutex, from a copy of the path; call_once makes other callers wait until
    // the policy is complete.
    state.policy = load(path);
  });
  return state.policy;
}

void ManagedPolicy::setSharedPath(fs::path path) {
  SharedState& state = sharedState();
  std::lock_guard lock(state.mutex);
  state.path = std::move(path);
}

}  // namespace corvane::agent
