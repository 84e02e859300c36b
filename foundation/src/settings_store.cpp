#include "corvane/foundation/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "corvane/foundation/app_folders.h"
#include "corvane/foundation/foundation_error.h"

namespace corvane::foundation {
namespace {

[[noreturn]] void writeFailed(const std::string& what, int error) {
  throw FoundationError(FoundationErrorCode::settingsWrite,
                        "Could not write the settings: " + what + ": " + std::strerror(error));
}

void makePrivateFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) writeFailed(folder.string(), ec.value());
  // A folder we just made, or our own older one: private to the user.
  if (::chmod(folder.c_str(), 0700) != 0) writeFailed(folder.string(), errno);
}

// Closes the descriptor and removes the temporary file unless committed.
class TempFile {
 public:
  explicit TempFile(const std::filesystem::path& target) : path_(target.string() + ".XXXXXX") {
    fd_ = ::mkstemp(path_.data());
    if (fd_ < 0) writeFailed(target.string(), errno);
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void write(std::string_view bytes) {
    if (::fchmod(fd_, 0600) != 0) writeFailed(path_, errno);
    while (!bytes.empty()) {
      const auto n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        writeFailed(path_, errno);
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fsync(fd_) != 0) writeFailed(path_, errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) writeFailed(path_, errno);
  }
  void commit(const std::filesystem::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) writeFailed(target.string(), errno);
    committed_ = true;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace

std::filesystem::path SettingsStore::defaultPath() {
  return currentHome(UserHome::config) / settingsFolderName() / "settings.json";
}

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;  // no file yet: empty settings
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = core::JSONValue::tryParse(text.str());
  if (!parsed || !parsed->isObject()) {
    throw FoundationError(FoundationErrorCode::invalidSettings,
                          "The settings file " + file_.string() + " is not a JSON object; it was left unchanged.");
  }
  values_ = std::move(*parsed->mutableObject());
}

std::optional<core::JSONValue> SettingsStore::get(std::string_view key) const {
  std::shared_lock lock(valuesMutex_);
  if (const auto* value = values_.find(key)) return *value;
  return std::nullopt;
}

std::optional<std::string> SettingsStore::string(std::string_view key) const {
  std::shared_lock lock(valuesMutex_);
  if (const auto* value = values_.find(key); value != nullptr && value->isString()) return *value->stringValue();
  return std::nullopt;
}

void SettingsStore::set(const std::string& key, core::JSONValue value) {
  std::lock_guard write(writeMutex_);
  core::JSONObject next;
  {
    std::shared_lock lock(valuesMutex_);
    // The same value again writes nothing (every start sets the language's
    // keys; the window should not wait for a file written for nothing).
    if (const core::JSONValue* current = values_.find(key); current != nullptr && *current == value) return;
    next = values_;
  }
  next.set(key, std::move(value));
  commitLocked(std::move(next));
}

void SettingsStore::remove(std::string_view key) {
  std::lock_guard write(writeMutex_);
  core::JSONObject next;
  {
    std::shared_lock lock(valuesMutex_);
    if (!values_.contains(key)) return;
    next = values_;
  }
  next.erase(key);
  commitLocked(std::move(next));
}

void SettingsStore::commitLocked(core::JSONObject next) {
  // Only writes change values_, and they take turns: what was copied above
  // is still current. A failed write throws here and leaves values_ alone.
  writeFile(next);
  std::unique_lock lock(valuesMutex_);
  std::swap(values_, next);
  // The old values are freed after the lock, with `next`.
}

void SettingsStore::writeFile(const core::JSONObject& values) const {
  const std::string text = core::JSONValue(values).jsonString(true) + "\n";
  if (file_.has_parent_path()) makePrivateFolder(file_.parent_path());
  TempFile temp(file_);
  temp.write(text);
  if (writeHook_) writeHook_();
  temp.commit(file_);
}

}  // namespace corvane::foundation
