#pragma once

#include <filesystem>
#include <string_view>

namespace corvane::composer {

// The user's own cache folder for the composer's temporary files (pasted
// images, previews): $XDG_CACHE_HOME/corvane/composer, else
// ~/.cache/corvane/composer; created with mode 0700 so no other user can
// read or plant files there. Throws std::filesystem::filesystem_error.
std::filesystem::path composerCacheFolder();

// A new folder of mode 0700 inside `parent`, removed with its content when
// the object goes.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::filesystem::path& parent);
  ~TemporaryFolder();
  TemporaryFolder(TemporaryFolder&& other) noexcept;
  TemporaryFolder& operator=(TemporaryFolder&&) = delete;
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace corvane::composer
