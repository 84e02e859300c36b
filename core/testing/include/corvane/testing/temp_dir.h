#pragma once

#include <filesystem>

namespace corvane::testing {

// A fresh folder under /tmp ("corvane-test-" and a random suffix) for one
// test; it and everything in it are removed when the object goes away.
class TempDir {
 public:
  TempDir();
  // The same under `parent` (which must exist).
  explicit TempDir(const std::filesystem::path& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;

  const std::filesystem::path& path() const noexcept { return path_; }
  // path() / name.
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  void remove() noexcept;

  std::filesystem::path path_;
};

}  // namespace corvane::testing
