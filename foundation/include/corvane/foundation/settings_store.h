#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::foundation {

// The application's own preferences: one JSON object of flat keys
// ("native.language", "backend.mode", ...) in a file private to the user.
// Every change is written at once and atomically (a temporary file in the
// same folder, flushed, then renamed), so a crash leaves either the old or
// the new file, never half of one. Thread-safe; the app layer shares one
// instance.
class SettingsStore {
 public:
  // $XDG_CONFIG_HOME/corvane/settings.json, or ~/.config/corvane/settings.json.
  static std::filesystem::path defaultPath();

  // Reads the file when it exists. A file that is not a JSON object throws
  // FoundationError(invalidSettings) and is left untouched, so a damaged
  // file is never silently replaced by an empty one.
  explicit SettingsStore(std::filesystem::path file);
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  const std::filesystem::path& file() const noexcept { return file_; }

  std::optional<core::JSONValue> get(std::string_view key) const;
  // The value when it is text.
  std::optional<std::string> string(std::string_view key) const;

  // Stores and writes the file (folder 0700, file 0600). On a write failure
  // throws FoundationError(settingsWrite); memory and file keep the old
  // value.
  void set(const std::string& key, core::JSONValue value);
  // As set(); removing a missing key writes nothing.
  void remove(std::string_view key);

 private:
  void writeLocked(const core::JSONObject& values) const;

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  core::JSONObject values_;
};

}  // namespace corvane::foundation
