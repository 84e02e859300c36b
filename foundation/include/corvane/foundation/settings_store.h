#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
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
  // <configuration home>/corvane/settings.json, the configuration home by
  // currentHome(UserHome::config): throws FoundationError when there is none.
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

  // Called by every write once the new file is written and synced, before
  // it replaces the old one, with the values' lock free (tests make a
  // write slow with it). Set it before the store is shared.
  void setWriteHook(std::function<void()> hook) { writeHook_ = std::move(hook); }

 private:
  // Writes `next` to the file and then makes it the values; the caller
  // holds writeMutex_.
  void commitLocked(core::JSONObject next);
  void writeFile(const core::JSONObject& values) const;

  std::filesystem::path file_;
  std::mutex writeMutex_;                   // one write at a time
  mutable std::shared_mutex valuesMutex_;  // held only to read or swap values_
  core::JSONObject values_;
  std::function<void()> writeHook_;
};

}  // namespace corvane::foundation
